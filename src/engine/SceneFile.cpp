// Scene files: reads commented JSON into a checked build plan, then builds the
// plan's objects in an engine. Everything that can be wrong with a file is found
// while checking, so building never stops half-way with a partial scene.
#include "engine/SceneFile.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <span>
#include <type_traits>
#include <unordered_map>

#include "engine/Engine.h"
#include "platform/Reflect.h"

namespace engine {
namespace scenefile {

// Stands for "no index" in object, component, key and slot numbers alike. It cannot clash with a
// real index, because parseScene refuses a text of that many bytes or more.
constexpr std::uint32_t kNone = ~0u;

// A run of bytes in the file's string arena, or of entries in a flat vector.
struct Span {
    // An offset instead of a pointer stays right when the arena reallocates while it grows, and
    // when it is moved from the tree into the finished plan.
    std::uint32_t off = 0, len = 0;
};

// One value to write into a field, a list element or an operation argument.
struct Item {
    // Nothing here records which member is in use. The field's kind, or the binding's argKind,
    // decides that, so an item must be read with the same kind it was checked against.
    Span str;                         // String
    std::uint32_t object = kNone;     // references: object index; kNone is the empty reference
    std::uint32_t component = kNone;  // behaviour references: index into SceneFile::components
    int integer = 0;
    float v[3] = {0, 0, 0};  // Float uses v[0]
    bool flag = false;
};

struct ObjectPlan {
    Span id, name, tag;
    // These flags separate "not in the file" from "given with the default value", so instantiate
    // calls a setter just for what the file states.
    bool hasTag = false, hasLayer = false, hasPosition = false, hasRotation = false, hasScale = false;
    bool active = true, surviveLoads = false;
    int layer = 0;
    Vec3 position{}, scale = Vec3::one();
    Quat rotation{};
    std::uint32_t parent = kNone;
};

struct ComponentPlan {
    // Type, field and operation pointers in a plan lead into the type registry, so the registry's
    // records must outlive every plan made from them.
    const TypeInfo* type = nullptr;
    std::uint32_t object = 0;
};

struct WritePlan {
    const FieldInfo* field = nullptr;
    std::uint32_t component = 0;
    // Which vector the range indexes depends on field->kind, so code that reads a write must look
    // at the kind first.
    Span items;  // into items, or into bindings for events
};

struct BindingPlan {
    std::uint32_t object = 0;
    std::uint32_t component = kNone;  // kNone: the scene object itself
    const OpInfo* op = nullptr;
    Value::Kind argKind = Value::Kind::None;
    Item arg;
    std::uint32_t line = 0;
};

}  // namespace scenefile

// The checked plan of one scene file. Self-contained, so it can be built more
// than once (a reload builds the same plan again).
struct SceneFile {
    std::string fileName;
    // The file's stem, such as "level1" for "maps/level1.json", unless the file has a "name" of
    // its own.
    std::string name;
    // The source text of float literals is in here as well. Messages quote it while checking; the
    // build does not read it.
    std::string arena;  // the file's string values, back to back
    std::vector<scenefile::ObjectPlan> objects;
    std::vector<scenefile::ComponentPlan> components;
    std::vector<scenefile::WritePlan> writes;
    std::vector<scenefile::Item> items;
    std::vector<scenefile::BindingPlan> bindings;

    // Works only after parseScene has moved the tree's arena in. During checking the plan's arena
    // is still empty, and the same spans are read through Tree::text. The view lasts as long as
    // this SceneFile.
    std::string_view text(scenefile::Span s) const { return {arena.data() + s.off, s.len}; }
};

// Deleting needs the complete type, which is defined in this source file, so code that merely
// holds a SceneFilePtr can do without it.
void SceneFileDeleter::operator()(SceneFile* f) const { delete f; }

namespace {

using Json = nlohmann::json;
using scenefile::kNone;
using scenefile::Span;

// ---------------------------------------------------------------------------
// The document tree. nlohmann's own DOM keeps no positions and allocates per
// node; this one is one flat vector in document order (each node written once,
// as the parser reports it), string values in one arena and keys interned.

enum class NodeKind : std::uint8_t { Null, Bool, Int, UInt, Float, String, Array, Object };

// Keys repeat endlessly in a scene ("id", "position", type and field names),
// so each distinct key is stored once and nodes carry its number. The format's
// own keys are numbered first, in this order, so checks compare numbers.
enum Key : std::uint32_t {
    // The order carries meaning. kName and kObjects index a two-entry array, kId to kComponents is
    // tested as a range of object members, and kTarget to kArg as a range of binding members.
    // Object member keys must also stay below 32, since checkEntry gives each one a bit.
    kName,
    kObjects,
    kId,
    kTag,
    kLayer,
    kActive,
    kSurviveLoads,
    kParent,
    kPosition,
    kRotation,
    kScale,
    kComponents,
    kTarget,
    kType,
    kOp,
    kArg,
    kFormatKeys
};
// Must list the texts in the order of the enum above: the KeyTable constructor interns them from
// the first, and a key's number is simply how many were interned before it.
constexpr std::string_view kFormatKeyText[kFormatKeys] = {
    "name",     "objects",  "id",    "tag",        "layer",  "active", "surviveLoads", "parent",
    "position", "rotation", "scale", "components", "target", "type",   "op",           "arg"};

// An open-addressing hash table with linear probing. A key's number indexes spans_ and hashes_,
// and slots_ holds those numbers at places chosen by hash. Numbers are given in order of first use
// and stay the same when the table grows.
class KeyTable {
public:
    KeyTable() {
        // The size must be a power of two, because mask() takes size minus one as a bit mask. 64
        // slots hold the 16 format keys with room to spare.
        slots_.assign(64, kNone);
        for (std::string_view k : kFormatKeyText) intern(k);
    }
    std::uint32_t intern(std::string_view s) {
        const std::uint64_t hash = fnv1a(s);
        // The probe always ends, as at least half the slots are empty when it starts.
        for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
            std::uint32_t id = slots_[at];
            if (id == kNone) {
                id = static_cast<std::uint32_t>(spans_.size());
                spans_.push_back({static_cast<std::uint32_t>(chars_.size()), static_cast<std::uint32_t>(s.size())});
                hashes_.push_back(hash);
                chars_.append(s);
                slots_[at] = id;
                // Grows as soon as more than half the slots are used: with 64 slots, the 33rd key
                // doubles them to 128.
                if (spans_.size() * 2 > slots_.size()) grow();
                return id;
            }
            // Comparing the full hashes first avoids most text comparisons between different keys
            // that share a probe run.
            if (hashes_[id] == hash && text(id) == s) return id;
        }
    }
    // The view points into chars_, so a later intern may invalidate it. The checker can keep such
    // views because it gets the tree as const, after the last key has been interned.
    std::string_view text(std::uint32_t id) const { return {chars_.data() + spans_[id].off, spans_[id].len}; }
    std::size_t size() const { return spans_.size(); }

private:
    // Keys are short, so a byte-at-a-time hash the compiler can inline beats a
    // call to the library's.
    static std::uint64_t fnv1a(std::string_view s) {
        // The multiplication is meant to wrap at 64 bits. Reading bytes as unsigned keeps a
        // non-ASCII byte from being sign-extended before the xor.
        std::uint64_t h = 14695981039346656037ull;
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        return h;
    }
    std::size_t mask() const { return slots_.size() - 1; }
    void grow() {
        slots_.assign(slots_.size() * 2, kNone);
        // The keys are known to be distinct, so putting them back takes the stored hashes and a
        // free slot, with no text comparison.
        for (std::uint32_t id = 0; id < spans_.size(); ++id) {
            std::size_t at = hashes_[id] & mask();
            while (slots_[at] != kNone) at = (at + 1) & mask();
            slots_[at] = id;
        }
    }
    std::string chars_;
    std::vector<Span> spans_;
    std::vector<std::uint64_t> hashes_;
    std::vector<std::uint32_t> slots_;
};

struct Node {
    NodeKind kind = NodeKind::Null;
    bool flag = false;
    std::uint32_t line = 0;     // where the value is: its token, or its opening bracket
    std::uint32_t keyLine = 0;  // an object member: where its key is
    // Array elements and the root keep kNone, so Tree::key must be called on object members only.
    std::uint32_t key = kNone;  // an object member: its key's number in Tree::keys
    Span span;                  // String: its text; Float: its literal
    union {
        // The node's kind says which member is live: i for Int, u for UInt, d for Float, and kids
        // for arrays and objects.
        std::int64_t i;
        std::uint64_t u;
        double d;
        struct {
            std::uint32_t count;  // children; they follow the container directly
            std::uint32_t end;    // the index just past its last descendant
        } kids;
    } num{};

    bool isContainer() const { return kind == NodeKind::Array || kind == NodeKind::Object; }
};

// A container's children, walked by skipping each child's descendants.
class Kids {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Node;
        using difference_type = std::ptrdiff_t;
        using pointer = const Node*;
        using reference = const Node&;

        iterator() = default;
        iterator(const Node* base, const Node* at) : base_(base), at_(at) {}
        reference operator*() const { return *at_; }
        pointer operator->() const { return at_; }
        iterator& operator++() {
            // In [[1, 2], 3] the nodes are 0 the outer array, 1 the inner one, 2 and 3 its
            // numbers, and 4 the last number. The inner array's end is 4, so a step from node 1
            // lands on node 4 and skips its contents.
            at_ = at_->isContainer() ? base_ + at_->num.kids.end : at_ + 1;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

    private:
        const Node* base_ = nullptr;
        const Node* at_ = nullptr;
    };

    // The container must be the node inside the tree's own vector, not a copy, because its first
    // child is found at the next address. The vector must not grow while a Kids is in use.
    Kids(const Node* base, const Node& container) : base_(base), container_(container) {}
    iterator begin() const { return {base_, &container_ + 1}; }
    // An empty container's end is its own index plus one, the same place begin() gives, so a loop
    // over it does nothing.
    iterator end() const { return {base_, base_ + container_.num.kids.end}; }
    std::uint32_t size() const { return container_.num.kids.count; }
    bool empty() const { return size() == 0; }

private:
    const Node* base_;
    const Node& container_;
};

struct Tree {
    KeyTable keys;
    std::string arena;
    std::vector<Node> nodes;
    std::uint32_t root = kNone;

    std::string_view text(Span s) const { return {arena.data() + s.off, s.len}; }
    std::string_view key(const Node& n) const { return keys.text(n.key); }
    std::string_view str(const Node& n) const { return text(n.span); }
    Kids kids(const Node& n) const { return {nodes.data(), n}; }
};

// The lexer reads its input one character at a time through this iterator, so
// counting newlines as they pass gives the line of whatever it just finished.
struct LineCounter {
    std::uint32_t line = 1;
    char last = 0;  // the character read most recently
};

// Copies share one counter through the pointer, so characters are counted whichever copy the
// parser advances. The text must therefore be read once, from front to back.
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

// Receives nlohmann's SAX callbacks and writes the tree as the parser goes. A callback that
// returns false stops the parse. The parser's own result is not needed, as finish() tells whether
// the tree is whole.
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
    // The parser reports integers with a minus sign here and the others through number_unsigned.
    // Checks on integers must therefore handle both Int and UInt.
    bool number_integer(Json::number_integer_t v) {
        add(NodeKind::Int, afterLookahead()).num.i = v;
        return true;
    }
    bool number_unsigned(Json::number_unsigned_t v) {
        add(NodeKind::UInt, afterLookahead()).num.u = v;
        return true;
    }
    bool number_float(Json::number_float_t v, const Json::string_t& literal) {
        // The reference stays valid across store(), which grows the arena and not the node vector.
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
    // The key arrives before its value, so it is held until the next add() puts it on that node.
    // For a container, that is the container itself, not its first child.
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
    bool finish() {
        // Containers left open, or no value at all, also count as failure, so the checker never
        // sees a node whose end was not filled in.
        if (!error_.empty() || !open_.empty() || tree_.nodes.empty()) return false;
        // Nodes are written in document order, so the first one is the top-level value.
        tree_.root = 0;
        return true;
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
        // Reached by index, since the emplace_back below may move the nodes. For the same reason
        // open_ holds indices and not pointers.
        if (!open_.empty()) ++tree_.nodes[open_.back()].num.kids.count;
        Node& n = tree_.nodes.emplace_back();
        n.kind = kind;
        n.line = line;
        if (hasKey_) {
            n.key = key_;
            n.keyLine = keyLine_;
            // Cleared at once, so in "a": [1, 2] the array gets the key and its two elements do
            // not.
            hasKey_ = false;
        }
        return n;
    }
    void open(NodeKind kind) {
        // The assignment makes kids the union's live member before children start to raise its
        // count. The end stays 0 until close() sets it.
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
        // The library's prefix goes in two cuts: first through the colon that follows the
        // position, then through the dash after "syntax error while parsing ...". A message of
        // another shape keeps whatever a cut does not find.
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
        // The quoted text may itself contain quotes, so its end is found by the "expected" clause
        // that follows. Without that clause, the message's final quote ends it.
        std::size_t textEnd = what.find("'; expected ", textStart);
        if (textEnd == std::string_view::npos) textEnd = what.ends_with('\'') ? what.size() - 1 : what.size();
        std::string_view read = what.substr(textStart, textEnd - textStart);
        constexpr std::string_view kNewline = "<U+000A>";
        while (read.ends_with(kNewline)) read.remove_suffix(kNewline.size());
        // The library spells a newline as <U+000A>. Trailing ones are already gone, so text after
        // the last one left is the current line: "// note<U+000A>  }" is cut to "  }".
        if (auto nl = read.rfind(kNewline); nl != std::string_view::npos) read.remove_prefix(nl + kNewline.size());
        std::string out(what.substr(0, from));
        if (!read.empty()) {
            out += kLastRead;
            out += read;
            out += '\'';
        }
        // The extra one skips the closing quote. When there is none, textEnd is already the full
        // size, and the min keeps substr from throwing.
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

// ---------------------------------------------------------------------------
// Checking: walks the tree, reports every fault, and fills in the plan.

std::string quoted(std::string_view s) {
    std::string r;
    r.reserve(s.size() + 2);
    r += '"';
    r += s;
    r += '"';
    return r;
}

const char* describe(const Node& n) {
    switch (n.kind) {
        case NodeKind::Null:
            return "null";
        case NodeKind::Bool:
            return "a bool";
        case NodeKind::Int:
        case NodeKind::UInt:
        case NodeKind::Float:
            return "a number";
        case NodeKind::String:
            return "a string";
        case NodeKind::Array:
            return "an array";
        case NodeKind::Object:
            return "an object";
    }
    return "a value";
}

bool isNumber(const Node& n) {
    return n.kind == NodeKind::Int || n.kind == NodeKind::UInt || n.kind == NodeKind::Float;
}

void appendIndex(std::string& s, std::size_t i) {
    // A 64-bit number has at most 20 digits, so to_chars cannot run out of room and its error code
    // needs no test.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    s += '[';
    s.append(digits, end);
    s += ']';
}

// What a value must be, whether for a field, a list element or an argument.
enum class Want : std::uint8_t { Bool, Int, Float, String, ObjectRef, BehaviourRef };

Want wantFor(FieldKind k) {
    switch (k) {
        case FieldKind::Bool:
            return Want::Bool;
        case FieldKind::Int:
            return Want::Int;
        case FieldKind::Float:
            return Want::Float;
        case FieldKind::String:
            return Want::String;
        case FieldKind::ObjectRef:
            return Want::ObjectRef;
        default:
            // The default takes whatever is not listed above. Vec3 does not reach this function
            // from checkField, which sends it to vec3() instead.
            return Want::BehaviourRef;
    }
}

const char* describe(ArgKind k) {
    switch (k) {
        case ArgKind::None:
            return "no argument";
        case ArgKind::Bool:
            return "a bool";
        case ArgKind::Int:
            return "an integer";
        case ArgKind::Float:
            return "a number";
        case ArgKind::String:
            return "a string";
        case ArgKind::ObjectRef:
        case ArgKind::BehaviourRef:
            return "\"#id\" or null";
    }
    return "an argument";
}

// Why a value was refused: the wrong form (`expected` / `got`), or a reference
// that does not resolve (`message`).
struct Refusal {
    // An empty message is the sign that expected and got are the parts to use. The pieces stay
    // separate so that a caller can word its own sentence, as checkBinding does with "takes ...,
    // got ...".
    std::string expected, got, message;
};

// Ids to object indices. Open addressing in one allocation: a large scene has
// thousands of ids and more references to them.
class IdTable {
public:
    // Must run before any insert or find, with the full number of entries, since the table does
    // not grow later. Ten entries need at least 20 slots and get 32. Half or more therefore stay
    // empty, which is what ends a probe for an unknown id.
    void reserve(std::size_t count) {
        std::size_t capacity = 16;
        while (capacity < count * 2) capacity <<= 1;
        slots_.assign(capacity, {});
    }
    // The index already filed under `id`; else files `index` and returns kNone.
    std::uint32_t insert(std::string_view id, std::uint32_t index) {
        for (std::size_t at = start(id);; at = (at + 1) & mask()) {
            Slot& s = slots_[at];
            if (s.index == kNone) {
                s = {id, index};
                return kNone;
            }
            // The first holder of an id keeps it. References to a duplicated id resolve to that
            // one, so the duplicate does not cause further messages about unknown ids.
            if (s.id == id) return s.index;
        }
    }
    std::uint32_t find(std::string_view id) const {
        for (std::size_t at = start(id);; at = (at + 1) & mask()) {
            const Slot& s = slots_[at];
            // An empty slot's index is kNone, so "not there" and "found" can share one return.
            if (s.index == kNone || s.id == id) return s.index;
        }
    }

private:
    struct Slot {
        // A view into the tree's arena, which must stay unchanged while the table is in use.
        std::string_view id;
        std::uint32_t index = kNone;
    };
    std::size_t mask() const { return slots_.size() - 1; }
    std::size_t start(std::string_view id) const { return std::hash<std::string_view>{}(id)&mask(); }
    std::vector<Slot> slots_;
};

class Checker {
public:
    Checker(const Tree& tree, SceneFile& out) : t_(tree), out_(out) {}

    void run();
    // Appends "FILE:LINE: ..." messages in line order; false if there were none.
    bool report(std::vector<std::string>& errors);

private:
    struct Fault {
        std::uint32_t line;
        std::string text;
    };
    struct ObjectDraft {
        const Node* entry = nullptr;
        const Node* parent = nullptr;  // its "parent" member
        // The object's behaviours are one unbroken run in out_.components, because entries are
        // checked one after another.
        std::uint32_t firstComponent = 0, componentCount = 0;
        bool hasId = false;
    };
    struct ComponentDraft {
        // The fields are checked in a later pass, so their node is kept until then.
        const Node* fields = nullptr;
        std::int32_t index = -1;  // its place among several of one type, else -1
    };
    // Restores the path when a nested check is done.
    class PathScope {
    public:
        // Only the length is saved. Appending inside the scope is undone exactly, but code that
        // replaces the whole path must start from an empty one, as checkEntry and checkComponents
        // do.
        explicit PathScope(std::string& path) : path_(path), size_(path.size()) {}
        ~PathScope() { path_.resize(size_); }
        PathScope(const PathScope&) = delete;
        PathScope& operator=(const PathScope&) = delete;

    private:
        std::string& path_;
        std::size_t size_;
    };

    // A fault at the current place: object_ and path_.
    void fault(std::uint32_t line, std::string_view what);
    void refuse(std::uint32_t line, const Refusal& why);
    std::string objectLabel(std::uint32_t object) const;

    void checkTopLevel();
    void checkEntry(std::uint32_t index, const Node& entry);
    void checkComponents(const Node& components);
    void resolveParents();
    void checkFields(std::uint32_t component);
    void checkField(std::uint32_t component, const FieldInfo& field, const Node& value);
    void checkBinding(const Node& binding);

    bool scalar(const Node& n, Want want, const TypeInfo* const* refType, scenefile::Item& out, Refusal& why);
    bool vec3(const Node& n, std::uint32_t line, float out[3]);
    std::uint32_t findComponent(std::uint32_t object, const TypeInfo* type) const;
    const TypeInfo* lookupType(std::string_view name);
    const TypeInfo* typeForKey(std::uint32_t key);

    const Tree& t_;
    SceneFile& out_;
    std::vector<Fault> faults_;
    std::vector<ObjectDraft> drafts_;
    std::vector<ComponentDraft> componentDrafts_;  // parallel to out_.components
    IdTable ids_;
    std::unordered_map<std::string_view, const TypeInfo*> types_;
    // Behaviour types by key number, looked up once per distinct key.
    std::vector<const TypeInfo*> typeByKey_;
    std::vector<bool> typeLooked_;
    std::vector<std::pair<const TypeInfo*, const FieldInfo*>> fieldByKey_;  // the last type met with each key
    const TypeInfo* sceneObjectType_ = nullptr;
    // While this is kNone, fault() leaves out the object's label.
    std::uint32_t object_ = kNone;  // the object being checked
    std::string path_;              // where in it: "Timer.LevelFailed[1]"
    // Scratch for duplicate checks, kept to spare an allocation per object.
    std::vector<const TypeInfo*> seenTypes_;
    std::vector<const FieldInfo*> seenFields_;
};

std::string Checker::objectLabel(std::uint32_t object) const {
    // An object with a valid id is named by it, as in object "door". Otherwise its place in the
    // file stands in, as in objects[3], counted from 0.
    if (drafts_[object].hasId) return "object " + quoted(t_.text(out_.objects[object].id));
    std::string label = "objects";
    appendIndex(label, object);
    return label;
}

void Checker::fault(std::uint32_t line, std::string_view what) {
    std::string text;
    // A complete text reads like: object "door": Timer.delay: expected a number, got a string.
    // report() adds the file and line in front.
    if (object_ != kNone) text = objectLabel(object_) + ": ";
    if (!path_.empty()) {
        text += path_;
        text += ": ";
    }
    text += what;
    faults_.push_back({line, std::move(text)});
}

void Checker::refuse(std::uint32_t line, const Refusal& why) {
    if (why.message.empty())
        fault(line, "expected " + why.expected + ", got " + why.got);
    else
        fault(line, why.message);
}

const TypeInfo* Checker::lookupType(std::string_view name) {
    // A failed lookup is remembered as null too, so a misspelt type used many times is looked up
    // in the registry once.
    auto [it, fresh] = types_.try_emplace(name, nullptr);
    if (fresh) it->second = typeRegistry().find(name);
    return it->second;
}

const TypeInfo* Checker::typeForKey(std::uint32_t key) {
    // A separate flag is needed because null is a real answer here, meaning that no type has this
    // name.
    if (!typeLooked_[key]) {
        typeLooked_[key] = true;
        typeByKey_[key] = lookupType(t_.keys.text(key));
    }
    return typeByKey_[key];
}

void Checker::run() {
    sceneObjectType_ = typeRegistry().find("SceneObject");
    // These tables are indexed by key number. Parsing is over, so no new number can appear and
    // they need no further growth.
    typeByKey_.assign(t_.keys.size(), nullptr);
    typeLooked_.assign(t_.keys.size(), false);
    fieldByKey_.assign(t_.keys.size(), {nullptr, nullptr});
    checkTopLevel();
}

void Checker::checkTopLevel() {
    const Node& root = t_.nodes[t_.root];
    if (root.kind != NodeKind::Object) {
        fault(root.line, std::string("expected an object at the top level, got ") + describe(root));
        return;
    }
    const Node* found[2] = {};  // name, objects
    for (const Node& m : t_.kids(root)) {
        bool known = m.key == kName || m.key == kObjects;
        // `known` is tested first, which keeps the index into the two-entry array in range: kName
        // is 0 and kObjects is 1.
        if (!known || found[m.key])
            fault(m.keyLine, (known ? "duplicate key " : "unknown key ") + quoted(t_.key(m)));
        else
            found[m.key] = &m;
    }
    if (const Node* name = found[0]) {
        if (name->kind == NodeKind::String)
            out_.name = t_.str(*name);
        else
            fault(name->keyLine, std::string("name: expected a string, got ") + describe(*name));
    }
    const Node* objects = found[1];
    if (!objects) {
        fault(root.line, "missing \"objects\" array");
        return;
    }
    if (objects->kind != NodeKind::Array) {
        fault(objects->keyLine, std::string("objects: expected an array, got ") + describe(*objects));
        return;
    }

    auto entries = t_.kids(*objects);
    // Sized before the loop, so references into both vectors stay valid while entries are checked.
    // An object's index equals its place in the file, even when an entry before it is faulty.
    drafts_.resize(entries.size());
    out_.objects.resize(entries.size());
    ids_.reserve(entries.size());
    std::uint32_t index = 0;
    for (const Node& entry : entries) checkEntry(index++, entry);
    // The three passes must run in this order. An object may name a parent or a reference target
    // that comes later in the file, so ids and behaviours have to be filed for every entry before
    // parents and fields are resolved.
    resolveParents();
    for (std::uint32_t c = 0; c < out_.components.size(); ++c) checkFields(c);
    object_ = kNone;
}

void Checker::checkEntry(std::uint32_t index, const Node& entry) {
    ObjectDraft& d = drafts_[index];
    scenefile::ObjectPlan& plan = out_.objects[index];
    d.entry = &entry;
    d.firstComponent = static_cast<std::uint32_t>(out_.components.size());
    object_ = index;
    if (entry.kind != NodeKind::Object) {
        fault(entry.line, std::string("expected an object, got ") + describe(entry));
        return;
    }

    // The id first: every other message names the object by it.
    auto members = t_.kids(entry);
    // Takes the first "id". A second one is reported as a duplicate key by the member loop below.
    auto id = std::find_if(members.begin(), members.end(), [](const Node& m) { return m.key == kId; });
    if (id == members.end()) {
        // The label is switched off because this message already says what is wrong with the
        // entry. It is restored for the faults that may follow.
        object_ = kNone;
        fault(entry.line, "object without an \"id\"");
        object_ = index;
    } else if (id->kind != NodeKind::String) {
        fault(id->keyLine, std::string("id: expected a string, got ") + describe(*id));
    } else if (id->span.len == 0) {
        fault(id->keyLine, "id: must not be empty");
    } else {
        d.hasId = true;
        // The id serves as the object's name until a "name" member replaces it.
        plan.id = plan.name = id->span;
        if (std::uint32_t first = ids_.insert(t_.str(*id), index); first != kNone)
            fault(id->keyLine, "duplicate id (first at line " + std::to_string(drafts_[first].entry->line) + ")");
    }

    unsigned seen = 0;  // bits by key number
    for (const Node& m : members) {
        std::string_view key = t_.key(m);
        const bool known = m.key == kName || (m.key >= kId && m.key <= kComponents);
        // `known` must come first. A key made up by the file can have a number of 32 or more, and
        // shifting by that much is undefined.
        if (!known || (seen & (1u << m.key))) {
            fault(m.keyLine, (known ? "duplicate key " : "unknown key ") + quoted(key));
            continue;
        }
        seen |= 1u << m.key;
        PathScope scope(path_);
        path_ = key;
        auto wrong = [&](const char* expected) {
            fault(m.keyLine, std::string("expected ") + expected + ", got " + describe(m));
        };
        scenefile::Item item;
        Refusal why;
        switch (m.key) {
            case kId:
                break;  // done above
            case kName:
            case kTag:
                if (m.kind != NodeKind::String) {
                    wrong("a string");
                } else if (m.key == kName) {
                    plan.name = m.span;
                } else {
                    plan.tag = m.span;
                    plan.hasTag = true;
                }
                break;
            case kLayer:
                // Layers name bits of a 32-bit mask.
                if (!scalar(m, Want::Int, nullptr, item, why)) {
                    refuse(m.keyLine, why);
                } else if (item.integer < 0 || item.integer > 31) {
                    fault(m.keyLine, "expected a layer from 0 to 31, got " + std::to_string(item.integer));
                } else {
                    plan.layer = item.integer;
                    plan.hasLayer = true;
                }
                break;
            case kActive:
            case kSurviveLoads:
                if (m.kind != NodeKind::Bool)
                    wrong("a bool");
                else
                    (m.key == kActive ? plan.active : plan.surviveLoads) = m.flag;
                break;
            case kParent:
                // The id is only noted here, because the parent may not have been read yet. null
                // means the same as leaving the key out.
                if (m.kind == NodeKind::String)
                    d.parent = &m;
                else if (m.kind != NodeKind::Null)
                    wrong("the id of another object, or null");
                break;
            case kPosition:
            case kRotation:
            case kScale: {
                // vec3 has already reported the fault by the time it returns false.
                if (!vec3(m, m.keyLine, item.v)) break;
                Vec3 value{item.v[0], item.v[1], item.v[2]};
                if (m.key == kPosition) {
                    plan.position = value;
                    plan.hasPosition = true;
                } else if (m.key == kRotation) {
                    // The three angles are turned into a quaternion while checking, so building
                    // the plan again does not repeat the work.
                    plan.rotation = Quat::euler(value);
                    plan.hasRotation = true;
                } else {
                    plan.scale = value;
                    plan.hasScale = true;
                }
                break;
            }
            case kComponents:
                if (m.kind != NodeKind::Object) {
                    wrong("an object of behaviours");
                } else {
                    // Drops "components" from the path, so messages begin with the behaviour's
                    // type, as in "Timer.delay".
                    path_.clear();
                    checkComponents(m);
                }
                break;
        }
    }
    d.componentCount = static_cast<std::uint32_t>(out_.components.size()) - d.firstComponent;
}

void Checker::checkComponents(const Node& components) {
    std::vector<const TypeInfo*>& seen = seenTypes_;
    seen.clear();
    for (const Node& m : t_.kids(components)) {
        std::string_view name = t_.key(m);
        const TypeInfo* type = typeForKey(m.key);
        if (!type) {
            fault(m.keyLine, "unknown behaviour type " + quoted(name));
            continue;
        }
        // A registered type can still lack a create function: "Collider" is registered with its
        // create set to null, so a scene has to name one of its shapes.
        if (!type->create) {
            fault(m.keyLine, "type " + quoted(name) + " cannot be created as a behaviour");
            continue;
        }
        if (std::find(seen.begin(), seen.end(), type) != seen.end()) {
            fault(m.keyLine, "duplicate behaviour " + quoted(name) + " (use an array for several)");
            continue;
        }
        seen.push_back(type);
        PathScope scope(path_);
        path_ = name;
        if (m.kind == NodeKind::Object) {
            out_.components.push_back({type, object_});
            // Pushed in step with out_.components, since both vectors share one index. The -1
            // makes the path read "Timer", while an array element reads "Timer[0]".
            componentDrafts_.push_back({&m, -1});
        } else if (m.kind == NodeKind::Array) {
            std::int32_t i = 0;
            for (const Node& one : t_.kids(m)) {
                if (one.kind == NodeKind::Object) {
                    out_.components.push_back({type, object_});
                    componentDrafts_.push_back({&one, i});
                } else {
                    PathScope element(path_);
                    appendIndex(path_, static_cast<std::size_t>(i));
                    fault(one.line, std::string("expected an object of fields, got ") + describe(one));
                }
                // Bad elements are counted too, so the index in a message matches the place in the
                // file.
                ++i;
            }
        } else {
            fault(m.keyLine, std::string("expected an object of fields (or an array of them), got ") + describe(m));
        }
    }
}

void Checker::resolveParents() {
    const auto n = static_cast<std::uint32_t>(drafts_.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        const Node* p = drafts_[i].parent;
        if (!p) continue;
        object_ = i;
        out_.objects[i].parent = ids_.find(t_.str(*p));
        // The parent stays kNone after an unknown id, so the cycle search below takes the object
        // for a root.
        if (out_.objects[i].parent == kNone) fault(p->keyLine, "unknown parent id " + quoted(t_.str(*p)));
    }

    // Each chain is walked once: 1 = on the chain being walked, 2 = known to end at a root.
    std::vector<std::uint8_t> state(n, 0);
    std::vector<std::uint32_t> chain;
    for (std::uint32_t start = 0; start < n; ++start) {
        chain.clear();
        std::uint32_t at = start;
        while (at != kNone && state[at] == 0) {
            state[at] = 1;
            chain.push_back(at);
            at = out_.objects[at].parent;
        }
        // The walk has met its own chain. Say a's parent is b, b's is c and c's is b, starting at
        // a: the chain is a, b, c and the walk stops at b. Searching from b on leaves out a, which
        // only leads into the loop, and the message reads "b -> c -> b".
        if (at != kNone && state[at] == 1) {
            // Reported once, on the member of the cycle written first.
            std::uint32_t first = *std::min_element(std::find(chain.begin(), chain.end(), at), chain.end());
            std::string cycle;
            for (std::uint32_t k = first;;) {
                cycle += t_.text(out_.objects[k].id);
                cycle += " -> ";
                k = out_.objects[k].parent;
                if (k == first) break;
            }
            cycle += t_.text(out_.objects[first].id);
            object_ = first;
            fault(drafts_[first].parent->keyLine, "parent cycle " + cycle);
        }
        // Members of a cycle are marked as well, so a later start that reaches them does not
        // report the same cycle again.
        for (std::uint32_t k : chain) state[k] = 2;
    }
}

std::uint32_t Checker::findComponent(std::uint32_t object, const TypeInfo* type) const {
    // Returns the first behaviour in file order whose type is, or derives from, the one asked for.
    // It needs componentCount, which is set at the end of checkEntry, so it must not be used
    // before all entries are done.
    const ObjectDraft& d = drafts_[object];
    for (std::uint32_t c = d.firstComponent; c < d.firstComponent + d.componentCount; ++c)
        if (out_.components[c].type->isA(type)) return c;
    return kNone;
}

bool Checker::scalar(const Node& n, Want want, const TypeInfo* const* refType, scenefile::Item& out, Refusal& why) {
    // Returns false so that a failing check can fill in the reason and leave in one statement.
    auto wrongForm = [&](const char* expected, std::string got) {
        why.expected = expected;
        why.got = std::move(got);
        return false;
    };
    switch (want) {
        case Want::Bool:
            if (n.kind != NodeKind::Bool) return wrongForm("a bool", describe(n));
            out.flag = n.flag;
            return true;
        case Want::Int: {
            constexpr std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
            if (n.kind == NodeKind::Int && n.num.i >= lo && n.num.i <= hi) {
                out.integer = static_cast<int>(n.num.i);
                return true;
            }
            // Casting the limit to unsigned keeps the comparison in one signedness. 3000000000
            // arrives as UInt, is above 2147483647, and gives "expected a 32-bit integer, got
            // 3000000000".
            if (n.kind == NodeKind::UInt && n.num.u <= static_cast<std::uint64_t>(hi)) {
                out.integer = static_cast<int>(n.num.u);
                return true;
            }
            if (n.kind == NodeKind::Int) return wrongForm("a 32-bit integer", std::to_string(n.num.i));
            if (n.kind == NodeKind::UInt) return wrongForm("a 32-bit integer", std::to_string(n.num.u));
            // A number written with a fraction is refused even when it is whole: 3.0 is a Float to
            // the parser, and the message quotes it as written.
            if (n.kind == NodeKind::Float) return wrongForm("an integer", std::string(t_.str(n)));
            return wrongForm("an integer", describe(n));
        }
        case Want::Float: {
            double d = n.kind == NodeKind::Int    ? static_cast<double>(n.num.i)
                       : n.kind == NodeKind::UInt ? static_cast<double>(n.num.u)
                                                  : n.num.d;
            if (!isNumber(n)) return wrongForm("a number", describe(n));
            // Written as a negated comparison so that a NaN would fail too. A value such as 1e39
            // has to be stopped here, because converting a double beyond float's range is
            // undefined.
            if (!(std::fabs(d) <= FLT_MAX))
                return wrongForm("a number in float range",
                                 n.kind == NodeKind::Float ? std::string(t_.str(n)) : std::to_string(d));
            out.v[0] = static_cast<float>(d);
            return true;
        }
        case Want::String:
            if (n.kind != NodeKind::String) return wrongForm("a string", describe(n));
            out.str = n.span;
            return true;
        case Want::ObjectRef:
        case Want::BehaviourRef: {
            // The item's object stays kNone, which Builder::handleOf turns into an empty handle.
            if (n.kind == NodeKind::Null) return true;  // the empty reference
            if (n.kind != NodeKind::String) return wrongForm("\"#id\" or null", describe(n));
            std::string_view s = t_.str(n);
            if (!s.starts_with('#')) return wrongForm("\"#id\" or null", quoted(s) + " (a reference starts with '#')");
            s.remove_prefix(1);
            // Depends on the finished id table, so references can be checked only after every
            // entry has been read. "#door" is looked up as "door".
            out.object = ids_.find(s);
            if (out.object == kNone) {
                why.message = "reference to unknown id " + quoted(s);
                return false;
            }
            // The component stays kNone, which later means the handle of the object itself.
            if (want == Want::ObjectRef) return true;
            // refType points to the place where the type's record is stored and is read at this
            // moment, not when the field was described. Null there means the type has not been
            // registered.
            const TypeInfo* type = refType ? *refType : nullptr;
            if (!type) {
                why.message = "the referenced behaviour type is not registered";
                return false;
            }
            out.component = findComponent(out.object, type);
            if (out.component == kNone) {
                why.message = "object " + quoted(s) + " has no " + type->name;
                return false;
            }
            return true;
        }
    }
    return false;
}

// `line` is used for faults in the value as a whole. Members pass the line of their key, while
// list elements have no key and pass their own line. Faults in a single number use that number's
// line.
bool Checker::vec3(const Node& n, std::uint32_t line, float out[3]) {
    if (n.kind != NodeKind::Array) {
        fault(line, std::string("expected [x, y, z], got ") + describe(n));
        return false;
    }
    auto xyz = t_.kids(n);
    if (xyz.size() != 3) {
        fault(line, "expected [x, y, z], got " + std::to_string(xyz.size()) + " values");
        return false;
    }
    // A bad number does not end the loop, so each one gets its own message, with a path such as
    // position[1]. After a failure `out` may be partly filled, and callers must not use it.
    bool ok = true;
    std::size_t i = 0;
    for (const Node& c : xyz) {
        scenefile::Item item;
        Refusal why;
        if (scalar(c, Want::Float, nullptr, item, why)) {
            out[i] = item.v[0];
        } else {
            PathScope scope(path_);
            appendIndex(path_, i);
            refuse(c.line, why);
            ok = false;
        }
        ++i;
    }
    return ok;
}

void Checker::checkFields(std::uint32_t component) {
    // The drafts run parallel to the components, so one number finds both the field nodes and the
    // type.
    const ComponentDraft& cd = componentDrafts_[component];
    const TypeInfo* type = out_.components[component].type;
    object_ = out_.components[component].object;
    path_ = type->name;
    if (cd.index >= 0) appendIndex(path_, static_cast<std::size_t>(cd.index));
    std::vector<const FieldInfo*>& seen = seenFields_;
    seen.clear();
    for (const Node& m : t_.kids(*cd.fields)) {
        std::string_view name = t_.key(m);
        // A key names the same field each time it meets the same type.
        auto& cached = fieldByKey_[m.key];
        // With many behaviours of one type in a row, the lookup by name happens once per key. A
        // key shared by two types, such as "size", is looked up again when the type changes.
        if (cached.first != type) cached = {type, type->field(name)};
        const FieldInfo* field = cached.second;
        if (!field || std::find(seen.begin(), seen.end(), field) != seen.end()) {
            fault(m.keyLine, (field ? "duplicate field " : "unknown field ") + quoted(name));
            continue;
        }
        seen.push_back(field);
        PathScope scope(path_);
        path_ += '.';
        path_ += field->name;
        checkField(component, *field, m);
    }
    path_.clear();
}

void Checker::checkField(std::uint32_t component, const FieldInfo& field, const Node& value) {
    // The range starts where the next item will go, and its length is filled in once the items are
    // in. A return before the final push leaves no write behind, and the fault already reported
    // makes parseScene drop the whole plan.
    scenefile::WritePlan write{&field, component, {static_cast<std::uint32_t>(out_.items.size()), 0}};
    switch (field.kind) {
        case FieldKind::Vec3: {
            scenefile::Item item;
            if (!vec3(value, value.keyLine, item.v)) return;
            out_.items.push_back(item);
            break;
        }
        case FieldKind::Event: {
            if (value.kind != NodeKind::Array) {
                fault(value.keyLine, std::string("expected an array of bindings, got ") + describe(value));
                return;
            }
            // Event writes count in bindings, so the offset set above is replaced.
            write.items.off = static_cast<std::uint32_t>(out_.bindings.size());
            std::size_t i = 0;
            for (const Node& binding : t_.kids(value)) {
                PathScope scope(path_);
                appendIndex(path_, i++);
                checkBinding(binding);
            }
            write.items.len = static_cast<std::uint32_t>(out_.bindings.size()) - write.items.off;
            out_.writes.push_back(write);
            return;
        }
        case FieldKind::List: {
            if (value.kind != NodeKind::Array) {
                fault(value.keyLine, std::string("expected an array, got ") + describe(value));
                return;
            }
            auto list = t_.kids(value);
            if (list.empty()) return;  // a new behaviour's lists start empty
            bool ok = true;
            std::size_t i = 0;
            for (const Node& element : list) {
                PathScope scope(path_);
                appendIndex(path_, i++);
                scenefile::Item item;
                Refusal why;
                if (field.element == FieldKind::Vec3) {
                    // vec3 stands on the left of && so that it still runs after an earlier element
                    // has failed, and every faulty element is reported.
                    ok = vec3(element, element.line, item.v) && ok;
                } else if (!scalar(element, wantFor(field.element), field.refType, item, why)) {
                    refuse(element.line, why);
                    ok = false;
                }
                out_.items.push_back(item);
            }
            if (!ok) return;
            break;
        }
        default: {
            scenefile::Item item;
            Refusal why;
            if (!scalar(value, wantFor(field.kind), field.refType, item, why)) {
                refuse(value.keyLine, why);
                return;
            }
            out_.items.push_back(item);
            break;
        }
    }
    write.items.len = static_cast<std::uint32_t>(out_.items.size()) - write.items.off;
    out_.writes.push_back(write);
}

void Checker::checkBinding(const Node& binding) {
    if (binding.kind != NodeKind::Object) {
        fault(binding.line, std::string("expected a binding {target, type, op}, got ") + describe(binding));
        return;
    }
    // Indexed by key number minus kTarget, so the order follows the Key enum.
    const Node* parts[4] = {};  // target, type, op, arg
    bool ok = true;
    for (const Node& m : t_.kids(binding)) {
        const bool known = m.key >= kTarget && m.key <= kArg;
        if (!known || parts[m.key - kTarget]) {
            fault(m.keyLine, (known ? "duplicate key " : "unknown key ") + quoted(t_.key(m)));
            ok = false;
        } else {
            parts[m.key - kTarget] = &m;
        }
    }
    // Covers the first three parts only. Whether "arg" is needed depends on the operation, which
    // is not known yet.
    for (std::uint32_t k = 0; k < 3; ++k)
        if (!parts[k]) {
            fault(binding.line, "missing " + quoted(kFormatKeyText[kTarget + k]));
            ok = false;
        }
    if (!ok) return;
    const Node& target = *parts[0];
    const Node& typeName = *parts[1];
    const Node& opName = *parts[2];
    const Node* arg = parts[3];

    scenefile::BindingPlan plan;
    plan.line = binding.line;
    {
        scenefile::Item item;
        Refusal why;
        // scalar accepts null as an empty reference, but a binding needs a real target, so null is
        // caught first. In that case scalar has not run and `got` is still empty, which is why the
        // message below puts in "null".
        if (target.kind == NodeKind::Null || !scalar(target, Want::ObjectRef, nullptr, item, why)) {
            if (why.message.empty())
                fault(target.keyLine, "target: expected \"#id\", got " + (why.got.empty() ? "null" : why.got));
            else
                fault(target.keyLine, why.message);
            return;
        }
        plan.object = item.object;
    }
    if (typeName.kind != NodeKind::String) {
        fault(typeName.keyLine, std::string("type: expected a type name, got ") + describe(typeName));
        return;
    }
    const TypeInfo* type = lookupType(t_.str(typeName));
    if (!type) {
        fault(typeName.keyLine, "unknown behaviour type " + quoted(t_.str(typeName)));
        return;
    }
    // For the scene object type the component stays kNone, and the handle will be that of the
    // object. For other types the object must have such a behaviour, and the first match is bound.
    if (type != sceneObjectType_) {
        plan.component = findComponent(plan.object, type);
        if (plan.component == kNone) {
            fault(typeName.keyLine,
                  "object " + quoted(t_.text(out_.objects[plan.object].id)) + " has no " + type->name);
            return;
        }
    }
    if (opName.kind != NodeKind::String) {
        fault(opName.keyLine, std::string("op: expected an operation name, got ") + describe(opName));
        return;
    }
    plan.op = type->op(t_.str(opName));
    if (!plan.op) {
        fault(opName.keyLine, type->name + " has no operation " + quoted(t_.str(opName)));
        return;
    }

    const ArgKind kind = plan.op->arg;
    // A missing argument has no line of its own, so the binding's line is reported.
    const std::uint32_t argLine = arg ? arg->keyLine : binding.line;
    if (kind == ArgKind::None) {
        // An explicit null is accepted for an operation that takes nothing.
        if (arg && arg->kind != NodeKind::Null) {
            fault(argLine, plan.op->name + " takes no argument, got " + describe(*arg));
            return;
        }
    } else if (!arg) {
        fault(argLine, plan.op->name + " takes " + describe(kind) + ", but \"arg\" is missing");
        return;
    } else {
        // Both tables are indexed by the number of the ArgKind, so they must follow that enum's
        // order and be extended with it. The first entry of each only fills the place of None,
        // which was handled above.
        static constexpr Want kWants[] = {Want::Bool,   Want::Bool,      Want::Int,         Want::Float,
                                          Want::String, Want::ObjectRef, Want::BehaviourRef};
        static constexpr Value::Kind kKinds[] = {Value::Kind::None,  Value::Kind::Bool,   Value::Kind::Int,
                                                 Value::Kind::Float, Value::Kind::String, Value::Kind::Object,
                                                 Value::Kind::Object};
        const auto k = static_cast<std::size_t>(kind);
        Refusal why;
        if (!scalar(*arg, kWants[k], plan.op->argType, plan.arg, why)) {
            if (why.message.empty())
                fault(argLine, plan.op->name + " takes " + why.expected + ", got " + why.got);
            else
                fault(argLine, "arg: " + why.message);
            return;
        }
        plan.argKind = kKinds[k];
    }
    out_.bindings.push_back(plan);
}

bool Checker::report(std::vector<std::string>& errors) {
    if (faults_.empty()) return false;
    // The passes find faults out of line order, since fields are checked after all entries. The
    // stable sort puts them in file order and keeps faults on one line in the order they were
    // found.
    std::stable_sort(faults_.begin(), faults_.end(), [](const Fault& a, const Fault& b) { return a.line < b.line; });
    for (const Fault& f : faults_) errors.push_back(out_.fileName + ":" + std::to_string(f.line) + ": " + f.text);
    return true;
}

// ---------------------------------------------------------------------------
// Building.

// Every Ref<T> is a standard-layout class holding one Handle, whatever T is;
// a behaviour reference field is written as those bytes, since T is known only
// to the behaviour's own code.
static_assert(std::is_trivially_copyable_v<Ref<Behaviour>> && std::is_standard_layout_v<Ref<Behaviour>> &&
              sizeof(Ref<Behaviour>) == sizeof(Handle));

// Holds what one build needs. Both vectors run parallel to the plan's, so a plan index finds the
// live object or behaviour directly. They must be complete before write() is called.
struct Builder {
    const SceneFile& file;
    std::vector<SceneObject*> objects;
    std::vector<Behaviour*> components;

    // No object gives the empty handle, an object alone gives its own handle, and an object with a
    // component gives the behaviour's. The component is looked at only when there is an object.
    Handle handleOf(std::uint32_t object, std::uint32_t component) const {
        if (object == kNone) return {};
        if (component == kNone) return objects[object]->handle();
        return components[component]->handle();
    }
    Handle handleOf(const scenefile::Item& item) const { return handleOf(item.object, item.component); }

    void write(const scenefile::WritePlan& w) const {
        Behaviour& b = *components[w.component];
        void* at = w.field->address(b);
        const FieldKind kind = w.field->kind;
        if (kind == FieldKind::Event) {
            auto& bound = static_cast<SceneEvent*>(at)->bindings();
            for (std::uint32_t i = w.items.off; i < w.items.off + w.items.len; ++i) {
                const scenefile::BindingPlan& p = file.bindings[i];
                EventBinding e;
                e.target = handleOf(p.object, p.component);
                e.op = p.op;
                e.line = p.line;
                e.arg.kind = p.argKind;
                // The plain values are copied whatever the kind, and arg.kind tells which one
                // counts. Text and handles need a lookup, so they are resolved only for their own
                // kinds.
                e.arg.b = p.arg.flag;
                e.arg.i = p.arg.integer;
                e.arg.f = p.arg.v[0];
                if (p.argKind == Value::Kind::String) e.arg.s = file.text(p.arg.str);
                if (p.argKind == Value::Kind::Object) e.arg.h = handleOf(p.arg);
                bound.push_back(std::move(e));
            }
            return;
        }
        std::span<const scenefile::Item> items(file.items.data() + w.items.off, w.items.len);
        if (kind == FieldKind::List) {
            switch (w.field->element) {
                case FieldKind::Bool:
                    fill<bool>(at, items, [](auto& it) { return it.flag; });
                    break;
                case FieldKind::Int:
                    fill<int>(at, items, [](auto& it) { return it.integer; });
                    break;
                case FieldKind::Float:
                    fill<float>(at, items, [](auto& it) { return it.v[0]; });
                    break;
                case FieldKind::String:
                    fill<std::string>(at, items, [&](auto& it) { return std::string(file.text(it.str)); });
                    break;
                case FieldKind::Vec3:
                    fill<Vec3>(at, items, [](auto& it) { return Vec3{it.v[0], it.v[1], it.v[2]}; });
                    break;
                case FieldKind::BehaviourRef: {
                    // The list's element type Ref<T> cannot be named here because T is unknown, so
                    // the handles are gathered and the field's own function stores them.
                    std::vector<Handle> handles;
                    handles.reserve(items.size());
                    for (const scenefile::Item& it : items) handles.push_back(handleOf(it));
                    w.field->assignRefs(b, handles);
                    break;
                }
                case FieldKind::ObjectRef:
                    fill<Ref<SceneObject>>(at, items,
                                           [&](auto& it) { return Ref<SceneObject>::fromHandle(handleOf(it)); });
                    break;
                default:
                    break;  // refused while checking
            }
            return;
        }
        // A write that is neither a list nor an event has exactly one item, which checkField saw
        // to.
        const scenefile::Item& it = items.front();
        switch (kind) {
            case FieldKind::Bool:
                *static_cast<bool*>(at) = it.flag;
                break;
            case FieldKind::Int:
                *static_cast<int*>(at) = it.integer;
                break;
            case FieldKind::Float:
                *static_cast<float*>(at) = it.v[0];
                break;
            case FieldKind::String:
                static_cast<std::string*>(at)->assign(file.text(it.str));
                break;
            case FieldKind::Vec3:
                *static_cast<Vec3*>(at) = Vec3{it.v[0], it.v[1], it.v[2]};
                break;
            case FieldKind::ObjectRef:
                *static_cast<Ref<SceneObject>*>(at) = Ref<SceneObject>::fromHandle(handleOf(it));
                break;
            case FieldKind::BehaviourRef: {
                Handle h = handleOf(it);
                std::memcpy(at, &h, sizeof h);
                break;
            }
            default:
                break;
        }
    }

    template <class E, class Get>
    static void fill(void* at, std::span<const scenefile::Item> items, Get get) {
        // The cast from void* is not checked, so E must be exactly the element type the field was
        // declared with. The switch on the field's element kind is what ensures it.
        auto& list = *static_cast<List<E>*>(at);
        list.clear();
        list.reserve(items.size());
        for (const scenefile::Item& it : items) list.push_back(get(it));
    }
};

}  // namespace

SceneFilePtr parseScene(std::string_view text, std::string_view fileName, std::vector<std::string>& errors) {
    SceneFilePtr file(new SceneFile);
    file->fileName = fileName;
    // Offsets and indices are 32 bits wide, and the largest value is reserved for kNone.
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
        errors.push_back(file->fileName + ": file too large");
        return nullptr;
    }

    Tree tree;
    tree.arena.reserve(text.size());      // unescaped strings never outgrow their source
    tree.nodes.reserve(text.size() / 8);  // pages never touched cost nothing
    LineCounter counter;
    TreeBuilder builder(tree, counter);
    // The last two arguments make the parser refuse anything after the top-level value and skip
    // comments. Callbacks go to `builder`, and finish() below gives the outcome.
    Json::sax_parse(LineIterator(text.data(), &counter), LineIterator(text.data() + text.size(), &counter), &builder,
                    Json::input_format_t::json, true, true);
    if (!builder.finish()) {
        errors.push_back(file->fileName + ":" + std::to_string(builder.errorLine()) +
                         ": syntax error: " + builder.error());
        return nullptr;
    }

    // Set before the checker runs, because a "name" in the file replaces it.
    file->name = std::filesystem::path(std::string(fileName)).stem().string();
    Checker checker(tree, *file);
    checker.run();
    // A single fault discards the whole plan, so a SceneFile that reaches instantiate has passed
    // every check. All faults are handed over together, not just the first.
    if (checker.report(errors)) return nullptr;
    // Must come after the checker is done, as it reads text and keeps views through the tree. The
    // plan's spans are offsets and stay right after the move.
    file->arena = std::move(tree.arena);
    return file;
}

SceneFilePtr readSceneFile(const std::filesystem::path& file, std::vector<std::string>& errors) {
    std::error_code ec;
    std::ifstream in;
    // A directory is left unopened on purpose. A stream that was never opened still tests true
    // below, but the seek on it fails, tellg gives -1, and the final test reports it. Binary mode
    // keeps the size equal to the bytes read.
    if (!std::filesystem::is_directory(file, ec)) in.open(file, std::ios::binary);
    std::string text;
    if (in) {
        in.seekg(0, std::ios::end);
        std::streamoff size = in.tellg();
        in.seekg(0, std::ios::beg);
        if (size >= 0) {
            text.resize(static_cast<std::size_t>(size));
            // Reading fewer bytes than the size sets the stream's failure bit, so a short read is
            // refused below and not parsed as a cut-off scene.
            in.read(text.data(), size);
        }
    }
    if (!in) {
        errors.push_back(file.string() + ": cannot open");
        return nullptr;
    }
    return parseScene(text, file.string(), errors);
}

const std::string& sceneName(const SceneFile& file) { return file.name; }

std::vector<SceneObject*> instantiate(const SceneFile& file, Engine& engine) {
    // The plan is only read, so one SceneFile can be instantiated again and again, with new
    // objects each time.
    Builder b{file, {}, {}};
    b.objects.reserve(file.objects.size());
    for (const scenefile::ObjectPlan& p : file.objects) {
        SceneObject& o = engine.createObject(file.text(p.name), p.active);
        if (p.hasTag) o.setTag(file.text(p.tag));
        if (p.hasLayer) o.setLayer(p.layer);
        if (p.hasPosition) o.setLocalPosition(p.position);
        if (p.hasRotation) o.setLocalRotation(p.rotation);
        if (p.hasScale) o.setLocalScale(p.scale);
        // Every plan entry adds one object, which keeps this vector's indices equal to those used
        // for parents, components and references.
        b.objects.push_back(&o);
    }
    // In file order, so each parent's children keep the order they were written in.
    for (std::size_t i = 0; i < file.objects.size(); ++i)
        if (file.objects[i].parent != kNone) b.objects[i]->setParent(b.objects[file.objects[i].parent], false);
    // After parenting: surviving a load is decided for whole trees.
    for (std::size_t i = 0; i < file.objects.size(); ++i)
        if (file.objects[i].surviveLoads) b.objects[i]->markSurviveLoads();

    b.components.reserve(file.components.size());
    for (const scenefile::ComponentPlan& c : file.components) {
        // The checker refused types without a create function, so it can be called here without a
        // test.
        Behaviour* behaviour = c.type->create();
        b.objects[c.object]->attach(behaviour, c.type);
        b.components.push_back(behaviour);
    }
    // Fields last: references need every object and behaviour to have its handle.
    for (const scenefile::WritePlan& w : file.writes) b.write(w);
    // The vector is a member of b and not a local variable of its own, so without std::move it
    // would be copied. The objects come back in file order.
    return std::move(b.objects);
}

}  // namespace engine
