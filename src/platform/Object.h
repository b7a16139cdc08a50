// The scene tree: objects with a name, tag, layer, active flag and transform,
// and the behaviours attached to them.
//
// Lifecycle of a behaviour, as the engine calls it (see docs/frame.md):
//   awake      once in its life, when its object is first active in the hierarchy
//   onEnable   on every switch-on (object active in hierarchy and behaviour enabled)
//   start      once, at the start of the frame after it was first enabled
//   update     every frame while enabled
//   onDisable  on every switch-off, and before destruction
//   onDestroy  once, when destroyed (only if awake ran)
//   onTriggerEnter/Stay/Exit   on the physics step
//   onApplicationPause         when the application is paused or resumed
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Sequence.h"

class Collider;

class Behaviour : public EngineObject {
public:
    Behaviour() = default;
    Behaviour(const Behaviour& o) : EngineObject(o), enabled_(o.enabled_) {}
    ~Behaviour() override = default;

    SceneObject& object() const { return *owner_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled, and its object active in the hierarchy.
    bool isActiveAndEnabled() const { return live_; }

    template <class T>
    Ref<T> getComponent() const;

    // Timed sequences owned by this behaviour.
    SequenceId startSequence(Task task, std::string_view name = {});
    // Starts the sequence operation reflected under `name` (see Reflect::sequence).
    SequenceId startSequence(std::string_view name);
    void stopSequence(SequenceId id);
    void stopSequences(std::string_view name);  // every run started under that name
    void stopAllSequences();

    // Calls the reflected no-argument operation `op` once, `delaySeconds` of
    // scaled time from now, on the frame loop.
    void invokeLater(std::string_view op, float delaySeconds);
    void cancelInvokes(std::string_view op);

protected:
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update();  // the default tells the engine not to call again
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider& other) {}
    virtual void onTriggerStay(Collider& other) {}
    virtual void onTriggerExit(Collider& other) {}
    virtual void onApplicationPause(bool paused) {}

private:
    friend class EngineAccess;
    SceneObject* owner_ = nullptr;
    bool enabled_ = true;
    // Engine bookkeeping.
    bool live_ = false;       // onEnable ran and onDisable has not since
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool skipUpdate_ = false;  // update() is the default one
    bool removed_ = false;     // detached; memory freed at end of frame
    std::uint32_t updateSlot_ = ~0u;
    std::uint32_t sequenceCount_ = 0;
};

class SceneObject final : public EngineObject {
public:
    SceneObject();
    SceneObject(const SceneObject&) = delete;
    ~SceneObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string_view name) { name_ = name; }
    const std::string& tag() const { return tag_; }
    void setTag(std::string_view tag) { tag_ = tag; }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);

    // Survives scene loads, with its children, behaviours and sequences.
    void markSurviveLoads();
    bool survivesLoads() const { return surviveLoads_; }
    // Queued; happens at the end of the frame. References work until then.
    bool destroyQueued() const { return destroyQueued_; }

    // Transform. Rotations are unit quaternions; world values are derived from
    // the parent chain on each call.
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(Quat q);
    void setLocalScale(Vec3 s);
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    void setPositionAndRotation(Vec3 p, Quat q);
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    Vec3 right() const { return rotation() * Vec3::right(); }

    SceneObject* parent() const { return parent_; }
    // Re-parents (nullptr: to the scene root). keepWorld keeps the world pose.
    void setParent(SceneObject* parent, bool keepWorld = true);
    std::size_t childCount() const { return children_.size(); }
    // Child at `index`; out of range is a scene-data fault.
    SceneObject& child(std::size_t index) const;
    std::span<SceneObject* const> children() const { return children_; }
    SceneObject* findChild(std::string_view name) const;
    std::size_t siblingIndex() const;
    // "Root/Child/Grandchild", for diagnostics and the runner.
    std::string path() const;

    std::span<Behaviour* const> behaviours() const { return behaviours_; }
    Behaviour* findBehaviour(const TypeInfo* type) const;
    template <class T>
    Ref<T> getComponent() const {
        for (Behaviour* b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b)) return Ref<T>(t);
        return {};
    }
    template <class T>
    T& addComponent() {
        return addComponent<T>([](T&) {});
    }
    // `init` sets fields before the behaviour joins the lifecycle (a collider's
    // shape, say, must be known before its body is built).
    template <class T, class Init>
    T& addComponent(Init&& init) {
        T* t = new T();
        init(*t);
        attach(t, TypeSlot<T>::info);
        return *t;
    }
    // Detaches at once: when-disabled and on-destruction run inside the call.
    void removeComponent(Behaviour& b);

    // Attaches a behaviour made by reflection (takes ownership).
    void attach(Behaviour* b, const TypeInfo* type);

private:
    friend class EngineAccess;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool surviveLoads_ = false;
    bool destroyQueued_ = false;
    bool inWorld_ = false;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_ = Vec3::one();
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<Behaviour*> behaviours_;  // owned
};

template <class T>
Ref<T> Behaviour::getComponent() const {
    return owner_->getComponent<T>();
}

// Scene-wide queries and structural changes.
namespace World {
// The active object with this name, or a path "A/B/C" of names from a root;
// inactive objects are not found.
Ref<SceneObject> find(std::string_view nameOrPath);
// The first behaviour of `type` (or derived) on an object active in the
// hierarchy, in scene order; destroyed ones are not found, disabled ones are.
Behaviour* findFirst(const TypeInfo* type);
template <class T>
Ref<T> findFirst() {
    return Ref<T>(static_cast<T*>(findFirst(TypeSlot<T>::info)));
}
// A new empty object at the scene root, active.
SceneObject& create(std::string_view name);
// A copy of `original` and its subtree; references inside the subtree point
// into the copy.
SceneObject& spawn(const SceneObject& original, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
// Destroys the object and its subtree at the end of the frame.
void destroy(SceneObject& object);
}  // namespace World
