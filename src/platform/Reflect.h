// Reflection: each behaviour declares its scene-data fields and its operations
// callable by name in one place, its static reflect():
//
//     class Timer : public Behaviour {
//         ...
//         static void reflect(Reflect<Timer>& r) {
//             r.field("TotalTime", &Timer::TotalTime).atLeast(0)
//              .field("LevelFailed", &Timer::LevelFailed)
//              .op("InitTime", &Timer::InitTime);
//         }
//     };
//
// A behaviour derived from another registered one names it once, in the class:
// `using Base = Collider;`. That one table feeds the scene loader, event
// bindings, copying objects, `surgeon types`, `surgeon schema` and `validate`.
//
// Field values are bool, int, float, std::string, Vec3, Color, references
// (Ref<SceneObject>, Ref<T>), SceneEvent (of behaviours and records), enumerations with
// registered names (reflectEnum), records, and List<> of any of these except
// events. After a field, `.atLeast(v)` and `.atMost(v)` bound a number, `.entries(n)` or
// `.atLeastEntries(n)` the length of a list, and `.eachCarries<B>()` says each
// object of a reference list carries a B; after an operation taking an
// integer, `.picksEntryOf("List")` says the integer picks an entry of that
// list field. The loader refuses a scene breaking one. A record is a plain struct with its own
// `static void reflect(Reflect<R>& r)` listing fields (no operations); a scene
// file writes it as a JSON object. An operation takes at most one argument
// (bool, int, float, string, or a reference); anything else fails to compile.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Color.h"
#include "platform/Object.h"
#include "platform/SceneEvent.h"

enum class FieldKind : std::uint8_t {
    Bool, Int, Float, String, Vec3, ObjectRef, BehaviourRef, Event, List, Color, Enum, Record
};

// The names of an enumeration's values, as scene files write them.
struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, int>> values;

    const std::string* nameOf(int v) const {
        for (const auto& [n, value] : values)
            if (value == v) return &n;
        return nullptr;
    }
    const int* valueOf(std::string_view n) const {
        for (const auto& [text, value] : values)
            if (text == n) return &value;
        return nullptr;
    }
};

// The shape of one value type, nested as deep as the type is: what the loader
// reads, the copy path and fault reports walk, and `surgeon types` prints.
struct ValueInfo {
    FieldKind kind = FieldKind::Bool;
    const TypeInfo* const* refType = nullptr;  // BehaviourRef: the referenced type's slot
    const ValueInfo* element = nullptr;        // List
    const TypeInfo* record = nullptr;          // Record: its fields
    const EnumInfo* enumeration = nullptr;     // Enum
    // List: its length, the address of element i (nullptr for bools, which
    // have none), and a fresh list of n default elements.
    std::size_t (*size)(const void* list) = nullptr;
    void* (*at)(void* list, std::size_t i) = nullptr;
    void (*resize)(void* list, std::size_t n) = nullptr;
    // List of bools: element i.
    bool (*getBool)(const void* list, std::size_t i) = nullptr;
    void (*setBool)(void* list, std::size_t i, bool v) = nullptr;
    // Enum: the value as its number.
    int (*getInt)(const void* value) = nullptr;
    void (*setInt)(void* value, int v) = nullptr;
};

struct FieldInfo {
    std::string name;
    FieldKind kind;
    FieldKind element = FieldKind::Bool;       // List: kind of its elements
    const TypeInfo* const* refType = nullptr;  // BehaviourRef (or list of them): the referenced type's slot
    const ValueInfo* value = nullptr;          // the whole shape
    // The field inside its owner: a behaviour (passed as Behaviour*) or a record.
    std::function<void*(void*)> at;
    // Numbers (and lists of numbers): the least value that means anything.
    bool hasMin = false;
    double min = 0;
    // ... and the greatest.
    bool hasMax = false;
    double max = 0;
    // Lists: how many entries the behaviour needs, whether written or left
    // at the code's default.
    std::size_t minCount = 0;
    std::size_t maxCount = static_cast<std::size_t>(-1);
    // Lists of object references: the behaviour each entry's object carries.
    const TypeInfo* const* carries = nullptr;

    void* address(Behaviour& b) const { return at(&b); }
};

enum class ArgKind : std::uint8_t { None, Bool, Int, Float, String, ObjectRef, BehaviourRef };

struct OpInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    const TypeInfo* const* argType = nullptr;  // BehaviourRef: the referenced type's slot
    bool isSequence = false;                   // returns a Task: calling starts it on the behaviour
    std::function<void(EngineObject&, const Value&)> call;
    // An integer argument that picks an entry of this list field of the
    // behaviour's; empty if it picks none.
    std::string picksEntryOf = {};
};

struct TypeInfo {
    std::string name;     // as scene files write it
    std::string cppName;  // as the code writes it, for diagnostics
    const TypeInfo* base = nullptr;
    bool isRecord = false;  // a value record, not a behaviour
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    std::function<Behaviour*()> create;                  // nullptr for SceneObject
    std::function<Behaviour*(const Behaviour&)> copy;
    bool (*holds)(const Behaviour&) = nullptr;  // is it (or does it derive from) this type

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

template <class T>
class Reflect;

// The registered names of enumeration E; filled by reflectEnum.
template <class E>
struct EnumSlot {
    static inline EnumInfo info;
};

namespace detail {
// "OperationHandlerScript::Data" rather than the compiler's mangled name.
std::string readableName(const std::type_info& type);
}  // namespace detail

// Names the values of enumeration E for scene files (by name or by number):
//     reflectEnum<OrgarName>({{"Mouth", 0}, {"Eye", 1}});
// Call it before a field of type E is declared (in the reflect() that uses it).
template <class E>
void reflectEnum(const char* name, std::initializer_list<std::pair<const char*, int>> values) {
    static_assert(std::is_enum_v<E>, "reflectEnum names the values of an enumeration");
    EnumInfo& info = EnumSlot<E>::info;
    info.name = name;
    info.values.clear();
    for (const auto& [n, v] : values) info.values.emplace_back(n, v);
}
template <class E>
void reflectEnum(std::initializer_list<std::pair<const char*, int>> values) {
    reflectEnum<E>(detail::readableName(typeid(E)).c_str(), values);
}

namespace detail {
template <class R>
concept Record = std::is_class_v<R> && !std::is_base_of_v<EngineObject, R> && std::is_default_constructible_v<R> &&
                 std::is_copy_constructible_v<R> && requires(Reflect<R>& r) { R::reflect(r); };

template <class M>
struct ValueMaker {
    static_assert(std::is_enum_v<M> || Record<M>,
                  "a reflected field holds bool, int, float, std::string, Vec3, Color, Ref<>, SceneEvent, List<>, "
                  "an enumeration, or a record (a struct with static void reflect(Reflect<R>&))");
    static ValueInfo make();
};

template <class M>
const ValueInfo* valueInfo() {
    static const ValueInfo info = ValueMaker<M>::make();
    return &info;
}

template <FieldKind K>
struct Plain {
    static ValueInfo make() {
        ValueInfo v;
        v.kind = K;
        return v;
    }
};
template <> struct ValueMaker<bool> : Plain<FieldKind::Bool> {};
template <> struct ValueMaker<int> : Plain<FieldKind::Int> {};
template <> struct ValueMaker<float> : Plain<FieldKind::Float> {};
template <> struct ValueMaker<std::string> : Plain<FieldKind::String> {};
template <> struct ValueMaker<Vec3> : Plain<FieldKind::Vec3> {};
template <> struct ValueMaker<Color> : Plain<FieldKind::Color> {};
template <> struct ValueMaker<SceneEvent> : Plain<FieldKind::Event> {};
template <> struct ValueMaker<Ref<SceneObject>> : Plain<FieldKind::ObjectRef> {};
template <class T>
struct ValueMaker<Ref<T>> {
    static ValueInfo make() {
        ValueInfo v;
        v.kind = FieldKind::BehaviourRef;
        v.refType = &TypeSlot<T>::info;
        return v;
    }
};
template <class E>
struct ValueMaker<List<E>> {
    static_assert(!std::is_same_v<E, SceneEvent>, "lists hold values, references or records, not events");
    static ValueInfo make() {
        ValueInfo v;
        v.kind = FieldKind::List;
        v.element = valueInfo<E>();
        v.size = [](const void* l) { return static_cast<const List<E>*>(l)->size(); };
        v.resize = [](void* l, std::size_t n) {
            auto& list = *static_cast<List<E>*>(l);
            list.clear();
            list.resize(n);
        };
        if constexpr (std::is_same_v<E, bool>) {
            v.getBool = [](const void* l, std::size_t i) -> bool { return static_cast<const List<E>*>(l)->at(i); };
            v.setBool = [](void* l, std::size_t i, bool b) { static_cast<List<E>*>(l)->at(i) = b; };
        } else {
            v.at = [](void* l, std::size_t i) -> void* { return static_cast<List<E>*>(l)->data() + i; };
        }
        return v;
    }
};

template <class M>
const TypeInfo* recordType();

template <class M>
ValueInfo ValueMaker<M>::make() {
    ValueInfo v;
    if constexpr (std::is_enum_v<M>) {
        v.kind = FieldKind::Enum;
        v.enumeration = &EnumSlot<M>::info;
        v.getInt = [](const void* p) { return static_cast<int>(*static_cast<const M*>(p)); };
        v.setInt = [](void* p, int i) { *static_cast<M*>(p) = static_cast<M>(i); };
    } else {
        v.kind = FieldKind::Record;
        v.record = recordType<M>();
    }
    return v;
}

// The owner of a field: behaviours are passed as Behaviour*, records as themselves.
template <class T>
T* ownerCast(void* owner) {
    if constexpr (std::is_base_of_v<Behaviour, T>)
        return static_cast<T*>(static_cast<Behaviour*>(owner));
    else
        return static_cast<T*>(owner);
}

template <class M>
struct IsList : std::false_type {};
template <class E>
struct IsList<List<E>> : std::true_type {};

template <class M>
concept Numeric = std::is_same_v<M, int> || std::is_same_v<M, float> || std::is_same_v<M, List<int>> ||
                  std::is_same_v<M, List<float>>;

template <class T>
concept HasReflect = requires(Reflect<T>& r) { T::reflect(r); };

// The base a behaviour declares with `using Base = ...;`, else Behaviour.
template <class T>
struct BaseOf {
    using type = Behaviour;
};
template <class T>
    requires requires { typename T::Base; }
struct BaseOf<T> {
    using type = typename T::Base;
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

    // The field just declared, to add a bound to it; everything else goes on
    // to the next declaration.
    template <class M>
    class Declared {
    public:
        Declared(Reflect& r, std::size_t index) : r_(r), index_(index) {}
        // Values below `min` mean nothing for this field (for a list: for
        // each element); a scene file giving one is refused.
        Declared& atLeast(double min)
            requires detail::Numeric<M>
        {
            FieldInfo& f = r_.info().fields[index_];
            f.hasMin = true;
            f.min = min;
            return *this;
        }
        // Values above `max` mean nothing either; refused the same way.
        Declared& atMost(double max)
            requires detail::Numeric<M>
        {
            FieldInfo& f = r_.info().fields[index_];
            f.hasMax = true;
            f.max = max;
            return *this;
        }
        // The list must hold exactly `n` entries (`entries`) or at least `n`
        // (`atLeastEntries`); a scene file giving another number, or leaving a
        // too-short default, is refused.
        Declared& entries(std::size_t n)
            requires detail::IsList<M>::value
        {
            FieldInfo& f = r_.info().fields[index_];
            f.minCount = f.maxCount = n;
            return *this;
        }
        Declared& atLeastEntries(std::size_t n)
            requires detail::IsList<M>::value
        {
            r_.info().fields[index_].minCount = n;
            return *this;
        }
        // Every entry names an object carrying a behaviour B (or one derived
        // from it); an empty entry is refused too.
        template <class B>
        Declared& eachCarries()
            requires std::is_same_v<M, List<Ref<SceneObject>>>
        {
            r_.info().fields[index_].carries = &TypeSlot<B>::info;
            return *this;
        }
        template <class N>
        Declared<N> field(const char* name, N T::*member) {
            return r_.field(name, member);
        }
        template <class F>
        auto op(const char* name, F fn) {
            return r_.op(name, fn);
        }
        auto sequence(const char* name, Task (T::*fn)()) { return r_.sequence(name, fn); }

    private:
        Reflect& r_;
        std::size_t index_;
    };

    // The operation just declared, to say what its argument means; everything
    // else goes on to the next declaration.
    class DeclaredOp {
    public:
        DeclaredOp(Reflect& r, std::size_t index) : r_(r), index_(index) {}
        // The integer argument picks an entry of the behaviour's list field
        // `list`: a scene binding whose argument picks an empty entry, or one
        // past the end, is refused.
        DeclaredOp& picksEntryOf(const char* list) {
            r_.info().ops[index_].picksEntryOf = list;
            return *this;
        }
        template <class N>
        Declared<N> field(const char* name, N T::*member) {
            return r_.field(name, member);
        }
        template <class F>
        DeclaredOp op(const char* name, F fn) {
            return r_.op(name, fn);
        }
        DeclaredOp sequence(const char* name, Task (T::*fn)()) { return r_.sequence(name, fn); }

    private:
        Reflect& r_;
        std::size_t index_;
    };

    template <class M>
    Declared<M> field(const char* name, M T::*member) {
        FieldInfo f{name, FieldKind::Bool, FieldKind::Bool, nullptr, detail::valueInfo<M>(),
                    [member](void* owner) -> void* { return &(detail::ownerCast<T>(owner)->*member); }};
        f.kind = f.value->kind;
        if (f.kind == FieldKind::List) f.element = f.value->element->kind;
        if (f.kind == FieldKind::BehaviourRef) f.refType = f.value->refType;
        if (f.kind == FieldKind::List && f.element == FieldKind::BehaviourRef) f.refType = f.value->element->refType;
        info_.fields.push_back(std::move(f));
        return Declared<M>(*this, info_.fields.size() - 1);
    }

    template <class R>
    DeclaredOp op(const char* name, R (T::*fn)()) {
        static_assert(std::is_base_of_v<EngineObject, T>, "records have fields only");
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
        return DeclaredOp(*this, info_.ops.size() - 1);
    }

    template <class R, class A>
    DeclaredOp op(const char* name, R (T::*fn)(A)) {
        static_assert(std::is_base_of_v<EngineObject, T>, "records have fields only");
        using Arg = std::remove_cvref_t<A>;
        using Traits = detail::ArgTraits<Arg>;
        static_assert(!std::is_same_v<R, Task>, "sequences bound by name take no argument");
        OpInfo o{name, Traits::kind, nullptr, false,
                 [fn](EngineObject& self, const Value& v) { (static_cast<T&>(self).*fn)(Traits::get(v)); }};
        if constexpr (Traits::kind == ArgKind::ObjectRef || Traits::kind == ArgKind::BehaviourRef)
            o.argType = Traits::type();
        info_.ops.push_back(std::move(o));
        return DeclaredOp(*this, info_.ops.size() - 1);
    }

    // A sequence that code or data starts by name (startSequence("Name")).
    DeclaredOp sequence(const char* name, Task (T::*fn)()) { return op(name, fn); }

    TypeInfo& info() { return info_; }

private:
    TypeInfo& info_;
};

namespace detail {
// A record's fields, read once from its reflect().
template <class M>
const TypeInfo* recordType() {
    static const TypeInfo info = [] {
        TypeInfo t;
        t.cppName = readableName(typeid(M));
        // Messages name it as its own code does inside its owner: "Data".
        t.name = t.cppName.substr(t.cppName.rfind("::") == std::string::npos ? 0 : t.cppName.rfind("::") + 2);
        t.isRecord = true;
        Reflect<M> r(t);
        M::reflect(r);
        return t;
    }();
    return &info;
}
}  // namespace detail

// The path of the reflected value at `where` inside `b`, through records and
// list elements ("organType[3].organSprites[1]"); empty if no field holds it.
std::string fieldPathAt(Behaviour& b, const void* where);

// Calls `fn` with every reference held in the value at `value` of shape `v`,
// inside records and lists too, and `onEvent` (if given) with every event
// found inside records, whose bindings hold references of their own.
void forEachReference(const ValueInfo& v, void* value, const std::function<void(Handle&)>& fn,
                      const std::function<void(SceneEvent&)>& onEvent = {});

// The one registry of reflected types.
class TypeRegistry {
public:
    // Registers behaviour T under `name`. A refused registration (a name
    // already taken, an unregistered base) is recorded in errors() and logged.
    template <class T>
    TypeInfo& add(const char* name) {
        static_assert(std::is_base_of_v<Behaviour, T>, "registered types are behaviours");
        static_assert(detail::HasReflect<T>,
                      "a registered behaviour declares its fields and operations in "
                      "`static void reflect(Reflect<T>& r)` (an empty one if it has none)");
        using Base = typename detail::BaseOf<T>::type;
        static_assert(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>,
                      "`using Base = ...;` in a behaviour names the registered behaviour it derives from");
        auto info = std::make_unique<TypeInfo>();
        info->name = name;
        info->cppName = detail::readableName(typeid(T));
        info->base = TypeSlot<Base>::info;
        if constexpr (!std::is_abstract_v<T>) {
            info->create = []() -> Behaviour* { return new T(); };
            info->copy = [](const Behaviour& b) -> Behaviour* { return new T(static_cast<const T&>(b)); };
        }
        info->holds = [](const Behaviour& b) { return dynamic_cast<const T*>(&b) != nullptr; };
        if (!info->base)
            return refuse(std::move(info), "its base " + detail::readableName(typeid(Base)) + " is not registered");
        if (find(name)) return refuse(std::move(info), {});
        // A `using Base` inherited from a registered parent names the wrong
        // level: the parent's own fields and operations would be lost.
        if constexpr (!std::is_abstract_v<T>) {
            T probe;  // constructors only set defaults: no engine is needed
            if (const TypeInfo* skipped = closerBase(probe, *info->base))
                return refuse(std::move(info), "it derives from " + skipped->cppName + " but declares " +
                                                   info->base->cppName + " as its base (add `using Base = " +
                                                   skipped->cppName + ";`)");
        }
        TypeSlot<T>::info = info.get();
        Reflect<T> r(*info);
        if constexpr (detail::HasReflect<T>) T::reflect(r);  // else the assertion above has spoken
        return adopt(std::move(info));
    }
    const TypeInfo* find(std::string_view name) const;
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }
    // Files a type made by hand (the scene object, the behaviour base).
    TypeInfo& adopt(std::unique_ptr<TypeInfo> info);
    // One line per refused registration.
    const std::vector<std::string>& errors() const { return errors_; }

private:
    // A registered type that `probe` is an instance of, derived from `base`
    // but not on `base`'s own chain; nullptr if none.
    const TypeInfo* closerBase(const Behaviour& probe, const TypeInfo& base) const;
    // Records the refusal (`why` empty: the name is taken) and keeps the
    // type aside, so the caller's chained settings still have somewhere to go.
    TypeInfo& refuse(std::unique_ptr<TypeInfo> info, const std::string& why);

    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::vector<std::unique_ptr<TypeInfo>> refused_;
    std::unordered_map<std::string_view, const TypeInfo*> byName_;
    std::vector<std::string> errors_;
};

// The process-wide registry, filled once at start-up.
TypeRegistry& typeRegistry();
