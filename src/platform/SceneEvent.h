// A list of no-argument callbacks: those bound in scene data run first, then
// the run-time listeners that code added, in the order added.
//
// Invoking is one step: a scene-data fault in any callback stops the rest of
// the chain with one diagnostic line. Listeners are walked as they were when
// the invocation began, so a callback that re-binds the event affects the next
// invocation, not this one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Handle.h"

struct OpInfo;

// An argument given in scene data to a bound operation.
struct Value {
    enum class Kind : std::uint8_t { None, Bool, Int, Float, String, Object };
    Kind kind = Kind::None;
    bool b = false;
    int i = 0;
    float f = 0;
    std::string s;
    Handle h{};  // Object: the scene object or behaviour referred to
};

// {target, type, op, arg} as written in a scene file.
struct EventBinding {
    Handle target;           // a SceneObject or a behaviour
    const OpInfo* op = nullptr;
    Value arg;
    std::uint32_t line = 0;  // where it was written, for diagnostics
};

class SceneEvent {
public:
    void invoke() const;

    // Adds `Method` of `target` as a run-time listener.
    template <auto Method, class T>
    void addListener(T* target) {
        listeners_.push_back({target->handle(), [](EngineObject* o) { (static_cast<T*>(o)->*Method)(); }});
    }
    void removeAllListeners() { listeners_.clear(); }

    std::size_t boundCount() const { return bound_.size(); }
    std::size_t listenerCount() const { return listeners_.size(); }
    bool empty() const { return bound_.empty() && listeners_.empty(); }

    std::vector<EventBinding>& bindings() { return bound_; }
    const std::vector<EventBinding>& bindings() const { return bound_; }

private:
    struct Listener {
        Handle target;
        void (*call)(EngineObject*);
    };
    std::vector<EventBinding> bound_;
    std::vector<Listener> listeners_;
};
