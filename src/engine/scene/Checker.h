// Checking a document tree against the reflected types, filling in the plan.
//
//   quoted, describe, appendIndex   message pieces
//   Want, Refusal                   what a value must be, and why it was not
//   IdTable                         object ids to indices
//   Checker                         the walk: objects and parents (Checker.cpp),
//                                   fields, values and bindings (CheckFields.cpp)
#pragma once

#include <string>
#include <charconv>
#include <unordered_map>
#include <vector>

#include "engine/scene/Tree.h"

namespace engine {
namespace scenefile {

// ---------------------------------------------------------------------------
// Checking: walks the tree, reports every fault, and fills in the plan.

// Text from the file as a message shows it: control characters (a NUL would
// end the line for whatever prints it) written as \u00XX.
inline void appendEscaped(std::string& out, std::string_view s) {
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7f) {
            out += c;
            continue;
        }
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[u >> 4];
        out += kHex[u & 15];
    }
}

inline std::string quoted(std::string_view s) {
    std::string r;
    r.reserve(s.size() + 2);
    r += '"';
    appendEscaped(r, s);
    r += '"';
    return r;
}

inline const char* describe(const Node& n) {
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

// A number as the file wrote it, for messages.
inline std::string literal(const Tree& t, const Node& n) {
    if (n.kind == NodeKind::Int) return std::to_string(n.num.i);
    if (n.kind == NodeKind::UInt) return std::to_string(n.num.u);
    if (n.kind == NodeKind::Float) return std::string(t.str(n));
    return describe(n);
}

inline bool isNumber(const Node& n) {
    return n.kind == NodeKind::Int || n.kind == NodeKind::UInt || n.kind == NodeKind::Float;
}

inline void appendIndex(std::string& s, std::size_t i) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    s += '[';
    s.append(digits, end);
    s += ']';
}

// What a value must be, whether for a field, a list element or an argument.
enum class Want : std::uint8_t { Bool, Int, Float, String, ObjectRef, BehaviourRef };

inline Want wantFor(FieldKind k) {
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
            return Want::BehaviourRef;
    }
}

inline const char* describe(ArgKind k) {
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
    std::string expected, got, message;
};

// Ids to object indices. Open addressing in one allocation: a large scene has
// thousands of ids and more references to them.
class IdTable {
public:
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
            if (s.id == id) return s.index;
        }
    }
    std::uint32_t find(std::string_view id) const {
        for (std::size_t at = start(id);; at = (at + 1) & mask()) {
            const Slot& s = slots_[at];
            if (s.index == kNone || s.id == id) return s.index;
        }
    }

private:
    struct Slot {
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
        std::uint32_t firstComponent = 0, componentCount = 0;
        bool hasId = false;
    };
    struct ComponentDraft {
        const Node* fields = nullptr;
        std::int32_t index = -1;  // its place among several of one type, else -1
    };
    // Restores the path when a nested check is done.
    class PathScope {
    public:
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
    // An array of bindings, appended to the plan's bindings; `out` is their run.
    bool checkBindings(const Node& value, std::uint32_t line, scenefile::Span& out);
    // A list of `count` entries against the field's least and greatest number.
    void checkEntryCount(const FieldInfo& field, std::size_t count, std::uint32_t line, bool byDefault);

    bool scalar(const Node& n, Want want, const TypeInfo* const* refType, scenefile::Item& out, Refusal& why);
    bool vec3(const Node& n, std::uint32_t line, float out[3]);
    // Nested values (CheckValues.cpp): appends their run of items.
    bool nested(const ValueInfo& v, const FieldInfo* bound, const Node& n, std::uint32_t line);
    bool record(const TypeInfo& record, const Node& n, std::uint32_t line);
    bool color(const Node& n, std::uint32_t line, float out[4]);
    bool enumeration(const EnumInfo& e, const Node& n, std::uint32_t line, int& out);
    // False (with a fault) when `bound` sets a least value above `value`.
    bool inBounds(const FieldInfo* bound, FieldKind kind, const scenefile::Item& value, std::uint32_t line);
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
    std::uint32_t object_ = kNone;  // the object being checked
    std::string path_;              // where in it: "Timer.LevelFailed[1]"
    // Scratch for duplicate checks, kept to spare an allocation per object.
    std::vector<const TypeInfo*> seenTypes_;
    std::vector<const FieldInfo*> seenFields_;
};

}  // namespace scenefile
}  // namespace engine
