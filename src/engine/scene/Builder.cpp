// Building a checked plan: objects, parents, behaviours, then field values.
// Everything that can be wrong was found while checking, so building never
// stops half-way.
//
//   Builder::write         one field: scalars, flat lists, events
//   Builder::writeNested   records (and their events), colours, enumerations and nested lists
//   instantiate            the entry point
#include <cstring>
#include <span>
#include <type_traits>

#include "engine/Engine.h"
#include "engine/Internals.h"
#include "engine/scene/Plan.h"

namespace engine {
namespace scenefile {
namespace {


// Every Ref<T> is a standard-layout class holding one Handle, whatever T is;
// a behaviour reference field is written as those bytes, since T is known only
// to the behaviour's own code.
static_assert(std::is_trivially_copyable_v<Ref<Behaviour>> && std::is_standard_layout_v<Ref<Behaviour>> &&
              sizeof(Ref<Behaviour>) == sizeof(Handle));

struct Builder {
    const SceneFile& file;
    std::vector<SceneObject*> objects;
    std::vector<Behaviour*> components;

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
            writeBindings(*static_cast<SceneEvent*>(at), w.items);
            return;
        }
        if (isNested(*w.field)) {
            const scenefile::Item* cursor = file.items.data() + w.items.off;
            writeNested(*w.field->value, at, cursor);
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
                    // The element type is known only to the behaviour's code:
                    // its list makes the elements, written as handle bytes.
                    const ValueInfo& list = *w.field->value;
                    list.resize(at, items.size());
                    for (std::size_t i = 0; i < items.size(); ++i) {
                        Handle h = handleOf(items[i]);
                        std::memcpy(list.at(at, i), &h, sizeof h);
                    }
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
        writeScalar(kind, at, items.front());
    }

    // One plain value, at the top of a field or inside a record or list;
    // other kinds are written by their own paths.
    void writeScalar(FieldKind kind, void* at, const scenefile::Item& it) const {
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
            case FieldKind::BehaviourRef: {
                // Every reference is one handle wide, whatever it refers to.
                Handle h = handleOf(it);
                std::memcpy(at, &h, sizeof h);
                break;
            }
            default:
                break;
        }
    }

    void writeBindings(SceneEvent& event, scenefile::Span run) const {
        auto& bound = event.bindings();
        bound.reserve(bound.size() + run.len);
        for (std::uint32_t i = run.off; i < run.off + run.len; ++i) {
            const scenefile::BindingPlan& p = file.bindings[i];
            EventBinding e;
            e.target = handleOf(p.object, p.component);
            e.op = p.op;
            e.line = p.line;
            e.arg.kind = p.argKind;
            e.arg.b = p.arg.flag;
            e.arg.i = p.arg.integer;
            e.arg.f = p.arg.v[0];
            if (p.argKind == Value::Kind::String) e.arg.s = file.text(p.arg.str);
            if (p.argKind == Value::Kind::Object) e.arg.h = handleOf(p.arg);
            bound.push_back(std::move(e));
        }
    }

    // Reads the value's run of items (see isNested) from `cursor` on.
    void writeNested(const ValueInfo& v, void* at, const scenefile::Item*& cursor) const {
        const scenefile::Item& it = *cursor++;
        if (it.hole) return;  // left as the list made it
        switch (v.kind) {
            case FieldKind::List: {
                const auto n = static_cast<std::size_t>(it.integer);
                v.resize(at, n);
                for (std::size_t i = 0; i < n; ++i) {
                    if (v.at)
                        writeNested(*v.element, v.at(at, i), cursor);
                    else
                        v.setBool(at, i, cursor++->flag);
                }
                break;
            }
            case FieldKind::Record:
                for (int k = 0; k < it.integer; ++k) {
                    const FieldInfo& f = v.record->fields[static_cast<std::size_t>(cursor++->integer)];
                    writeNested(*f.value, f.at(at), cursor);
                }
                break;
            case FieldKind::Color:
                *static_cast<Color*>(at) = Color{it.v[0], it.v[1], it.v[2], it.v[3]};
                break;
            case FieldKind::Enum:
                v.setInt(at, it.integer);
                break;
            case FieldKind::Event:
                writeBindings(*static_cast<SceneEvent*>(at), it.str);
                break;
            default:
                writeScalar(v.kind, at, it);
                break;
        }
    }

    template <class E, class Get>
    static void fill(void* at, std::span<const scenefile::Item> items, Get get) {
        auto& list = *static_cast<List<E>*>(at);
        list.clear();
        list.reserve(items.size());
        for (const scenefile::Item& it : items) list.push_back(get(it));
    }
};

}  // namespace
}  // namespace scenefile

using scenefile::kNone;

std::vector<SceneObject*> instantiate(const SceneFile& file, Engine& engine) {
    scenefile::Builder b{file, {}, {}};
    b.objects.reserve(file.objects.size());
    for (const scenefile::ObjectPlan& p : file.objects) {
        SceneObject& o = engine.createObject(file.text(p.name), p.active);
        if (p.hasTag) o.setTag(file.text(p.tag));
        if (p.hasLayer) o.setLayer(p.layer);
        if (p.hasPosition) o.setLocalPosition(p.position);
        if (p.hasRotation) o.setLocalRotation(p.rotation);
        if (p.hasScale) o.setLocalScale(p.scale);
        b.objects.push_back(&o);
    }
    // In file order, so each parent's children keep the order they were
    // written in. The checker has ruled out cycles and nothing is live yet, so
    // the links are made directly: re-parenting one at a time would walk every
    // chain once per link.
    for (std::size_t i = 0; i < file.objects.size(); ++i) {
        const std::uint32_t p = file.objects[i].parent;
        if (p == kNone) continue;
        EngineAccess::parent(*b.objects[i]) = b.objects[p];
        EngineAccess::children(*b.objects[p]).push_back(b.objects[i]);
    }
    // The per-level parents: one child per level, in level order, whatever
    // order the files wrote them in.
    for (std::size_t at = 0; at < file.childOrder.size();) {
        auto& children = EngineAccess::children(*b.objects[file.childOrder[at]]);
        const std::uint32_t count = file.childOrder[at + 1];
        children.clear();
        for (std::uint32_t k = 0; k < count; ++k) children.push_back(b.objects[file.childOrder[at + 2 + k]]);
        at += 2 + count;
    }
    // After parenting: surviving a load is decided for whole trees, so the
    // mark goes on the root. Each object's root is found once.
    std::vector<std::uint32_t> root(file.objects.size(), kNone);
    std::vector<std::uint32_t> chain;
    for (std::size_t i = 0; i < file.objects.size(); ++i) {
        if (!file.objects[i].surviveLoads) continue;
        std::uint32_t at = static_cast<std::uint32_t>(i);
        chain.clear();
        while (root[at] == kNone && file.objects[at].parent != kNone) {
            chain.push_back(at);
            at = file.objects[at].parent;
        }
        const std::uint32_t top = root[at] == kNone ? at : root[at];
        for (std::uint32_t k : chain) root[k] = top;
        root[at] = top;
        b.objects[top]->markSurviveLoads();
    }

    b.components.reserve(file.components.size());
    for (const scenefile::ComponentPlan& c : file.components) {
        Behaviour* behaviour = c.type->create();
        b.objects[c.object]->attach(behaviour, c.type);
        b.components.push_back(behaviour);
    }
    // Fields last: references need every object and behaviour to have its handle.
    for (const scenefile::WritePlan& w : file.writes) b.write(w);
    return std::move(b.objects);
}

}  // namespace engine
