// Connects collider, rigid-body and character-controller behaviours to the
// physics world: bodies follow their objects in, dynamic bodies move their
// objects out, and trigger overlaps become onTriggerEnter/Stay/Exit calls.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "platform/Physics.h"

namespace engine {

class PhysicsSystem {
public:
    explicit PhysicsSystem(physics::PhysicsWorld& world);
    ~PhysicsSystem();

    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addCharacter(CharacterController& c);
    void removeCharacter(CharacterController& c);
    // A Rigidbody on `object` was added or changed kind: rebuild its bodies' motion.
    void rigidbodyChanged(SceneObject& object);
    Vec3 velocity(const SceneObject& object) const;
    void setVelocity(SceneObject& object, Vec3 v);
    CollisionFlags moveCharacter(CharacterController& c, Vec3 displacement);

    // One fixed step of `dt` seconds.
    void step(float dt);
    std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance, std::uint32_t layerMask) const;

private:
    struct Entry {
        Collider* collider;
        std::uint32_t body;
        physics::Pose lastPose;
    };
    physics::PhysicsWorld& world_;
    std::vector<Entry> colliders_;
    std::vector<CharacterController*> characters_;
    std::vector<Handle> triggerTargets_;         // scratch
    std::vector<physics::TriggerEvent> events_;  // scratch
};

}  // namespace engine
