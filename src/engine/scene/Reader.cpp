// Reading commented JSON into a Tree: the SAX events of the JSON library, with
// the line of each value counted as the lexer passes it.
//
//   LineCounter, LineIterator   the line count, fed by the lexer's reads
//   TreeBuilder                 SAX handler appending nodes in document order
//   parseTree                   the entry point
#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/scene/Tree.h"

namespace engine {
namespace scenefile {
namespace {

using Json = nlohmann::json;

// counting newlines as they pass gives the line of whatever it just finished.
struct LineCounter {
    std::uint32_t line = 1;
    char last = 0;  // the character read most recently
};

class LineIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    LineIterator(const char* p, LineCounter* counter) : p_(p), counter_(counter) {}
    reference operator*() const { return *p_; }
    LineIterator& operator++() {
        counter_->last = *p_;
        if (*p_ == '\n') ++counter_->line;
        ++p_;
        return *this;
    }
    LineIterator operator++(int) {
        LineIterator before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const LineIterator& a, const LineIterator& b) { return a.p_ == b.p_; }

private:
    const char* p_;
    LineCounter* counter_;
};

class TreeBuilder {
public:
    TreeBuilder(Tree& tree, LineCounter& counter) : tree_(tree), counter_(counter) {}

    bool null() {
        add(NodeKind::Null, counter_.line);
        return true;
    }
    bool boolean(bool v) {
        add(NodeKind::Bool, counter_.line).flag = v;
        return true;
    }
    bool number_integer(Json::number_integer_t v) {
        add(NodeKind::Int, afterLookahead()).num.i = v;
        return true;
    }
    bool number_unsigned(Json::number_unsigned_t v) {
        add(NodeKind::UInt, afterLookahead()).num.u = v;
        return true;
    }
    bool number_float(Json::number_float_t v, const Json::string_t& literal) {
        Node& n = add(NodeKind::Float, afterLookahead());
        n.num.d = v;
        n.span = store(literal);  // messages quote the number as written
        return true;
    }
    bool string(Json::string_t& s) {
        add(NodeKind::String, counter_.line).span = store(s);
        return true;
    }
    bool binary(Json::binary_t&) { return false; }  // text input never has any
    bool start_object(std::size_t) {
        open(NodeKind::Object);
        return true;
    }
    bool end_object() {
        close();
        return true;
    }
    bool start_array(std::size_t) {
        open(NodeKind::Array);
        return true;
    }
    bool end_array() {
        close();
        return true;
    }
    bool key(Json::string_t& s) {
        key_ = tree_.keys.intern(s);
        keyLine_ = counter_.line;
        hasKey_ = true;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const Json::exception& ex) {
        // The offending character (or the look-ahead) may be the newline itself.
        errorLine_ = afterLookahead();
        error_ = describeSyntaxError(ex.what());
        return false;
    }

    // False after a syntax error.
    bool finish(std::size_t nodesBefore) {
        return error_.empty() && open_.empty() && tree_.nodes.size() > nodesBefore;
    }
    const std::string& error() const { return error_; }
    std::uint32_t errorLine() const { return errorLine_; }

private:
    // Numbers end only when the lexer has read one character past them.
    std::uint32_t afterLookahead() const { return counter_.line - (counter_.last == '\n' ? 1 : 0); }

    Span store(const std::string& s) {
        Span r{static_cast<std::uint32_t>(tree_.arena.size()), static_cast<std::uint32_t>(s.size())};
        tree_.arena.append(s);
        return r;
    }
    Node& add(NodeKind kind, std::uint32_t line) {
        if (!open_.empty()) ++tree_.nodes[open_.back()].num.kids.count;
        Node& n = tree_.nodes.emplace_back();
        n.kind = kind;
        n.line = line;
        if (hasKey_) {
            n.key = key_;
            n.keyLine = keyLine_;
            hasKey_ = false;
        }
        return n;
    }
    void open(NodeKind kind) {
        add(kind, counter_.line).num.kids = {0, 0};
        open_.push_back(static_cast<std::uint32_t>(tree_.nodes.size() - 1));
    }
    void close() {
        tree_.nodes[open_.back()].num.kids.end = static_cast<std::uint32_t>(tree_.nodes.size());
        open_.pop_back();
    }

    // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax
    // error while parsing object - unexpected '}'; expected string literal"
    // becomes "unexpected '}'; expected string literal": the line is reported
    // separately, from our own count.
    static std::string describeSyntaxError(std::string_view what) {
        if (what.starts_with("[json.exception.") && !what.starts_with("[json.exception.parse_error"))
            if (auto close = what.find("] "); close != std::string_view::npos) what.remove_prefix(close + 2);
        if (auto at = what.find("parse error"); at != std::string_view::npos) {
            what.remove_prefix(at);
            if (auto colon = what.find(": "); colon != std::string_view::npos) what.remove_prefix(colon + 2);
        }
        if (what.starts_with("syntax error"))
            if (auto dash = what.find(" - "); dash != std::string_view::npos) what.remove_prefix(dash + 3);

        // The lexer's "last read" can run back over earlier lines (a comment is
        // read as part of the next token); only the current line helps.
        constexpr std::string_view kLastRead = "; last read: '";
        auto from = what.find(kLastRead);
        if (from == std::string_view::npos) return std::string(what);
        std::size_t textStart = from + kLastRead.size();
        std::size_t textEnd = what.find("'; expected ", textStart);
        if (textEnd == std::string_view::npos) textEnd = what.ends_with('\'') ? what.size() - 1 : what.size();
        std::string_view read = what.substr(textStart, textEnd - textStart);
        constexpr std::string_view kNewline = "<U+000A>";
        while (read.ends_with(kNewline)) read.remove_suffix(kNewline.size());
        if (auto nl = read.rfind(kNewline); nl != std::string_view::npos) read.remove_prefix(nl + kNewline.size());
        std::string out(what.substr(0, from));
        if (!read.empty()) {
            out += kLastRead;
            out += read;
            out += '\'';
        }
        out += what.substr(std::min(what.size(), textEnd + 1));
        return out;
    }

    Tree& tree_;
    LineCounter& counter_;
    std::vector<std::uint32_t> open_;  // the containers still open, outermost first
    std::uint32_t key_ = kNone;
    std::uint32_t keyLine_ = 0;
    bool hasKey_ = false;
    std::string error_;
    std::uint32_t errorLine_ = 0;
};


}  // namespace

bool appendDocument(std::string_view text, Tree& tree, std::string& error, std::uint32_t& errorLine,
                    std::uint32_t& root) {
    const std::size_t nodesBefore = tree.nodes.size(), arenaBefore = tree.arena.size();
    // Unescaped strings never outgrow their source; pages never touched cost
    // nothing. Growing geometrically keeps many small documents linear.
    auto atLeast = [](auto& v, std::size_t n) {
        if (v.capacity() < n) v.reserve(std::max(n, v.capacity() * 2));
    };
    atLeast(tree.arena, arenaBefore + text.size());
    atLeast(tree.nodes, nodesBefore + text.size() / 8);
    LineCounter counter;
    TreeBuilder builder(tree, counter);
    Json::sax_parse(LineIterator(text.data(), &counter), LineIterator(text.data() + text.size(), &counter), &builder,
                    Json::input_format_t::json, true, true);
    if (builder.finish(nodesBefore)) {
        root = static_cast<std::uint32_t>(nodesBefore);
        return true;
    }
    tree.nodes.resize(nodesBefore);
    tree.arena.resize(arenaBefore);
    error = builder.error();
    errorLine = builder.errorLine();
    return false;
}

bool parseTree(std::string_view text, Tree& tree, std::string& error, std::uint32_t& errorLine) {
    return appendDocument(text, tree, error, errorLine, tree.root);
}

}  // namespace scenefile
}  // namespace engine
