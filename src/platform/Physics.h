// Physics: colliders, trigger volumes, rigid bodies, the character controller,
// ray casts and the camera that turns screen points into rays.
//
// A Rigidbody makes the colliders of its object and of the objects below it
// (down to the next object with a Rigidbody of its own) one body that moves:
// a kinematic body follows the transform, a dynamic one is moved by physics
// and carries those objects with it. Colliders with no Rigidbody above them
// are static. Trigger volumes report onTriggerEnter/Stay/Exit on the physics
// step to the behaviours of both colliders' objects, when at least one of the
// two can move. A still collider that the game moves by setting its object's
// position becomes a kinematic body on that step, so a tool dragged about by
// code touches still markers and volumes without a Rigidbody of its own.
//
// Physics takes no position, rotation or scale that is not finite: a body
// keeps its last finite pose and the fault is logged once. The rules in full,
// with the cap on work per step: docs/physics.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Reflect.h"

class Collider : public Behaviour {
public:
    Collider() = default;
    // A copy (a spawned object's) joins physics with a body of its own.
    Collider(const Collider& o) : Behaviour(o), isTrigger(o.isTrigger), center(o.center) {}

    bool isTrigger = false;
    Vec3 center{};

    static void reflect(Reflect<Collider>& r);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class EngineAccess;
    std::uint32_t body_ = 0;
};

class BoxCollider : public Collider {
public:
    using Base = Collider;
    Vec3 size = Vec3::one();
    static void reflect(Reflect<BoxCollider>& r);
};

class SphereCollider : public Collider {
public:
    using Base = Collider;
    float radius = 0.5f;
    static void reflect(Reflect<SphereCollider>& r);
};

class CapsuleCollider : public Collider {
public:
    using Base = Collider;
    float radius = 0.5f;
    float height = 2;
    int direction = 1;  // 0 x, 1 y, 2 z
    static void reflect(Reflect<CapsuleCollider>& r);
};

// A collider built from a mesh (one of the engine's built-in meshes by name:
// "Cube", "Quad", "Plane"). Moving (dynamic) ones use the mesh's convex hull.
class MeshCollider : public Collider {
public:
    using Base = Collider;
    std::string mesh = "Cube";
    static void reflect(Reflect<MeshCollider>& r);
};

// Draws a mesh; also what mesh colliders are built from.
class MeshRenderer : public Behaviour {
public:
    std::string mesh = "Cube";
    std::string material;
    static void reflect(Reflect<MeshRenderer>& r);
};

class Rigidbody : public Behaviour {
public:
    float mass = 1;
    bool useGravity = true;

    bool isKinematic() const { return kinematic_; }
    void setIsKinematic(bool on);
    Vec3 velocity() const;
    void setVelocity(Vec3 v);

    static void reflect(Reflect<Rigidbody>& r);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    bool kinematic_ = false;
};

struct CollisionFlags {
    bool below = false, sides = false, above = false;
};

// A capsule moved by the game, sliding along what it touches. While on the
// ground it steps onto obstacles whose top is at most `stepOffset` above its
// feet; surfaces within `slopeLimit` degrees of level are ground it stands on
// and walks up, steeper ones are walls it slides along but never climbs. It is
// a collider in its own right: trigger volumes it walks into report it (or,
// when its object also carries a collider, that one), so a walker needs no
// second collider to set off a trigger.
class CharacterController : public Collider {
public:
    using Base = Collider;  // its isTrigger and center are not read
    CharacterController() = default;
    CharacterController(const CharacterController& o)
        : Collider(o), radius(o.radius), height(o.height), stepOffset(o.stepOffset), slopeLimit(o.slopeLimit) {}

    float radius = 0.5f;
    float height = 2;
    float stepOffset = 0.3f;  // units
    float slopeLimit = 45;    // degrees, 0 to 90

    CollisionFlags move(Vec3 displacement);
    bool isGrounded() const { return grounded_; }

    static void reflect(Reflect<CharacterController>& r);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class EngineAccess;
    std::uint32_t characterBody_ = 0;
    bool grounded_ = false;
};

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
};

struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    Ref<Collider> collider;
    Ref<SceneObject> object;
};

namespace Physics {
// Objects on this layer are left out of ray casts unless a mask names it.
constexpr int kIgnoreRaycastLayer = 2;  // "Ignore Raycast"
constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

// Whether a ray stops at trigger volumes. By default it passes through them,
// so an invisible trigger never hides what the player points at.
enum class TriggerHits { Ignore, Hit };

std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance, std::uint32_t layerMask = kDefaultRaycastLayers,
                                  TriggerHits triggers = TriggerHits::Ignore);
inline std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                         std::uint32_t layerMask = kDefaultRaycastLayers,
                                         TriggerHits triggers = TriggerHits::Ignore) {
    return raycast(Ray{origin, normalize(direction)}, maxDistance, layerMask, triggers);
}
Vec3 gravity();
}  // namespace Physics

class Camera : public Behaviour {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;  // half the view height, world units
    // Roll about the view axis, degrees, on top of the object's rotation: the
    // walker's sway sets it while the look behaviour owns the rotation.
    float lensRoll = 0;

    // Viewport points run from (0,0) bottom-left to (1,1) top-right.
    Ray viewportPointToRay(Vec2 viewport) const;
    Ray screenPointToRay(Vec2 pixels) const;
    // x, y in pixels; z the distance in front of the camera.
    Vec3 screenToWorldPoint(Vec3 screen) const;
    Vec3 worldToScreenPoint(Vec3 world) const;
    float aspect() const;

    // The first active camera tagged "MainCamera"; nullptr when there is none,
    // even if other cameras are on.
    static Camera* main();

    static void reflect(Reflect<Camera>& r);
};
