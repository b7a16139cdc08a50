// The engine's physics world: rigid bodies, trigger volumes, ray casts and a
// swept-capsule character controller, in glm types. Bullet stays behind the pimpl.
#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <vector>

namespace engine::physics {

// 0 means "no body". Ids only grow, so a stale id never names a newer body.
using BodyId = std::uint32_t;

enum class ShapeKind { Box, Sphere, Capsule, Mesh };

struct Pose {
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
};

// Sizes are in the owning object's local units; `scale` (the object's world
// scale) multiplies both the shape and its `center` offset, as it would any
// other child of the object. Spheres and capsules stay round: their radius
// takes the largest of the scale components across them.
struct ShapeDesc {
    ShapeKind kind = ShapeKind::Box;
    glm::vec3 center{0.f};               // offset of the shape from the body origin, in the body's frame
    glm::vec3 halfExtents{0.5f};         // Box
    float radius = 0.5f;                 // Sphere, Capsule
    float height = 2.f;                  // Capsule: total height including the caps, along `axis`
    int axis = 1;                        // Capsule: 0 x, 1 y, 2 z
    std::vector<glm::vec3> vertices;     // Mesh: triangles (indices, 3 per triangle)
    std::vector<std::uint32_t> indices;  // Mesh; a dynamic mesh body uses the convex hull of `vertices`
    glm::vec3 scale{1.f};                // the object's world scale, applied to the shape
};

// Throws std::invalid_argument for a shape addBody would refuse.
void validateShape(const ShapeDesc& shape);

enum class Motion { Static, Kinematic, Dynamic };

// Parts of one compound body are numbered from 1, per body, and a number is
// never used again on it; 0 means "not a part" (a body of a single shape).
using PartId = std::uint32_t;

// One shape of a compound body. Parts are always convex: a mesh part is the
// convex hull of its vertices.
struct PartDesc {
    ShapeDesc shape;
    Pose pose;                // in the body's frame
    std::uint32_t layer = 0;  // 0..31; ray casts test it part by part
    std::uint64_t user = 0;   // handed back in events and hits instead of the body's
};

struct BodyDesc {
    ShapeDesc shape;
    Motion motion = Motion::Static;
    bool isTrigger = false;  // reports overlaps, has no contact response
    float mass = 1.f;        // used while the body is Dynamic, kept for a later switch to it; > 0
    bool useGravity = true;
    std::uint32_t layer = 0;  // 0..31
    std::uint64_t user = 0;   // the engine's handle of the owning component, handed back in events and hits
    // Bodies of one non-zero family never touch each other (the solid and the
    // trigger body of one owner).
    std::uint64_t family = 0;
    // Not empty: the body is a compound of these parts (`shape` is not used),
    // turning about the pose's origin. Parts can be added and removed later.
    std::vector<PartDesc> parts;
};

enum class TriggerPhase { Enter, Stay, Exit };

// For a compound body the part and its user are those of the part touching.
struct TriggerEvent {
    BodyId trigger;
    BodyId other;
    std::uint64_t triggerUser;
    std::uint64_t otherUser;
    TriggerPhase phase;
    PartId triggerPart;
    PartId otherPart;
};

struct RayHit {
    BodyId body;
    PartId part;  // the part hit, for a compound body
    std::uint64_t user;
    glm::vec3 point;
    glm::vec3 normal;  // unit length, facing the ray's origin
    float distance;    // from the origin along the normalised direction
};

// What a character may climb. A surface whose normal is within the slope
// limit of up is ground: the character stands on it and walks up it. A steeper
// one is a wall even where it leans back. An obstacle whose top is at most
// `stepOffset` above the feet is stepped onto while walking on ground.
struct CharacterLimits {
    float stepOffset = 0.3f;       // units
    float slopeCos = 0.70710678f;  // cosine of the slope limit (45 degrees)
};

struct MoveResult {
    bool grounded;  // on or against a surface below, within the slope limit
    bool hitSides;  // a surface steeper than that, or a wall
    bool hitAbove;  // a ceiling-like surface
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    // Bodies hold pointers back into the world, so it stays where it was made.
    PhysicsWorld(PhysicsWorld&&) = delete;
    PhysicsWorld& operator=(PhysicsWorld&&) = delete;

    void setGravity(glm::vec3 g);  // default (0, -9.81, 0)
    glm::vec3 gravity() const;

    // Throws std::invalid_argument for a layer above 31, a mass that is not
    // > 0, a sphere or capsule without a positive radius, a capsule axis other
    // than 0..2, a mesh with no triangles or an index past its vertices, or a
    // size, scale, offset, vertex or pose that is not finite.
    BodyId addBody(const BodyDesc& desc, const Pose& pose);

    // Parts of a compound body. Each change costs the same however many parts
    // the body has. addPart throws as addBody does for a bad part and returns
    // 0 for a body that is not a compound. The last part of a body cannot be
    // removed (remove the body instead); a part removed ends its trigger
    // overlaps without an Exit, as removing a body does.
    PartId addPart(BodyId id, const PartDesc& part);
    void removePart(BodyId id, PartId part);
    void setPartPose(BodyId id, PartId part, const Pose& pose);  // in the body's frame
    std::size_t partCount(BodyId id) const;                      // 0 for a single shape

    // The work of one step is capped: the broadphase keeps at most this many
    // pairs of bodies and the narrowphase makes at most this many contact
    // manifolds. A moving body that would take a pair past the cap (the newer
    // of the two) is set aside: it stays where it is, out of every pair, ray
    // and sweep, until the pairs are down to three quarters of the cap, when
    // a few set-aside bodies a step are tried again, oldest first. All of it
    // follows from the order of the calls, so it is the same on every run of
    // the same scene. The default keeps a step of any crowd to a few
    // milliseconds and a few tens of megabytes.
    static constexpr std::size_t kDefaultPairLimit = 8192;
    void setPairLimit(std::size_t pairs);
    std::size_t pairLimit() const;
    // Pairs were refused by the last step() or by the calls before it.
    bool overloaded() const;
    std::size_t pairCount() const;
    std::size_t setAsideCount() const;
    // Also ends the body's trigger overlaps without an Exit for them: removal
    // is not leaving. An unknown id is ignored.
    void removeBody(BodyId id);

    // Teleports any body. A dynamic body keeps its velocity; a kinematic one
    // gets no velocity from the jump. A pose that is not finite is ignored.
    void setPose(BodyId id, const Pose& pose);
    // Stops a dynamic body dead: no velocity, no turning, no forces.
    void halt(BodyId id);
    Pose pose(BodyId id) const;  // unknown id: the identity pose

    // Switches at run time. A body let go (Kinematic -> Dynamic) keeps the
    // velocity it was last being moved with and falls at once. Characters stay
    // kinematic. A mesh body swaps between its triangle mesh and its convex hull.
    void setMotion(BodyId id, Motion m);
    Motion motion(BodyId id) const;

    // Only a Dynamic body takes a velocity, and only a finite one; a kinematic
    // one reports the velocity its targets gave it over the last step.
    void setVelocity(BodyId id, glm::vec3 v);
    glm::vec3 velocity(BodyId id) const;
    void setUseGravity(BodyId id, bool on);

    // Where a kinematic body should be at the end of the next step; the step
    // moves it there with the matching velocity, so it pushes dynamic bodies
    // and its trigger overlaps follow it. The step also sweeps it along the
    // way from where the last step left it: a trigger pair it crosses on the
    // way counts as touching in that step (an Enter, then an Exit in the
    // next), though it ends clear of it. Ignored for other bodies and for a
    // pose that is not finite.
    void setKinematicTarget(BodyId id, const Pose& pose);

    void step(float dt);  // exactly one fixed step of dt seconds

    // The trigger events of the last step(): at most one per (trigger, other)
    // pair of bodies or parts, ordered by trigger id and part, then other id
    // and part, whatever their phase. A pair
    // counts while at least one of the two can move, exactly one is a trigger,
    // and they touch (nearness is not enough). Overlaps are those found by the
    // step, before it moved the dynamic bodies, and the pairs a kinematic
    // body's way crossed within the step (setKinematicTarget). A static or
    // kinematic mesh is a surface: a body wholly inside one touches nothing.
    // dt <= 0 steps nothing and leaves no events.
    const std::vector<TriggerEvent>& triggerEvents() const;

    // The nearest hit along `direction` (need not be unit length) within
    // maxDistance (an unbounded one is taken as 100 km), among bodies whose
    // layer bit (a compound's part's layer bit) is set in layerMask. Triggers are
    // skipped unless hitTriggers is set. A convex body the ray starts inside is
    // not hit.
    std::optional<RayHit> raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, std::uint32_t layerMask,
                                  bool hitTriggers = false) const;

    // A character is an upright capsule (total height `height`, centred on the
    // pose) that the game moves by displacement. It is a kinematic body to
    // everything else, so triggers see it and it pushes dynamic bodies when
    // the world steps.
    // `family` as in BodyDesc: the character never touches the bodies of its
    // own object.
    BodyId addCharacter(float radius, float height, const Pose& pose, std::uint32_t layer, std::uint64_t user,
                        std::uint64_t family = 0);
    // Moves at once, sliding along what it hits (static, kinematic or dynamic
    // bodies and other characters; never triggers) and staying a skin's width
    // (1 cm) off every surface. Up is +y. Steps and slopes as `limits` says;
    // a step is tried only by a character that was grounded after its last
    // move and whose move does not go up. Not a character: nothing moves and
    // nothing is hit.
    MoveResult moveCharacter(BodyId id, glm::vec3 displacement, const CharacterLimits& limits = {});
    bool isGrounded(BodyId id) const;  // as of the last move

    std::size_t bodyCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::physics
