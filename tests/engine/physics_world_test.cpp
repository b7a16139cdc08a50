// PhysicsWorld: resting contact, motion switches, trigger phases, ray casts and
// the swept character, each stepped by hand with a fixed dt.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace {

using namespace engine::physics;

// Sixty steps make one simulated second, so a step count passed to run divides by sixty to give
// the time: 180 steps are 3 seconds. Many expected speeds and distances below are worked out from
// this value.
constexpr float kDt = 1.f / 60.f;
// Used as the width of the band a character may stop in. With a limit of 2 the position has to lie
// above 1.98, so the test fails both for a character that gets too far and for one that stops too
// early.
constexpr float kSkinTolerance = 0.02f;  // the character keeps about 1 cm off surfaces

// glm takes the quaternion as w, x, y, z, so the default with 1 in front is no rotation.
Pose at(glm::vec3 p, glm::quat q = glm::quat(1.f, 0.f, 0.f, 0.f)) { return {p, q}; }

// The vector holds half sizes: box({20, 0.5, 20}) is 40 wide and 1 high, which is why addFloor
// puts it at y = -0.5 to get its top at 0. Bodies from here are static unless told otherwise,
// while those from sphere are dynamic.
BodyDesc box(glm::vec3 half, Motion m = Motion::Static) {
    BodyDesc d;
    d.shape.kind = ShapeKind::Box;
    d.shape.halfExtents = half;
    d.motion = m;
    return d;
}

// Dynamic is the default here, unlike in box. A sphere meant to stay in place needs another motion
// or useGravity switched off.
BodyDesc sphere(float r, Motion m = Motion::Dynamic) {
    BodyDesc d;
    d.shape.kind = ShapeKind::Sphere;
    d.shape.radius = r;
    d.motion = m;
    return d;
}

// The description is taken by value, so the caller's copy stays solid. That lets one description
// serve as both a solid body and a trigger, and lets these helpers be nested in one expression.
BodyDesc trigger(BodyDesc d) {
    d.isTrigger = true;
    return d;
}

// The layer is a bit number, not a mask: layer 3 is met by a ray whose mask contains 1u << 3. The
// user value is what comes back in ray hits and trigger events, so tests give bodies different
// ones to tell them apart.
BodyDesc withLayer(BodyDesc d, std::uint32_t layer, std::uint64_t user) {
    d.layer = layer;
    d.user = user;
    return d;
}

// An axis-aligned cube of half size 0.5 around `centre`, as 12 triangles.
ShapeDesc cubeMesh(glm::vec3 centre = glm::vec3(0.f)) {
    ShapeDesc s;
    s.kind = ShapeKind::Mesh;
    // The bits of the vertex number choose the signs: bit 0 is x, bit 1 is y, bit 2 is z. Vertex 5
    // is binary 101 and lies at (+0.5, -0.5, +0.5) from the centre. The index list below depends
    // on this numbering.
    for (int i = 0; i < 8; ++i)
        s.vertices.push_back(centre + glm::vec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    // Two triangles per face, in the order -z, +z, -y, +y, -x, +x. The first six indices, for
    // instance, use vertices 0 to 3, which have bit 2 clear and so lie at z = -0.5.
    s.indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    return s;
}

// A flat square at height y, half size `half`, as two triangles.
ShapeDesc quadMesh(float y, float half) {
    ShapeDesc s;
    s.kind = ShapeKind::Mesh;
    s.vertices = {{-half, y, -half}, {half, y, -half}, {half, y, half}, {-half, y, half}};
    // Both triangles are wound so that their right-hand normal points up, towards +y. The ray test
    // relies on this: it meets the square from below and expects a normal turned towards the ray,
    // not the upward one.
    s.indices = {0, 2, 1, 0, 3, 2};
    return s;
}

// Top face at y = 0.
BodyId addFloor(PhysicsWorld& w) { return w.addBody(box({20.f, 0.5f, 20.f}), at({0.f, -0.5f, 0.f})); }

// After this call triggerEvents holds the last step's events, because a step replaces the list.
// Tests that need the events in between call step in a loop of their own and collect them.
void run(PhysicsWorld& w, int steps) {
    for (int i = 0; i < steps; ++i) w.step(kDt);
}

// The tolerance applies to each axis by itself, not to the distance. A failure is reported at
// these lines and not at the caller, so tests that loop over cases set SCOPED_TRACE to show which
// one failed.
void expectNear(glm::vec3 actual, glm::vec3 expected, float tol) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// Rotations are equal up to sign.
void expectSameRotation(glm::quat a, glm::quat b, float tol) { EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.f, tol); }

// ---------------------------------------------------------------------------
// Bodies

TEST(PhysicsWorldBodies, DynamicShapesComeToRestOnAStaticFloorAtTheirSize) {
    struct Case {
        const char* name;
        BodyDesc desc;
        float restY;  // where the body origin ends up
    };
    // Works on a copy and returns it, so it can wrap a description in the middle of the table. The
    // expected heights then follow from the scaled shape: a half height of 0.5 scaled by 3 in y
    // rests at 1.5.
    auto scaled = [](BodyDesc d, glm::vec3 s) {
        d.shape.scale = s;
        return d;
    };
    auto offset = [](BodyDesc d, glm::vec3 c) {
        d.shape.center = c;
        return d;
    };
    // The axis value 0 lays the capsule along x. It then touches the floor with its side, so it
    // rests at its radius of 0.3; standing upright with this height of 2 it would rest at 1.
    auto capsuleX = [] {
        BodyDesc d;
        d.shape.kind = ShapeKind::Capsule;
        d.shape.radius = 0.3f;
        d.shape.height = 2.f;
        d.shape.axis = 0;
        d.motion = Motion::Dynamic;
        return d;
    };
    auto mesh = [](ShapeDesc s) {
        BodyDesc d;
        d.shape = std::move(s);
        d.motion = Motion::Dynamic;
        return d;
    };
    // An offset moves the shape away from the body origin, so the origin may end below the floor.
    // In the scaled offset row the centre lies 1 * 2 = 2 above the origin and the radius is 0.25 *
    // 2 = 0.5, so the lowest point is 1.5 above the origin and the origin rests at -1.5. The
    // unevenly scaled sphere takes the largest factor: 0.5 * 3 = 1.5.
    const std::vector<Case> cases = {
        {"sphere", sphere(0.5f), 0.5f},
        {"sphere scaled up", scaled(sphere(0.5f), glm::vec3(2.f)), 1.f},
        {"sphere scaled unevenly stays round", scaled(sphere(0.5f), {1.f, 1.f, 3.f}), 1.5f},
        {"flat box", box({0.5f, 0.25f, 0.5f}, Motion::Dynamic), 0.25f},
        {"box stretched by scale", scaled(box(glm::vec3(0.5f), Motion::Dynamic), {1.f, 3.f, 1.f}), 1.5f},
        {"box thinner than Bullet's margin", box({0.5f, 0.01f, 0.5f}, Motion::Dynamic), 0.01f},
        {"capsule lying along x", capsuleX(), 0.3f},
        {"sphere above its origin", offset(sphere(0.5f), {0.f, 1.f, 0.f}), -0.5f},
        {"centre offset is scaled", scaled(offset(sphere(0.25f), {0.f, 1.f, 0.f}), glm::vec3(2.f)), -1.5f},
        {"mesh as its hull", mesh(cubeMesh()), 0.5f},
        {"mesh hull away from its origin", mesh(cubeMesh({0.f, 1.f, 0.f})), -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        addFloor(w);
        // Dropped from one unit above its resting height. The place (1, 2) in x and z is off the
        // middle, so a body that drifts sideways while settling fails the check as well.
        const BodyId b = w.addBody(c.desc, at({1.f, c.restY + 1.f, 2.f}));
        run(w, 180);
        expectNear(w.pose(b).position, {1.f, c.restY, 2.f}, 0.03f);
        // The height alone could match by chance while the body is still moving; a speed near zero
        // shows that it has come to rest.
        EXPECT_LT(glm::length(w.velocity(b)), 0.05f);
    }
}

// The pose given to the world has to come back as the body's origin, however far the shape's own
// centre lies from it. No step is run, so the differences allowed are rounding and not simulation.
TEST(PhysicsWorldBodies, PoseRoundTripsThroughOffsetsScaleAndRotation) {
    const glm::quat turned = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1.f, 2.f, 3.f)));
    BodyDesc offsetBox = box({0.5f, 1.f, 2.f}, Motion::Dynamic);
    offsetBox.shape.center = {0.3f, -1.f, 2.f};
    offsetBox.shape.scale = {2.f, 1.f, 0.5f};
    BodyDesc offsetMesh;
    // This mesh is off centre twice: its vertices are built around x = 3, and the shape's centre
    // adds one unit in y. The dynamic copy is the harder case, because there the mesh becomes a
    // hull.
    offsetMesh.shape = cubeMesh({3.f, 0.f, 0.f});
    offsetMesh.shape.center = {0.f, 1.f, 0.f};
    BodyDesc dynamicMesh = offsetMesh;
    dynamicMesh.motion = Motion::Dynamic;
    BodyDesc kinematicSphere = sphere(0.5f, Motion::Kinematic);
    kinematicSphere.shape.center = {1.f, 0.f, 0.f};
    const std::vector<std::pair<const char*, BodyDesc>> cases = {
        {"dynamic box off centre", offsetBox},
        {"static mesh off centre", offsetMesh},
        {"dynamic mesh off centre", dynamicMesh},
        {"kinematic sphere off centre", kinematicSphere},
    };
    for (const auto& [name, desc] : cases) {
        SCOPED_TRACE(name);
        PhysicsWorld w;
        const BodyId b = w.addBody(desc, at({1.f, 2.f, 3.f}, turned));
        expectNear(w.pose(b).position, {1.f, 2.f, 3.f}, 1e-5f);
        expectSameRotation(w.pose(b).rotation, turned, 1e-5f);
        // The second pose is set on a body that already has one, so a conversion that is right in
        // addBody but not in setPose shows up here.
        const glm::quat other = glm::angleAxis(-1.2f, glm::vec3(0.f, 1.f, 0.f));
        w.setPose(b, at({-4.f, 5.f, 6.f}, other));
        expectNear(w.pose(b).position, {-4.f, 5.f, 6.f}, 1e-5f);
        expectSameRotation(w.pose(b).rotation, other, 1e-5f);
    }
}

TEST(PhysicsWorldBodies, OffsetShapeRotatesAboutTheBodyOrigin) {
    // A box one unit to the side of its origin: turning the body half a turn
    // puts the box on the other side, where a ray finds it.
    PhysicsWorld w;
    BodyDesc d = box(glm::vec3(0.5f));
    d.shape.center = {2.f, 0.f, 0.f};
    // Half a turn about y takes the box centre from (2, 0, 0) to (-2, 0, 0), so the box spans x =
    // -2.5 to -1.5. The ray from x = -10 meets it after 7.5; an unturned box would give 11.5.
    const BodyId b = w.addBody(d, at({0.f, 0.f, 0.f}, glm::angleAxis(glm::pi<float>(), glm::vec3(0.f, 1.f, 0.f))));
    const auto hit = w.raycast({-10.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 100.f, ~0u);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->body, b);
    EXPECT_NEAR(hit->distance, 7.5f, 1e-3f);
}

TEST(PhysicsWorldBodies, MotionSwitchesTakeEffectAtOnce) {
    struct Case {
        const char* name;
        BodyDesc desc;
        float restY;
    };
    // This body starts as a kinematic triangle mesh and is later made dynamic, so the switch must
    // replace its shape as well as its motion.
    BodyDesc meshBody;
    meshBody.shape = cubeMesh();
    meshBody.motion = Motion::Kinematic;
    const std::vector<Case> cases = {
        {"kinematic sphere", sphere(0.5f, Motion::Kinematic), 0.5f},
        // A triangle mesh cannot move by itself; let go, it becomes its hull.
        {"kinematic mesh", meshBody, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        addFloor(w);
        const BodyId b = w.addBody(c.desc, at({0.f, 3.f, 0.f}));
        run(w, 30);
        // Compared exactly: a kinematic body that has no target must not move at all, not even by
        // a rounding error.
        EXPECT_FLOAT_EQ(w.pose(b).position.y, 3.f) << "held by animation";

        w.setMotion(b, Motion::Dynamic);
        EXPECT_EQ(w.motion(b), Motion::Dynamic);
        run(w, 10);
        // Ten steps of free fall come to about 0.15, so the body is near 2.85. The bound is tight
        // enough to catch a switch that takes effect some steps late.
        EXPECT_LT(w.pose(b).position.y, 2.9f) << "let go, it falls";
        run(w, 170);
        expectNear(w.pose(b).position, {0.f, c.restY, 0.f}, 0.03f);

        w.setPose(b, at({0.f, 3.f, 0.f}));
        // Five steps of falling give the body some speed, so the switch back to kinematic has to
        // stop a body in motion. Its height is read after the switch and must then hold exactly,
        // with a velocity of exactly zero.
        run(w, 5);
        w.setMotion(b, Motion::Kinematic);
        const float heldAt = w.pose(b).position.y;
        run(w, 30);
        EXPECT_FLOAT_EQ(w.pose(b).position.y, heldAt) << "caught again";
        EXPECT_EQ(glm::length(w.velocity(b)), 0.f);
    }
}

TEST(PhysicsWorldBodies, ReleasedBodyKeepsTheVelocityItWasMovedWith) {
    PhysicsWorld w;
    w.setGravity(glm::vec3(0.f));
    const BodyId b = w.addBody(sphere(0.5f, Motion::Kinematic), at({0.f, 0.f, 0.f}));
    // Moving 0.05 within one step of 1/60 second is a speed of 3. The world derives the velocity
    // from the target; the test does not set it.
    w.setKinematicTarget(b, at({0.05f, 0.f, 0.f}));
    w.step(kDt);
    expectNear(w.velocity(b), {3.f, 0.f, 0.f}, 1e-3f);
    w.setMotion(b, Motion::Dynamic);
    // Without gravity the released body coasts for one second at speed 3. Added to the 0.05 it had
    // already moved, that gives 3.05.
    run(w, 60);
    EXPECT_NEAR(w.pose(b).position.x, 3.05f, 1e-3f);
}

TEST(PhysicsWorldBodies, GravityCanBeChangedAndSwitchedOffPerBody) {
    PhysicsWorld w;
    BodyDesc floating = sphere(0.5f);
    floating.useGravity = false;
    const BodyId still = w.addBody(floating, at({0.f, 0.f, 0.f}));
    const BodyId falling = w.addBody(sphere(0.5f), at({5.f, 0.f, 0.f}));
    run(w, 60);
    EXPECT_FLOAT_EQ(w.pose(still).position.y, 0.f);
    // One second under the default gravity gives a speed of 9.81 downward. The floating sphere
    // beside it has to stay at exactly 0.
    EXPECT_NEAR(w.velocity(falling).y, -9.81f, 0.01f);

    // The body now gets gravity for the first time, after a second without it. The new upward
    // gravity of 2 brings it to speed 2 after a second, while the falling one goes from -9.81 to
    // -7.81.
    w.setUseGravity(still, true);
    w.setGravity({0.f, 2.f, 0.f});
    EXPECT_EQ(w.gravity(), glm::vec3(0.f, 2.f, 0.f));
    run(w, 60);
    EXPECT_NEAR(w.velocity(still).y, 2.f, 0.01f);
    EXPECT_NEAR(w.velocity(falling).y, -9.81f + 2.f, 0.01f);

    w.setUseGravity(falling, false);
    // Switching gravity off must leave the speed the body already has, so the velocity is taken
    // here and compared half a second later.
    const glm::vec3 v = w.velocity(falling);
    run(w, 30);
    expectNear(w.velocity(falling), v, 1e-4f);
}

TEST(PhysicsWorldBodies, RestingBodyRespondsAtOnceToTeleportAndVelocity) {
    PhysicsWorld w;
    addFloor(w);
    const BodyId b = w.addBody(sphere(0.5f), at({0.f, 0.5f, 0.f}));
    run(w, 600);  // long enough for Bullet to have put it to sleep

    w.setPose(b, at({0.f, 5.f, 0.f}));
    w.step(kDt);
    // One step of falling lowers the body by about 0.003. The check therefore asks just for less
    // than 5: a body still asleep would stay at exactly 5.
    EXPECT_LT(w.pose(b).position.y, 5.f);
    run(w, 300);

    const float restY = w.pose(b).position.y;
    // Speed 4 for one step is 4 / 60, about 0.067, less about 0.003 for gravity. This clears the
    // 0.05 asked for below, while a sleeping body would not rise at all.
    w.setVelocity(b, {0.f, 4.f, 0.f});
    w.step(kDt);
    EXPECT_GT(w.pose(b).position.y, restY + 0.05f);
}

TEST(PhysicsWorldBodies, KinematicTargetsMoveTheBodyThroughTheStepAndPush) {
    PhysicsWorld w;
    addFloor(w);
    const BodyId pusher = w.addBody(box({0.5f, 0.5f, 1.f}, Motion::Kinematic), at({-3.f, 0.5f, 0.f}));
    // The box rests on the floor, its centre at its half size of 0.4, and in the pusher's path.
    // The 30 steps that follow let it settle before it is touched.
    const BodyId pushed = w.addBody(box(glm::vec3(0.4f), Motion::Dynamic), at({0.f, 0.4f, 0.f}));
    run(w, 30);
    float x = -3.f;
    for (int i = 0; i < 120; ++i) {
        // A new target is given before each step, one step's worth of travel further on. After 120
        // steps, two seconds at speed 2, the pusher has gone from -3 to 1.
        x += 2.f * kDt;
        w.setKinematicTarget(pusher, at({x, 0.5f, 0.f}));
        w.step(kDt);
    }
    EXPECT_NEAR(w.pose(pusher).position.x, 1.f, 1e-4f);
    expectNear(w.velocity(pusher), {2.f, 0.f, 0.f}, 1e-3f);
    // The pusher ends with its front face at 1 + 0.5 = 1.5. The pushed box's centre must lie
    // beyond that face, so a box that was passed through or left behind fails.
    EXPECT_GT(w.pose(pushed).position.x, 1.5f) << "pushed ahead of the kinematic box";
}

TEST(PhysicsWorldBodies, MalformedDescriptionsAreRejected) {
    // Keeps the cube's eight vertices and replaces the indices. Valid indices are 0 to 7, so 8 is
    // the first one past the end.
    auto mesh = [](std::vector<std::uint32_t> indices) {
        BodyDesc d;
        d.shape = cubeMesh();
        d.shape.indices = std::move(indices);
        return d;
    };
    BodyDesc badLayer = box(glm::vec3(1.f));
    // Layers are bits of a 32-bit mask, so 31 is the last valid one and 32 the first that has to
    // be refused.
    badLayer.layer = 32;
    BodyDesc noMass = sphere(0.5f);
    noMass.mass = 0.f;
    BodyDesc badAxis;
    badAxis.shape.kind = ShapeKind::Capsule;
    badAxis.shape.axis = 3;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto with = [](BodyDesc d, auto change) {
        change(d);
        return d;
    };
    // The first part is sound and the second is the one under test, so a check that looks at the
    // first part alone does not pass. Two rows use it with two sound parts and then spoil the
    // layer of one or the pose of the other.
    auto compoundOf = [](ShapeDesc part) {
        BodyDesc d;
        d.parts.push_back({ShapeDesc{}, Pose{}, 0, 1});
        d.parts.push_back({std::move(part), Pose{}, 0, 2});
        return d;
    };
    ShapeDesc hugeSphere;
    hugeSphere.kind = ShapeKind::Sphere;
    hugeSphere.radius = inf;
    const std::vector<std::pair<const char*, BodyDesc>> cases = {
        {"layer past 31", badLayer},
        {"dynamic body without mass", noMass},
        {"sphere without radius", sphere(0.f)},
        {"capsule axis past z", badAxis},
        {"mesh index past its vertices", mesh({0, 1, 8})},
        {"mesh with a partial triangle", mesh({0, 1, 2, 3})},
        {"mesh without triangles", mesh({})},
        {"infinite radius", sphere(inf)},
        {"box size not a number", box({1.f, nan, 1.f})},
        {"scale infinite", with(box(glm::vec3(1.f)), [&](BodyDesc& d) { d.shape.scale.x = inf; })},
        {"offset not a number", with(sphere(1.f), [&](BodyDesc& d) { d.shape.center.z = nan; })},
        {"mesh vertex infinite", with(mesh({0, 1, 2}), [&](BodyDesc& d) { d.shape.vertices[1].y = -inf; })},
        {"compound with a bad part", compoundOf(hugeSphere)},
        {"compound part on layer 32", with(compoundOf(ShapeDesc{}), [](BodyDesc& d) { d.parts[1].layer = 32; })},
        {"compound part pose not finite",
         with(compoundOf(ShapeDesc{}), [&](BodyDesc& d) { d.parts[0].pose.rotation.x = nan; })},
    };
    // One world takes all the refused descriptions, so the body count of zero further down shows
    // that none of them left a half-made body behind.
    PhysicsWorld w;
    for (const auto& [name, desc] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(w.addBody(desc, Pose{}), std::invalid_argument);
    }
    // The description is sound in these two calls and the pose is not: one has an infinite
    // position, the other a rotation that is not a number.
    EXPECT_THROW(w.addBody(box(glm::vec3(1.f)), at({0.f, inf, 0.f})), std::invalid_argument);
    EXPECT_THROW(w.addBody(box(glm::vec3(1.f)), at({}, glm::quat(nan, 0.f, 0.f, 0.f))), std::invalid_argument);
    EXPECT_EQ(w.bodyCount(), 0u);
    EXPECT_THROW(w.addCharacter(0.f, 2.f, Pose{}, 0, 0), std::invalid_argument);
    EXPECT_THROW(validateShape(hugeSphere), std::invalid_argument);
}

// Adding a body with bad numbers throws, but the calls that a game makes every frame ignore them
// instead. Each kind of call is made once with a bad value, and then the state is compared with
// what it was before.
TEST(PhysicsWorldBodies, CallsWithNumbersThatAreNotFiniteChangeNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PhysicsWorld w;
    addFloor(w);
    const BodyId ball = w.addBody(sphere(0.5f), at({0.f, 3.f, 0.f}));
    const BodyId lift = w.addBody(box(glm::vec3(0.5f), Motion::Kinematic), at({5.f, 0.f, 0.f}));
    BodyDesc pair;
    pair.motion = Motion::Kinematic;
    // The parts get the numbers 1 and 2 in this order. The bad setPartPose below aims at part 1,
    // the one at x = -1 that carries user 1.
    pair.parts.push_back({ShapeDesc{}, at({-1.f, 0.f, 0.f}), 0, 1});
    pair.parts.push_back({ShapeDesc{}, at({1.f, 0.f, 0.f}), 0, 2});
    const BodyId twin = w.addBody(pair, at({0.f, 0.f, 10.f}));
    const BodyId ch = w.addCharacter(0.5f, 2.f, at({-5.f, 1.05f, 0.f}), 0, 3);
    // Two steps give the ball a speed other than zero, so a bad call that resets the velocity
    // instead of leaving it alone is noticed.
    run(w, 2);
    const Pose ballBefore = w.pose(ball), chBefore = w.pose(ch);
    const glm::vec3 vBefore = w.velocity(ball);

    w.setPose(ball, at({nan, 0.f, 0.f}));
    w.setVelocity(ball, {0.f, inf, 0.f});
    w.setPose(lift, at({}, glm::quat(inf, 0.f, 0.f, 0.f)));
    w.setKinematicTarget(lift, at({0.f, nan, 0.f}));
    w.setPartPose(twin, 1, at({inf, 0.f, 0.f}));
    EXPECT_EQ(w.moveCharacter(ch, {nan, 0.f, 0.f}).hitSides, false);
    EXPECT_FALSE(w.raycast({nan, 0.f, 0.f}, {1.f, 0.f, 0.f}, 100.f, ~0u).has_value());

    expectNear(w.pose(ball).position, ballBefore.position, 1e-6f);
    expectNear(w.velocity(ball), vBefore, 1e-6f);
    expectNear(w.pose(lift).position, {5.f, 0.f, 0.f}, 1e-6f);
    expectNear(w.pose(ch).position, chBefore.position, 1e-6f);
    // Aimed straight down at x = -1, z = 10, where part 1 was put. Meeting user 1 there shows that
    // the part did not move.
    const auto part = w.raycast({-1.f, 5.f, 10.f}, {0.f, -1.f, 0.f}, 100.f, ~0u);
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->user, 1u);
    // A bad value might be stored without showing in the pose at once. More steps would spread it
    // into the ball's position, which must still be finite.
    run(w, 10);
    EXPECT_TRUE(std::isfinite(w.pose(ball).position.y));
}

TEST(PhysicsWorldBodies, StillBodiesAddedAfterMovingOnesStillMeetThem) {
    PhysicsWorld w;
    w.setGravity({0.f, 0.f, 0.f});
    // The centre is at 0.45, so the ball is already 0.05 deep in the floor that is added later.
    // Gravity is zero until then, which keeps it in that place; afterwards it has to be pushed up
    // to 0.5.
    const BodyId ball = w.addBody(withLayer(sphere(0.5f), 0, 1), at({0.f, 0.45f, 0.f}));
    const BodyId lift = w.addBody(withLayer(box(glm::vec3(0.5f), Motion::Kinematic), 0, 2), at({5.f, 0.f, 0.f}));
    run(w, 3);  // both settled in the broadphase before the still ones come
    w.setGravity({0.f, -9.81f, 0.f});
    addFloor(w);
    const BodyId zone = w.addBody(withLayer(trigger(box(glm::vec3(1.f))), 0, 3), at({5.f, 0.f, 0.f}));
    run(w, 60);
    EXPECT_NEAR(w.pose(ball).position.y, 0.5f, 0.02f) << "held up by the floor added later";
    bool liftInZone = false;
    w.step(kDt);
    // The phase is left out of the check on purpose: the pair has overlapped since the steps
    // before, so by now its Enter is over and its event is a Stay.
    for (const TriggerEvent& e : w.triggerEvents()) liftInZone = liftInZone || (e.trigger == zone && e.other == lift);
    EXPECT_TRUE(liftInZone);
}

TEST(PhysicsWorldBodies, IdsAreNeverReused) {
    PhysicsWorld w;
    const BodyId a = w.addBody(box(glm::vec3(1.f)), Pose{});
    w.removeBody(a);
    // Removing a body twice, or an id that was not given out, does nothing. Neither may disturb
    // the ids handed out afterwards.
    w.removeBody(a);
    w.removeBody(12345);
    const BodyId b = w.addBody(box(glm::vec3(1.f)), Pose{});
    EXPECT_NE(a, 0u);
    // Growing ids are what makes a stale id harmless: it cannot come to mean a later body. The
    // value 0 stays free to stand for no body.
    EXPECT_GT(b, a);
    EXPECT_EQ(w.bodyCount(), 1u);
    w.setPose(a, at({1.f, 1.f, 1.f}));  // a stale id touches nothing
    EXPECT_EQ(w.pose(b).position, glm::vec3(0.f));
}

// ---------------------------------------------------------------------------
// Triggers

std::vector<TriggerPhase> phases(const std::vector<TriggerEvent>& events) {
    // Keeps the phases in event order and drops the ids, so a whole run can be compared with one
    // list.
    std::vector<TriggerPhase> out;
    for (const TriggerEvent& e : events) out.push_back(e.phase);
    return out;
}

TEST(PhysicsWorldTriggers, PassingThroughGivesOneEnterThenStaysThenOneExit) {
    struct Case {
        const char* name;
        Motion triggerMotion;
        Motion otherMotion;
        bool otherIsTrigger;
        bool reports;
    };
    // A pair reports when exactly one of the two is a trigger and at least one of them is not
    // static. The three silent rows break one of these rules: the first has two still bodies, the
    // other two pair a trigger with a trigger.
    const std::vector<Case> cases = {
        {"dynamic body falls through a static trigger", Motion::Static, Motion::Dynamic, false, true},
        {"kinematic body through a static trigger", Motion::Static, Motion::Kinematic, false, true},
        {"kinematic trigger over a static body", Motion::Kinematic, Motion::Static, false, true},
        {"kinematic body through a kinematic trigger", Motion::Kinematic, Motion::Kinematic, false, true},
        {"dynamic trigger falls through a static body", Motion::Dynamic, Motion::Static, false, true},
        {"static trigger on a static body", Motion::Static, Motion::Static, false, false},
        {"dynamic trigger through a static trigger", Motion::Static, Motion::Dynamic, true, false},
        {"kinematic trigger through a kinematic trigger", Motion::Kinematic, Motion::Kinematic, true, false},
    };
    // Each shape pair takes a different contact algorithm in Bullet; all must
    // report an overlap while the smaller body is wholly inside the trigger.
    BodyDesc capsule;
    capsule.shape.kind = ShapeKind::Capsule;
    capsule.shape.radius = 0.2f;
    capsule.shape.height = 0.8f;
    // The cube is scaled to a half size of 0.25, like the other small shapes. All of them fit well
    // inside the trigger, whose half size is 1.
    BodyDesc hull;
    hull.shape = cubeMesh();
    hull.shape.scale = glm::vec3(0.5f);
    const std::vector<std::pair<const char*, BodyDesc>> otherShapes = {
        {"sphere", sphere(0.25f)}, {"box", box(glm::vec3(0.25f))}, {"capsule", capsule}, {"mesh hull", hull}};
    for (const Case& c : cases) {
        for (const auto& [shapeName, shape] : otherShapes) {
            SCOPED_TRACE(std::string(c.name) + ", " + shapeName);
            // A static or kinematic mesh is a triangle surface, which a body inside
            // it does not touch; only the dynamic hull is solid.
            if (shape.shape.kind == ShapeKind::Mesh && c.otherMotion != Motion::Dynamic) continue;
            PhysicsWorld w;
            BodyDesc t = trigger(box(glm::vec3(1.f), c.triggerMotion));
            t.user = 111;
            BodyDesc o = shape;
            o.motion = c.otherMotion;
            o.isTrigger = c.otherIsTrigger;
            o.user = 222;
            // The other body moves if it can, else the trigger does; the mover
            // starts above and ends well below.
            const bool otherMoves = c.otherMotion != Motion::Static;
            const bool anyMoves = otherMoves || c.triggerMotion != Motion::Static;
            // When neither body can move, both are put at the origin. They then overlap from the
            // first step, so silence means that the pair does not count and not that the two never
            // met.
            const glm::vec3 start = anyMoves ? glm::vec3(0.f, 3.f, 0.f) : glm::vec3(0.f);
            const BodyId tid = w.addBody(t, at(otherMoves ? glm::vec3(0.f) : start));
            const BodyId oid = w.addBody(o, at(otherMoves ? start : glm::vec3(0.f)));
            const BodyId mover = otherMoves ? oid : tid;

            std::vector<TriggerEvent> all;
            float y = start.y;
            for (int i = 0; i < 120; ++i) {
                if (w.motion(mover) == Motion::Kinematic) {
                    // Speed 5 for two seconds takes a kinematic mover from 3 down to -7. That is
                    // about 0.08 a step through a trigger 2 high, so several steps find it inside.
                    // Dynamic movers fall by gravity instead.
                    y -= 5.f * kDt;
                    w.setKinematicTarget(mover, at({0.f, y, 0.f}));
                }
                w.step(kDt);
                // With one pair in the world, a second event in a step would mean that the overlap
                // was reported twice, for instance once per contact point.
                EXPECT_LE(w.triggerEvents().size(), 1u);
                all.insert(all.end(), w.triggerEvents().begin(), w.triggerEvents().end());
            }
            if (!c.reports) {
                EXPECT_TRUE(all.empty());
                continue;
            }
            ASSERT_GE(all.size(), 3u);
            // The number of Stay events depends on the mover's speed, so the expected list is
            // built at the length that was seen. At least three events are asked for above, which
            // leaves room for an Enter, a Stay and an Exit.
            std::vector<TriggerPhase> expected(all.size(), TriggerPhase::Stay);
            expected.front() = TriggerPhase::Enter;
            expected.back() = TriggerPhase::Exit;
            EXPECT_EQ(phases(all), expected);
            for (const TriggerEvent& e : all) {
                EXPECT_EQ(e.trigger, tid);
                EXPECT_EQ(e.other, oid);
                EXPECT_EQ(e.triggerUser, 111u);
                EXPECT_EQ(e.otherUser, 222u);
            }
            // The trigger or body that stays put reaches down to -1 at most, so a mover below -2
            // has gone right through it.
            EXPECT_LT(w.pose(mover).position.y, -2.f) << "triggers have no contact response";
        }
    }
}

TEST(PhysicsWorldTriggers, OverlapMeansTouchingNotMerelyClose) {
    struct Case {
        const char* name;
        float gap;  // between the sphere and the trigger's face
        bool overlaps;
    };
    for (const Case& c : {Case{"two millimetres apart", 0.002f, false}, Case{"two millimetres in", -0.002f, true}}) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        w.addBody(trigger(box(glm::vec3(1.f))), Pose{});
        BodyDesc still = sphere(0.25f);
        still.useGravity = false;
        // The trigger's face is at x = 1 and the sphere's radius is 0.25, so a centre at 1.25
        // would just touch. The gap is added to that: 1.252 is apart and 1.248 overlaps. Gravity
        // is off, so the distance stays as it was set.
        w.addBody(still, at({1.25f + c.gap, 0.f, 0.f}));
        w.step(kDt);
        EXPECT_EQ(phases(w.triggerEvents()),
                  c.overlaps ? std::vector<TriggerPhase>{TriggerPhase::Enter} : std::vector<TriggerPhase>{});
        w.step(kDt);
        EXPECT_EQ(phases(w.triggerEvents()),
                  c.overlaps ? std::vector<TriggerPhase>{TriggerPhase::Stay} : std::vector<TriggerPhase>{});
    }
}

TEST(PhysicsWorldTriggers, EventsAreOrderedByTriggerThenOtherWhateverThePhase) {
    PhysicsWorld w;
    BodyDesc still = sphere(0.25f);
    still.useGravity = false;
    // Two triggers that overlap in the middle; bodies made in an order unlike
    // the order of their ids in the events.
    const BodyId inBoth = w.addBody(still, at({0.f, 0.f, 0.f}));
    // This trigger spans x = -2.5 to 0.5 and the other one -0.5 to 2.5. A sphere at 0 is inside
    // both, while those at -1.8 and 1.8 are inside one each.
    const BodyId left = w.addBody(trigger(box({1.5f, 1.f, 1.f})), at({-1.f, 0.f, 0.f}));
    const BodyId onlyRight = w.addBody(still, at({1.8f, 0.f, 0.f}));
    const BodyId right = w.addBody(trigger(box({1.5f, 1.f, 1.f})), at({1.f, 0.f, 0.f}));
    const BodyId onlyLeft = w.addBody(still, at({-1.8f, 0.f, 0.f}));

    auto pairs = [&] {
        std::vector<std::pair<BodyId, BodyId>> out;
        for (const TriggerEvent& e : w.triggerEvents()) out.emplace_back(e.trigger, e.other);
        return out;
    };
    // Ids grow in the order the bodies were added, so left comes before right, and inBoth before
    // the spheres made later. The same list is expected after all three steps, because an Exit
    // keeps the place that its pair had.
    const std::vector<std::pair<BodyId, BodyId>> all = {
        {left, inBoth}, {left, onlyLeft}, {right, inBoth}, {right, onlyRight}};

    w.step(kDt);
    EXPECT_EQ(pairs(), all);
    EXPECT_EQ(phases(w.triggerEvents()), std::vector<TriggerPhase>(4, TriggerPhase::Enter));

    // Moves one sphere out and leaves the rest. Its Exit has to come second, between two Stay
    // events, and not be gathered at the front or the end.
    w.setPose(onlyLeft, at({-20.f, 0.f, 0.f}));
    w.step(kDt);
    EXPECT_EQ(pairs(), all);
    EXPECT_EQ(phases(w.triggerEvents()), (std::vector<TriggerPhase>{TriggerPhase::Stay, TriggerPhase::Exit,
                                                                    TriggerPhase::Stay, TriggerPhase::Stay}));

    // One sphere comes back as another leaves, so a single step holds Stay, Enter and Exit
    // together, still sorted by ids.
    w.setPose(onlyLeft, at({-1.8f, 0.f, 0.f}));
    w.setPose(onlyRight, at({20.f, 0.f, 0.f}));
    w.step(kDt);
    EXPECT_EQ(pairs(), all);
    EXPECT_EQ(phases(w.triggerEvents()), (std::vector<TriggerPhase>{TriggerPhase::Stay, TriggerPhase::Enter,
                                                                    TriggerPhase::Stay, TriggerPhase::Exit}));
}

TEST(PhysicsWorldTriggers, RemovalEndsOverlapsWithoutAnExit) {
    for (const bool removeTrigger : {false, true}) {
        SCOPED_TRACE(removeTrigger ? "trigger removed" : "body removed");
        PhysicsWorld w;
        BodyDesc still = sphere(0.25f);
        still.useGravity = false;
        const BodyId t = w.addBody(trigger(box(glm::vec3(1.f))), Pose{});
        // The two spheres sit on opposite sides of the trigger's middle and do not touch each
        // other. When one is removed, the other one's overlap must go on as a Stay.
        const BodyId a = w.addBody(still, at({0.5f, 0.f, 0.f}));
        const BodyId b = w.addBody(still, at({-0.5f, 0.f, 0.f}));
        w.step(kDt);
        ASSERT_EQ(w.triggerEvents().size(), 2u);

        w.removeBody(removeTrigger ? t : a);
        w.step(kDt);
        if (removeTrigger) {
            EXPECT_TRUE(w.triggerEvents().empty());
        } else {
            ASSERT_EQ(w.triggerEvents().size(), 1u);
            EXPECT_EQ(w.triggerEvents()[0].other, b);
            EXPECT_EQ(w.triggerEvents()[0].phase, TriggerPhase::Stay);
        }
        // An Exit could also come late, so more steps are run and the last one's events are looked
        // at again.
        run(w, 5);
        for (const TriggerEvent& e : w.triggerEvents()) EXPECT_NE(e.phase, TriggerPhase::Exit);
    }
}

TEST(PhysicsWorldTriggers, MotionSwitchDuringAnOverlapChangesOnlyWhetherItCounts) {
    struct Case {
        const char* name;
        Motion triggerMotion;
        Motion otherMotion;
        bool switchTrigger;  // else the other body switches
        Motion to;
        std::vector<TriggerPhase> before;  // events of the step before the switch
        std::vector<TriggerPhase> after;   // and of the step after it
    };
    // The bodies overlap from start to end and nothing moves, so the events change through the
    // switch alone. A pair that counts before and after goes on with Stay, one that stops counting
    // gets an Exit, and one that starts to count gets an Enter. This differs from removal, which
    // gives no Exit.
    const std::vector<Case> cases = {
        {"held body let go inside a trigger",
         Motion::Static,
         Motion::Kinematic,
         false,
         Motion::Dynamic,
         {TriggerPhase::Enter},
         {TriggerPhase::Stay}},
        {"moving trigger made static over a static body",
         Motion::Kinematic,
         Motion::Static,
         true,
         Motion::Static,
         {TriggerPhase::Enter},
         {TriggerPhase::Exit}},
        {"static body made dynamic inside a static trigger",
         Motion::Static,
         Motion::Static,
         false,
         Motion::Dynamic,
         {},
         {TriggerPhase::Enter}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        const BodyId t = w.addBody(trigger(box(glm::vec3(1.f), c.triggerMotion)), Pose{});
        BodyDesc o = sphere(0.25f, c.otherMotion);
        o.useGravity = false;
        const BodyId other = w.addBody(o, Pose{});
        w.step(kDt);
        EXPECT_EQ(phases(w.triggerEvents()), c.before);
        // The switch falls between two steps. If it were done by removing the body and adding it
        // again, the first row would show a new Enter in place of the Stay.
        w.setMotion(c.switchTrigger ? t : other, c.to);
        w.step(kDt);
        EXPECT_EQ(phases(w.triggerEvents()), c.after);
    }
}

// ---------------------------------------------------------------------------
// Ray casts

TEST(PhysicsWorldRaycast, ReturnsTheNearestHitAllowedByMaskDistanceAndTriggers) {
    PhysicsWorld w;
    w.addBody(withLayer(box(glm::vec3(0.5f)), 0, 10), at({5.f, 0.f, 0.f}));
    w.addBody(withLayer(box(glm::vec3(0.5f)), 1, 20), at({10.f, 0.f, 0.f}));
    w.addBody(withLayer(trigger(box(glm::vec3(0.5f))), 0, 30), at({2.f, 0.f, 0.f}));
    BodyDesc capsule;
    capsule.shape.kind = ShapeKind::Capsule;
    capsule.shape.radius = 0.5f;
    // The height covers the round caps too: 3 in all puts the top at y = 1.5, so the ray from y =
    // 10 travels 8.5. If the caps came on top of the height, it would travel 8.
    capsule.shape.height = 3.f;
    w.addBody(withLayer(capsule, 2, 40), at({0.f, 0.f, -5.f}));
    BodyDesc ground;
    ground.shape = quadMesh(0.f, 10.f);
    w.addBody(withLayer(ground, 3, 50), at({0.f, -3.f, 0.f}));
    BodyDesc ball = sphere(1.f);
    // The ball is dynamic, but this test runs no step, so it stays where it is put and the
    // distances in the table hold.
    w.addBody(withLayer(ball, 4, 60), at({0.f, 0.f, 5.f}));

    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        glm::vec3 origin, direction;
        float maxDistance;
        std::uint32_t mask;
        bool hitTriggers;
        std::optional<std::uint64_t> user;  // of the body hit, none for a miss
        float distance;
        glm::vec3 normal;
    };
    // Distances are in world units whatever the length of the direction: (3, 0, 0) still gives 4.5
    // to the box face. A zero direction or an empty mask is a miss and not an error, and an
    // infinite range is allowed: from x = -5000 the hit comes at 5004.5.
    const std::vector<Case> cases = {
        {"nearer of two boxes", {0, 0, 0}, {3, 0, 0}, 100.f, ~0u, false, 10, 4.5f, {-1, 0, 0}},
        {"mask leaves out the nearer", {0, 0, 0}, {1, 0, 0}, 100.f, 1u << 1, false, 20, 9.5f, {-1, 0, 0}},
        {"too short to reach", {0, 0, 0}, {1, 0, 0}, 4.f, ~0u, false, std::nullopt, 0.f, {}},
        {"trigger in front when asked for", {0, 0, 0}, {1, 0, 0}, 100.f, ~0u, true, 30, 1.5f, {-1, 0, 0}},
        {"empty mask", {0, 0, 0}, {1, 0, 0}, 100.f, 0u, true, std::nullopt, 0.f, {}},
        {"zero direction", {0, 0, 0}, {0, 0, 0}, 100.f, ~0u, true, std::nullopt, 0.f, {}},
        {"capsule height counts its caps", {0, 10, -5}, {0, -2, 0}, 100.f, 1u << 2, false, 40, 8.5f, {0, 1, 0}},
        {"mesh hit from behind faces the ray", {0, -10, 0}, {0, 1, 0}, 100.f, 1u << 3, false, 50, 7.f, {0, -1, 0}},
        {"sphere at an angle", {0, 0, 0}, {0, 0.15f, 1}, 100.f, 1u << 4, false, 60, 4.2740f, {0, 0, 0}},
        {"unbounded ray from afar", {-5000, 0, 0}, {1, 0, 0}, inf, ~0u, false, 10, 5004.5f, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = w.raycast(c.origin, c.direction, c.maxDistance, c.mask, c.hitTriggers);
        ASSERT_EQ(hit.has_value(), c.user.has_value());
        if (!hit) continue;
        EXPECT_EQ(hit->user, *c.user);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        expectNear(hit->point, c.origin + glm::normalize(c.direction) * hit->distance, 1e-3f);
        EXPECT_NEAR(glm::length(hit->normal), 1.f, 1e-4f);
        // A zero normal in the table means that the row gives none to compare. Its unit length is
        // still checked, and the angled sphere hit gets a check of its own after the loop.
        if (c.normal != glm::vec3(0.f)) expectNear(hit->normal, c.normal, 1e-3f);
    }
    // The sphere's normal points from its centre out through the hit point.
    const auto hit = w.raycast({0, 0, 0}, {0, 0.15f, 1}, 100.f, 1u << 4);
    ASSERT_TRUE(hit.has_value());
    // The ball's radius is 1, so the vector from its centre to the hit point already has unit
    // length and can be compared with the normal directly.
    expectNear(hit->normal, hit->point - glm::vec3(0.f, 0.f, 5.f), 1e-3f);
}

// ---------------------------------------------------------------------------
// Compound bodies

PartDesc part(ShapeDesc shape, glm::vec3 at, std::uint64_t user, std::uint32_t layer = 0) {
    // The parameter at hides the helper of the same name in here, which is why the pose is written
    // out. The position is relative to the body that the part belongs to.
    return {std::move(shape), Pose{at, glm::quat(1.f, 0.f, 0.f, 0.f)}, layer, user};
}
ShapeDesc ballShape(float r) {
    ShapeDesc s;
    s.kind = ShapeKind::Sphere;
    s.radius = r;
    return s;
}
ShapeDesc boxShape(glm::vec3 half) {
    ShapeDesc s;
    // The kind is left at its default, so this helper depends on that default being the box.
    s.halfExtents = half;
    return s;
}

TEST(PhysicsWorldCompound, PartsFallTogetherAndRestOnTheirOwnShapes) {
    struct Case {
        const char* name;
        std::vector<PartDesc> parts;
        float restY;  // of the body origin
    };
    // A half height of 0.5 scaled by 3 reaches 1.5 down. In its row the cube hangs one unit lower
    // and also reaches 0.5 + 1 = 1.5, so both parts meet the floor together and the body does not
    // tip.
    ShapeDesc scaled = boxShape(glm::vec3(0.5f));
    scaled.scale = {1.f, 3.f, 1.f};
    ShapeDesc offset = ballShape(0.5f);
    // The part's shape has its own offset below the part's pose. The lowest point is then 1 + 0.5
    // = 1.5 under the body origin, which is the resting height in the table.
    offset.center = {0.f, -1.f, 0.f};
    const std::vector<Case> cases = {
        {"ball and box side by side", {part(ballShape(0.5f), {-1, 0, 0}, 1), part(boxShape(glm::vec3(0.5f)), {1, 0, 0}, 2)}, 0.5f},
        {"parts hung below the origin",
         {part(boxShape({0.5f, 0.5f, 2.f}), {-1, -2, 0}, 1), part(boxShape({0.5f, 0.5f, 2.f}), {1, -2, 0}, 2)}, 2.5f},
        {"a tall part and a mesh hull", {part(scaled, {-1, 0, 0}, 1), part(cubeMesh(), {1, -1, 0}, 2)}, 1.5f},
        {"a part's own offset", {part(offset, {-1, 0, 0}, 1), part(offset, {1, 0, 0}, 2)}, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        addFloor(w);
        BodyDesc d;
        d.motion = Motion::Dynamic;
        d.parts = c.parts;
        const BodyId b = w.addBody(d, at({0.f, 6.f, 0.f}));
        EXPECT_EQ(w.partCount(b), c.parts.size());
        run(w, 240);
        expectNear(w.pose(b).position, {0.f, c.restY, 0.f}, 0.03f);
        // A body whose parts did not reach equally far down would come to rest tilted, so the
        // rotation is checked as well as the height.
        expectSameRotation(w.pose(b).rotation, glm::quat(1.f, 0.f, 0.f, 0.f), 1e-3f);
        EXPECT_NEAR(glm::length(w.velocity(b)), 0.f, 0.05f);
    }
}

TEST(PhysicsWorldCompound, RaysAndTriggersNameThePartTheyMeet) {
    PhysicsWorld w;
    // A still rack of three parts in a row along z, on layers 1, 2 and 1.
    BodyDesc rack;
    rack.parts = {part(boxShape(glm::vec3(0.5f)), {0, 0, 0}, 101, 1), part(boxShape(glm::vec3(0.5f)), {0, 0, 2}, 102, 2),
                  part(boxShape(glm::vec3(0.5f)), {0, 0, 4}, 103, 1)};
    // A quarter turn about y takes a point (0, 0, z) to (z, 0, 0), so the parts lie at x = 0, 2
    // and 4. The rays are aimed at these places, so a part pose that ignores the body's rotation
    // gives a wrong hit.
    const BodyId r = w.addBody(rack, at({0.f, 0.f, 0.f}, glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0))));
    struct Case {
        const char* name;
        glm::vec3 origin;
        std::uint32_t mask;
        // Zero stands for a miss, which works because none of the parts has the user value 0.
        std::uint64_t user;
    };
    // Turned a quarter about y, the row runs along +x.
    const std::vector<Case> cases = {
        {"first part", {-5, 0, 0}, ~0u, 101},
        {"past a part on a layer left out", {-5, 0, 0}, 1u << 2, 102},
        {"the middle one's layer left out", {1, 5, 0}, 1u << 1, 0},
        {"the middle one from above", {1, 5, 0}, 1u << 2, 102},
        {"the far one from its side", {9, 0, 0}, ~0u, 103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sign of the origin's coordinates picks the ray: y above 0 means straight down over
        // the middle part at x = 2, whatever x says. Otherwise the ray runs along x towards the
        // rack, from the side its origin is on.
        const glm::vec3 dir = c.origin.y > 0 ? glm::vec3(0, -1, 0) : glm::vec3(c.origin.x < 0 ? 1.f : -1.f, 0, 0);
        const glm::vec3 from = c.origin.y > 0 ? glm::vec3(2.f, 5.f, 0.f) : c.origin;
        const auto hit = w.raycast(from, dir, 100.f, c.mask);
        ASSERT_EQ(hit.has_value(), c.user != 0);
        if (!hit) continue;
        EXPECT_EQ(hit->body, r);
        EXPECT_EQ(hit->user, c.user);
        // Parts of a compound are numbered from 1. Zero is what a body with a single shape
        // reports, as the falling ball does further down.
        EXPECT_NE(hit->part, 0u);
    }

    // A trigger compound swept by a falling ball reports the part it touches.
    PhysicsWorld t;
    BodyDesc gates;
    gates.isTrigger = true;
    // The two gates are 6 apart and the ball falls at x = 3, so it can meet the second one but not
    // the first. User 201 must not turn up in the list.
    gates.parts = {part(boxShape({1.f, 0.2f, 1.f}), {-3, 0, 0}, 201), part(boxShape({1.f, 0.2f, 1.f}), {3, 0, 0}, 202)};
    const BodyId g = t.addBody(gates, Pose{});
    t.addBody(withLayer(sphere(0.3f), 0, 7), at({3.f, 2.f, 0.f}));
    std::vector<std::pair<std::uint64_t, TriggerPhase>> seen;
    for (int i = 0; i < 60; ++i) {
        t.step(kDt);
        for (const TriggerEvent& e : t.triggerEvents()) {
            EXPECT_EQ(e.trigger, g);
            EXPECT_EQ(e.otherUser, 7u);
            EXPECT_EQ(e.otherPart, 0u);
            // Stay events are left out, since their number depends on how fast the ball falls.
            // What remains is one Enter and one Exit, both with the user of the gate that was met.
            if (e.phase != TriggerPhase::Stay) seen.emplace_back(e.triggerUser, e.phase);
        }
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::uint64_t, TriggerPhase>>{{202, TriggerPhase::Enter},
                                                                           {202, TriggerPhase::Exit}}));
}

TEST(PhysicsWorldCompound, PartsComeMoveAndGo) {
    PhysicsWorld w;
    BodyDesc d;
    d.motion = Motion::Kinematic;
    d.parts = {part(ballShape(0.5f), {0, 0, 0}, 1)};
    const BodyId b = w.addBody(d, Pose{});
    // Looks straight down at the given x and returns the user of whatever is there, or 0 for
    // nothing. No step is run between a change and the look, so changes to parts have to reach the
    // ray casts at once.
    auto userAt = [&](float x) -> std::uint64_t {
        const auto hit = w.raycast({x, 5.f, 0.f}, {0.f, -1.f, 0.f}, 100.f, ~0u);
        return hit ? hit->user : 0;
    };
    const PartId second = w.addPart(b, part(boxShape(glm::vec3(0.5f)), {3, 0, 0}, 2));
    EXPECT_EQ(w.partCount(b), 2u);
    EXPECT_EQ(userAt(3.f), 2u);
    w.setPartPose(b, second, at({6.f, 0.f, 0.f}));
    EXPECT_EQ(userAt(3.f), 0u) << "moved away";
    EXPECT_EQ(userAt(6.f), 2u);

    // A trigger resting on the moved part; taking the part away ends the
    // overlap without an Exit.
    w.addBody(trigger(box(glm::vec3(0.4f))), at({6.f, 0.f, 0.f}));
    w.step(kDt);
    ASSERT_EQ(w.triggerEvents().size(), 1u);
    EXPECT_EQ(w.triggerEvents()[0].otherUser, 2u);
    EXPECT_EQ(w.triggerEvents()[0].otherPart, second);
    w.removePart(b, second);
    EXPECT_EQ(w.partCount(b), 1u);
    EXPECT_EQ(userAt(6.f), 0u);
    w.step(kDt);
    EXPECT_TRUE(w.triggerEvents().empty());

    // Numbers are never handed out again; the last part stays.
    const PartId third = w.addPart(b, part(ballShape(0.5f), {-3, 0, 0}, 3));
    EXPECT_GT(third, second);
    // The first of these calls names a part that is already gone and does nothing. The second
    // takes away the original ball, and the third is refused because that part is the last one
    // left.
    w.removePart(b, second);
    w.removePart(b, 1);
    w.removePart(b, third);
    EXPECT_EQ(w.partCount(b), 1u);
    EXPECT_EQ(userAt(-3.f), 3u);
    // A body of one shape has no parts to add.
    const BodyId plain = w.addBody(box(glm::vec3(0.5f)), at({20.f, 0.f, 0.f}));
    // Zero is the answer for a body that cannot take parts, and the body stays as it was. A
    // malformed part throws instead and leaves the count of the compound unchanged.
    EXPECT_EQ(w.addPart(plain, part(ballShape(0.5f), {}, 9)), 0u);
    EXPECT_EQ(w.partCount(plain), 0u);
    EXPECT_THROW(w.addPart(b, part(ballShape(-1.f), {}, 9)), std::invalid_argument);
    EXPECT_EQ(w.partCount(b), 1u);
}

// A body moved across another within one step (a tool swiped over a marker
// between two frames) touches it on the way: an Enter in that step, an Exit
// in the next, the mover where it was put.
TEST(PhysicsWorldSweep, AKinematicBodyMovedAcrossAnotherInOneStepEntersThenLeaves) {
    struct Case {
        const char* name;
        BodyDesc mover;   // kinematic; starts at x = -3, put at x = +3 in one step
        BodyDesc other;   // at the origin
        float otherZ;     // its offset from the mover's way
        bool teleport;    // moved by setPose (a jump, not a move) rather than by a target
        bool reports;
    };
    BodyDesc mesh;  // a still triangle surface
    mesh.shape = cubeMesh();
    mesh.shape.scale = glm::vec3(0.4f);
    BodyDesc rack;  // two parts side by side across the way; only the near one is met
    // The mover passes along z = 0, where part 301 lies. Part 302 is 3 away in z and must not be
    // named.
    rack.parts = {part(boxShape(glm::vec3(0.2f)), {0, 0, 0}, 301), part(boxShape(glm::vec3(0.2f)), {0, 0, 3}, 302)};
    BodyDesc tool;  // a compound trigger: a blade ahead of the handle
    tool.isTrigger = true;
    tool.motion = Motion::Kinematic;
    // The box for this tool stands at z = 1, in the way of part 401 and clear of part 402. It is
    // the part off the body origin that crosses, so sweeping the origin alone would miss it.
    tool.parts = {part(boxShape({0.1f, 0.1f, 0.1f}), {0, 0, 1}, 401), part(boxShape({0.1f, 0.1f, 0.1f}), {0, 0, 0}, 402)};
    BodyDesc meshTool = trigger(mesh);  // a moving triangle surface: its origin's way counts
    meshTool.motion = Motion::Kinematic;
    // The mover jumps from x = -3 to 3 past something at most 0.4 wide, so it overlaps nothing at
    // either end and an event can come from the sweep alone. In the row that passes beside the
    // box, its near face is at z = 0.5 - 0.2 = 0.3 and the sphere reaches 0.25, which leaves a gap
    // of 0.05.
    const std::vector<Case> cases = {
        {"trigger sphere over a box", trigger(sphere(0.25f, Motion::Kinematic)), box(glm::vec3(0.2f)), 0, false, true},
        {"trigger triangle mesh over a box", meshTool, box(glm::vec3(0.2f)), 0, false, true},
        {"trigger box over a sphere", trigger(box(glm::vec3(0.1f), Motion::Kinematic)), sphere(0.2f, Motion::Static), 0,
         false, true},
        {"trigger sphere over a static triangle mesh", trigger(sphere(0.25f, Motion::Kinematic)), mesh, 0,
         false, true},
        {"trigger sphere over a compound's part", trigger(sphere(0.25f, Motion::Kinematic)), rack, 0, false, true},
        {"solid sphere through a trigger box", sphere(0.25f, Motion::Kinematic), trigger(box(glm::vec3(0.2f))), 0,
         false, true},
        {"compound trigger whose far part crosses", tool, box(glm::vec3(0.2f)), 1, false, true},
        {"trigger sphere passing beside a box", trigger(sphere(0.25f, Motion::Kinematic)), box(glm::vec3(0.2f)),
         0.5f, false, false},
        {"trigger sphere teleported over a box", trigger(sphere(0.25f, Motion::Kinematic)), box(glm::vec3(0.2f)), 0,
         true, false},
        {"trigger sphere over a trigger box", trigger(sphere(0.25f, Motion::Kinematic)), trigger(box(glm::vec3(0.2f))),
         0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        BodyDesc m = c.mover;
        m.user = 111;
        BodyDesc o = c.other;
        // With a compound the user values belong to the parts, so the body itself gets 0. An event
        // that names the body in place of the part then fails.
        o.user = o.parts.empty() ? 222 : 0;
        const BodyId mover = w.addBody(m, at({-3.f, 0.f, 0.f}));
        const BodyId other = w.addBody(o, at({0.f, 0.f, c.otherZ}));
        w.step(kDt);
        ASSERT_TRUE(w.triggerEvents().empty());

        if (c.teleport) {
            w.setPose(mover, at({3.f, 0.f, 0.f}));
        } else {
            w.setKinematicTarget(mover, at({0.f, 0.f, 0.f}));  // a target changed on the way counts as where it went
            w.setKinematicTarget(mover, at({3.f, 0.f, 0.f}));
        }
        w.step(kDt);
        expectNear(w.pose(mover).position, {3.f, 0.f, 0.f}, 1e-4f);
        // Copied, because the next step replaces the world's list and both lists are compared
        // below.
        const std::vector<TriggerEvent> crossed = w.triggerEvents();
        w.step(kDt);
        const std::vector<TriggerEvent> after = w.triggerEvents();
        run(w, 3);
        // The touch has to be over after its Exit, with nothing reported again while the mover
        // rests.
        EXPECT_TRUE(w.triggerEvents().empty());
        if (!c.reports) {
            EXPECT_TRUE(crossed.empty());
            EXPECT_TRUE(after.empty());
            continue;
        }
        ASSERT_EQ(phases(crossed), std::vector<TriggerPhase>{TriggerPhase::Enter});
        ASSERT_EQ(phases(after), std::vector<TriggerPhase>{TriggerPhase::Exit});
        const bool moverIsTrigger = c.mover.isTrigger;
        // The trigger side of an event is the body that is a trigger, whichever of the two moved.
        // The expected users are swapped in the same way below.
        EXPECT_EQ(crossed[0].trigger, moverIsTrigger ? mover : other);
        EXPECT_EQ(crossed[0].other, moverIsTrigger ? other : mover);
        std::uint64_t metUser = 222;  // the user of what the mover met
        if (!c.other.parts.empty()) metUser = 301;
        EXPECT_EQ(moverIsTrigger ? crossed[0].otherUser : crossed[0].triggerUser, metUser);
        EXPECT_EQ(moverIsTrigger ? crossed[0].triggerUser : crossed[0].otherUser, c.mover.parts.empty() ? 111u : 401u);
        EXPECT_EQ(after[0].trigger, crossed[0].trigger);
        EXPECT_EQ(after[0].other, crossed[0].other);
    }
}

TEST(PhysicsWorldSweep, ASweepAddsOnlyWhatItCrossedToWhatTheStepFound) {
    PhysicsWorld w;
    // Markers along the way, one of them gone; the tool ends inside the last.
    const BodyId near = w.addBody(box(glm::vec3(0.2f)), at({-1.f, 0.f, 0.f}));
    const BodyId gone = w.addBody(box(glm::vec3(0.2f)), at({0.f, 0.f, 0.f}));
    const BodyId far = w.addBody(box(glm::vec3(0.2f)), at({1.f, 0.f, 0.f}));
    const BodyId end = w.addBody(box(glm::vec3(0.2f)), at({3.f, 0.f, 0.f}));
    const BodyId tool = w.addBody(trigger(sphere(0.25f, Motion::Kinematic)), at({-3.f, 0.f, 0.f}));
    // Taken away before the sweep, though it lay right on the way. A sweep that still knows about
    // removed bodies would report it between the other markers.
    w.removeBody(gone);
    w.step(kDt);
    // The way goes from -3 to 3. The markers at -1 and 1 are crossed, and the one at 3 is still
    // overlapped when the step ends. All three give an Enter, and the last must not get two, one
    // from the sweep and one from the step itself.
    w.setKinematicTarget(tool, at({3.f, 0.f, 0.f}));
    w.step(kDt);
    std::vector<std::pair<BodyId, TriggerPhase>> seen;
    for (const TriggerEvent& e : w.triggerEvents()) {
        EXPECT_EQ(e.trigger, tool);
        seen.emplace_back(e.other, e.phase);
    }
    // In the order of the other body, as every step's events are.
    EXPECT_EQ(seen, (std::vector<std::pair<BodyId, TriggerPhase>>{
                        {near, TriggerPhase::Enter}, {far, TriggerPhase::Enter}, {end, TriggerPhase::Enter}}));

    // Out of the one it rests in, back across the others: the one it was in
    // leaves at once, the ones crossed again stay touched for this step.
    w.setKinematicTarget(tool, at({-3.f, 0.f, 0.f}));
    w.step(kDt);
    seen.clear();
    for (const TriggerEvent& e : w.triggerEvents()) seen.emplace_back(e.other, e.phase);
    EXPECT_EQ(seen, (std::vector<std::pair<BodyId, TriggerPhase>>{
                        {near, TriggerPhase::Stay}, {far, TriggerPhase::Stay}, {end, TriggerPhase::Exit}}));
    w.step(kDt);
    seen.clear();
    for (const TriggerEvent& e : w.triggerEvents()) seen.emplace_back(e.other, e.phase);
    EXPECT_EQ(seen, (std::vector<std::pair<BodyId, TriggerPhase>>{{near, TriggerPhase::Exit}, {far, TriggerPhase::Exit}}));
}

// ---------------------------------------------------------------------------
// Bounded work

std::vector<glm::vec3> crowd(std::size_t limit, bool* overloaded, std::size_t* mostPairs) {
    PhysicsWorld w;
    // The limit is set before any body is added, because pairs are already counted while bodies
    // are being added.
    w.setPairLimit(limit);
    addFloor(w);
    std::vector<BodyId> balls;
    // The balls are about 0.11 apart with a radius of 0.5, so most of them overlap from the start.
    // They need far more pairs than a cap of 6 allows.
    for (int i = 0; i < 10; ++i)
        balls.push_back(w.addBody(sphere(0.5f), at({0.05f * float(i), 0.5f + 0.1f * float(i), 0.f})));
    *overloaded = false;
    *mostPairs = 0;
    for (int i = 0; i < 60; ++i) {
        w.step(kDt);
        *overloaded = *overloaded || w.overloaded();
        *mostPairs = std::max(*mostPairs, w.pairCount());
    }
    // The end positions are returned for an exact comparison, so the bodies left out must be the
    // same ones in each run with the same limit.
    std::vector<glm::vec3> out;
    for (BodyId b : balls) out.push_back(w.pose(b).position);
    return out;
}

TEST(PhysicsWorldLimits, PairsPastTheCapAreLeftOutTheSameWayEveryRun) {
    bool overloaded = false;
    std::size_t most = 0;
    const auto capped = crowd(6, &overloaded, &most);
    EXPECT_TRUE(overloaded);
    EXPECT_LE(most, 6u);
    bool again = false;
    std::size_t mostAgain = 0;
    // Compared without a tolerance. The choice of what is left out must not depend on anything
    // that differs between two runs, such as memory addresses.
    EXPECT_EQ(crowd(6, &again, &mostAgain), capped);
    EXPECT_EQ(mostAgain, most);

    // The same flags can be passed again because crowd resets them before its loop. This run shows
    // that the crowd really needs more pairs, and that the cap changed the outcome.
    const auto free = crowd(PhysicsWorld::kDefaultPairLimit, &overloaded, &most);
    EXPECT_FALSE(overloaded);
    EXPECT_GT(most, 6u) << "the crowd does need more pairs than the cap";
    EXPECT_NE(free, capped);
    for (const glm::vec3& p : capped) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST(PhysicsWorldLimits, ABodyPastTheCapIsSetAsideAndComesBackWhenThereIsRoom) {
    PhysicsWorld w;
    w.setPairLimit(3);
    // Three balls in one spot take the three pairs; a fourth is set aside.
    std::vector<BodyId> balls;
    for (int i = 0; i < 4; ++i)
        balls.push_back(w.addBody(withLayer(sphere(0.5f), 0, 10 + i), at({0.1f * float(i), 0.f, 0.f})));
    // Three balls that overlap one another make 3 pairs, exactly the limit. The count is already
    // right before the first step, so the fourth is set aside while it is being added.
    EXPECT_EQ(w.pairCount(), 3u);
    EXPECT_EQ(w.setAsideCount(), 1u);
    w.setGravity({0.f, 0.f, 0.f});
    const glm::vec3 aside = w.pose(balls[3]).position;
    // Out of rays while aside: a ray through it finds the ball behind it.
    const auto through = w.raycast({0.3f, 5.f, 0.f}, {0.f, -1.f, 0.f}, 100.f, ~0u);
    ASSERT_TRUE(through.has_value());
    // The fourth ball carries user 10 + 3 = 13. The ray goes straight through its centre, yet it
    // has to report one of the others.
    EXPECT_NE(through->user, 13u);
    w.step(kDt);
    EXPECT_TRUE(w.overloaded());
    expectNear(w.pose(balls[3]).position, aside, 1e-6f);
    // Still there to be moved and asked about while aside.
    w.setPose(balls[3], at(aside + glm::vec3(0.f, 0.f, 0.01f)));
    w.setVelocity(balls[3], {0.f, 0.f, 0.f});
    w.setMotion(balls[3], Motion::Kinematic);
    // The setPose above moved the body by 0.01 in z. No step is run before the pose is checked, so
    // a target given to a body set aside has to move it at once.
    w.setKinematicTarget(balls[3], at(aside));
    w.setMotion(balls[3], Motion::Dynamic);
    EXPECT_EQ(w.setAsideCount(), 1u);
    expectNear(w.pose(balls[3]).position, aside, 1e-6f);
    // The three push apart; once their pairs are gone the fourth is back and
    // pushed in turn.
    int steps = 0;
    // The step limit keeps a ball that does not come back from hanging the test. The check after
    // the loop then fails instead.
    while (w.setAsideCount() > 0 && steps < 600) {
        w.step(kDt);
        ++steps;
    }
    EXPECT_EQ(w.setAsideCount(), 0u);
    run(w, 120);
    EXPECT_FALSE(w.overloaded());
    EXPECT_LE(w.pairCount(), 3u);
}

// ---------------------------------------------------------------------------
// Character

struct CharacterWorld {
    PhysicsWorld w;
    BodyId character = 0;

    // The capsule is 2 high, so a centre at 1.05 leaves 0.05 between its foot and the floor at y =
    // 0. Tests that expect the height to stay the same start from this small gap.
    explicit CharacterWorld(glm::vec3 start = {0.f, 1.05f, 0.f}) {
        addFloor(w);
        character = w.addCharacter(0.5f, 2.f, at(start), 0, 77);
    }
    glm::vec3 position() const { return w.pose(character).position; }
    // Moves the character without stepping the world, so other bodies stay still meanwhile. The
    // result returned is that of the last move; with no moves it is an empty one.
    MoveResult walk(glm::vec3 perMove, int moves) {
        MoveResult r{};
        for (int i = 0; i < moves; ++i) r = w.moveCharacter(character, perMove);
        return r;
    }
};

TEST(PhysicsWorldCharacter, StopsShortOfAWallWhateverItsMotion) {
    for (const Motion m : {Motion::Static, Motion::Kinematic, Motion::Dynamic}) {
        SCOPED_TRACE(int(m));
        CharacterWorld cw;
        cw.w.addBody(box({0.5f, 1.5f, 3.f}, m), at({3.f, 1.5f, 0.f}));  // face at x = 2.5
        // Fifty moves of 0.1 would cover 5, but the wall's face at 2.5 less the radius of 0.5
        // stops the centre just short of 2. As no step is run, the dynamic wall does not fall or
        // get pushed away.
        const MoveResult r = cw.walk({0.1f, 0.f, 0.f}, 50);
        EXPECT_TRUE(r.hitSides);
        EXPECT_FALSE(r.hitAbove);
        EXPECT_LT(cw.position().x, 2.f);
        EXPECT_GT(cw.position().x, 2.f - kSkinTolerance);
        // The moves have no downward part and the character does not fall by itself, so it keeps
        // its starting height.
        EXPECT_NEAR(cw.position().y, 1.05f, 1e-5f);
    }
}

TEST(PhysicsWorldCharacter, SlidesAlongWallsAndStopsInCorners) {
    struct Case {
        const char* name;
        bool secondWall;
        float expectedZ;
    };
    for (const Case& c : {Case{"along a wall", false, 5.f}, Case{"into a corner", true, 2.f}}) {
        SCOPED_TRACE(c.name);
        CharacterWorld cw;
        cw.w.addBody(box({0.5f, 1.5f, 10.f}), at({3.f, 1.5f, 0.f}));                    // face at x = 2.5
        if (c.secondWall) cw.w.addBody(box({10.f, 1.5f, 0.5f}), at({0.f, 1.5f, 3.f}));  // face at z = 2.5
        // Diagonal moves, pressing into the floor as gravity would.
        const MoveResult r = cw.walk({0.1f, -0.05f, 0.1f}, 50);
        EXPECT_TRUE(r.hitSides);
        EXPECT_TRUE(r.grounded);
        const glm::vec3 p = cw.position();
        EXPECT_LT(p.x, 2.f);
        EXPECT_GT(p.x, 2.f - kSkinTolerance);
        // Along one wall the blocked x part must cost nothing in z: 50 * 0.1 = 5. With the second
        // wall, z ends just under 2, as x does. The height goes from 1.05 to a little over 1 and
        // must not sink below it.
        EXPECT_LE(p.z, c.expectedZ + 1e-4f);
        EXPECT_GT(p.z, c.expectedZ - kSkinTolerance);
        EXPECT_NEAR(p.y, 1.f, kSkinTolerance);
        EXPECT_GE(p.y, 1.f);
    }
}

TEST(PhysicsWorldCharacter, SlidesAlongTheCreaseOfASteepGully) {
    // Two 60 degree slopes meeting in a line along z: each blocks the other's
    // slide, so only the line where they meet is left to move along.
    PhysicsWorld w;
    for (const float side : {-1.f, 1.f}) {
        const glm::quat tilt = glm::angleAxis(side * glm::radians(60.f), glm::vec3(0.f, 0.f, 1.f));
        w.addBody(box({5.f, 0.5f, 20.f}), at(tilt * glm::vec3(0.f, -0.5f, 0.f), tilt));
    }
    const BodyId c = w.addCharacter(0.5f, 2.f, at({0.f, 4.f, 0.f}), 0, 0);
    // The moves add up to 4, more than there is room for. The lower cap touches both slopes when
    // its centre is 0.5 / cos 60 = 1 above the crease, so the body's centre settles near y = 1.5
    // and the remaining moves are blocked.
    for (int i = 0; i < 40; ++i) w.moveCharacter(c, {0.f, -0.1f, 0.f});
    const glm::vec3 settled = w.pose(c).position;
    MoveResult r{};
    for (int i = 0; i < 20; ++i) r = w.moveCharacter(c, {0.f, -0.05f, 0.1f});
    EXPECT_TRUE(r.hitSides);
    EXPECT_FALSE(r.grounded);
    // Twenty moves of 0.1 along z have to arrive in full, although each also presses down into
    // both slopes. At 60 degrees the slopes count as sides and not as ground.
    expectNear(w.pose(c).position, settled + glm::vec3(0.f, 0.f, 2.f), 1e-3f);
}

TEST(PhysicsWorldCharacter, FallsOntoAFloorAndStaysGroundedWalkingOnIt) {
    for (const bool meshFloor : {false, true}) {
        SCOPED_TRACE(meshFloor ? "triangle-mesh floor" : "box floor");
        PhysicsWorld w;
        if (meshFloor) {
            BodyDesc floor;
            floor.shape = quadMesh(0.f, 20.f);
            w.addBody(floor, Pose{});
        } else {
            addFloor(w);
        }
        const BodyId c = w.addCharacter(0.5f, 2.f, at({0.f, 5.f, 0.f}), 0, 0);
        // A character that has not been moved yet is not grounded. The state is a result of
        // moving.
        EXPECT_FALSE(w.isGrounded(c));
        MoveResult r{};
        int moves = 0;
        while (!r.grounded && moves++ < 100) r = w.moveCharacter(c, {0.f, -0.2f, 0.f});
        EXPECT_TRUE(r.grounded);
        EXPECT_TRUE(w.isGrounded(c));
        EXPECT_FALSE(r.hitSides);
        EXPECT_GE(w.pose(c).position.y, 1.f);
        EXPECT_NEAR(w.pose(c).position.y, 1.f, kSkinTolerance);

        // This move has no downward part, so it finds the floor just by resting on it. It must
        // stay grounded and lose nothing of the 0.3 to the floor below, on a triangle mesh too.
        r = w.moveCharacter(c, {0.3f, 0.f, 0.f});
        EXPECT_TRUE(r.grounded) << "resting on the floor while walking along it";
        EXPECT_NEAR(w.pose(c).position.x, 0.3f, 1e-5f);

        r = w.moveCharacter(c, {0.f, 1.f, 0.f});
        EXPECT_FALSE(r.grounded);
        EXPECT_FALSE(w.isGrounded(c));
    }
}

TEST(PhysicsWorldCharacter, GroundIsNoSteeperThan45Degrees) {
    struct Case {
        const char* name;
        float slopeDegrees;
        bool grounded;
    };
    for (const Case& c : {Case{"level", 0.f, true}, Case{"30 degree slope", 30.f, true},
                          Case{"40 degree slope", 40.f, true}, Case{"60 degree slope", 60.f, false}}) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        // A slab tilted about z whose top face passes through the origin.
        const glm::quat tilt = glm::angleAxis(glm::radians(c.slopeDegrees), glm::vec3(0.f, 0.f, 1.f));
        w.addBody(box({20.f, 0.5f, 20.f}), at(tilt * glm::vec3(0.f, -0.5f, 0.f), tilt));
        const BodyId ch = w.addCharacter(0.5f, 2.f, at({0.f, 4.f, 0.f}), 0, 0);
        MoveResult r{};
        // Sixty moves of 0.1 go 6 down from a start at 4, which is enough to reach each of the
        // slopes and go on pressing into it.
        for (int i = 0; i < 60; ++i) r = w.moveCharacter(ch, {0.f, -0.1f, 0.f});
        EXPECT_EQ(r.grounded, c.grounded);
        // A surface too steep to be ground is reported as a side, so in these cases exactly one of
        // the two flags is set.
        EXPECT_EQ(r.hitSides, !c.grounded);
        EXPECT_FALSE(r.hitAbove);
    }
}

TEST(PhysicsWorldCharacter, StopsUnderACeiling) {
    CharacterWorld cw;
    cw.w.addBody(box({5.f, 0.5f, 5.f}), at({0.f, 3.f, 0.f}));  // underside at y = 2.5
    // Twenty moves of 0.1 would raise the centre from 1.05 to 3.05. The underside at 2.5 less the
    // half height of 1 stops it just below 1.5.
    const MoveResult r = cw.walk({0.f, 0.1f, 0.f}, 20);
    EXPECT_TRUE(r.hitAbove);
    EXPECT_FALSE(r.grounded);
    EXPECT_LT(cw.position().y, 1.5f);
    EXPECT_GT(cw.position().y, 1.5f - kSkinTolerance);
}

TEST(PhysicsWorldCharacter, WalksThroughTriggersThatReportIt) {
    CharacterWorld cw;
    const BodyId t = cw.w.addBody(withLayer(trigger(box({1.f, 2.f, 1.f})), 0, 5), at({4.f, 1.f, 0.f}));
    std::vector<TriggerEvent> all;
    for (int i = 0; i < 80; ++i) {
        // The move comes before the step because moveCharacter changes the position and step works
        // out the trigger events. The slight downward part keeps the character pressed towards the
        // floor.
        const MoveResult r = cw.w.moveCharacter(cw.character, {0.1f, -0.01f, 0.f});
        EXPECT_FALSE(r.hitSides);
        cw.w.step(kDt);
        all.insert(all.end(), cw.w.triggerEvents().begin(), cw.w.triggerEvents().end());
    }
    // Eighty moves of 0.1 make 8. The trigger spans x = 3 to 5, so the character has gone in and
    // come out again by then.
    EXPECT_NEAR(cw.position().x, 8.f, 1e-3f) << "not held up by the trigger";
    ASSERT_GE(all.size(), 3u);
    std::vector<TriggerPhase> expected(all.size(), TriggerPhase::Stay);
    expected.front() = TriggerPhase::Enter;
    expected.back() = TriggerPhase::Exit;
    EXPECT_EQ(phases(all), expected);
    EXPECT_EQ(all.front().trigger, t);
    EXPECT_EQ(all.front().other, cw.character);
    EXPECT_EQ(all.front().triggerUser, 5u);
    EXPECT_EQ(all.front().otherUser, 77u);
}

TEST(PhysicsWorldCharacter, IsHitByRaysAndStaysUpright) {
    PhysicsWorld w;
    const BodyId c =
        w.addCharacter(0.5f, 2.f, at({0.f, 0.f, 0.f}, glm::angleAxis(1.f, glm::vec3(1.f, 0.f, 0.f))), 3, 9);
    const auto hit = w.raycast({0.f, 10.f, 0.f}, {0.f, -1.f, 0.f}, 100.f, 1u << 3);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->body, c);
    EXPECT_EQ(hit->user, 9u);
    // The upright capsule is 2 high and centred at the origin, so its top is at y = 1, which is 9
    // below the ray's start. A capsule tilted by the given rotation would be met further down. The
    // rotation is still stored and read back as it was given.
    EXPECT_NEAR(hit->distance, 9.f, 1e-3f) << "the capsule stands along y whatever the pose's rotation";
    expectSameRotation(w.pose(c).rotation, glm::angleAxis(1.f, glm::vec3(1.f, 0.f, 0.f)), 1e-5f);
}

// ---------------------------------------------------------------------------
// Determinism

struct Recording {
    std::vector<glm::vec3> positions;
    std::vector<glm::quat> rotations;
    // The trigger's id is left out, since the recorded scene has a single trigger.
    std::vector<std::pair<BodyId, TriggerPhase>> events;
};

Recording runScene() {
    PhysicsWorld w;
    addFloor(w);
    w.addBody(trigger(box({2.f, 1.f, 2.f})), at({0.f, 1.f, 0.f}));
    std::vector<BodyId> bodies;
    for (int i = 0; i < 12; ++i) {
        const float f = float(i);
        // The bodies are stacked 1.2 apart around a small circle and turned by growing angles, so
        // they hit one another off centre. Small differences in order or rounding would grow
        // quickly in such a pile.
        const Pose p = at({0.3f * std::sin(f), 1.f + 1.2f * f, 0.3f * std::cos(f)},
                          glm::angleAxis(0.4f * f, glm::normalize(glm::vec3(1.f, f, 2.f))));
        bodies.push_back(w.addBody(i % 2 ? sphere(0.4f) : box({0.4f, 0.3f, 0.5f}, Motion::Dynamic), p));
    }
    const BodyId ch = w.addCharacter(0.4f, 1.8f, at({-4.f, 1.f, 0.f}), 0, 0);
    Recording rec;
    for (int i = 0; i < 240; ++i) {
        // The character goes 240 * 0.04 = 9.6 along x at most, from -4 towards the trigger and the
        // pile around the origin. Character moves are thus part of what is compared.
        w.moveCharacter(ch, {0.04f, -0.05f, 0.f});
        w.step(kDt);
        for (const TriggerEvent& e : w.triggerEvents()) rec.events.emplace_back(e.other, e.phase);
    }
    for (BodyId b : bodies) {
        rec.positions.push_back(w.pose(b).position);
        rec.rotations.push_back(w.pose(b).rotation);
    }
    rec.positions.push_back(w.pose(ch).position);
    return rec;
}

TEST(PhysicsWorldDeterminism, TheSameCallsGiveTheSameResults) {
    const Recording a = runScene();
    const Recording b = runScene();
    // Exact equality is intended. Both runs happen in the same process and make the same calls, so
    // a tolerance would hide a real difference in order.
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.rotations, b.rotations);
    EXPECT_EQ(a.events, b.events);
    // Two empty recordings would be equal as well, so this makes sure that the trigger did report
    // something.
    EXPECT_FALSE(a.events.empty());
}

}  // namespace
