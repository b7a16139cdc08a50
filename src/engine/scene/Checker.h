// Checking a scene against the reflected types, filling in the plan.
//
//   quoted, describe, appendIndex   message pieces
//   Want, Refusal                   what a value must be, and why it was not
//   IdTable                         object ids (scoped: "level3/scissors/handles") to indices
//   Checker                         the walk: templates and level files placed into one
//                                   list of objects (Expand.cpp), objects and parents
//                                   (Checker.cpp), fields, values and bindings
//                                   (CheckFields.cpp, CheckValues.cpp)
#pragma once

#include <string>
#include <charconv>
#include <set>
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
// that does not resolve (`message`). `silent`: the reference goes into an
// instance whose template could not be read, which is reported already.
struct Refusal {
    std::string expected, got, message;
    bool silent = false;
};

// Stands for an instance whose template could not be read: references into
// it are not reported again.
constexpr std::uint32_t kPoisoned = kNone - 1;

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

// Appends `item` to `list`, linked after the run [first, last] of items
// through their `next` (the run starts when it is empty).
template <class T>
void appendLinked(std::vector<T>& list, std::uint32_t& first, std::uint32_t& last, T item) {
    const auto at = static_cast<std::uint32_t>(list.size());
    list.push_back(item);
    if (last == kNone)
        first = at;
    else
        list[last].next = at;
    last = at;
}

// What keeps a small file from asking for an endless or enormous scene.
inline constexpr std::uint32_t kMaxTemplateDepth = 32;         // templates placed inside templates
inline constexpr std::uint32_t kMaxExpandedObjects = 100'000;  // objects that templates and level files add
inline constexpr std::uint64_t kMaxExpandedValues = 5'000'000; // values read again for each placement
inline constexpr std::uint32_t kMaxSparseLength = 100'000;     // the length of one sparse list
inline constexpr std::uint64_t kMaxSparseEntries = 1'000'000;  // the lengths of all sparse lists together

class Checker {
public:
    Checker(Tree& tree, SceneFile& out, const ContentReader& read) : t_(tree), out_(out), read_(read) {}

    void run();
    // Appends "FILE:LINE: ..." messages, each file's in line order; false if
    // there were none.
    bool report(std::vector<std::string>& errors);

private:
    // A file read for the scene: the scene itself, a template, a level file.
    struct Source {
        std::string shown;             // as messages name it
        std::uint32_t objects = kNone; // its "objects" array
        std::uint32_t nodes = 0;       // the values it holds
        bool failed = false;           // refused, and reported: its placements are skipped
    };
    // Where ids are declared and references resolve: the scene, and each
    // template instance and level, nested as they are placed.
    struct Scope {
        std::uint32_t outer = kNone;   // the scope it is placed in; kNone for the scene
        std::uint32_t source = 0;      // the file its entries are written in
        scenefile::Span prefix;        // its ids' prefix in idText_: "", "level3/", "level3/scissors/"
        std::uint32_t placedLine = 0;  // the line of its placement, in the outer scope's file
        std::uint32_t level = kNone;   // the level it belongs to, if any
        std::uint32_t first = 0, end = 0;  // its objects (nested ones too): drafts [first, end)
        bool levelFile = false;        // a level file's own scope
    };
    struct Fault {
        std::uint32_t scope;
        std::uint32_t line;
        std::string text;
    };
    // Entries written over an object: an instance's own keys on its
    // template's root, or an override. Innermost placement first.
    struct Layer {
        std::uint32_t node;
        std::uint32_t scope;  // where its values resolve
        std::uint32_t next = kNone;
        bool instance = false;
    };
    struct ObjectDraft {
        std::uint32_t entry = kNone;   // its entry node; kNone for an empty filler
        std::uint32_t parent = kNone;  // its "parent" member: its own, its instance's, or the level list's
        std::uint32_t scope = 0, parentScope = 0;
        std::uint32_t firstLayer = kNone, lastLayer = kNone;
        scenefile::Span fullId;        // its id with its scope's prefix
        scenefile::Span label;         // how references and messages name it: a template's root by its instance
        std::uint32_t labelLine = 0, labelScope = 0;  // where that name is written: its entry's line
        std::uint32_t labelKeyLine = 0;               // and the line of its "id" key
        std::uint32_t firstComponent = 0, componentCount = 0;
        bool hasId = false;
        bool isRoot = false;  // a template's or a level file's root
    };
    // Fields objects written for one behaviour: the entry's, then overrides'.
    struct FieldSource {
        std::uint32_t fields;
        std::uint32_t scope;
        std::uint32_t next = kNone;
    };
    struct ComponentDraft {
        std::uint32_t fields = kNone;
        std::uint32_t scope = 0;
        std::int32_t index = -1;  // its place among several of one type, else -1
        std::uint32_t firstExtra = kNone, lastExtra = kNone;
    };
    // A binding whose integer argument picks an entry of a list field of its
    // target, checked once every field is.
    struct Pick {
        std::uint32_t binding, scope, line;
        std::string where;
    };
    // The scene's level list.
    struct Levels {
        std::uint32_t node = kNone;      // the "levels" member
        std::uint32_t parent = kNone;    // its "parent" member
        std::uint32_t perLevel = kNone;  // its "perLevel" member
        std::vector<std::uint32_t> roots;  // each level's root draft (kNone: none)
        std::uint32_t activities = kNone;
        std::vector<std::uint32_t> perLevelParents;  // resolved
    };
    // A value inside a template's field that an override replaces, by its
    // path ("clips[0].events[0].call[0].arg"): the template's node, and the
    // override's value with where it resolves.
    struct Patch {
        std::uint32_t target, node, scope;
    };
    // The value to check in place of `n`: the override's, if it replaces it,
    // checked where the override is written.
    class Patched {
    public:
        Patched(Checker& c, const Node& n) : c_(c), node_(&n), scope_(c.scope_) {
            if (c.patches_.empty()) return;
            const auto index = static_cast<std::uint32_t>(&n - c.t_.nodes.data());
            for (const Patch& p : c.patches_)
                if (p.target == index) {
                    node_ = &c.t_.nodes[p.node];
                    c.scope_ = p.scope;
                    break;
                }
        }
        ~Patched() { c_.scope_ = scope_; }
        Patched(const Patched&) = delete;
        Patched& operator=(const Patched&) = delete;
        const Node& operator*() const { return *node_; }
        const Node* operator->() const { return node_; }

    private:
        Checker& c_;
        const Node* node_;
        std::uint32_t scope_;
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

    // A fault at the current place: scope_, object_ (or label_) and path_.
    void fault(std::uint32_t line, std::string_view what);
    void refuse(std::uint32_t line, const Refusal& why);
    std::string where() const;
    std::string objectLabel(std::uint32_t object) const;
    std::string_view idText(scenefile::Span s) const { return {idText_.data() + s.off, s.len}; }
    std::string_view labelOf(std::uint32_t object) const { return idText(drafts_[object].label); }
    // "line 12" in the same file as `scope`, else "FILE:12".
    std::string lineIn(std::uint32_t scope, std::uint32_t writtenScope, std::uint32_t line) const;
    // " (placed at FILE:LINE from FILE:LINE)" for a scope inside templates.
    std::string placement(std::uint32_t scope) const;

    // Expand.cpp: reading templates and level files into one list of objects.
    std::uint32_t checkTopLevel();
    void expandEntries(std::uint32_t objects, std::uint32_t scope, std::uint32_t depth);
    void addDraft(std::uint32_t entry, std::uint32_t scope);
    void expandInstance(std::uint32_t entry, std::uint32_t scope, std::uint32_t depth);
    void expandLevels(std::uint32_t levels);
    // Reads the template `written` names for a placement in `scope` at
    // `line`, into new scope `inner`; kNone when it is refused (reported).
    std::uint32_t loadSource(std::string_view written, const char* what, std::uint32_t line, std::uint32_t inner);
    // Places source `source` as scope `inner`; its root draft, or kNone.
    std::uint32_t place(std::uint32_t source, std::uint32_t inner, std::uint32_t depth);
    std::uint32_t openScope(std::uint32_t outer, std::string_view id, std::uint32_t line);
    void poison(std::uint32_t scope, std::string_view id);
    void addLayer(std::uint32_t object, std::uint32_t node, std::uint32_t scope, bool instance);
    void applyOverrides(std::uint32_t entry, std::uint32_t scope, std::uint32_t inner, std::uint32_t root);
    void placePerLevel();

    // Checker.cpp: ids, entries, parents.
    void registerIds();
    void checkEntry(std::uint32_t index);
    // One key of an entry or an override; false if it is none of `allowed` (bits by key).
    bool entryKey(const Node& m, scenefile::ObjectPlan& plan, std::uint32_t allowed);
    void checkComponents(const Node& components, bool adding);
    void overrideComponents(const Node& components);
    void resolveParents();
    void checkParentPlaces();
    void findParentCycles();
    // The object `ref` names (no '#') seen from `scope`; kNone if none, kPoisoned if silent.
    std::uint32_t resolve(std::string_view ref, std::uint32_t scope);

    // CheckFields.cpp
    void checkFields(std::uint32_t component);
    void checkField(std::uint32_t component, const FieldInfo& field, const Node& value);
    void checkBinding(const Node& binding);
    // An array of bindings, appended to the plan's bindings; `out` is their run.
    bool checkBindings(const Node& value, std::uint32_t line, scenefile::Span& out);
    // A list of `count` entries against the field's least and greatest number.
    void checkEntryCount(const FieldInfo& field, std::size_t count, std::uint32_t line, bool byDefault);
    void checkPicks();
    // The node `path` ("[0].events[1].arg") names inside `value`; kNone if it names nothing written.
    std::uint32_t valueAt(std::uint32_t value, std::string_view path) const;

    bool scalar(const Node& n, Want want, const TypeInfo* const* refType, scenefile::Item& out, Refusal& why);
    bool vec3(const Node& n, std::uint32_t line, float out[3]);
    // CheckValues.cpp: nested values; appends their run of items.
    bool nested(const ValueInfo& v, const FieldInfo* bound, const Node& n, std::uint32_t line);
    bool record(const TypeInfo& record, const Node& n, std::uint32_t line);
    bool color(const Node& n, std::uint32_t line, float out[4]);
    bool enumeration(const EnumInfo& e, const Node& n, std::uint32_t line, int& out);
    // A list written { "length": N, "at": { "I": value } }: N entries, the
    // written ones' nodes and nullptr for the rest. False (with a fault) if malformed.
    bool sparse(const Node& n, std::uint32_t line, std::vector<const Node*>& elements);
    // False (with a fault) when `bound` sets a least value above `value`.
    bool inBounds(const FieldInfo* bound, FieldKind kind, const scenefile::Item& value, std::uint32_t line);
    std::uint32_t findComponent(std::uint32_t object, const TypeInfo* type) const;
    const TypeInfo* lookupType(std::string_view name);
    const TypeInfo* typeForKey(std::uint32_t key);

    Tree& t_;
    SceneFile& out_;
    const ContentReader& read_;
    std::vector<Fault> faults_;
    std::vector<Source> sources_;
    std::vector<Scope> scopes_;
    std::vector<ObjectDraft> drafts_;
    std::vector<Layer> layers_;
    std::vector<ComponentDraft> componentDrafts_;  // parallel to out_.components
    std::vector<FieldSource> fieldSources_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> componentWrites_;  // each component's run of writes
    std::vector<Pick> picks_;
    Levels levels_;
    std::string idText_;  // every full id, back to back
    std::vector<scenefile::Span> poisoned_;
    std::unordered_map<std::string, std::uint32_t> sourceByName_;
    std::unordered_map<std::string, std::uint32_t> instanceIds_;  // each instance's full id, and its entry's line
    std::vector<std::uint32_t> chain_;  // the sources being placed, outermost first
    std::set<std::pair<std::uint32_t, std::uint32_t>> reportedSites_;  // (source, line) of cycle and depth faults
    std::uint32_t expandedObjects_ = 0;
    std::uint64_t expandedValues_ = 0, sparseEntries_ = 0;
    bool stop_ = false;  // a limit was passed: nothing more is placed
    std::uint32_t outerLine_ = 0;  // the scene line whose placement is being expanded
    IdTable ids_;
    std::unordered_map<std::string_view, const TypeInfo*> types_;
    // Behaviour types by key number, looked up once per distinct key.
    std::vector<const TypeInfo*> typeByKey_;
    std::vector<bool> typeLooked_;
    std::vector<std::pair<const TypeInfo*, const FieldInfo*>> fieldByKey_;  // the last type met with each key
    const TypeInfo* sceneObjectType_ = nullptr;
    std::uint32_t scope_ = 0;       // the file being checked, and where references resolve
    std::uint32_t object_ = kNone;  // the object being checked
    std::string label_;             // else what is being checked: an instance entry, the level list
    std::string path_;              // where in it: "Timer.LevelFailed[1]"
    std::string scratch_;           // a reference with a scope's prefix
    // Scratch for duplicate checks, kept to spare an allocation per object.
    std::vector<const TypeInfo*> seenTypes_;
    std::vector<const FieldInfo*> seenFields_;
    struct Winner {
        const FieldInfo* field;
        std::uint32_t node, scope;
        std::uint32_t source;  // which of the fields objects wrote it: 0 the entry's, then each override's
    };
    std::vector<Winner> winners_;
    struct PathOverride {
        const FieldInfo* field;
        std::uint32_t node, scope, source;
        std::string_view path;  // after the field's name
    };
    std::vector<PathOverride> pathOverrides_;
    std::vector<Patch> patches_;  // those in force for the field being checked
};

}  // namespace scenefile
}  // namespace engine
