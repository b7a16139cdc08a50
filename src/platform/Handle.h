// References that go stale: every scene object and behaviour is reached through
// a {slot, generation} handle, so a reference to something destroyed compares
// equal to no object instead of dangling.
//
// Using an empty or stale reference (or a list index out of range) throws a
// SceneFault. The engine catches it at the edge of the step at hand (one hook
// call, one event chain, one sequence step), writes one diagnostic line naming
// the behaviour, its object and the field, and carries on with the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class EngineObject;
class SceneObject;
class Behaviour;
struct TypeInfo;

struct Handle {
    std::uint32_t index = 0;       // 0 is never a live slot
    std::uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    friend bool operator==(Handle, Handle) = default;
};

// A fault in scene data met at run time. Thrown by references and lists; never
// escapes a hook, an event chain or a sequence step.
struct SceneFault {
    enum class Kind { EmptyReference, DestroyedReference, IndexOutOfRange, Missing };
    Kind kind;
    const void* where = nullptr;   // address of the field that faulted, when known
    std::string what;              // e.g. "Text reference", "child index 3 of \"Levels\" (2 children)"
};

// Base of everything a handle can name.
class EngineObject {
public:
    EngineObject() = default;
    // A copy is a new object: it gets its own handle when the engine adopts it.
    EngineObject(const EngineObject&) : handle_{}, type_(nullptr) {}
    EngineObject& operator=(const EngineObject&) = delete;
    virtual ~EngineObject() = default;

    Handle handle() const { return handle_; }
    const TypeInfo* type() const { return type_; }

private:
    friend class EngineAccess;
    Handle handle_{};
    const TypeInfo* type_ = nullptr;
};

namespace detail {
struct HandleSlot {
    EngineObject* object;
    std::uint32_t generation;
};
// The engine's object table; slots are reused with a new generation.
extern HandleSlot* g_handleSlots;
extern std::uint32_t g_handleSlotCount;

inline EngineObject* resolve(Handle h) {
    if (h.index == 0 || h.index >= g_handleSlotCount) return nullptr;
    const HandleSlot& s = g_handleSlots[h.index];
    return s.generation == h.generation ? s.object : nullptr;
}

[[noreturn]] void throwMissingReference(const void* where, Handle h, const TypeInfo* type);
[[noreturn]] void throwIndexOutOfRange(const void* where, std::size_t index, std::size_t size);
}  // namespace detail

// The reflected type of T, filled in when T is registered; nullptr before.
template <class T>
struct TypeSlot {
    static inline const TypeInfo* info = nullptr;
};

// A reference to a scene object or a behaviour of type T.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* p) : handle_(p ? p->handle() : Handle{}) {}
    static Ref fromHandle(Handle h) { Ref r; r.handle_ = h; return r; }

    // The target, or nullptr when empty, destroyed, or not a T.
    T* get() const { return dynamic_cast<T*>(detail::resolve(handle_)); }

    // The target; a missing one is a scene-data fault that stops the step.
    T* operator->() const { return require(); }
    T& operator*() const { return *require(); }
    T* require() const {
        T* p = get();
        if (!p) detail::throwMissingReference(this, handle_, TypeSlot<T>::info);
        return p;
    }

    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    Handle handle() const { return handle_; }

private:
    Handle handle_{};
};

// A list field of scene data. Indexing past the end is a scene-data fault, not
// undefined behaviour.
template <class T>
class List : public std::vector<T> {
public:
    using std::vector<T>::vector;
    T& operator[](std::size_t i) {
        if (i >= this->size()) detail::throwIndexOutOfRange(this, i, this->size());
        return std::vector<T>::operator[](i);
    }
    const T& operator[](std::size_t i) const {
        if (i >= this->size()) detail::throwIndexOutOfRange(this, i, this->size());
        return std::vector<T>::operator[](i);
    }
};
