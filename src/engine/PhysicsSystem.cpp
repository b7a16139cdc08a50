// Physics behaviours on the physics world: bodies follow their objects in,
// dynamic bodies move their objects out, and trigger overlaps are delivered
// to the behaviours of both objects.
#include "engine/PhysicsSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/Internals.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/Application.h"

#include <glm/gtc/quaternion.hpp>

namespace engine {
namespace {
using A = EngineAccess;

glm::vec3 toGlm(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 fromGlm(glm::vec3 v) { return {v.x, v.y, v.z}; }
glm::quat toGlm(Quat q) { return {q.w, q.x, q.y, q.z}; }
Quat fromGlm(glm::quat q) { return {q.w, q.x, q.y, q.z}; }

std::uint64_t packUser(Handle h) { return (std::uint64_t{h.index} << 32) | h.generation; }
Handle unpackUser(std::uint64_t u) {
    return {static_cast<std::uint32_t>(u >> 32), static_cast<std::uint32_t>(u & 0xffffffffu)};
}

physics::Pose poseOf(const SceneObject& o) { return {toGlm(o.position()), toGlm(o.rotation())}; }
bool samePose(const physics::Pose& a, const physics::Pose& b) {
    return glm::all(glm::epsilonEqual(a.position, b.position, 1e-5f)) &&
           std::abs(glm::dot(a.rotation, b.rotation)) > 1.f - 1e-6f;
}

physics::Motion motionFor(const SceneObject& o) {
    Ref<Rigidbody> rb = o.getComponent<Rigidbody>();
    if (!rb || !rb->enabled()) return physics::Motion::Static;
    return rb->isKinematic() ? physics::Motion::Kinematic : physics::Motion::Dynamic;
}

// The engine's built-in meshes, for mesh colliders.
void builtinMesh(const std::string& name, physics::ShapeDesc& s) {
    auto quad = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
        auto base = static_cast<std::uint32_t>(s.vertices.size());
        s.vertices.insert(s.vertices.end(), {a, b, c, d});
        s.indices.insert(s.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    if (name == "Quad") {
        quad({-.5f, -.5f, 0}, {.5f, -.5f, 0}, {.5f, .5f, 0}, {-.5f, .5f, 0});
    } else if (name == "Plane") {
        quad({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5});
    } else {  // "Cube" and anything unknown
        const float h = 0.5f;
        quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});
        quad({h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h});
        quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h});
        quad({h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h});
        quad({-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h});
        quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});
    }
}

physics::BodyDesc describeBody(Collider& c) {
    physics::BodyDesc d;
    SceneObject& o = c.object();
    d.shape.center = toGlm(c.center);
    d.shape.scale = toGlm(o.lossyScale());
    if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
        d.shape.kind = physics::ShapeKind::Box;
        d.shape.halfExtents = toGlm(box->size) * 0.5f;
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
        d.shape.kind = physics::ShapeKind::Sphere;
        d.shape.radius = sphere->radius;
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(&c)) {
        d.shape.kind = physics::ShapeKind::Capsule;
        d.shape.radius = capsule->radius;
        d.shape.height = capsule->height;
        d.shape.axis = std::clamp(capsule->direction, 0, 2);
    } else if (auto* mesh = dynamic_cast<MeshCollider*>(&c)) {
        d.shape.kind = physics::ShapeKind::Mesh;
        builtinMesh(mesh->mesh, d.shape);
    }
    d.isTrigger = c.isTrigger;
    d.motion = motionFor(o);
    if (Ref<Rigidbody> rb = o.getComponent<Rigidbody>()) {
        d.mass = rb->mass;
        d.useGravity = rb->useGravity;
    }
    d.layer = static_cast<std::uint32_t>(std::clamp(o.layer(), 0, 31));
    d.user = packUser(c.handle());
    return d;
}
}  // namespace

PhysicsSystem::PhysicsSystem(physics::PhysicsWorld& world) : world_(world) {
    colliders_.reserve(256);
    triggerTargets_.reserve(64);
    events_.reserve(64);
}
PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::addCollider(Collider& c) {
    if (A::colliderBody(c)) return;
    physics::BodyDesc d = describeBody(c);
    physics::BodyId id = world_.addBody(d, poseOf(c.object()));
    A::colliderBody(c) = id;
    colliders_.push_back({&c, id, poseOf(c.object())});
}

void PhysicsSystem::removeCollider(Collider& c) {
    std::uint32_t id = A::colliderBody(c);
    if (!id) return;
    world_.removeBody(id);
    A::colliderBody(c) = 0;
    std::erase_if(colliders_, [&](const Entry& e) { return e.body == id; });
}

void PhysicsSystem::addCharacter(CharacterController& c) {
    if (A::characterBody(c)) return;
    A::characterBody(c) = world_.addCharacter(c.radius, c.height, poseOf(c.object()),
                                              static_cast<std::uint32_t>(std::clamp(c.object().layer(), 0, 31)),
                                              packUser(c.handle()));
    characters_.push_back(&c);
}

void PhysicsSystem::removeCharacter(CharacterController& c) {
    std::uint32_t id = A::characterBody(c);
    if (!id) return;
    world_.removeBody(id);
    A::characterBody(c) = 0;
    std::erase(characters_, &c);
}

void PhysicsSystem::rigidbodyChanged(SceneObject& object) {
    physics::Motion m = motionFor(object);
    for (Entry& e : colliders_)
        if (&e.collider->object() == &object) world_.setMotion(e.body, m);
}

Vec3 PhysicsSystem::velocity(const SceneObject& object) const {
    for (const Entry& e : colliders_)
        if (&e.collider->object() == &object) return fromGlm(world_.velocity(e.body));
    return {};
}

void PhysicsSystem::setVelocity(SceneObject& object, Vec3 v) {
    for (Entry& e : colliders_)
        if (&e.collider->object() == &object) world_.setVelocity(e.body, toGlm(v));
}

CollisionFlags PhysicsSystem::moveCharacter(CharacterController& c, Vec3 displacement) {
    std::uint32_t id = A::characterBody(c);
    if (!id) {
        c.object().setPosition(c.object().position() + displacement);
        return {};
    }
    physics::Pose here = poseOf(c.object());
    if (!samePose(here, world_.pose(id))) world_.setPose(id, here);
    physics::MoveResult r = world_.moveCharacter(id, toGlm(displacement));
    c.object().setPosition(fromGlm(world_.pose(id).position));
    A::characterGrounded(c) = r.grounded;
    return {r.grounded, r.hitSides, r.hitAbove};
}

void PhysicsSystem::step(float dt) {
    // In: what the game moved since the last step.
    for (Entry& e : colliders_) {
        physics::Pose now = poseOf(e.collider->object());
        if (samePose(now, e.lastPose)) continue;
        switch (world_.motion(e.body)) {
            case physics::Motion::Kinematic: world_.setKinematicTarget(e.body, now); break;
            default: world_.setPose(e.body, now); break;
        }
        e.lastPose = now;
    }
    world_.step(dt);
    // Out: dynamic bodies move their objects.
    for (Entry& e : colliders_) {
        if (world_.motion(e.body) != physics::Motion::Dynamic) continue;
        physics::Pose p = world_.pose(e.body);
        e.collider->object().setPositionAndRotation(fromGlm(p.position), fromGlm(p.rotation));
        e.lastPose = poseOf(e.collider->object());
    }
    // Triggers: copy first, since a callback may remove bodies.
    events_.assign(world_.triggerEvents().begin(), world_.triggerEvents().end());
    for (const physics::TriggerEvent& ev : events_) {
        Handle trigger = unpackUser(ev.triggerUser), other = unpackUser(ev.otherUser);
        for (int side = 0; side < 2; ++side) {
            auto* self = dynamic_cast<Behaviour*>(detail::resolve(side == 0 ? trigger : other));
            auto* peer = dynamic_cast<Behaviour*>(detail::resolve(side == 0 ? other : trigger));
            if (!self || !peer) continue;
            // A character is reported to triggers through its object's collider,
            // if it has one; otherwise it stands for itself as a zero collider.
            auto* peerCollider = dynamic_cast<Collider*>(peer);
            if (!peerCollider) peerCollider = peer->object().getComponent<Collider>().get();
            if (!peerCollider) continue;
            triggerTargets_.clear();
            for (Behaviour* b : self->object().behaviours())
                if (b->isActiveAndEnabled()) triggerTargets_.push_back(b->handle());
            Handle peerHandle = peerCollider->handle();
            for (Handle h : triggerTargets_) {
                auto* b = dynamic_cast<Behaviour*>(detail::resolve(h));
                auto* pc = dynamic_cast<Collider*>(detail::resolve(peerHandle));
                if (!b || !pc) continue;
                guardedStep(b, [&] {
                    switch (ev.phase) {
                        case physics::TriggerPhase::Enter: A::onTriggerEnter(*b, *pc); break;
                        case physics::TriggerPhase::Stay: A::onTriggerStay(*b, *pc); break;
                        case physics::TriggerPhase::Exit: A::onTriggerExit(*b, *pc); break;
                    }
                });
            }
        }
    }
}

std::optional<RaycastHit> PhysicsSystem::raycast(const Ray& ray, float maxDistance, std::uint32_t layerMask) const {
    auto hit = world_.raycast(toGlm(ray.origin), toGlm(ray.direction), maxDistance, layerMask);
    if (!hit) return std::nullopt;
    auto* c = dynamic_cast<Collider*>(detail::resolve(unpackUser(hit->user)));
    RaycastHit out;
    out.point = fromGlm(hit->point);
    out.normal = fromGlm(hit->normal);
    out.distance = hit->distance;
    if (c) {
        out.collider = Ref<Collider>(c);
        out.object = Ref<SceneObject>(&c->object());
    } else if (auto* b = dynamic_cast<Behaviour*>(detail::resolve(unpackUser(hit->user)))) {
        out.object = Ref<SceneObject>(&b->object());
    }
    return out;
}

}  // namespace engine

using engine::Engine;

std::uint32_t& EngineAccess::colliderBody(Collider& c) { return c.body_; }
std::uint32_t& EngineAccess::characterBody(CharacterController& c) { return c.body_; }
bool& EngineAccess::characterGrounded(CharacterController& c) { return c.grounded_; }

// ---- Physics behaviours --------------------------------------------------------

void Collider::onEnable() { Engine::current().physicsSystem().addCollider(*this); }
void Collider::onDisable() { Engine::current().physicsSystem().removeCollider(*this); }
void Collider::reflect(Reflect<Collider>& r) { r.field("isTrigger", &Collider::isTrigger).field("center", &Collider::center); }
void BoxCollider::reflect(Reflect<BoxCollider>& r) { r.field("size", &BoxCollider::size); }
void SphereCollider::reflect(Reflect<SphereCollider>& r) { r.field("radius", &SphereCollider::radius); }
void CapsuleCollider::reflect(Reflect<CapsuleCollider>& r) {
    r.field("radius", &CapsuleCollider::radius).field("height", &CapsuleCollider::height).field("direction", &CapsuleCollider::direction);
}
void MeshCollider::reflect(Reflect<MeshCollider>& r) { r.field("mesh", &MeshCollider::mesh); }
void MeshRenderer::reflect(Reflect<MeshRenderer>& r) {
    r.field("mesh", &MeshRenderer::mesh).field("material", &MeshRenderer::material);
}

void Rigidbody::onEnable() { Engine::current().physicsSystem().rigidbodyChanged(object()); }
void Rigidbody::setIsKinematic(bool on) {
    kinematic_ = on;
    if (isActiveAndEnabled()) Engine::current().physicsSystem().rigidbodyChanged(object());
}
Vec3 Rigidbody::velocity() const { return Engine::current().physicsSystem().velocity(object()); }
void Rigidbody::setVelocity(Vec3 v) { Engine::current().physicsSystem().setVelocity(object(), v); }
void Rigidbody::reflect(Reflect<Rigidbody>& r) {
    r.field("mass", &Rigidbody::mass).field("useGravity", &Rigidbody::useGravity).field("isKinematic", &Rigidbody::kinematic_);
    r.op("SetIsKinematic", &Rigidbody::setIsKinematic);
}

void CharacterController::onEnable() { Engine::current().physicsSystem().addCharacter(*this); }
void CharacterController::onDisable() { Engine::current().physicsSystem().removeCharacter(*this); }
CollisionFlags CharacterController::move(Vec3 d) { return Engine::current().physicsSystem().moveCharacter(*this, d); }
void CharacterController::reflect(Reflect<CharacterController>& r) {
    r.field("radius", &CharacterController::radius).field("height", &CharacterController::height);
}

std::optional<RaycastHit> Physics::raycast(const Ray& ray, float maxDistance, std::uint32_t layerMask) {
    return Engine::current().physicsSystem().raycast(ray, maxDistance, layerMask);
}
Vec3 Physics::gravity() { return {0, -9.81f, 0}; }

// ---- Camera ----------------------------------------------------------------------

float Camera::aspect() const {
    int h = Application::screenHeight();
    return h > 0 ? static_cast<float>(Application::screenWidth()) / static_cast<float>(h) : 1.f;
}

Ray Camera::viewportPointToRay(Vec2 v) const {
    const SceneObject& o = object();
    float sx = 2 * v.x - 1, sy = 2 * v.y - 1;
    if (orthographic) {
        Vec3 local{sx * orthographicSize * aspect(), sy * orthographicSize, nearClipPlane};
        return {o.position() + o.rotation() * local, o.forward()};
    }
    float t = std::tan(fieldOfView * 0.5f * 3.14159265f / 180.f);
    Vec3 dir = normalize(o.rotation() * Vec3{sx * t * aspect(), sy * t, 1});
    Vec3 local{sx * t * aspect() * nearClipPlane, sy * t * nearClipPlane, nearClipPlane};
    return {o.position() + o.rotation() * local, dir};
}

Ray Camera::screenPointToRay(Vec2 p) const {
    return viewportPointToRay({p.x / static_cast<float>(Application::screenWidth()),
                               p.y / static_cast<float>(Application::screenHeight())});
}

Vec3 Camera::screenToWorldPoint(Vec3 s) const {
    float sx = 2 * s.x / static_cast<float>(Application::screenWidth()) - 1;
    float sy = 2 * s.y / static_cast<float>(Application::screenHeight()) - 1;
    const SceneObject& o = object();
    if (orthographic) return o.position() + o.rotation() * Vec3{sx * orthographicSize * aspect(), sy * orthographicSize, s.z};
    float t = std::tan(fieldOfView * 0.5f * 3.14159265f / 180.f);
    return o.position() + o.rotation() * Vec3{sx * t * aspect() * s.z, sy * t * s.z, s.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 w) const {
    const SceneObject& o = object();
    Vec3 local = o.rotation().inverse() * (w - o.position());
    float sx, sy;
    if (orthographic) {
        sx = local.x / (orthographicSize * aspect());
        sy = local.y / orthographicSize;
    } else {
        float t = std::tan(fieldOfView * 0.5f * 3.14159265f / 180.f);
        float z = local.z != 0 ? local.z : 1e-6f;
        sx = local.x / (t * aspect() * z);
        sy = local.y / (t * z);
    }
    return {(sx + 1) * 0.5f * static_cast<float>(Application::screenWidth()),
            (sy + 1) * 0.5f * static_cast<float>(Application::screenHeight()), local.z};
}

Camera* Camera::main() {
    Camera* any = nullptr;
    for (SceneObject* o : Engine::current().objects()) {
        if (!o->activeInHierarchy() || o->destroyQueued()) continue;
        for (Behaviour* b : o->behaviours())
            if (auto* c = dynamic_cast<Camera*>(b); c && c->isActiveAndEnabled()) {
                if (o->compareTag("MainCamera")) return c;
                if (!any) any = c;
            }
    }
    return any;
}

void Camera::reflect(Reflect<Camera>& r) {
    r.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("lensRoll", &Camera::lensRoll);
}
