// Reflection: each behaviour declares its scene-data fields and its operations
// callable by name in one place, its static reflect():
//
//     static void reflect(Reflect<Timer>& r) {
//         r.field("TotalTime", &Timer::TotalTime)
//          .field("LevelFailed", &Timer::LevelFailed)
//          .op("InitTime", &Timer::InitTime);
//     }
//
// That one table feeds the scene loader, event bindings, copying objects and
// the `validate` command. An operation takes at most one argument (bool, int,
// float, string, or a reference); anything else fails to compile.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Object.h"
#include "platform/SceneEvent.h"

enum class FieldKind : std::uint8_t { Bool, Int, Float, String, Vec3, ObjectRef, BehaviourRef, Event, List };

struct FieldInfo {
    std::string name;
    FieldKind kind;
    FieldKind element = FieldKind::Bool;     // List: kind of its elements
    const TypeInfo* const* refType = nullptr; // BehaviourRef (or list of them): the referenced type's slot
    std::function<void*(Behaviour&)> address;
    // List of references: where its elements are, as {first byte, byte count}.
    std::function<std::pair<const void*, std::size_t>(Behaviour&)> elements;
    // List of behaviour references: replaces its elements (only the
    // behaviour's own code knows the element type).
    std::function<void(Behaviour&, const std::vector<Handle>&)> assignRefs;
};

enum class ArgKind : std::uint8_t { None, Bool, Int, Float, String, ObjectRef, BehaviourRef };

struct OpInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    const TypeInfo* const* argType = nullptr;  // BehaviourRef: the referenced type's slot
    bool isSequence = false;                   // returns a Task: calling starts it on the behaviour
    std::function<void(EngineObject&, const Value&)> call;
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    std::function<Behaviour*()> create;                  // nullptr for SceneObject
    std::function<Behaviour*(const Behaviour&)> copy;

    bool isA(const TypeInfo* other) const {
        for (const TypeInfo* t = this; t; t = t->base)
            if (t == other) return true;
        return false;
    }
    const FieldInfo* field(std::string_view n) const {
        for (const TypeInfo* t = this; t; t = t->base)
            for (const FieldInfo& f : t->fields)
                if (f.name == n) return &f;
        return nullptr;
    }
    const OpInfo* op(std::string_view n) const {
        for (const TypeInfo* t = this; t; t = t->base)
            for (const OpInfo& o : t->ops)
                if (o.name == n) return &o;
        return nullptr;
    }
};

namespace detail {
template <class M>
struct FieldTraits;
template <> struct FieldTraits<bool> { static constexpr FieldKind kind = FieldKind::Bool; };
template <> struct FieldTraits<int> { static constexpr FieldKind kind = FieldKind::Int; };
template <> struct FieldTraits<float> { static constexpr FieldKind kind = FieldKind::Float; };
template <> struct FieldTraits<std::string> { static constexpr FieldKind kind = FieldKind::String; };
template <> struct FieldTraits<Vec3> { static constexpr FieldKind kind = FieldKind::Vec3; };
template <> struct FieldTraits<SceneEvent> { static constexpr FieldKind kind = FieldKind::Event; };
template <> struct FieldTraits<Ref<SceneObject>> {
    static constexpr FieldKind kind = FieldKind::ObjectRef;
    static const TypeInfo* const* refType() { return nullptr; }
};
template <class T> struct FieldTraits<Ref<T>> {
    static constexpr FieldKind kind = FieldKind::BehaviourRef;
    static const TypeInfo* const* refType() { return &TypeSlot<T>::info; }
};
template <class E> struct FieldTraits<List<E>> {
    static constexpr FieldKind kind = FieldKind::List;
    static constexpr FieldKind element = FieldTraits<E>::kind;
    static_assert(element != FieldKind::List && element != FieldKind::Event, "lists hold plain values or references");
};

template <class A>
struct ArgTraits;
template <> struct ArgTraits<bool> {
    static constexpr ArgKind kind = ArgKind::Bool;
    static bool get(const Value& v) { return v.b; }
};
template <> struct ArgTraits<int> {
    static constexpr ArgKind kind = ArgKind::Int;
    static int get(const Value& v) { return v.i; }
};
template <> struct ArgTraits<float> {
    static constexpr ArgKind kind = ArgKind::Float;
    static float get(const Value& v) { return v.f; }
};
template <> struct ArgTraits<std::string> {
    static constexpr ArgKind kind = ArgKind::String;
    static const std::string& get(const Value& v) { return v.s; }
};
template <> struct ArgTraits<Ref<SceneObject>> {
    static constexpr ArgKind kind = ArgKind::ObjectRef;
    static const TypeInfo* const* type() { return nullptr; }
    static Ref<SceneObject> get(const Value& v) { return Ref<SceneObject>::fromHandle(v.h); }
};
template <class T> struct ArgTraits<Ref<T>> {
    static constexpr ArgKind kind = ArgKind::BehaviourRef;
    static const TypeInfo* const* type() { return &TypeSlot<T>::info; }
    static Ref<T> get(const Value& v) { return Ref<T>::fromHandle(v.h); }
};
}  // namespace detail

template <class T>
class Reflect {
public:
    explicit Reflect(TypeInfo& info) : info_(info) {}

    template <class M>
    Reflect& field(const char* name, M T::*member) {
        using Traits = detail::FieldTraits<M>;
        FieldInfo f{name, Traits::kind, FieldKind::Bool, nullptr,
                    [member](Behaviour& b) -> void* { return &(static_cast<T&>(b).*member); }, nullptr, nullptr};
        if constexpr (Traits::kind == FieldKind::BehaviourRef) f.refType = Traits::refType();
        if constexpr (Traits::kind == FieldKind::List) {
            f.element = Traits::element;
            if constexpr (Traits::element == FieldKind::ObjectRef || Traits::element == FieldKind::BehaviourRef)
                f.elements = [member](Behaviour& b) {
                    const M& list = static_cast<T&>(b).*member;
                    return std::pair<const void*, std::size_t>(list.data(),
                                                                list.size() * sizeof(typename M::value_type));
                };
            if constexpr (Traits::element == FieldKind::BehaviourRef) {
                f.refType = detail::FieldTraits<typename M::value_type>::refType();
                f.assignRefs = [member](Behaviour& b, const std::vector<Handle>& handles) {
                    M& list = static_cast<T&>(b).*member;
                    list.clear();
                    for (Handle h : handles) list.push_back(M::value_type::fromHandle(h));
                };
            }
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class R>
    Reflect& op(const char* name, R (T::*fn)()) {
        OpInfo o{name, ArgKind::None, nullptr, std::is_same_v<R, Task>, nullptr};
        if constexpr (std::is_same_v<R, Task>) {
            o.call = [fn, n = std::string(name)](EngineObject& self, const Value&) {
                auto& t = static_cast<T&>(self);
                t.startSequence((t.*fn)(), n);
            };
        } else {
            o.call = [fn](EngineObject& self, const Value&) { (static_cast<T&>(self).*fn)(); };
        }
        info_.ops.push_back(std::move(o));
        return *this;
    }

    template <class R, class A>
    Reflect& op(const char* name, R (T::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        using Traits = detail::ArgTraits<Arg>;
        static_assert(!std::is_same_v<R, Task>, "sequences bound by name take no argument");
        OpInfo o{name, Traits::kind, nullptr, false,
                 [fn](EngineObject& self, const Value& v) { (static_cast<T&>(self).*fn)(Traits::get(v)); }};
        if constexpr (Traits::kind == ArgKind::ObjectRef || Traits::kind == ArgKind::BehaviourRef)
            o.argType = Traits::type();
        info_.ops.push_back(std::move(o));
        return *this;
    }

    // A sequence that code or data starts by name (startSequence("Name")).
    Reflect& sequence(const char* name, Task (T::*fn)()) { return op(name, fn); }

    TypeInfo& info() { return info_; }

private:
    TypeInfo& info_;
};

// The one registry of reflected types.
class TypeRegistry {
public:
    template <class T, class Base = Behaviour>
    TypeInfo& add(const char* name) {
        auto info = std::make_unique<TypeInfo>();
        info->name = name;
        info->base = TypeSlot<Base>::info;
        if constexpr (!std::is_abstract_v<T>) {
            info->create = []() -> Behaviour* { return new T(); };
            info->copy = [](const Behaviour& b) -> Behaviour* { return new T(static_cast<const T&>(b)); };
        }
        TypeSlot<T>::info = info.get();
        Reflect<T> r(*info);
        if constexpr (requires { T::reflect(r); }) T::reflect(r);
        return adopt(std::move(info));
    }
    const TypeInfo* find(std::string_view name) const;
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }
    TypeInfo& adopt(std::unique_ptr<TypeInfo> info);

private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
};

// The process-wide registry, filled once at start-up.
TypeRegistry& typeRegistry();
