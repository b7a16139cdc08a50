// Connects collider, rigid-body and character-controller behaviours to the
// physics world: bodies follow their objects in, dynamic bodies move their
// objects out, and trigger overlaps become onTriggerEnter/Stay/Exit calls.
//
// Colliders are gathered into bodies by owner: the nearest object at or above
// the collider's object that has an enabled Rigidbody, or else the collider's
// own object. An owner has at most two bodies, one of its solid colliders and
// one of its triggers (Bullet decides contact response per body). A body of a
// single collider on its owner is a plain shape; any other is a compound whose
// parts follow their objects' poses relative to the owner.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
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
    // A Rigidbody came on or went off: the colliders below it change bodies.
    void rigidbodyEnabled(Rigidbody& rb);
    void rigidbodyDisabled(Rigidbody& rb);
    // The Rigidbody on `object` switched between kinematic and dynamic.
    void rigidbodyChanged(SceneObject& object);
    Vec3 velocity(const SceneObject& object) const;
    void setVelocity(SceneObject& object, Vec3 v);
    CollisionFlags moveCharacter(CharacterController& c, Vec3 displacement);

    // One fixed step of `dt` seconds.
    void step(float dt);
    std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance, std::uint32_t layerMask,
                                      bool hitTriggers) const;

    physics::PhysicsWorld& world() { return world_; }

private:
    // A collider in the physics world; Collider::body_ holds its slot + 1.
    struct Member {
        Collider* collider = nullptr;  // nullptr: a free slot
        std::uint32_t group = 0;
        std::uint32_t indexInGroup = 0;
        physics::PartId part = 0;          // 0 while its group's body is a plain shape
        const SceneObject* parent = nullptr;  // its object's parent when placed, to notice re-parenting
        physics::Pose local;               // its object's pose in the owner's frame
    };
    struct Group {
        SceneObject* owner = nullptr;  // nullptr: a free slot
        bool trigger = false;
        physics::BodyId body = 0;
        std::vector<std::uint32_t> members;
        physics::Pose lastPose;
        bool useGravity = true;
        bool poseRefused = false;  // a pose that is not finite was reported and not yet mended
        bool unbuildable = false;  // a member's shape was spoilt; not tried again until members change
        bool movedByGame = false;  // no Rigidbody, yet moved by setting its pose: kinematic
    };

    SceneObject& ownerOf(SceneObject& o) const;
    Rigidbody* rigidbodyOf(const SceneObject& owner) const;
    std::uint32_t groupFor(SceneObject& owner, bool trigger);
    const Group* findGroup(const SceneObject& owner, bool trigger) const;
    physics::Motion motionOf(const Group& g) const;
    void refreshMotion(SceneObject& owner);
    physics::PartDesc partOf(const Member& m) const;
    void buildBody(std::uint32_t group);
    void dropMember(std::uint32_t slot);
    void regroup(std::vector<Collider*>& colliders);
    bool acceptPose(Group& g, const physics::Pose& p, const char* what);

    physics::PhysicsWorld& world_;
    std::vector<Member> members_;
    std::vector<std::uint32_t> freeMembers_;
    std::vector<Group> groups_;
    std::vector<std::uint32_t> freeGroups_;
    std::unordered_map<const SceneObject*, std::uint32_t> groupIndex_[2];  // by owner: solid, trigger
    std::unordered_map<const SceneObject*, Rigidbody*> rigidbodies_;        // enabled ones, by object
    std::vector<CharacterController*> characters_;
    std::vector<Handle> triggerTargets_;         // scratch
    std::vector<physics::TriggerEvent> events_;  // scratch
    std::vector<Collider*> moving_;              // scratch: colliders changing bodies
    std::uint64_t overloadFrame_ = ~std::uint64_t{0};
};

}  // namespace engine
