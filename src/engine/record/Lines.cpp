// Writing the runner's input-file language (engine/record/Lines.h).
#include "engine/record/Lines.h"

#include <charconv>
#include <cmath>

#include "engine/Internals.h"
#include "engine/headless/InputScript.h"
#include "platform/Input.h"
#include "platform/Object.h"

namespace engine::record {
namespace {

// Turns values and commands into text for the input file's reader. commandLine() builds a whole
// line from the smaller writers, which append to the string they are given and so must be called
// in the order the words appear. appendWord() asks bare() whether a word needs quotes, and
// appendQuoted() adds them with the escapes. objectPath() works the other way round: it tries a
// path with findByPath() and accepts it only if it leads back to the same object.
bool blankOrBreak(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the reader splits `text` back into this one word, unchanged: no
// blank in it, not opening a quote or a comment.
bool bare(std::string_view text) {
    // An empty word has to be quoted, or nothing would stand in its place. A '#' or a quote
    // matters only at the front, so `a#b` stays bare.
    if (text.empty() || text.front() == '"' || text.front() == '#') return false;
    for (char c : text)
        if (blankOrBreak(c)) return false;
    return true;
}

}  // namespace

void appendQuoted(std::string& line, std::string_view text) {
    line += '"';
    for (char c : text) {
        // A real line break would end the command's line, so it goes in as a backslash and an 'n'.
        if (c == '\n') {
            line += "\\n";
            continue;
        }
        if (c == '"' || c == '\\') line += '\\';
        line += c;
    }
    line += '"';
}

namespace {

void appendFrame(std::string& line, std::uint64_t frame, const char* command) {
    // The cast picks the integer overload; an unsigned 64-bit value would convert to either
    // overload equally well and the call would not compile.
    appendNumber(line, static_cast<std::int64_t>(frame));
    line += ' ';
    line += command;
}

// A word the reader kept as it was (a call's type, operation and argument):
// one in its quotes stays a quoted word; any other goes back as it came.
void appendArgument(std::string& line, const std::string& word) {
    // The outer quotes come off before appendQuoted() puts its own on; otherwise they would be
    // escaped as part of the word. A lone quote is too short to be a pair and goes back as it is.
    if (word.size() >= 2 && word.front() == '"') appendQuoted(line, std::string_view(word).substr(1, word.size() - 2));
    else line += word;
}

}  // namespace

void appendWord(std::string& line, std::string_view text) {
    if (bare(text)) line += text;
    else appendQuoted(line, text);
}

void appendNumber(std::string& line, float v) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    line.append(text, ec == std::errc() ? end : text);
}

void appendNumber(std::string& line, std::int64_t v) {
    // The longest value, -9223372036854775808, takes 20 characters, so 24 are enough.
    char text[24];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    line.append(text, ec == std::errc() ? end : text);
}

bool objectPath(const SceneObject& o, std::string& out) {
    out.clear();
    if (o.name().find('/') != std::string::npos) return false;
    // The short form counts only if the lookup ends at this very object; an earlier one of the
    // same name sends it on to the full path.
    if (findByPath(o.name(), false) == &o) return out = o.name(), true;
    // Built from the object up to its root: "Play", then "Menu/Play", then "Canvas/Menu/Play". A
    // name with a '/' in it would read as two steps of the path, so it is refused on the way up
    // too.
    for (const SceneObject* at = &o; at; at = at->parent()) {
        if (at->name().empty() || at->name().find('/') != std::string::npos) return false;
        out.insert(0, at->name());
        if (at->parent()) out.insert(0, 1, '/');
    }
    return findByPath(out, false) == &o;
}

// The line comes back without a line break. `words` has to run first in a case, as it writes the
// frame: a press of Menu/Play at frame 120 gives `120 press Menu/Play`.
std::string commandLine(const InputCommand& c) {
    using K = InputCommand::Kind;
    std::string line;
    auto words = [&](const char* command) { appendFrame(line, c.frame, command); };
    auto word = [&](std::string_view w) {
        line += ' ';
        appendWord(line, w);
    };
    auto number = [&](auto v) {
        line += ' ';
        appendNumber(line, v);
    };
    auto key = [&] { word(keyCodeName(static_cast<KeyCode>(c.number))); };
    switch (c.kind) {
        case K::Press: words("press"), word(c.path); break;
        case K::Choose: words("choose"), word(c.path), number(std::int64_t{c.number}); break;
        case K::Call:
            // The type and the operation are read as the words they were, so
            // they go back so (a bare "#name" stays bare), like the argument.
            words("call"), word(c.path);
            line += ' ';
            appendArgument(line, c.type);
            line += ' ';
            appendArgument(line, c.op);
            if (c.hasArg) {
                line += ' ';
                appendArgument(line, c.arg);
            }
            break;
        case K::Axis: words("axis"), word(c.path), number(c.x); break;
        case K::Button: words("button"), word(c.path), word(c.on ? "down" : "up"); break;
        case K::Pointer: words("pointer"), number(c.x), number(c.y); break;
        case K::PointerDown: words("pointer-down"), number(std::int64_t{c.number}); break;
        case K::PointerUp: words("pointer-up"), number(std::int64_t{c.number}); break;
        case K::KeyDown: words("key-down"), key(); break;
        case K::KeyUp: words("key-up"), key(); break;
        case K::TouchAxis: words("touch-axis"), line += ' ', appendQuoted(line, c.path), number(c.x); break;
        case K::TouchButton:
            words("touch-button"), line += ' ', appendQuoted(line, c.path), word(c.on ? "down" : "up");
            break;
        case K::TouchKeyDown: words("touch-key-down"), key(); break;
        case K::TouchKeyUp: words("touch-key-up"), key(); break;
        case K::TouchPointerDown: words("touch-pointer-down"), number(std::int64_t{c.number}); break;
        case K::TouchPointerUp: words("touch-pointer-up"), number(std::int64_t{c.number}); break;
        case K::Network: words("network"), word(c.on ? "on" : "off"); break;
        case K::App: words("app"), word(c.on ? "pause" : "resume"); break;
        case K::Quit: words("quit"); break;
        // A command of two words goes through `words`, which copies it as it is; `word` would put
        // quotes around it because of the blank.
        case K::DialogAnswer: words("dialog answer"), number(std::int64_t{c.number}); break;
        case K::ReviewOutcome:
            words("review"), word(c.op);
            if (c.op != "ok") word(c.arg);
            break;
        case K::Clock:
            // The sign and the 's' touch the number, as in `120 clock +30s`, so it is appended
            // directly; `number` would put a blank before it.
            words("clock +");
            appendNumber(line, std::int64_t{c.number});
            line += 's';
            break;
        case K::AdFail: words("ads fail"), word(c.type), number(std::int64_t{c.number}), word(c.arg); break;
        case K::AdClose: words("ads close"); break;
        case K::AdClick:
            words("ads click");
            if (!c.type.empty()) word(c.type);
            break;
        case K::AdWatchToEnd: words("ads watch-to-end"); break;
        case K::Step: words("dt"), number(c.x); break;
        case K::Screen:
            words("screen"), number(static_cast<std::int64_t>(c.x)), number(static_cast<std::int64_t>(c.y));
            break;
    }
    return line;
}

}  // namespace engine::record
