// The checked build plan of one scene file: what the checker fills in and the
// builder reads. Values are flat: every string lives in one arena, every value
// to write in one vector of items.
//
//   Span, Item          one value (a field, a list element, an argument)
//   ObjectPlan          one object entry
//   ComponentPlan       one behaviour to attach
//   WritePlan           one field to write, with its items
//   BindingPlan         one event binding
//   SceneFile           the whole plan
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/SceneFile.h"
#include "platform/Math.h"
#include "platform/Reflect.h"

namespace engine {
namespace scenefile {
constexpr std::uint32_t kNone = ~0u;

// A run of bytes in the file's string arena, or of entries in a flat vector.
struct Span {
    std::uint32_t off = 0, len = 0;
};

// One value to write into a field, a list element or an operation argument.
struct Item {
    Span str;                         // String; for an event in a record, its run of bindings
    std::uint32_t object = kNone;     // references: object index; kNone is the empty reference
    std::uint32_t component = kNone;  // behaviour references: index into SceneFile::components
    int integer = 0;
    float v[4] = {0, 0, 0, 0};  // Float uses v[0], Vec3 three, Color four
    bool flag = false;
    bool hole = false;  // an entry a sparse list leaves unwritten: the element keeps its default
};

struct ObjectPlan {
    Span id, name, tag;
    bool hasTag = false, hasLayer = false, hasPosition = false, hasRotation = false, hasScale = false;
    bool active = true, surviveLoads = false;
    int layer = 0;
    Vec3 position{}, scale = Vec3::one();
    Quat rotation{};
    std::uint32_t parent = kNone;
};

struct ComponentPlan {
    const TypeInfo* type = nullptr;
    std::uint32_t object = 0;
};

struct WritePlan {
    const FieldInfo* field = nullptr;
    std::uint32_t component = 0;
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

// Values with nested parts or a shape of their own (records, colours,
// enumerations, lists of those or of lists) are written as a pre-order run of
// items: a list as its length then its elements, a record as the number of
// fields given then, for each, its index in the record and its value.
inline bool isNested(FieldKind k) {
    return k == FieldKind::Record || k == FieldKind::Color || k == FieldKind::Enum || k == FieldKind::List;
}
inline bool isNested(const FieldInfo& f) {
    return isNested(f.kind) && (f.kind != FieldKind::List || isNested(f.element));
}

}  // namespace scenefile


// The checked plan of one scene file. Self-contained, so it can be built more
// than once (a reload builds the same plan again).
struct SceneFile {
    std::string fileName;
    std::string name;
    std::string arena;  // the file's string values, back to back
    std::vector<scenefile::ObjectPlan> objects;
    std::vector<scenefile::ComponentPlan> components;
    std::vector<scenefile::WritePlan> writes;
    std::vector<scenefile::Item> items;
    std::vector<scenefile::BindingPlan> bindings;
    // Parents whose children are put in an order of their own once linked
    // (the per-level parents, one child per level): runs of the parent's
    // index, the number of children, then the children in order.
    std::vector<std::uint32_t> childOrder;

    std::string_view text(scenefile::Span s) const { return {arena.data() + s.off, s.len}; }
};

}  // namespace engine
