// The document tree of a commented-JSON file, with the line of every value.
//
//   KeyTable    interned object keys; the format's own keys come first
//   Node        one value, in document order
//   Kids        a container's children
//   Tree        the whole document
//   parseTree   reads a text into a tree (Reader.cpp)
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Plan.h"

namespace engine {
namespace scenefile {

// ---------------------------------------------------------------------------
// The document tree. nlohmann's own DOM keeps no positions and allocates per
// node; this one is one flat vector in document order (each node written once,
// as the parser reports it), string values in one arena and keys interned.

enum class NodeKind : std::uint8_t { Null, Bool, Int, UInt, Float, String, Array, Object };

// Keys repeat endlessly in a scene ("id", "position", type and field names),
// so each distinct key is stored once and nodes carry its number. The format's
// own keys are numbered first, in this order, so checks compare numbers.
enum Key : std::uint32_t {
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
    // Template instances and their overrides.
    kTemplate,
    kOverrides,
    kAddComponents,
    // The level list of a scene.
    kLevels,
    kFiles,
    kPerLevel,
    // A list written sparsely.
    kLength,
    kAt,
    kFormatKeys
};
constexpr std::string_view kFormatKeyText[kFormatKeys] = {
    "name",     "objects",   "id",        "tag",           "layer",  "active", "surviveLoads", "parent",
    "position", "rotation",  "scale",     "components",    "target", "type",   "op",           "arg",
    "template", "overrides", "addComponents", "levels",    "files",  "perLevel", "length",     "at"};
static_assert(kFormatKeys <= 32, "entries mark the keys they have seen in 32 bits");

class KeyTable {
public:
    KeyTable() {
        slots_.assign(64, kNone);
        for (std::string_view k : kFormatKeyText) intern(k);
    }
    std::uint32_t intern(std::string_view s) {
        const std::uint64_t hash = fnv1a(s);
        for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
            std::uint32_t id = slots_[at];
            if (id == kNone) {
                id = static_cast<std::uint32_t>(spans_.size());
                spans_.push_back({static_cast<std::uint32_t>(chars_.size()), static_cast<std::uint32_t>(s.size())});
                hashes_.push_back(hash);
                chars_.append(s);
                slots_[at] = id;
                if (spans_.size() * 2 > slots_.size()) grow();
                return id;
            }
            if (hashes_[id] == hash && text(id) == s) return id;
        }
    }
    std::string_view text(std::uint32_t id) const { return {chars_.data() + spans_[id].off, spans_[id].len}; }
    std::size_t size() const { return spans_.size(); }

private:
    // Keys are short, so a byte-at-a-time hash the compiler can inline beats a
    // call to the library's.
    static std::uint64_t fnv1a(std::string_view s) {
        std::uint64_t h = 14695981039346656037ull;
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        return h;
    }
    std::size_t mask() const { return slots_.size() - 1; }
    void grow() {
        slots_.assign(slots_.size() * 2, kNone);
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
    std::uint32_t key = kNone;  // an object member: its key's number in Tree::keys
    Span span;                  // String: its text; Float: its literal
    union {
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

    Kids(const Node* base, const Node& container) : base_(base), container_(container) {}
    iterator begin() const { return {base_, &container_ + 1}; }
    iterator end() const { return {base_, base_ + container_.num.kids.end}; }
    std::uint32_t size() const { return container_.num.kids.count; }
    bool empty() const { return size() == 0; }

private:
    const Node* base_;
    const Node& container_;
};

// One or more documents: a scene and the templates and level files it
// places share one key table, one string arena and one node vector, so the
// plan's strings and the checker's key caches span them all.
struct Tree {
    KeyTable keys;
    std::string arena;
    std::vector<Node> nodes;
    std::uint32_t root = kNone;  // the first document's top-level value

    std::string_view text(Span s) const { return {arena.data() + s.off, s.len}; }
    std::string_view key(const Node& n) const { return keys.text(n.key); }
    std::string_view str(const Node& n) const { return text(n.span); }
    Kids kids(const Node& n) const { return {nodes.data(), n}; }
    // The node after `i` and its descendants: its next sibling, or past its parent's end.
    std::uint32_t skip(std::uint32_t i) const { return nodes[i].isContainer() ? nodes[i].num.kids.end : i + 1; }
    // The member of object node `object` with key `key`; kNone if it has none.
    std::uint32_t member(std::uint32_t object, std::uint32_t key) const {
        if (nodes[object].kind != NodeKind::Object) return kNone;
        for (std::uint32_t i = object + 1, end = nodes[object].num.kids.end; i < end; i = skip(i))
            if (nodes[i].key == key) return i;
        return kNone;
    }
};

// Reads `text` (JSON with comments) into `tree` as its first document. On a
// syntax error returns false with the error's text and line.
bool parseTree(std::string_view text, Tree& tree, std::string& error, std::uint32_t& errorLine);

// Appends `text` as a further document of `tree`; its top-level value's
// index in `root`. Nodes already in the tree keep their indices (not their
// addresses). On a syntax error returns false and the tree is as it was.
bool appendDocument(std::string_view text, Tree& tree, std::string& error, std::uint32_t& errorLine,
                    std::uint32_t& root);

}  // namespace scenefile
}  // namespace engine
