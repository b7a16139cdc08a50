// Reading the runner's input file, applying its commands and checking its
// expectations against the running engine.
#include "engine/headless/InputScript.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Bindings.h"
#include "engine/ContentRoot.h"
#include "engine/Internals.h"
#include "engine/Platform.h"
#include "engine/PlayerSettings.h"
#include "engine/services/AnalyticsService.h"
#include "engine/services/NotificationSchedule.h"
#include "engine/ads/HouseAds.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/UI.h"

namespace engine {
namespace {

// The carriage return counts as a blank so that a file with CRLF line ends reads the same: lines
// are cut at '\n' alone, which leaves '\r' at the end of each.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits a line into words. A quoted word keeps its quotes (it is a string,
// not a bare word) with \" \\ and \n (a line break, which a line of the
// file cannot hold otherwise) inside it resolved.
bool splitWords(std::string_view line, std::vector<std::string>& words, std::string& why) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (blank(line[i])) {
            ++i;
            continue;
        }
        // A comment starts the line or follows a blank, and is followed by a
        // blank: "#Panel" is a word, and so is "a#b".
        const bool afterBlank = i == 0 || blank(line[i - 1]);
        // The last condition makes a comment of a line whose first word starts with '#', even with
        // no blank after it: "#note" as a whole line is dropped. In "5 press #Panel" words have
        // been read already and 'P' follows, so "#Panel" stays a word.
        if (line[i] == '#' && afterBlank && (i + 1 == line.size() || blank(line[i + 1]) || words.empty())) break;
        if (line[i] == '"') {
            // The opening quote is kept at the front and the closing one added on push, so
            // isQuoted() can later tell "null" in quotes from the bare word null. A quote in the
            // middle of a bare word, as in a"b, never gets here and is an ordinary character.
            std::string word = "\"";
            std::size_t j = i + 1;
            for (; j < line.size() && line[j] != '"'; ++j) {
                if (line[j] == '\\' && j + 1 < line.size() && line[j + 1] == 'n') {
                    word += '\n';
                    ++j;
                    continue;
                }
                // Skips the backslash so that the character after it is taken literally, without
                // ending the word. A backslash before anything else is kept: \t stays a backslash
                // and a t.
                if (line[j] == '\\' && j + 1 < line.size() && (line[j + 1] == '"' || line[j + 1] == '\\')) ++j;
                word += line[j];
            }
            // The loop stops either on the closing quote or at the end of the line; only in the
            // second case was there no closing quote. This test must come before the next one,
            // which looks past position `j`.
            if (j == line.size()) return why = "unclosed quote", false;
            if (j + 1 < line.size() && !blank(line[j + 1])) return why = "a blank must follow a closing quote", false;
            words.push_back(word + '"');
            i = j + 1;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && !blank(line[end])) ++end;
        words.emplace_back(line.substr(i, end - i));
        i = end;
    }
    return true;
}

// Relies on splitWords: a word that starts with a quote has gone through its quoted branch and so
// ends in one too. The empty string "" has size 2 and counts as quoted.
bool isQuoted(const std::string& w) { return w.size() >= 2 && w.front() == '"'; }
// Takes off the outer quotes only; escapes were resolved by splitWords, so a quote left inside is
// part of the text. A bare word comes back unchanged, which makes quotes optional wherever a word
// is read through here.
std::string unquote(const std::string& w) { return isQuoted(w) ? w.substr(1, w.size() - 2) : w; }

template <class T>
bool parseNumber(std::string_view s, T& out) {
    // The whole of `s` has to be the number: "12x", "" and " 5" fail, and so does "+5", because
    // from_chars takes no plus sign. A value that does not fit the type of `out` is an error too,
    // not a wrapped number.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
// from_chars accepts "inf" and "nan" as floats; the isfinite test keeps them out of axes,
// positions and expected values.
bool parseFloat(std::string_view s, float& out) { return parseNumber(s, out) && std::isfinite(out); }

// A frame time as --dt takes it.
constexpr const char* kFrameTimeRule = "a frame time is a number of seconds above 0 and below 1000000";
bool parseFrameTime(std::string_view s, float& out) { return parseFloat(s, out) && out > 0 && out < 1e6f; }

// A screen as a window's drawable can be: from 1 to 65536 pixels each way.
constexpr const char* kScreenRule = "a screen is WIDTH HEIGHT, whole numbers of pixels from 1 to 65536";
bool parseScreen(std::string_view w, std::string_view h, int& width, int& height) {
    return parseNumber(w, width) && parseNumber(h, height) && width >= 1 && height >= 1 && width <= 65536 &&
           height <= 65536;
}

// The runner presses what the player could see or not: it looks at inactive
// objects too, and lets the button decide whether it fires.
SceneObject* findAny(std::string_view path) { return findByPath(path, false); }

// Turns the text of a `call` argument into the value its operation takes. It runs when the command
// is applied, not when the file is parsed, because an object argument can only be looked up in the
// scene as it is on that frame. On failure `why` holds the reason and the operation is not called.
bool toValue(const InputCommand& c, const OpInfo& op, Value& v, std::string& why) {
    const std::string& a = c.arg;
    switch (op.arg) {
        case ArgKind::None:
            if (c.hasArg) return why = op.name + " takes no argument", false;
            return true;
        case ArgKind::Bool:
            v.kind = Value::Kind::Bool;
            if (a == "true" || a == "false") return v.b = a == "true", true;
            return why = op.name + " takes true or false", false;
        case ArgKind::Int:
            v.kind = Value::Kind::Int;
            // A missing argument leaves `a` empty, which is no number, so it is refused here
            // without a test of `hasArg`. For a string the same missing argument passes as empty
            // text.
            if (parseNumber(a, v.i)) return true;
            return why = op.name + " takes a whole number", false;
        case ArgKind::Float:
            v.kind = Value::Kind::Float;
            if (parseFloat(a, v.f)) return true;
            return why = op.name + " takes a number", false;
        case ArgKind::String:
            v.kind = Value::Kind::String;
            v.s = unquote(a);
            return true;
        case ArgKind::ObjectRef:
        case ArgKind::BehaviourRef: {
            v.kind = Value::Kind::Object;
            // No argument, or the bare word null, passes a null reference: the kind is set to
            // Object and the handle keeps its initial value.
            if (a.empty() || a == "null") return true;
            if (a[0] != '#') return why = op.name + " takes #PATH of an object", false;
            SceneObject* o = findAny(a.substr(1));
            if (!o) return why = "no object \"" + a.substr(1) + "\"", false;
            if (op.arg == ArgKind::ObjectRef) return v.h = o->handle(), true;
            // The reference has to be to a behaviour of the type the operation declares, so the
            // object alone is not enough: its behaviour of that type is looked up and that one's
            // handle is passed.
            Behaviour* b = o->findBehaviour(*op.argType);
            if (!b) return why = "object \"" + a.substr(1) + "\" lacks the behaviour " + op.name + " takes", false;
            v.h = b->handle();
            return true;
        }
    }
    return false;
}

// Parses `FRAME expect ...` (w[0] is the frame, w[1] "expect").
bool parseExpectation(const std::vector<std::string>& w, Expectation& x, std::string& why) {
    using K = Expectation::Kind;
    if (w.size() < 3) return why = "usage: FRAME expect log|active|inactive|pref|text|value ...", false;
    const std::string& what = w[2];
    // Checks the exact word count, with the frame and "expect" included: `5 expect log "x"` has 4
    // words. Each branch calls it before it indexes `w`, so a short line gets a usage message
    // instead of a read past the end.
    auto want = [&](std::size_t n, const char* usage) {
        if (w.size() == n) return true;
        why = std::string("usage: FRAME expect ") + usage;
        return false;
    };
    if (what == "log") {
        if (!want(4, "log \"TEXT\"")) return false;
        x.kind = K::Log;
        x.text = unquote(w[3]);
        if (x.text.empty()) return why = "expect log needs a text to look for", false;
        // Log lines are searched one by one and LogLines::find answers "not found" for a text with
        // a line break, so such an expectation could never be met. Refusing it here points at the
        // line of the input file instead.
        if (x.text.find('\n') != std::string::npos) return why = "expect log looks for text within one line", false;
        return true;
    }
    if (what == "active" || what == "inactive") {
        if (!want(4, "active|inactive PATH")) return false;
        x.kind = what == "active" ? K::Active : K::Inactive;
        x.path = unquote(w[3]);
        return true;
    }
    if (what == "pref") {
        if (!want(5, "pref KEY VALUE")) return false;
        x.kind = K::Pref;
        x.path = unquote(w[3]);
        int v;
        if (!parseNumber(w[4], v)) return why = "a stored value is a whole number, got \"" + w[4] + "\"", false;
        x.value = v;
        return true;
    }
    if (what == "text") {
        if (!want(5, "text PATH \"TEXT\"")) return false;
        x.kind = K::Text;
        x.path = unquote(w[3]);
        x.text = unquote(w[4]);
        return true;
    }
    if (what == "value") {
        if (!want(7, "value PATH TYPE FIELD VALUE")) return false;
        x.kind = K::Value;
        x.path = unquote(w[3]);
        // The type and the field are resolved while parsing, so a misspelt name stops the file
        // before the game runs. The pointers kept in `x` belong to the type registry and are used
        // again in checkExpectation.
        x.type = typeRegistry().find(w[4]);
        if (!x.type) return why = "unknown type \"" + w[4] + "\"", false;
        x.field = x.type->field(w[5]);
        if (!x.field) return why = w[4] + " has no field \"" + w[5] + "\"", false;
        // The value is checked against the kind of the field and then held as a number, with true
        // as 1 and false as 0. Kinds refused in the default branch never reach fieldNumber, which
        // has no number for them.
        switch (x.field->kind) {
            case FieldKind::Float: {
                float f;
                if (!parseFloat(w[6], f)) return why = w[4] + "." + w[5] + " is a number, got \"" + w[6] + "\"", false;
                x.value = f;
                return true;
            }
            case FieldKind::Int: {
                int i;
                if (!parseNumber(w[6], i)) return why = w[4] + "." + w[5] + " is a whole number, got \"" + w[6] + "\"", false;
                x.value = i;
                return true;
            }
            case FieldKind::Bool:
                if (w[6] != "true" && w[6] != "false") return why = w[4] + "." + w[5] + " is true or false", false;
                x.value = w[6] == "true" ? 1 : 0;
                return true;
            default:
                return why = w[4] + "." + w[5] + " is not a number, whole number or true/false field", false;
        }
    }
    return why = "unknown expectation \"" + what + "\"", false;
}

bool parseCommand(const std::vector<std::string>& w, InputCommand& c, std::string& why) {
    using K = InputCommand::Kind;
    const std::string& cmd = w[1];
    // Counts the frame and the command among the words, so `5 press PATH` is 3. The caller has
    // made sure that `w[1]` exists; any further word may be read only after this or a size test of
    // its own.
    auto want = [&](std::size_t n, const char* usage) {
        if (w.size() == n) return true;
        why = std::string("usage: FRAME ") + usage;
        return false;
    };
    if (cmd == "press") {
        if (!want(3, "press PATH")) return false;
        c.kind = K::Press;
        c.path = unquote(w[2]);
    } else if (cmd == "choose") {
        if (!want(4, "choose PATH OPTION")) return false;
        c.kind = K::Choose;
        c.path = unquote(w[2]);
        if (!parseNumber(w[3], c.number) || c.number < 0) return why = "option must be a whole number from 0", false;
    } else if (cmd == "call") {
        if (w.size() != 5 && w.size() != 6) return why = "usage: FRAME call PATH TYPE OP [ARG]", false;
        c.kind = K::Call;
        c.path = unquote(w[2]);
        c.type = w[3];
        c.op = w[4];
        c.hasArg = w.size() == 6;
        // Kept with its quotes, unlike the path: the type of the operation's argument is not known
        // yet, and toValue needs the quotes to tell a string from a bare word.
        if (c.hasArg) c.arg = w[5];
    } else if (cmd == "axis") {
        if (!want(4, "axis NAME VALUE")) return false;
        c.kind = K::Axis;
        c.path = unquote(w[2]);
        if (!parseFloat(w[3], c.x)) return why = "axis value must be a number", false;
    } else if (cmd == "button") {
        if (!want(4, "button NAME down|up")) return false;
        if (w[3] != "down" && w[3] != "up") return why = "button state must be down or up", false;
        c.kind = K::Button;
        c.path = unquote(w[2]);
        c.on = w[3] == "down";
    } else if (cmd == "pointer") {
        if (!want(4, "pointer X Y")) return false;
        c.kind = K::Pointer;
        if (!parseFloat(w[2], c.x) || !parseFloat(w[3], c.y)) return why = "pointer position must be two numbers", false;
    } else if (cmd == "pointer-down" || cmd == "pointer-up") {
        if (!want(3, "pointer-down|pointer-up BUTTON")) return false;
        c.kind = cmd == "pointer-down" ? K::PointerDown : K::PointerUp;
        if (!parseNumber(w[2], c.number) || c.number < 0 || c.number > 2)
            return why = "pointer button must be 0, 1 or 2", false;
    } else if (cmd == "key-down" || cmd == "key-up") {
        if (!want(3, "key-down|key-up KEY")) return false;
        c.kind = cmd == "key-down" ? K::KeyDown : K::KeyUp;
        KeyCode k = keyCodeFromName(w[2]);
        if (k == KeyCode::None) return why = "unknown key \"" + w[2] + "\"", false;
        // A key travels as the number of its code, which applyInput uses directly as an index into
        // the key table. Unknown names are refused above, so the index comes from a real key.
        c.number = static_cast<int>(k);
    } else if (cmd == "touch-axis" || cmd == "touch-button") {
        // The touch layer's names have blanks ("Mouse X"): every word between
        // the command and the value is the name, so quotes are optional.
        const bool isAxis = cmd == "touch-axis";
        if (w.size() < 4)
            return why = isAxis ? "usage: FRAME touch-axis NAME VALUE" : "usage: FRAME touch-button NAME down|up", false;
        c.path = unquote(w[2]);
        // Joins the words from the third to the last but one with single blanks: `5 touch-axis
        // Mouse X 0.5` gives the name "Mouse X" and the value 0.5. With only four words the loop
        // does not run and the name is `w[2]`. A quoted word next to another name word is refused,
        // since it would be unclear where the name ends.
        for (std::size_t i = 3; i + 1 < w.size(); ++i) {
            if (isQuoted(w[2]) || isQuoted(w[i])) return why = "a quoted name is the whole name", false;
            c.path += ' ';
            c.path += w[i];
        }
        if (c.path.empty()) return why = "the name must not be empty", false;
        const std::string& last = w.back();
        if (isAxis) {
            c.kind = K::TouchAxis;
            if (!parseFloat(last, c.x)) return why = "axis value must be a number", false;
        } else {
            if (last != "down" && last != "up") return why = "button state must be down or up", false;
            c.kind = K::TouchButton;
            c.on = last == "down";
        }
    } else if (cmd == "touch-key-down" || cmd == "touch-key-up") {
        if (!want(3, "touch-key-down|touch-key-up KEY")) return false;
        c.kind = cmd == "touch-key-down" ? K::TouchKeyDown : K::TouchKeyUp;
        KeyCode k = keyCodeFromName(w[2]);
        if (k == KeyCode::None) return why = "unknown key \"" + w[2] + "\"", false;
        c.number = static_cast<int>(k);
    } else if (cmd == "touch-pointer-down" || cmd == "touch-pointer-up") {
        if (!want(3, "touch-pointer-down|touch-pointer-up BUTTON")) return false;
        c.kind = cmd == "touch-pointer-down" ? K::TouchPointerDown : K::TouchPointerUp;
        if (!parseNumber(w[2], c.number) || c.number < 0 || c.number >= TouchInput::kPointerButtons)
            return why = "touch pointer button must be 0 or 1", false;
    } else if (cmd == "network") {
        if (!want(3, "network on|off")) return false;
        if (w[2] != "on" && w[2] != "off") return why = "network must be on or off", false;
        c.kind = K::Network;
        c.on = w[2] == "on";
    } else if (cmd == "app") {
        if (!want(3, "app pause|resume")) return false;
        if (w[2] != "pause" && w[2] != "resume") return why = "app takes pause or resume", false;
        c.kind = K::App;
        c.on = w[2] == "pause";
    } else if (cmd == "clock") {
        // Moves the local wall clock only: game time and frames go on as before.
        if (!want(3, "clock +AMOUNT (s, m or h, e.g. +10m)")) return false;
        const std::string& a = w[2];
        const char unit = a.empty() ? '\0' : a.back();
        // The unit becomes its length in seconds, and 0 marks an unknown unit, which the next test
        // refuses before it divides by `scale`: || stops at the first condition that holds.
        const int scale = unit == 's' ? 1 : unit == 'm' ? 60 : unit == 'h' ? 3600 : 0;
        // At least a plus sign, one digit and the unit. The upper bound keeps the multiplication
        // below within an int: for hours 1000000 / 3600 is 277, so up to 27700 h or 99720000 s;
        // for seconds the limit is 100000000. "+10m" parses as 10 and is stored as 600.
        if (a.size() < 3 || a[0] != '+' || scale == 0 || !parseNumber(a.substr(1, a.size() - 2), c.number) ||
            c.number < 0 || c.number > 1000000 / scale * 100)
            return why = "clock takes +AMOUNT with s, m or h, e.g. +10m", false;
        c.kind = K::Clock;
        c.number *= scale;
    } else if (cmd == "ads") {
        const char* usage =
            "usage: FRAME ads fail FORMAT COUNT CODE | ads close | ads click [banner|mrec] | ads watch-to-end";
        if (w.size() < 3) return why = usage, false;
        if (w[2] == "fail") {
            if (w.size() != 6) return why = usage, false;
            Ads::Format f;
            Ads::ErrorCode code;
            // The format and the error code are parsed here only to check them; the command keeps
            // their names in `type` and `arg`, and applyInput turns them back into values. That
            // second lookup can ignore its result because this one succeeded.
            if (!formatFromName(w[3], f)) return why = "an advert format is interstitial, rewarded, banner, mrec or app-open", false;
            if (!parseNumber(w[4], c.number) || c.number < 0) return why = "a count of failures is 0 or more", false;
            if (!Ads::errorFromName(w[5], code)) return why = "unknown advert error code \"" + w[5] + "\"", false;
            c.kind = K::AdFail;
            c.type = w[3];
            c.arg = w[5];
        } else if (w.size() == 4 && w[2] == "click") {
            if (w[3] != "banner" && w[3] != "mrec") return why = "ads click names a view: banner or mrec", false;
            c.kind = K::AdClick;
            c.type = w[3];
        } else if (w.size() != 3) {
            return why = usage, false;
        } else if (w[2] == "close") c.kind = K::AdClose;
        else if (w[2] == "click") c.kind = K::AdClick;
        else if (w[2] == "watch-to-end") c.kind = K::AdWatchToEnd;
        else return why = usage, false;
    } else if (cmd == "dialog") {
        if (!want(4, "dialog answer BUTTON") || w[2] != "answer") return why = "usage: FRAME dialog answer BUTTON", false;
        c.kind = K::DialogAnswer;
        if (!parseNumber(w[3], c.number) || c.number < 1 || c.number > 3)
            return why = "a pop-up's button is 1, 2 or 3", false;
    } else if (cmd == "review") {
        const char* usage = "usage: FRAME review ok | review error NAME | review launch-error NAME";
        c.kind = K::ReviewOutcome;
        if (w.size() == 3 && w[2] == "ok") {
            c.op = "ok";
        } else if (w.size() == 4 && (w[2] == "error" || w[2] == "launch-error")) {
            c.op = w[2];
            c.arg = unquote(w[3]);
            // "NoError" is the value that stands for success in the review state, so as the name
            // of an error it would make the flow succeed; `review ok` is the way to ask for that.
            if (c.arg.empty() || c.arg == "NoError") return why = "an error name other than NoError", false;
        } else {
            return why = usage, false;
        }
    } else if (cmd == "dt") {
        if (!want(3, "dt SECONDS")) return false;
        c.kind = K::Step;
        if (!parseFrameTime(w[2], c.x)) return why = kFrameTimeRule, false;
    } else if (cmd == "screen") {
        if (!want(4, "screen WIDTH HEIGHT")) return false;
        c.kind = K::Screen;
        int width = 0, height = 0;
        if (!parseScreen(w[2], w[3], width, height)) return why = kScreenRule, false;
        // The size shares the float fields of the pointer position. Whole numbers up to 65536 are
        // exact in a float, so the casts back to int in applyInput lose nothing.
        c.x = static_cast<float>(width);
        c.y = static_cast<float>(height);
    } else if (cmd == "quit") {
        if (!want(2, "quit")) return false;
        c.kind = K::Quit;
    } else {
        return why = "unknown command \"" + cmd + "\"", false;
    }
    return true;
}

// The value of an `expect value` field as a number.
double fieldNumber(const FieldInfo& f, Behaviour& b) {
    // `at` is the address of the field inside this behaviour, and the cast must match the declared
    // kind. Int and float values both fit a double exactly, so the conversion adds no error to the
    // comparison.
    void* at = f.address(b);
    switch (f.kind) {
        case FieldKind::Float: return *static_cast<float*>(at);
        case FieldKind::Int: return *static_cast<int*>(at);
        case FieldKind::Bool: return *static_cast<bool*>(at) ? 1 : 0;
        default: return 0;
    }
}

std::string numberText(double v) {
    // The stream's default of six significant digits hides the noise of a float widened to double:
    // 0.1f reads as 0.1 and not as 0.10000000149. It is for messages; comparisons use the numbers
    // themselves.
    std::ostringstream s;
    s << v;
    return s.str();
}

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

// Reads the file line by line: set-up lines fill their fields in `out`, and a line that starts
// with a frame number becomes a command or an expectation. The first bad line ends the parse with
// "file:line: reason" in `error`, and `out` then holds only what came before it, so a caller must
// not play it.
bool parseInputScript(std::string_view text, const std::string& fileName, InputScript& out, std::string& error) {
    out = InputScript{};
    out.fileName = fileName;
    int lineNo = 0;
    std::string why;
    auto fail = [&](const std::string& reason) {
        error = fileName + ":" + std::to_string(lineNo) + ": " + reason;
        return false;
    };
    std::vector<std::string> w;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // The last line may lack its line break: it then runs to the end of the text, and `at`
        // moves one past the size, which ends the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNo;
        if (line.find('\0') != std::string_view::npos) return fail("a NUL byte is not text");
        if (!splitWords(line, w, why)) return fail(why);
        if (w.empty()) continue;
        if (w[0] == "scene") {
            if (w.size() != 2) return fail("usage: scene PATH");
            // An empty string means that no scene has been named yet. That is why `scene ""` is
            // refused two lines down: accepted, it would let a second scene line through.
            if (!out.scene.empty()) return fail("a second scene line; the file plays one scene");
            out.scene = unquote(w[1]);
            if (out.scene.empty()) return fail("usage: scene PATH");
            if (!content::checkPath(out.scene, why)) return fail(why);
            continue;
        }
        if (w[0] == "pref") {
            if (w.size() != 3) return fail("usage: pref KEY VALUE");
            int v;
            if (!parseNumber(w[2], v)) return fail("a stored value is a whole number, got \"" + w[2] + "\"");
            out.prefs.emplace_back(unquote(w[1]), v);
            continue;
        }
        if (w[0] == "setting") {
            if (w.size() != 3) return fail("usage: setting KEY VALUE");
            const std::string key = unquote(w[1]), value = unquote(w[2]);
            if (!checkSetting(key, value, why)) return fail(why);
            out.settings.emplace_back(key, value);
            continue;
        }
        if (w[0] == "player-setting") {
            if (w.size() != 3) return fail("usage: player-setting KEY VALUE");
            const std::string key = unquote(w[1]), value = unquote(w[2]);
            if (!checkPlayerSetting(key, value, why)) return fail(why);
            out.playerSettings.emplace_back(key, value);
            continue;
        }
        if (w[0] == "binding") {
            if (w.size() < 2 || w.size() > 2 + kKeysPerControl) return fail("usage: binding CONTROL [KEY [KEY]]");
            InputScript::Binding b;
            if (!Controls::fromName(w[1], b.control))
                return fail("no control \"" + w[1] + "\" (walkForward, walkBack, walkLeft, walkRight, lookUp, lookDown, "
                            "lookLeft, lookRight, jump, guide, pause)");
            for (std::size_t i = 2; i < w.size(); ++i) {
                b.keys[i - 2] = keyCodeFromName(w[i]);
                if (b.keys[i - 2] == KeyCode::None) return fail("unknown key \"" + w[i] + "\"");
            }
            out.bindings.push_back(b);
            // Every line in turn over the defaults: a key two controls hold
            // is refused where the second takes it.
            Bindings table = defaultBindings();
            // All binding lines so far are laid over a fresh copy of the defaults, and each writes
            // every slot of its control, so a later line for the same control replaces the earlier
            // one. The table must be free of duplicates after each line: to swap the keys of two
            // controls, one of them has to give up its key first.
            for (const InputScript::Binding& bound : out.bindings)
                for (int slot = 0; slot < kKeysPerControl; ++slot) table.at(bound.control, slot) = bound.keys[slot];
            KeyCode twice;
            Control first, second;
            if (firstDuplicate(table, twice, first, second))
                return fail(std::string(keyCodeName(twice)) + " is bound twice, to " + std::string(Controls::name(first)) +
                            " and " + std::string(Controls::name(second)));
            continue;
        }
        if (w[0] == "key-actions") {
            if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return fail("usage: key-actions on|off");
            out.keyActions = w[1] == "on";
            continue;
        }
        if (w[0] == "analytics-deps") {
            if (w.size() != 2 && w.size() != 3) return fail("usage: analytics-deps FIRST [RECHECK]");
            for (std::size_t i = 1; i < w.size(); ++i)
                if (!analytics::statusFromName(w[i]))
                    return fail("\"" + w[i] + "\" is no dependency status (Available, UnavailableMissing, ...)");
            out.analyticsFirst = w[1];
            // With one status given, the recheck gets the same one: `analytics-deps Available`
            // means Available both times.
            out.analyticsRecheck = w.size() == 3 ? w[2] : w[1];
            continue;
        }
        // What a recording carries besides; each at most once.
        if (w[0] == "seed") {
            std::uint32_t v = 0;
            if (w.size() != 2 || !parseNumber(w[1], v)) return fail("usage: seed N (a whole number from 0 to 4294967295)");
            if (out.seed) return fail("a second seed line");
            out.seed = v;
            continue;
        }
        if (w[0] == "screen") {
            if (w.size() != 3) return fail("usage: screen WIDTH HEIGHT");
            // 0 stands for "not set", which works because parseScreen accepts no width below 1.
            if (out.screenWidth) return fail("a second screen line before the first frame; a later size takes a frame");
            if (!parseScreen(w[1], w[2], out.screenWidth, out.screenHeight)) return fail(kScreenRule);
            continue;
        }
        if (w[0] == "clock-start") {
            if (w.size() != 2) return fail("usage: clock-start YYYY-MM-DDTHH:MM:SS");
            if (out.clockStart) return fail("a second clock-start line");
            std::int64_t start = 0;
            if (!parseWallClock(w[1], start))
                return fail("clock-start takes a local date and time from the year 1970, e.g. 2026-01-01T09:00:00");
            out.clockStart = start;
            continue;
        }
        if (w[0] == "pointer-clicks") {
            if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return fail("usage: pointer-clicks on|off");
            out.pointerClicks = w[1] == "on";
            continue;
        }
        int frame;
        // Whatever is not a set-up word has to be a frame number, so a misspelt set-up word ends
        // here as well. Frames count from 1; 0 and negative numbers are refused, which makes the
        // cast to unsigned below keep the value.
        if (!parseNumber(w[0], frame) || frame < 1)
            return fail("expected a frame number from 1, \"scene\" or \"pref\", got \"" + w[0] + "\"");
        if (w.size() < 2) return fail("expected a command after the frame number");
        const auto f = static_cast<std::uint64_t>(frame);
        // Expectations count too, not just commands, so a file that ends with a check has that
        // check's frame as its last. The maximum is needed because lines may come in any order of
        // frames.
        out.lastFrame = std::max(out.lastFrame, f);
        if (w[1] == "expect") {
            Expectation x;
            x.frame = f;
            x.line = lineNo;
            if (!parseExpectation(w, x, why)) return fail(why);
            out.expectations.push_back(std::move(x));
        } else {
            InputCommand c;
            c.frame = f;
            c.line = lineNo;
            if (!parseCommand(w, c, why)) return fail(why);
            out.commands.push_back(std::move(c));
        }
    }
    // Done after the whole file is read, because `key-actions off` may stand below the key lines
    // it applies to. The flag makes applyInput set the key's state without feeding the action
    // bound to it.
    if (!out.keyActions)
        for (InputCommand& c : out.commands)
            c.keyOnly = c.kind == InputCommand::Kind::KeyDown || c.kind == InputCommand::Kind::KeyUp;
    // The sort has to be stable: commands of one frame run in the order they are written, so a
    // `pointer` line before a `pointer-down` line still moves the pointer first. The frame order
    // is what lets applyInput walk the list with a single cursor.
    std::stable_sort(out.commands.begin(), out.commands.end(),
                     [](const InputCommand& a, const InputCommand& b) { return a.frame < b.frame; });
    std::stable_sort(out.expectations.begin(), out.expectations.end(),
                     [](const Expectation& a, const Expectation& b) { return a.frame < b.frame; });
    return true;
}

bool parseWallClock(std::string_view text, std::int64_t& seconds) {
    // YYYY-MM-DDTHH:MM:SS, every field its full width.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return false;
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The fields other than the year are unsigned, so from_chars refuses a minus sign in them; a
    // year such as "-123" parses and is caught by the 1970 test.
    if (!parseNumber(text.substr(0, 4), year) || !parseNumber(text.substr(5, 2), month) ||
        !parseNumber(text.substr(8, 2), day) || !parseNumber(text.substr(11, 2), hour) ||
        !parseNumber(text.substr(14, 2), minute) || !parseNumber(text.substr(17, 2), second))
        return false;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    // ok() checks the day against its month and the leap year: 2024-02-29 passes and 2026-02-29
    // does not. Second 60 is refused, so leap seconds cannot be written.
    if (year < 1970 || !date.ok() || hour > 23 || minute > 59 || second > 59) return false;
    // Counts days since 1970-01-01 at 86400 seconds each, with no time zone applied:
    // 1970-01-02T00:00:01 gives 86400 + 1 = 86401. The 64-bit cast comes before the
    // multiplication, so late years do not overflow an int.
    seconds = static_cast<std::int64_t>(sys_days(date).time_since_epoch().count()) * 86400 + hour * 3600 +
              minute * 60 + second;
    return true;
}

std::string wallClockText(std::int64_t seconds) {
    using namespace std::chrono;
    // Rounds the day down for times before 1970 as well, where plain division would round toward
    // zero. For -1 it gives (-1 - 86399) / 86400 = -1, so `inDay` is 86399 and the text is
    // 1969-12-31T23:59:59. `inDay` thus stays between 0 and 86399.
    const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const std::int64_t inDay = seconds - days * 86400;
    const year_month_day date{sys_days{std::chrono::days{days}}};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(inDay / 3600),
                  static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
    return text;
}

bool readInputScript(const std::string& path, InputScript& out, std::string& error) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return error = path + ": cannot open", false;
    // Checked before opening: a directory can open as a stream and then yield nothing, which would
    // pass for an empty script, and a FIFO would block. status() follows symbolic links, so a link
    // to a regular file is accepted.
    if (!std::filesystem::is_regular_file(status)) return error = path + ": not a regular file", false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = path + ": cannot open", false;
    std::stringstream text;
    // The bytes are taken as they are, carriage returns included. An empty file gives an empty
    // text, which parses into a script with no commands.
    text << in.rdbuf();
    return parseInputScript(text.str(), path, out, error);
}

void applyInput(Engine& e, const std::vector<InputCommand>& commands, std::uint64_t frame, std::size_t& cursor,
                float* step) {
    using K = InputCommand::Kind;
    InputState& in = e.input();
    // Takes every command due up to `frame` and leaves `cursor` at the first later one; the caller
    // keeps it between calls, so each command runs once. If frames were passed over, their
    // commands run now rather than being lost. The list must be sorted by frame, since the loop
    // stops at the first one that is later.
    for (; cursor < commands.size() && commands[cursor].frame <= frame; ++cursor) {
        const InputCommand& c = commands[cursor];
        // A command that cannot be carried out is logged with its line in the file and the run
        // goes on with the next one; only mistakes found while parsing reject the file.
        auto refuse = [&](const std::string& why) { Log::error("input line " + std::to_string(c.line) + ": " + why); };
        switch (c.kind) {
            case K::Press: {
                SceneObject* o = findAny(c.path);
                // Covers a missing object and an object without a button with one empty reference,
                // so both get the same message. Whether the button may fire is left to click(),
                // which answers false when it did not.
                Ref<Button> b = o ? o->getComponent<Button>() : Ref<Button>();
                if (!b) {
                    refuse("no button \"" + c.path + "\"");
                } else if (!b->click()) {
                    refuse("button \"" + c.path + "\" is not live");
                }
                break;
            }
            case K::Choose: {
                SceneObject* o = findAny(c.path);
                Ref<Dropdown> d = o ? o->getComponent<Dropdown>() : Ref<Dropdown>();
                // The tests run from the outside in, and the option is compared last because the
                // number of options is only known from the live drop-down. The cast is sound
                // because parseCommand refuses negative options: with 3 options, 0 to 2 pass.
                if (!d) refuse("no drop-down \"" + c.path + "\"");
                else if (!d->isActiveAndEnabled()) refuse("drop-down \"" + c.path + "\" is not live");
                else if (static_cast<std::size_t>(c.number) >= d->options.size())
                    refuse("drop-down \"" + c.path + "\" has no option " + std::to_string(c.number));
                else d->setValue(c.number);
                break;
            }
            case K::Call: {
                SceneObject* o = findAny(c.path);
                if (!o) {
                    refuse("no object \"" + c.path + "\"");
                    break;
                }
                const TypeInfo* t = typeRegistry().find(c.type);
                EngineObject* target = nullptr;
                // An operation can belong to the object itself or to one of its behaviours.
                // "SceneObject" is not a behaviour and would not be found on the object, hence its
                // own case; its type still has to be in the registry, as the operation is looked
                // up there.
                if (c.type == "SceneObject") target = o;
                else if (t) target = o->findBehaviour(t);
                if (!t || !target) {
                    refuse("object \"" + c.path + "\" has no " + c.type);
                    break;
                }
                const OpInfo* op = t->op(c.op);
                if (!op) {
                    refuse(c.type + " has no operation \"" + c.op + "\"");
                    break;
                }
                Value v;
                std::string why;
                if (!toValue(c, *op, v, why)) {
                    refuse(why);
                    break;
                }
                // Null when the operation belongs to the object itself; otherwise the behaviour
                // whose operation is about to run, which guardedStep is told along with the call.
                auto* asBehaviour = dynamic_cast<Behaviour*>(target);
                guardedStep(asBehaviour, [&] { op->call(*target, v); });
                break;
            }
            case K::Axis: in.setAxis(c.path, c.x); break;
            case K::Button: in.setButton(c.path, c.on); break;
            case K::Pointer: in.pointer = {c.x, c.y}; break;
            case K::PointerDown: in.mouse[c.number] = true; break;
            case K::PointerUp: in.mouse[c.number] = false; break;
            case K::KeyDown:
            case K::KeyUp: {
                const auto key = static_cast<KeyCode>(c.number);
                // hearFileKey gets the first look at a key going down. When it takes the key, the
                // key is neither marked as held nor fed to an action. A key going up is not
                // offered to it and always clears the state.
                if (c.kind == K::KeyDown && hearFileKey(in, key)) break;
                in.keys[c.number] = c.kind == K::KeyDown;
                // Comes after the key table is updated and uses the bindings in force now, so a
                // control rebound during the run is followed. Keys of a file with `key-actions
                // off` stop at the table.
                if (!c.keyOnly) feedKeyAction(in, e.app().player.values.bindings, key);
                break;
            }
            case K::TouchAxis: in.touch.setAxis(c.path, c.x); break;
            case K::TouchButton: in.touch.setButton(c.path, c.on); break;
            case K::TouchKeyDown: in.touch.keys[c.number] = true; break;
            case K::TouchKeyUp: in.touch.keys[c.number] = false; break;
            case K::TouchPointerDown: in.touch.mouse[c.number] = true; break;
            case K::TouchPointerUp: in.touch.mouse[c.number] = false; break;
            case K::Network: e.app().networkReachable = c.on; break;
            case K::App: e.setApplicationPaused(c.on); break;
            case K::Quit: e.app().quitRequested = true; break;
            case K::DialogAnswer: {
                std::string why;
                if (!answerDialog(e, c.number, why)) refuse(why);
                break;
            }
            case K::Clock: notifications::advanceClock(c.number); break;
            case K::AdFail: {
                // The starting values only satisfy the compiler and the two lookups: parseCommand
                // accepted the same names, so both are overwritten.
                Ads::Format f = Ads::Format::Interstitial;
                Ads::ErrorCode code = Ads::ErrorCode::NoFill;
                formatFromName(c.type, f);
                Ads::errorFromName(c.arg, code);
                std::string why;
                if (!scriptAdFailures(e, f, c.number, code, why)) refuse(why);
                break;
            }
            case K::AdClose:
            case K::AdWatchToEnd: {
                std::string why;
                if (!closeCoveringAd(e, c.kind == K::AdWatchToEnd, why)) refuse(why);
                break;
            }
            case K::AdClick: {
                std::string why;
                Ads::Format view = Ads::Format::Banner;
                // Without a named view the click goes through clickAd; `ads click banner` or `ads
                // click mrec` names the view and goes through clickView.
                const bool clicked = c.type.empty() ? clickAd(e, why) : formatFromName(c.type, view) && clickView(e, view, why);
                if (!clicked) refuse(why);
                break;
            }
            case K::Step:
                // A caller that passes no `step` plays the file with its `dt` lines ignored; with
                // one, the value is written over and the caller's variable keeps it for later
                // frames. Of several `dt` lines due in one call the last counts.
                if (step) *step = c.x;
                break;
            case K::Screen:
                e.app().screenWidth = static_cast<int>(c.x);
                e.app().screenHeight = static_cast<int>(c.y);
                break;
            case K::ReviewOutcome: {
                PlatformState& p = e.app().platform;
                // `ok` resets both stages, while an error sets its own stage and leaves the other
                // as it was. The headless review client copies the error when the request or
                // launch is made, so the command has to come before it; a later one affects the
                // next request.
                if (c.op == "ok") p.reviewRequestError = p.reviewLaunchError = "NoError";
                else (c.op == "error" ? p.reviewRequestError : p.reviewLaunchError) = c.arg;
                break;
            }
        }
    }
}

// ---- Logged lines ----------------------------------------------------------------

void LogLines::add(bool isError, std::string_view line) {
    // All lines live in one string, and `starts_` holds the offset of each, so a search can run
    // over the text without visiting the lines. The offset must be taken before anything is
    // appended. Adding "ab" and then the error "c" gives "ab\nerror: c\n" with starts 0 and 3; the
    // prefix is part of the line and can be searched for.
    starts_.push_back(text_.size());
    if (isError) text_ += "error: ";
    text_ += line;
    text_ += '\n';
}

std::string_view LogLines::operator[](std::size_t i) const {
    // A line ends where the next one starts, or at the end of the text for the last, less 1 for
    // its line break: with starts 0 and 3 the first line is 3 - 0 - 1 = 2 characters. `i` must be
    // below size(), and the view holds only until the next add().
    const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : text_.size();
    return std::string_view(text_).substr(starts_[i], end - starts_[i] - 1);
}

std::size_t LogLines::find(std::string_view text, std::size_t from) const {
    // size() stands for "not found". A text with a line break is turned away because it could
    // match across two neighbouring lines, and `from` at the end means there is nothing new to
    // search.
    if (from >= starts_.size() || text.find('\n') != std::string_view::npos) return size();
    const std::size_t at = text_.find(text, starts_[from]);
    if (at == std::string::npos) return size();
    // Turns the offset of the match into its line: the last start not above `at`. In "ab\nerror:
    // c\n" the "c" is at 10; no start is greater, so upper_bound gives 2 and the line is 1.
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin()) - 1;
}

// ---- Expectations -----------------------------------------------------------------

bool checkExpectation(const Expectation& x, const LogLines& log, std::size_t& logCursor, std::string& failure) {
    using K = Expectation::Kind;
    auto fail = [&](const std::string& expected, const std::string& seen) {
        failure = "expected " + expected + ", seen " + seen;
        return false;
    };
    SceneObject* o = nullptr;
    // Log and pref checks need no object, so for them `o` stays null and must not be used. The
    // lookup includes inactive objects, which lets `expect inactive` find what it asks about.
    if (x.kind == K::Active || x.kind == K::Inactive || x.kind == K::Text || x.kind == K::Value) {
        o = findAny(x.path);
        if (!o) return fail("an object \"" + x.path + "\"", "no such object");
    }
    switch (x.kind) {
        case K::Log: {
            const std::size_t hit = log.find(x.text, logCursor);
            if (hit < log.size()) {
                // The next log check starts after this line, so successive checks must match in
                // order and one logged line cannot satisfy two of them. A failed check leaves the
                // cursor alone, and the checks after it search from the same place.
                logCursor = hit + 1;
                return true;
            }
            std::string window = logCursor == 0 ? "since the start" : "after " + inQuotes(log[logCursor - 1]);
            // The lines that were searched. With none, the text below is "no line" and the last
            // line is not read, which keeps an empty log from being indexed at -1.
            const std::size_t lines = log.size() - std::min(logCursor, log.size());
            std::string seen = lines == 0 ? "no line" : std::to_string(lines) + (lines == 1 ? " line" : " lines") +
                                                            ", the last " + inQuotes(log[log.size() - 1]);
            return fail("a line containing " + inQuotes(x.text) + " " + window, seen);
        }
        case K::Active:
        case K::Inactive: {
            const bool wanted = x.kind == K::Active;
            if (o->activeInHierarchy() == wanted) return true;
            // An object can be switched on itself and still be inactive because something above it
            // is off; the message tells the two apart, as the remedy lies in different places.
            std::string seen = o->activeInHierarchy() ? "active" : o->activeSelf() ? "inactive (a parent is off)" : "inactive";
            return fail(inQuotes(x.path) + (wanted ? " active" : " inactive"), seen);
        }
        case K::Pref: {
            // A key that was never stored can satisfy `expect pref KEY 0`, since only the number
            // is compared; hasKey is asked just to word the failure.
            const int v = preferences().getInt(x.path);
            if (v == static_cast<int>(x.value)) return true;
            return fail("pref " + x.path + " " + numberText(x.value),
                        preferences().hasKey(x.path) ? std::to_string(v) : "0 (never stored)");
        }
        case K::Text: {
            Ref<Text> t = o->getComponent<Text>();
            if (!t) return fail("a Text on " + inQuotes(x.path), "none");
            if (t->text() == x.text) return true;
            return fail("text " + inQuotes(x.text) + " on " + inQuotes(x.path),
                        t->hasText() ? inQuotes(t->text()) : "no text");
        }
        case K::Value: {
            Behaviour* b = o->findBehaviour(x.type);
            const std::string name = x.type->name + "." + x.field->name;
            if (!b) return fail("a " + x.type->name + " on " + inQuotes(x.path), "none");
            const double seen = fieldNumber(*x.field, *b);
            // Floats are compared within a ten-thousandth (relative above 1),
            // so a value that went through float arithmetic still matches.
            const double tolerance = x.field->kind == FieldKind::Float ? 1e-4 * std::max(1.0, std::fabs(x.value)) : 0;
            // Written so that a NaN in the field fails: every comparison with NaN is false, and
            // the code goes on to report it.
            if (std::fabs(seen - x.value) <= tolerance) return true;
            return fail(name + " " + numberText(x.value) + " on " + inQuotes(x.path), numberText(seen));
        }
    }
    return true;
}

}  // namespace engine
