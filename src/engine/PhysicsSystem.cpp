// Physics behaviours on the physics world: bodies follow their objects in,
// dynamic bodies move their objects out, and trigger overlaps are delivered
// to the behaviours of both objects.
#include "engine/PhysicsSystem.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/Internals.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Time.h"

#include <glm/gtc/quaternion.hpp>

namespace engine {
namespace {
using A = EngineAccess;

glm::vec3 toGlm(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 fromGlm(glm::vec3 v) { return {v.x, v.y, v.z}; }
// glm's quaternion constructor takes w first, so the scalar part leads here and on the way back.
// Putting x first would still compile and turn every body wrongly.
glm::quat toGlm(Quat q) { return {q.w, q.x, q.y, q.z}; }
Quat fromGlm(glm::quat q) { return {q.w, q.x, q.y, q.z}; }

// Bodies and parts carry this number through the physics world, so that an overlap or a ray hit
// can be turned back into a behaviour. The index fills the high 32 bits and the generation the low
// ones: index 3 with generation 2 becomes 0x300000002, and unpackUser takes it apart again.
std::uint64_t packUser(Handle h) { return (std::uint64_t{h.index} << 32) | h.generation; }
Handle unpackUser(std::uint64_t u) {
    return {static_cast<std::uint32_t>(u >> 32), static_cast<std::uint32_t>(u & 0xffffffffu)};
}

physics::Pose poseOf(const SceneObject& o) { return {toGlm(o.position()), toGlm(o.rotation())}; }
// Whether two poses are near enough to count as unmoved: each axis within 1e-5, and rotations
// within about 0.16 degrees. The dot product is taken without its sign because q and -q are the
// same rotation. A NaN compares as different, so callers that must not pass one on test finite()
// as well.
bool samePose(const physics::Pose& a, const physics::Pose& b) {
    return glm::all(glm::epsilonEqual(a.position, b.position, 1e-5f)) &&
           std::abs(glm::dot(a.rotation, b.rotation)) > 1.f - 1e-6f;
}

// The engine's built-in meshes, for mesh colliders.
void builtinMesh(const std::string& name, physics::ShapeDesc& s) {
    // Each face brings its own four corners, and `base` shifts its indices past those already
    // there: the second face of a cube uses 4, 5, 6 and 4, 6, 7. Corners are listed
    // counter-clockwise as seen from the front, so by the right-hand rule both triangles face that
    // way.
    auto quad = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
        auto base = static_cast<std::uint32_t>(s.vertices.size());
        s.vertices.insert(s.vertices.end(), {a, b, c, d});
        s.indices.insert(s.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    if (name == "Quad") {
        quad({-.5f, -.5f, 0}, {.5f, -.5f, 0}, {.5f, .5f, 0}, {-.5f, .5f, 0});
    } else if (name == "Plane") {
        // Ten units on a side before scale, lying in the xz plane and facing up.
        quad({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5});
    } else {  // "Cube" and anything unknown
        // Six faces with corners of their own make 24 vertices and 36 indices, all facing outward.
        const float h = 0.5f;
        quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});
        quad({h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h});
        quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h});
        quad({h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h});
        quad({-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h});
        quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});
    }
}

// Reads the collider's fields as they are now. It runs when a collider joins and whenever its body
// or part is built, so a size or radius changed in between takes effect only at the next of these.
// The scale travels with the shape because poses leave it out.
physics::ShapeDesc describeShape(Collider& c) {
    physics::ShapeDesc d;
    d.center = toGlm(c.center);
    d.scale = toGlm(c.object().lossyScale());
    if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
        d.kind = physics::ShapeKind::Box;
        // `size` is the full edge length, while the shape wants half: a size of 2 reaches 1 to
        // each side of the centre.
        d.halfExtents = toGlm(box->size) * 0.5f;
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
        d.kind = physics::ShapeKind::Sphere;
        d.radius = sphere->radius;
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(&c)) {
        d.kind = physics::ShapeKind::Capsule;
        d.radius = capsule->radius;
        d.height = capsule->height;
        // The axis is 0, 1 or 2 for x, y or z; a direction of 5 becomes 2 rather than an index out
        // of range.
        d.axis = std::clamp(capsule->direction, 0, 2);
    } else if (auto* mesh = dynamic_cast<MeshCollider*>(&c)) {
        d.kind = physics::ShapeKind::Mesh;
        builtinMesh(mesh->mesh, d);
    }
    return d;
}

// Layers are held to 0 to 31 so that each has a bit in a 32-bit layer mask; layer 40 counts as 31.
std::uint32_t layerOf(const SceneObject& o) { return static_cast<std::uint32_t>(std::clamp(o.layer(), 0, 31)); }

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// One bad component is enough to refuse the whole pose, since a single NaN would spread through
// any arithmetic done with it.
bool finite(const physics::Pose& p) {
    return finite(p.position) && std::isfinite(p.rotation.w) && std::isfinite(p.rotation.x) &&
           std::isfinite(p.rotation.y) && std::isfinite(p.rotation.z);
}

// `o`'s pose in the frame of `owner`, scale left out (shapes carry their own).
physics::Pose relativePose(const physics::Pose& owner, const physics::Pose& o) {
    // Undoes the owner's rotation on the offset, so that owner times result gives `o` back. With
    // the owner at (1,0,0) and `o` at (3,0,0) the result is (2,0,0) if the owner is unrotated, and
    // (0,0,2) if it is turned 90 degrees about y.
    const glm::quat inv = glm::inverse(owner.rotation);
    return {inv * (o.position - owner.position), inv * o.rotation};
}

// A collider on `o` that is not a character controller, or nullptr.
Collider* plainColliderOn(const SceneObject& o) {
    // The first match in the object's own order of behaviours wins when it has several colliders.
    for (Behaviour* b : o.behaviours())
        if (auto* c = dynamic_cast<Collider*>(b); c && !dynamic_cast<CharacterController*>(c)) return c;
    return nullptr;
}

void logNotFinite(const SceneObject& o, const char* what) {
    Log::error("physics: \"" + o.path() + "\" has a position, rotation or scale that is not finite; " + what);
}
}  // namespace

// The reserves only put off early reallocation. The vectors can still outgrow them, so a Member or
// Group reference must not be kept across a call that may add one.
PhysicsSystem::PhysicsSystem(physics::PhysicsWorld& world) : world_(world) {
    members_.reserve(256);
    groups_.reserve(256);
    triggerTargets_.reserve(64);
    events_.reserve(64);
    moving_.reserve(16);
}
PhysicsSystem::~PhysicsSystem() = default;

// Only enabled Rigidbodies are in the map, so nullptr can also mean that the object has one which
// is switched off.
Rigidbody* PhysicsSystem::rigidbodyOf(const SceneObject& owner) const {
    auto it = rigidbodies_.find(&owner);
    return it == rigidbodies_.end() ? nullptr : it->second;
}

// Walks up from `o` itself to the first object with an enabled Rigidbody and falls back to `o`.
// With Rigidbodies on both a car and its door, a collider under the door belongs to the door. The
// early return spares the walk in scenes without any Rigidbody.
SceneObject& PhysicsSystem::ownerOf(SceneObject& o) const {
    if (rigidbodies_.empty()) return o;
    for (SceneObject* p = &o; p; p = p->parent())
        if (rigidbodies_.count(p)) return *p;
    return o;
}

// `trigger` picks the map as index 0 or 1. The pointer goes into groups_ and holds only until that
// vector grows.
const PhysicsSystem::Group* PhysicsSystem::findGroup(const SceneObject& owner, bool trigger) const {
    auto it = groupIndex_[trigger].find(&owner);
    return it == groupIndex_[trigger].end() ? nullptr : &groups_[it->second];
}

std::uint32_t PhysicsSystem::groupFor(SceneObject& owner, bool trigger) {
    // One lookup serves both cases: an existing group is returned at once, and a new entry holds a
    // placeholder 0 until its real slot is known below.
    auto [it, added] = groupIndex_[trigger].try_emplace(&owner, 0u);
    if (!added) return it->second;
    std::uint32_t g;
    if (!freeGroups_.empty()) {
        g = freeGroups_.back();
        freeGroups_.pop_back();
    } else {
        g = static_cast<std::uint32_t>(groups_.size());
        groups_.emplace_back();
    }
    // A reused slot still holds the values of its last owner, so these are reset here. lastPose
    // and useGravity are left alone because buildBody() sets them before a body exists.
    Group& group = groups_[g];
    group.owner = &owner;
    group.trigger = trigger;
    group.body = 0;
    group.members.clear();
    group.poseRefused = false;
    group.unbuildable = false;
    group.movedByGame = false;
    it->second = g;
    return g;
}

// How a group's body should move, worked out afresh from its owner. Without a Rigidbody it is
// static until the game moves it, then kinematic; with one it is kinematic or dynamic as the
// Rigidbody says, apart from the trigger case below.
physics::Motion PhysicsSystem::motionOf(const Group& g) const {
    const Rigidbody* rb = rigidbodyOf(*g.owner);
    if (!rb) return g.movedByGame ? physics::Motion::Kinematic : physics::Motion::Static;
    if (rb->isKinematic()) return physics::Motion::Kinematic;
    // A Rigidbody's triggers ride along with its solid body rather than fall
    // on their own beside it.
    if (g.trigger && findGroup(*g.owner, false)) return physics::Motion::Kinematic;
    return physics::Motion::Dynamic;
}

// Both bodies are looked at because the trigger body's motion depends on whether the owner has a
// solid group. A group with no body yet is passed over, since buildBody() asks motionOf() itself.
void PhysicsSystem::refreshMotion(SceneObject& owner) {
    for (bool trigger : {false, true}) {
        auto it = groupIndex_[trigger].find(&owner);
        if (it == groupIndex_[trigger].end()) continue;
        const Group& g = groups_[it->second];
        if (g.body) world_.setMotion(g.body, motionOf(g));
    }
}

// Each part carries the handle and layer of its own collider, so a hit on a compound names the
// collider that was struck rather than the owner.
physics::PartDesc PhysicsSystem::partOf(const Member& m) const {
    physics::PartDesc p;
    p.shape = describeShape(*m.collider);
    p.pose = m.local;
    p.layer = layerOf(m.collider->object());
    p.user = packUser(m.collider->handle());
    return p;
}

// (Re)builds a group's body from all its members: a plain shape for a lone
// collider on the owner itself, a compound otherwise.
void PhysicsSystem::buildBody(std::uint32_t gi) {
    Group& g = groups_[gi];
    // A body rebuilt while it moves goes on moving.
    const glm::vec3 velocity = g.body ? world_.velocity(g.body) : glm::vec3(0.f);
    // The old body goes before its id is overwritten. From here on the id is 0, so each early
    // return leaves the group plainly without a body, which step() recognises.
    if (g.body) world_.removeBody(g.body);
    g.body = 0;
    if (g.members.empty()) return;
    physics::BodyDesc d;
    d.isTrigger = g.trigger;
    d.motion = motionOf(g);
    if (Rigidbody* rb = rigidbodyOf(*g.owner)) {
        d.mass = rb->mass;
        d.useGravity = rb->useGravity;
    }
    g.useGravity = d.useGravity;
    d.layer = layerOf(*g.owner);
    // An owner's trigger body never reports its own solid colliders.
    d.family = packUser(g.owner->handle());
    Member& first = members_[g.members.front()];
    // A lone collider on an object below the owner still needs its offset, so it becomes a
    // compound of one part.
    const bool plain = g.members.size() == 1 && &first.collider->object() == g.owner;
    if (plain) {
        d.shape = describeShape(*first.collider);
        d.layer = layerOf(first.collider->object());
        d.user = packUser(first.collider->handle());
    } else {
        d.parts.reserve(g.members.size());
        for (std::uint32_t m : g.members) d.parts.push_back(partOf(members_[m]));
    }
    const physics::Pose pose = poseOf(*g.owner);
    // Built again by the step once the owner's pose is finite.
    if (!acceptPose(g, pose, "its body waits for a finite pose")) return;
    // Remembering the pose the body is built with keeps the next step from taking it for a move by
    // the game.
    g.lastPose = pose;
    g.unbuildable = false;
    try {
        g.body = world_.addBody(d, g.lastPose);
    } catch (const std::invalid_argument& e) {
        // A collider's shape was spoilt after it joined (a radius set to 0,
        // say): the body waits for its next change of members.
        g.unbuildable = true;
        Log::error("physics: the body of \"" + g.owner->path() + "\" cannot be built: " + e.what());
        return;
    }
    world_.setVelocity(g.body, velocity);
    // Relies on addBody numbering parts from 1 in the order they were listed: three members get
    // parts 1, 2 and 3. Part 0 tells step() and dropMember() that there is no part to move or
    // remove.
    for (std::size_t i = 0; i < g.members.size(); ++i)
        members_[g.members[i]].part = plain ? 0 : static_cast<physics::PartId>(i + 1);
}

// Takes a collider into its owner's solid or trigger group; one that is already in is left as it
// is. A collider refused for its pose or shape gets no slot, so step() does not look at it, and it
// comes in only with another call.
void PhysicsSystem::addCollider(Collider& c) {
    if (A::colliderBody(c)) return;
    SceneObject& o = c.object();
    SceneObject& owner = ownerOf(o);
    const physics::Pose ownerPose = poseOf(owner), pose = poseOf(o);
    if (!finite(ownerPose) || !finite(pose) || !finite(toGlm(o.lossyScale()))) {
        logNotFinite(o, "its collider is left out of physics");
        return;
    }
    // A bad shape throws here, before anything is recorded.
    const physics::ShapeDesc shape = describeShape(c);
    physics::validateShape(shape);

    std::uint32_t slot;
    if (!freeMembers_.empty()) {
        slot = freeMembers_.back();
        freeMembers_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(members_.size());
        members_.emplace_back();
    }
    // The group is chosen by isTrigger at this moment, and a later change of that field counts
    // only when the collider is added again. groupFor() may grow groups_ and move every Group, so
    // references into it are taken after this line.
    const std::uint32_t gi = groupFor(owner, c.isTrigger);
    const bool newGroup = groups_[gi].members.empty();
    Member& m = members_[slot];
    m.collider = &c;
    m.group = gi;
    // Taken before the push, so it is exactly the place the slot will have in the list;
    // dropMember() depends on that.
    m.indexInGroup = static_cast<std::uint32_t>(groups_[gi].members.size());
    m.part = 0;
    m.parent = o.parent();
    m.local = relativePose(ownerPose, pose);
    groups_[gi].members.push_back(slot);
    // Stored one higher than the slot so that 0 can mean "not in physics": slot 0 is kept as 1.
    A::colliderBody(c) = slot + 1;

    Group& g = groups_[gi];
    // A plain shape has no parts, so a second collider joining it leads to a full rebuild as a
    // compound, as does a group without a body.
    if (g.body && world_.partCount(g.body) > 0) {
        // Growing a compound: one part more, whatever its size.
        m.part = world_.addPart(g.body, partOf(m));
    } else {
        buildBody(gi);
    }
    // The owner's first solid collider changes what motionOf() says of its trigger body, which
    // must now ride along instead of falling.
    if (newGroup && !c.isTrigger) refreshMotion(owner);
}

// Takes the collider in `slot`, which must be in use, out of its group and frees the slot. An
// emptied group gives up its body and its own slot as well.
void PhysicsSystem::dropMember(std::uint32_t slot) {
    Member& m = members_[slot];
    const std::uint32_t gi = m.group;
    Group& g = groups_[gi];
    // Swap-remove from the group's list.
    const std::uint32_t last = g.members.back();
    // The last entry fills the gap and learns its new place: taking 7 out of [7, 4, 9] leaves [9,
    // 4], with 9 at index 0. When the leaving member is the last one, it is written over itself
    // and then popped.
    g.members[m.indexInGroup] = last;
    members_[last].indexInGroup = m.indexInGroup;
    g.members.pop_back();
    if (g.members.empty()) {
        if (g.body) world_.removeBody(g.body);
        SceneObject* owner = g.owner;
        const bool trigger = g.trigger;
        // The index entry has to go before refreshMotion() runs below, or motionOf() would still
        // find the solid group and keep the trigger body kinematic. The owner and kind are copied
        // first because the slot is cleared in between.
        groupIndex_[trigger].erase(owner);
        g.owner = nullptr;
        g.body = 0;
        freeGroups_.push_back(gi);
        if (!trigger) refreshMotion(*owner);
    } else if (m.part && world_.partCount(g.body) > 1) {
        // Only this part is taken off. A compound cut down to one part stays a compound until
        // something rebuilds it.
        world_.removePart(g.body, m.part);
    } else {
        buildBody(gi);
    }
    A::colliderBody(*m.collider) = 0;
    m.collider = nullptr;
    freeMembers_.push_back(slot);
}

// A collider that was never let in has id 0, so switching it off does nothing.
void PhysicsSystem::removeCollider(Collider& c) {
    const std::uint32_t id = A::colliderBody(c);
    if (!id) return;
    dropMember(id - 1);
}

// Colliders whose owner may have changed: each goes and comes back. One
// whose shape was spoilt since it joined stays out, with an error line.
void PhysicsSystem::regroup(std::vector<Collider*>& colliders) {
    // All leave before any comes back, because addCollider() ignores a collider that still has an
    // id. For the same reason a collider listed twice is moved only once.
    for (Collider* c : colliders) removeCollider(*c);
    for (Collider* c : colliders) {
        try {
            addCollider(*c);
        } catch (const std::invalid_argument& e) {
            Log::error("physics: the collider of \"" + c->object().path() + "\" is left out: " + e.what());
        }
    }
    // Callers pass the shared scratch list moving_, which has to be empty for the next one to
    // fill.
    colliders.clear();
}

void PhysicsSystem::rigidbodyEnabled(Rigidbody& rb) {
    SceneObject& object = rb.object();
    // The first enabled Rigidbody of an object wins and a second is ignored. The entry must be in
    // the map before regroup() below, since ownerOf() finds the new owner through it.
    if (!rigidbodies_.try_emplace(&object, &rb).second) return;
    // The colliders below it that belonged to someone else now belong to it;
    // objects with a Rigidbody of their own keep theirs. Only objects already
    // switched on can have colliders in physics: while a scene is built,
    // children come on after their parent, and the walk stops at once.
    std::vector<SceneObject*> walk{&object};
    while (!walk.empty()) {
        SceneObject* o = walk.back();
        walk.pop_back();
        for (Behaviour* b : o->behaviours())
            if (auto* c = dynamic_cast<Collider*>(b); c && A::colliderBody(*c)) moving_.push_back(c);
        for (SceneObject* child : o->children())
            if (child->activeInHierarchy() && !rigidbodies_.count(child)) walk.push_back(child);
    }
    regroup(moving_);
    refreshMotion(object);
}

void PhysicsSystem::rigidbodyDisabled(Rigidbody& rb) {
    SceneObject& object = rb.object();
    auto it = rigidbodies_.find(&object);
    // A Rigidbody that was ignored when it came on must not take away the entry of the one in use.
    if (it == rigidbodies_.end() || it->second != &rb) return;
    // Erased before the regrouping, so that ownerOf() passes this object by and finds the next
    // Rigidbody above, or else the collider's own object.
    rigidbodies_.erase(it);
    // Switched off with its object: everything below goes off next, colliders
    // included, and needs no new owner. Only a collider that is no longer
    // below it (an object between them got another parent) stays on.
    const bool goingOff = !object.activeInHierarchy();
    auto below = [&](const SceneObject& o) {
        for (const SceneObject* p = &o; p; p = p->parent())
            if (p == &object) return true;
        return false;
    };
    // The colliders are copied out of the groups first, because regroup() edits the member lists
    // and may free the groups themselves.
    for (bool trigger : {false, true})
        if (const Group* g = findGroup(object, trigger))
            for (std::uint32_t m : g->members)
                if (!goingOff || !below(members_[m].collider->object())) moving_.push_back(members_[m].collider);
    regroup(moving_);
}

void PhysicsSystem::rigidbodyChanged(SceneObject& object) { refreshMotion(object); }

// The solid body is asked before the trigger body; an object that owns neither answers zero.
Vec3 PhysicsSystem::velocity(const SceneObject& object) const {
    for (bool trigger : {false, true})
        if (const Group* g = findGroup(object, trigger); g && g->body) return fromGlm(world_.velocity(g->body));
    return {};
}

// Both bodies get the velocity, so solid and trigger start off together. With no body the value is
// dropped, not kept for later.
void PhysicsSystem::setVelocity(SceneObject& object, Vec3 v) {
    for (bool trigger : {false, true})
        if (const Group* g = findGroup(object, trigger); g && g->body) world_.setVelocity(g->body, toGlm(v));
}

// Characters stand apart from the groups: each has a body of its own, with radius and height as
// they are now. characterBody holds the world's body id itself, with 0 for none.
void PhysicsSystem::addCharacter(CharacterController& c) {
    if (A::characterBody(c)) return;
    const physics::Pose pose = poseOf(c.object());
    if (!finite(pose)) {
        logNotFinite(c.object(), "its character controller is left out of physics");
        return;
    }
    // Of one family with its object's colliders: a sensor on the walker never
    // reports the walker's own capsule.
    A::characterBody(c) = world_.addCharacter(c.radius, c.height, pose, layerOf(c.object()), packUser(c.handle()),
                                              packUser(c.object().handle()));
    characters_.push_back(&c);
}

void PhysicsSystem::removeCharacter(CharacterController& c) {
    std::uint32_t id = A::characterBody(c);
    if (!id) return;
    world_.removeBody(id);
    A::characterBody(c) = 0;
    std::erase(characters_, &c);
}

// Moves a character through the world and brings its object along. Without a body the object
// simply takes the whole displacement, unhindered, and no contact is reported.
CollisionFlags PhysicsSystem::moveCharacter(CharacterController& c, Vec3 displacement) {
    std::uint32_t id = A::characterBody(c);
    if (!id) {
        c.object().setPosition(c.object().position() + displacement);
        return {};
    }
    physics::Pose here = poseOf(c.object());
    // If the game has placed the object elsewhere since the last move, the body is brought there
    // first; otherwise the sweep would start from the old spot and undo the change.
    if (finite(here) && !samePose(here, world_.pose(id))) world_.setPose(id, here);
    physics::CharacterLimits limits;
    limits.stepOffset = c.stepOffset;
    // The limit is turned from degrees into a cosine: 45 gives about 0.707, 0 gives 1 and 90 gives
    // 0, so a steeper limit is a smaller number. Clamping keeps the cosine from going below 0.
    limits.slopeCos = std::cos(std::clamp(c.slopeLimit, 0.f, 90.f) * 0.017453293f);
    physics::MoveResult r = world_.moveCharacter(id, toGlm(displacement), limits);
    // Only the position is taken back; the object's rotation stays as the game set it.
    c.object().setPosition(fromGlm(world_.pose(id).position));
    A::characterGrounded(c) = r.grounded;
    return {r.grounded, r.hitSides, r.hitAbove};
}

// A pose that is not finite is not handed on: the body stays where it was,
// and the fault is told once until the pose is finite again.
bool PhysicsSystem::acceptPose(Group& g, const physics::Pose& p, const char* what) {
    if (finite(p)) {
        g.poseRefused = false;
        return true;
    }
    if (!g.poseRefused) logNotFinite(*g.owner, what);
    g.poseRefused = true;
    return false;
}

// The order matters: game changes go in, the world advances, dynamic bodies place their objects,
// and only then are overlaps delivered, so callbacks find objects where this step has put them.
void PhysicsSystem::step(float dt) {
    // In: what the game re-parented or moved since the last step.
    for (std::size_t i = 0; i < members_.size(); ++i) {
        Member& m = members_[i];
        if (!m.collider) continue;
        const SceneObject& o = m.collider->object();
        // Comparing one pointer is cheap, and the walk up to the owner is made only when the
        // parent differs. If the owner turns out the same, the member stays and its local pose is
        // checked below.
        if (o.parent() != m.parent) {
            m.parent = o.parent();
            if (&ownerOf(m.collider->object()) != groups_[m.group].owner) {
                moving_.push_back(m.collider);
                continue;
            }
        }
        // A plain shape lies on its owner, so the group loop below moves it.
        if (!m.part) continue;
        const Group& g = groups_[m.group];
        const physics::Pose local = relativePose(poseOf(*g.owner), poseOf(o));
        // The comparison is with the pose last handed to the world, which is left alone while the
        // difference is small. A slow drift therefore adds up and is noticed in the end.
        if (!finite(local) || samePose(local, m.local)) continue;
        m.local = local;
        world_.setPartPose(g.body, m.part, local);
    }
    // Done after the loop, because regroup() frees and refills the very slots it walks over.
    if (!moving_.empty()) regroup(moving_);
    for (std::uint32_t gi = 0; gi < groups_.size(); ++gi) {
        if (!groups_[gi].owner) continue;
        // A group without a body had its pose refused earlier and is tried again each step; one
        // marked unbuildable is not.
        if (!groups_[gi].body && !groups_[gi].unbuildable) buildBody(gi);
        Group& g = groups_[gi];
        if (!g.body) continue;
        // useGravity is a plain field with no call when it changes, so it is compared every step.
        // Mass is read only when a body is built.
        if (const Rigidbody* rb = rigidbodyOf(*g.owner); rb && rb->useGravity != g.useGravity) {
            g.useGravity = rb->useGravity;
            world_.setUseGravity(g.body, g.useGravity);
        }
        const physics::Pose now = poseOf(*g.owner);
        // lastPose is also written after the world moves a body, so a difference here means that
        // the game moved the object. Unmoved bodies must be skipped, or dynamic ones would be set
        // back in place every step.
        if (!acceptPose(g, now, "physics keeps its last finite pose") || samePose(now, g.lastPose)) continue;
        if (!g.movedByGame && world_.motion(g.body) == physics::Motion::Static) {
            // Still bodies never pair with still ones: a still collider the
            // game moves (a tool on the pointer) would pass through every
            // marker unnoticed. From its first move on it is kinematic.
            g.movedByGame = true;
            world_.setMotion(g.body, motionOf(g));
        }
        switch (world_.motion(g.body)) {
            case physics::Motion::Kinematic: world_.setKinematicTarget(g.body, now); break;
            default: world_.setPose(g.body, now); break;
        }
        g.lastPose = now;
    }
    world_.step(dt);
    // Several steps may run within one frame, and the frame number limits them to one line. The
    // starting value is the largest 64-bit number, so frame 0 is not mistaken for one already
    // reported.
    if (world_.overloaded() && Time::frameCount() != overloadFrame_) {
        overloadFrame_ = Time::frameCount();
        Log::error("physics: more than " + std::to_string(world_.pairLimit()) +
                   " pairs of bodies touch; the rest are left out for now");
    }
    // Out: dynamic bodies move their owners, and with them the objects below.
    for (Group& g : groups_) {
        if (!g.owner || !g.body || world_.motion(g.body) != physics::Motion::Dynamic) continue;
        const physics::Pose p = world_.pose(g.body);
        if (!finite(p)) {
            // Bullet overflowed: back to the last good pose, at rest.
            world_.setPose(g.body, g.lastPose);
            world_.halt(g.body);
            // Called for its log line and its mark, as `p` is already known not to be finite. The
            // mark clears once a finite pose passes through again.
            acceptPose(g, p, "its body is put back where it last was and stopped");
            continue;
        }
        g.owner->setPositionAndRotation(fromGlm(p.position), fromGlm(p.rotation));
        // Read back from the object instead of copying `p`, so that any rounding on the way in
        // does not look like a move by the game at the next step.
        g.lastPose = poseOf(*g.owner);
    }
    // A body below another one was moved again when its ancestor was placed
    // after it; put it back where physics has it. Each pass settles one more
    // level of bodies inside bodies.
    for (int pass = 0; pass < 4; ++pass) {
        bool moved = false;
        for (Group& g : groups_) {
            if (!g.owner || !g.body || world_.motion(g.body) != physics::Motion::Dynamic) continue;
            const physics::Pose p = world_.pose(g.body);
            // A body already in place is passed over, so a pass that finds nothing to mend ends
            // the loop early. With three nested bodies listed child first, the middle one settles
            // a pass before the innermost.
            if (!finite(p) || samePose(poseOf(*g.owner), p)) continue;
            g.owner->setPositionAndRotation(fromGlm(p.position), fromGlm(p.rotation));
            g.lastPose = poseOf(*g.owner);
            moved = true;
        }
        if (!moved) break;
    }
    // Triggers: copy first, since a callback may remove bodies.
    events_.assign(world_.triggerEvents().begin(), world_.triggerEvents().end());
    for (const physics::TriggerEvent& ev : events_) {
        // Events carry handles, not pointers, so each is looked up when its turn comes; an earlier
        // callback may have destroyed either behaviour.
        Handle trigger = unpackUser(ev.triggerUser), other = unpackUser(ev.otherUser);
        // Both objects are told: side 0 tells the trigger's object about the other, and side 1 the
        // other way round. The handles are resolved again for side 1, because callbacks of side 0
        // have run by then.
        for (int side = 0; side < 2; ++side) {
            auto* self = dynamic_cast<Behaviour*>(detail::resolve(side == 0 ? trigger : other));
            auto* peer = dynamic_cast<Behaviour*>(detail::resolve(side == 0 ? other : trigger));
            if (!self || !peer) continue;
            // A character is reported to triggers through its object's own
            // collider, if it has one; otherwise the controller stands for itself.
            auto* peerCollider = dynamic_cast<Collider*>(peer);
            if (!peerCollider) continue;
            if (auto* character = dynamic_cast<CharacterController*>(peer))
                if (Collider* own = plainColliderOn(character->object())) peerCollider = own;
            // The active behaviours of the object are listed as handles before the first call. A
            // callback may then add or destroy behaviours without upsetting the loop, and each
            // handle, like the peer's, is resolved again just before use.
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

// Casts in the physics world and turns the hit's user number back into a behaviour. A collider
// fills both references, any other behaviour only the object, and if nothing resolves the caller
// still gets point, normal and distance.
std::optional<RaycastHit> PhysicsSystem::raycast(const Ray& ray, float maxDistance, std::uint32_t layerMask,
                                                 bool hitTriggers) const {
    auto hit = world_.raycast(toGlm(ray.origin), toGlm(ray.direction), maxDistance, layerMask, hitTriggers);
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

// PhysicsSystem keeps its bookkeeping in these private fields: a collider holds its member slot
// plus one, a character its body id, and 0 in either means not in physics.
std::uint32_t& EngineAccess::colliderBody(Collider& c) { return c.body_; }
std::uint32_t& EngineAccess::characterBody(CharacterController& c) { return c.characterBody_; }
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

void Rigidbody::onEnable() { Engine::current().physicsSystem().rigidbodyEnabled(*this); }
void Rigidbody::onDisable() { Engine::current().physicsSystem().rigidbodyDisabled(*this); }
// While the Rigidbody is off only the field changes, and motionOf() reads it once it is enabled.
void Rigidbody::setIsKinematic(bool on) {
    kinematic_ = on;
    if (isActiveAndEnabled()) Engine::current().physicsSystem().rigidbodyChanged(object());
}
Vec3 Rigidbody::velocity() const { return Engine::current().physicsSystem().velocity(object()); }
void Rigidbody::setVelocity(Vec3 v) { Engine::current().physicsSystem().setVelocity(object(), v); }
void Rigidbody::reflect(Reflect<Rigidbody>& r) {
    // The isKinematic field writes the stored value alone, while the SetIsKinematic operation goes
    // through the setter and so also updates the motion of existing bodies.
    r.field("mass", &Rigidbody::mass).field("useGravity", &Rigidbody::useGravity).field("isKinematic", &Rigidbody::kinematic_);
    r.op("SetIsKinematic", &Rigidbody::setIsKinematic);
}

void CharacterController::onEnable() { Engine::current().physicsSystem().addCharacter(*this); }
void CharacterController::onDisable() { Engine::current().physicsSystem().removeCharacter(*this); }
CollisionFlags CharacterController::move(Vec3 d) { return Engine::current().physicsSystem().moveCharacter(*this, d); }
void CharacterController::reflect(Reflect<CharacterController>& r) {
    r.field("radius", &CharacterController::radius).field("height", &CharacterController::height);
    r.field("stepOffset", &CharacterController::stepOffset).atLeast(0);
    // These bounds match the clamp in moveCharacter(), which is still needed because code can
    // assign the field directly.
    r.field("slopeLimit", &CharacterController::slopeLimit).atLeast(0).atMost(90);
}

std::optional<RaycastHit> Physics::raycast(const Ray& ray, float maxDistance, std::uint32_t layerMask,
                                          TriggerHits triggers) {
    return Engine::current().physicsSystem().raycast(ray, maxDistance, layerMask, triggers == TriggerHits::Hit);
}
// A fixed value in metres per second squared along -y, not asked of the physics world.
Vec3 Physics::gravity() { return {0, -9.81f, 0}; }

// ---- Camera ----------------------------------------------------------------------

float Camera::aspect() const {
    int h = Application::screenHeight();
    // A window without height would divide by zero, so it counts as square; 1920 by 1080 gives
    // about 1.78.
    return h > 0 ? static_cast<float>(Application::screenWidth()) / static_cast<float>(h) : 1.f;
}

// Viewport coordinates run from 0 to 1, with 0.5 in the middle, and become -1 to 1 here. An
// orthographic camera sends parallel rays from spread-out origins; a perspective one fans them out
// from the near plane.
Ray Camera::viewportPointToRay(Vec2 v) const {
    const SceneObject& o = object();
    float sx = 2 * v.x - 1, sy = 2 * v.y - 1;
    if (orthographic) {
        Vec3 local{sx * orthographicSize * aspect(), sy * orthographicSize, nearClipPlane};
        return {o.position() + o.rotation() * local, o.forward()};
    }
    // Half the height of the view at distance 1: a field of view of 60 degrees gives about 0.577.
    float t = std::tan(fieldOfView * 0.5f * 3.14159265f / 180.f);
    Vec3 dir = normalize(o.rotation() * Vec3{sx * t * aspect(), sy * t, 1});
    // The same direction, unnormalised, reaches the near plane at depth nearClipPlane. With 90
    // degrees, aspect 2, near 0.3 and v = (1, 0.5), the origin is (0.6, 0, 0.3) in camera space.
    // Distances along the ray therefore count from there, not from the camera.
    Vec3 local{sx * t * aspect() * nearClipPlane, sy * t * nearClipPlane, nearClipPlane};
    return {o.position() + o.rotation() * local, dir};
}

// Pixels are counted from the bottom left, since a larger y points further along the camera's up
// axis.
Ray Camera::screenPointToRay(Vec2 p) const {
    return viewportPointToRay({p.x / static_cast<float>(Application::screenWidth()),
                               p.y / static_cast<float>(Application::screenHeight())});
}

// `s.z` is the depth along the camera's forward axis, not the length of the ray. At 1920 by 1080
// with a 90 degree view, (1920, 540, 10) lies at about (17.8, 0, 10) in camera space.
Vec3 Camera::screenToWorldPoint(Vec3 s) const {
    float sx = 2 * s.x / static_cast<float>(Application::screenWidth()) - 1;
    float sy = 2 * s.y / static_cast<float>(Application::screenHeight()) - 1;
    const SceneObject& o = object();
    if (orthographic) return o.position() + o.rotation() * Vec3{sx * orthographicSize * aspect(), sy * orthographicSize, s.z};
    float t = std::tan(fieldOfView * 0.5f * 3.14159265f / 180.f);
    return o.position() + o.rotation() * Vec3{sx * t * aspect() * s.z, sy * t * s.z, s.z};
}

// Undoes screenToWorldPoint(): the result's z is the depth in front of the camera. It is negative
// behind a perspective camera, where dividing by it also mirrors x and y, so callers should check
// z before using the pixel position.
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

// Searches the objects anew on each call and returns the first enabled camera on an active object
// tagged MainCamera, so callers must be ready for nullptr. Objects waiting to be destroyed are
// passed over, so a replacement is found at once.
Camera* Camera::main() {
    for (SceneObject* o : Engine::current().objects()) {
        if (!o->activeInHierarchy() || o->destroyQueued() || !o->compareTag("MainCamera")) continue;
        for (Behaviour* b : o->behaviours())
            if (auto* c = dynamic_cast<Camera*>(b); c && c->isActiveAndEnabled()) return c;
    }
    return nullptr;
}

void Camera::reflect(Reflect<Camera>& r) {
    r.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("lensRoll", &Camera::lensRoll);
}
