// Physics behaviours in a running engine: colliders below a Rigidbody moving
// as one body, run-time changes reaching the bodies, ray-cast filters, the
// main camera, and what physics does with poses that are not finite or with
// more touching bodies than a step takes.
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/Physics.h"

namespace {

// Records the trigger calls its object gets, as "Enter Other".
class ContactProbe : public Behaviour {
public:
    // In order of arrival, so a test can check the sequence and the number of calls at once.
    std::vector<std::string> seen;
    // Empty because scenes set no fields on it; the type still needs the function to be
    // registered.
    static void reflect(Reflect<ContactProbe>&) {}

protected:
    void onTriggerEnter(Collider& other) override { seen.push_back("Enter " + other.object().name()); }
    void onTriggerExit(Collider& other) override { seen.push_back("Exit " + other.object().name()); }
};

class PhysicsScene : public EngineTest {
protected:
    PhysicsScene() {
        // A function-local static runs once per process, while this constructor runs for each
        // test, so the type is added a single time. The comma expression is there to give the
        // static a value.
        static const bool registered = (typeRegistry().add<ContactProbe>("PhysicsContactProbe"), true);
        (void)registered;
    }
    // Takes the objects without the surrounding array, separated by commas. A scene that does not
    // load throws, so a typing error in a test is not mistaken for a physics result.
    void scene(const std::string& objects) {
        if (!load(R"({ "objects": [ )" + objects + " ] }")) throw std::runtime_error("test scene refused");
    }
    // The box is 1 high and centred at -0.5, which puts its top at y = 0. A resting object's
    // height is therefore simply the distance from its centre to its underside.
    const char* floor() {
        return R"({ "id": "floor", "name": "Floor", "position": [0, -0.5, 0], "components": {
                      "BoxCollider": { "size": [40, 1, 40] } } })";
    }
    // Gives an empty string when nothing is hit within 100 units, so a miss can be compared like a
    // name.
    std::string hitName(Vec3 from, Vec3 dir, std::uint32_t mask = Physics::kDefaultRaycastLayers,
                        Physics::TriggerHits triggers = Physics::TriggerHits::Ignore) {
        auto hit = Physics::raycast(from, dir, 100, mask, triggers);
        return hit && hit->object ? hit->object->name() : "";
    }
};

// These two are at namespace scope because the case tables below store lambdas as plain function
// pointers, and such lambdas cannot capture locals.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// ---- Compound bodies ------------------------------------------------------------------

// A tray falling on its Rigidbody; its two feet are colliders on child objects
// (one a level further down), and a lid below it has a Rigidbody of its own.
std::string fallingTray(const std::string& extra = "") {
    // Child positions are relative to the parent: the right foot is at x = 1 through Mid, and the
    // lid starts at 5 + 3 = 8. What is passed as extra follows the last object directly, so it
    // must bring its own leading comma.
    return R"(
  { "id": "tray", "name": "Tray", "position": [0, 5, 0], "components": { "Rigidbody": {} } },
  { "id": "left", "name": "Left", "parent": "tray", "position": [-1, 0, 0], "components": {
      "SphereCollider": { "radius": 0.5 } } },
  { "id": "mid", "name": "Mid", "parent": "tray", "position": [1, 0, 0] },
  { "id": "right", "name": "Right", "parent": "mid", "position": [0, 0, 0], "components": {
      "BoxCollider": { "size": [1, 1, 1] } } },
  { "id": "lid", "name": "Lid", "parent": "tray", "position": [0, 3, 0], "components": {
      "SphereCollider": { "radius": 0.25 }, "Rigidbody": { "useGravity": false } } })" + extra;
}

TEST_F(PhysicsScene, CollidersOnChildObjectsFallAndRestWithTheirRigidbody) {
    scene(std::string(floor()) + "," + fallingTray());
    frames(180);
    // Resting on both feet: half a foot above the floor, level.
    EXPECT_NEAR(object("Tray").position().y, 0.5f, 0.05f);
    // The sphere's radius and half the box are both 0.5, so the tray's origin and both feet come
    // to rest at the same height.
    EXPECT_NEAR(object("Left").position().y, 0.5f, 0.05f);
    EXPECT_NEAR(object("Right").position().y, 0.5f, 0.05f);
    EXPECT_NEAR(object("Left").position().x, -1.f, 0.05f);
    EXPECT_NEAR(object("Right").position().x, 1.f, 0.05f);
    // A quaternion's w is 1 or -1 when there is no turn, so its size near 1 means the tray landed
    // without tipping or spinning.
    EXPECT_NEAR(std::fabs(object("Tray").rotation().w), 1.f, 1e-3f);
    // The lid floats on its own body, where it was put in the world.
    EXPECT_NEAR(object("Lid").position().y, 8.f, 1e-3f);
    // The feet add no bodies of their own, whereas the lid does, because the nearest Rigidbody at
    // or above it is its own.
    EXPECT_EQ(e.physicsWorld().bodyCount(), 3u) << "floor, tray with its feet, lid";
    // Rays find each foot by its own object.
    EXPECT_EQ(hitName({-1, 10, 0}, {0, -1, 0}), "Left");
    EXPECT_EQ(hitName({1, 10, 0}, {0, -1, 0}), "Right");
    EXPECT_TRUE(errors.empty());
}

TEST_F(PhysicsScene, TriggersNameTheChildColliderThatEntered) {
    // The zone spans x from 0.25 to 1.75. The right foot covers 0.5 to 1.5 and goes through it;
    // the left ends at -0.5. With no floor in the scene the tray falls out again below, which
    // gives the exit.
    scene(fallingTray(R"(,
  { "id": "zone", "name": "Zone", "position": [1, -3, 0], "components": {
      "BoxCollider": { "isTrigger": true, "size": [1.5, 1, 4] }, "PhysicsContactProbe": {} } })"));
    frames(120);
    // Only the right foot passes through the zone; the left one misses it.
    EXPECT_EQ(component<ContactProbe>("Zone").seen, (std::vector<std::string>{"Enter Right", "Exit Right"}));
}

TEST_F(PhysicsScene, ATriggerBelowAFallingBodyRidesWithItAndHoldsNothingUp) {
    // The sensor reaches 0.7 below the ball's centre, 0.2 further down than the sphere. Were it
    // solid, the ball would stop at 0.7 instead of 0.5.
    scene(std::string(floor()) + R"(,
  { "id": "ball", "name": "Ball", "position": [0, 3, 0], "components": {
      "SphereCollider": { "radius": 0.5 }, "Rigidbody": {} } },
  { "id": "sensor", "name": "Sensor", "parent": "ball", "position": [0, -0.5, 0], "components": {
      "BoxCollider": { "isTrigger": true, "size": [0.2, 0.4, 0.2] }, "PhysicsContactProbe": {} } })");
    frames(120);
    EXPECT_NEAR(object("Ball").position().y, 0.5f, 0.05f) << "rests on its sphere, through its trigger";
    EXPECT_NEAR(object("Sensor").position().y, 0.f, 0.05f);
    // The sensor overlaps its own ball the whole time, yet that is not reported. Staying in the
    // floor gives one enter, with no repeats and no exit.
    EXPECT_EQ(component<ContactProbe>("Sensor").seen, std::vector<std::string>{"Enter Floor"});
}

TEST_F(PhysicsScene, ChildCollidersJoinARigidbodyAddedLaterAndLeaveOneRemoved) {
    scene(std::string(floor()) + R"(,
  { "id": "cart", "name": "Cart", "position": [0, 4, 0] },
  { "id": "wheel", "name": "Wheel", "parent": "cart", "position": [0, 0, 0], "components": {
      "SphereCollider": { "radius": 0.5 } } })");
    frames(30);
    // A collider with no Rigidbody at or above it does not move, so the cart hangs in the air.
    EXPECT_NEAR(object("Cart").position().y, 4.f, 1e-4f) << "nothing to move it yet";
    SceneObject& cart = object("Cart");
    // The wheel was loaded as a still collider; adding this above it has to move it into the
    // cart's new body while the scene runs.
    Rigidbody& rb = cart.addComponent<Rigidbody>();
    frames(120);
    EXPECT_NEAR(object("Wheel").position().y, 0.5f, 0.05f) << "fell carrying its wheel";
    // Without the Rigidbody the wheel is a still collider where it was left.
    cart.removeComponent(rb);
    cart.setPosition({0, 3, 0});
    frames(30);
    // The cart was set to 3 after losing its Rigidbody. The wheel follows its parent there and
    // must not fall in the frames after.
    EXPECT_NEAR(object("Wheel").position().y, 3.f, 1e-4f);
    // The height above comes from the object; the ray shows that the collider in physics went
    // along too.
    EXPECT_EQ(hitName({0, 10, 0}, {0, -1, 0}), "Wheel");
    EXPECT_TRUE(errors.empty());
}

TEST_F(PhysicsScene, APartMovedOrReparentedIsFollowed) {
    scene(fallingTray());
    // Kinematic, so gravity leaves the tray where it is and the rays can use fixed coordinates.
    object("Tray").getComponent<Rigidbody>()->setIsKinematic(true);
    frames(3);
    // Moved within the tray: the body's part goes with it.
    object("Left").setLocalPosition({-3, 0, 0});
    frames(3);
    EXPECT_EQ(hitName({-3, 10, 0}, {0, -1, 0}), "Left");
    // The old place has to be empty; a part copied to its new spot without removing the old one
    // would still be hit here.
    EXPECT_EQ(hitName({-1, 10, 0}, {0, -1, 0}), "");
    // Taken off the tray: a still collider of its own, which stays as the tray moves.
    object("Left").setParent(nullptr, true);
    object("Tray").setPosition({0, 5, 10});
    frames(3);
    // The foot kept its world position on leaving. Had it remained part of the tray's body, it
    // would now be at z = 10 like the right foot.
    EXPECT_EQ(hitName({-3, 10, 0}, {0, -1, 0}), "Left");
    EXPECT_EQ(hitName({1, 10, 10}, {0, -1, 0}), "Right");
}

TEST_F(PhysicsScene, APartTakenAwayHigherUpOutlivesItsOldBody) {
    scene(fallingTray());
    object("Tray").getComponent<Rigidbody>()->setIsKinematic(true);
    frames(3);
    // The object between the tray and its right foot leaves; the foot's own
    // parent is unchanged. Then the tray goes.
    object("Mid").setParent(nullptr, true);
    object("Mid").setPosition({1, 0, 20});
    frames(3);
    // If the foot still belonged to the tray's body, it would be lost along with the tray.
    World::destroy(object("Tray"));
    frames(5);
    // Moving Mid once more after the tray is gone shows that the foot's collider still follows its
    // object and not just that something was left behind.
    object("Mid").setPosition({1, 0, 30});
    frames(3);
    EXPECT_EQ(hitName({1, 10, 30}, {0, -1, 0}), "Right");
    EXPECT_TRUE(errors.empty());
}

TEST_F(PhysicsScene, UseGravityChangedAtRunTimeReachesTheBody) {
    scene(R"({ "id": "ball", "name": "Ball", "position": [0, 100, 0], "components": {
      "SphereCollider": {}, "Rigidbody": {} } })");
    Rigidbody& rb = component<Rigidbody>("Ball");
    frames(30);
    const float falling = rb.velocity().y;
    // Without real speed gathered first, the check that it coasts would pass for a ball that never
    // fell.
    ASSERT_LT(falling, -3.f);
    // Written straight to the field, with no setter to announce it, so physics has to notice the
    // change by itself.
    rb.useGravity = false;
    frames(30);
    // Near the earlier speed, not near zero: turning gravity off ends the acceleration, not the
    // motion.
    EXPECT_NEAR(rb.velocity().y, falling, 0.05f) << "coasts without gravity";
    rb.useGravity = true;
    frames(30);
    EXPECT_LT(rb.velocity().y, falling - 3.f) << "falls faster again";
}

// ---- Ray casts and the main camera -------------------------------------------------------

TEST_F(PhysicsScene, RaysSkipTheIgnoreRaycastLayerAndTriggersUnlessAsked) {
    // Three boxes stand in a row along the ray, nearest first: one on layer 2, one trigger, one
    // plain. The name returned is thus the first box that the filters let through.
    scene(R"(
  { "id": "veil", "name": "Veil", "position": [0, 0, 1], "layer": 2, "components": { "BoxCollider": {} } },
  { "id": "zone", "name": "Zone", "position": [0, 0, 3], "components": { "BoxCollider": { "isTrigger": true } } },
  { "id": "wall", "name": "Wall", "position": [0, 0, 5], "components": { "BoxCollider": {} } })");
    struct Case {
        const char* what;
        std::uint32_t mask;
        Physics::TriggerHits triggers;
        const char* expected;
    };
    // The mask and the trigger choice are separate filters. In the last row ~1u takes away layer
    // 0, and with it zone and wall, while layer 2 stays in and the veil is hit.
    const std::vector<Case> cases = {
        {"default", Physics::kDefaultRaycastLayers, Physics::TriggerHits::Ignore, "Wall"},
        {"every layer", ~0u, Physics::TriggerHits::Ignore, "Veil"},
        {"only the ignore-raycast layer", 1u << Physics::kIgnoreRaycastLayer, Physics::TriggerHits::Ignore, "Veil"},
        {"triggers asked for", Physics::kDefaultRaycastLayers, Physics::TriggerHits::Hit, "Zone"},
        {"layer 0 missing", ~1u, Physics::TriggerHits::Hit, "Veil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hitName({0, 0, -5}, {0, 0, 1}, c.mask, c.triggers), c.expected);
    }
    // The scene text spells the layer as the number 2, so the constant has to agree with it for
    // the cases to mean anything.
    EXPECT_EQ(Physics::kIgnoreRaycastLayer, 2);
    auto plain = Physics::raycast(Vec3{0, 0, -5}, Vec3{0, 0, 1}, 100);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->object->name(), "Wall") << "the short form has the same defaults";
}

TEST_F(PhysicsScene, TheMainCameraIsOnlyOneTaggedSo) {
    struct Case {
        const char* what;
        const char* objects;
        const char* expected;  // nullptr: none
    };
    // Three things are needed together: the tag, a Camera and an active object. An untagged camera
    // is never used as a fallback, so the result can be null and callers have to check for it.
    const std::vector<Case> cases = {
        {"tagged after an untagged one", R"(
  { "id": "a", "name": "Side", "components": { "Camera": {} } },
  { "id": "b", "name": "Main", "tag": "MainCamera", "components": { "Camera": {} } })", "Main"},
        {"untagged only", R"({ "id": "a", "name": "Side", "components": { "Camera": {} } })", nullptr},
        {"tagged but switched off", R"(
  { "id": "a", "name": "Side", "components": { "Camera": {} } },
  { "id": "b", "name": "Main", "tag": "MainCamera", "active": false, "components": { "Camera": {} } })", nullptr},
        {"tag without a camera", R"(
  { "id": "a", "name": "Side", "components": { "Camera": {} } },
  { "id": "b", "name": "Main", "tag": "MainCamera" })", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(c.objects);
        Camera* cam = Camera::main();
        if (c.expected) {
            // An assertion that stops the test, since the pointer is used on the next line.
            ASSERT_NE(cam, nullptr);
            EXPECT_EQ(cam->object().name(), c.expected);
        } else {
            EXPECT_EQ(cam, nullptr);
        }
    }
}

// ---- Poses that are not finite ------------------------------------------------------------

TEST_F(PhysicsScene, APoseThatIsNotFiniteIsRefusedOnceAndTheBodyStays) {
    struct Case {
        const char* what;
        void (*spoil)(SceneObject&);
        // Spoiling the parent hits the ball as well as the post, which makes 2 for the last row
        // and 1 for the others.
        int spoiltAgain;  // objects spoilt by spoiling the post once more
    };
    const std::vector<Case> cases = {
        {"position NaN", [](SceneObject& o) { o.setPosition({kNaN, 0, 0}); }, 1},
        {"position infinite", [](SceneObject& o) { o.setPosition({0, kInf, 0}); }, 1},
        {"rotation NaN", [](SceneObject& o) { o.setRotation({kNaN, 0, 0, 0}); }, 1},
        {"parent's position infinite", [](SceneObject& o) { o.parent()->setPosition({-kInf, 0, 0}); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Post and ball share a parent so that one case can spoil both through it. One is a still
        // collider and the other a kinematic body, so both kinds are covered, and neither falls
        // out of the ray's path.
        scene(R"(
  { "id": "stand", "name": "Stand" },
  { "id": "post", "name": "Post", "parent": "stand", "position": [0, 0, 5], "components": { "BoxCollider": {} } },
  { "id": "ball", "name": "Ball", "parent": "stand", "position": [3, 0, 5], "components": {
      "SphereCollider": {}, "Rigidbody": { "isKinematic": true } } })");
        // The list outlives the case, so it is emptied before counting.
        errors.clear();
        c.spoil(object("Post"));
        c.spoil(object("Ball"));
        frames(10);
        // One line per object, not one a frame; both still where they were for physics.
        EXPECT_EQ(errors.size(), 2u);
        for (const std::string& line : errors) EXPECT_NE(line.find("not finite"), std::string::npos) << line;
        // The body keeps its last finite pose, so the ray still finds the post at its old place
        // although the object's own position is spoilt.
        EXPECT_EQ(hitName({0, 0, 0}, {0, 0, 1}), "Post");
        EXPECT_EQ(hitName({3, 0, 0}, {0, 0, 1}), "Ball");
        // Mended, then spoilt again: told again.
        object("Stand").setPosition({});
        // Position and rotation are both reset because the cases spoil one or the other. The
        // parent is mended first, as the post's world pose is worked out through it.
        object("Post").setPositionAndRotation({0, 0, 5}, Quat::identity());
        frames(3);  // a fixed step or two
        c.spoil(object("Post"));
        frames(5);
        // The first 2 lines are still in the list. In the first three cases the ball was never
        // mended, so it adds nothing and the post adds 1. In the last, mending the stand mended
        // the ball too, and both are reported again.
        EXPECT_EQ(errors.size(), 2u + c.spoiltAgain) << ::testing::PrintToString(errors);
    }
}

TEST_F(PhysicsScene, AColliderOnAnObjectWithANonFinitePoseStaysOutOfPhysics) {
    scene(R"({ "id": "far", "name": "Far" })");
    SceneObject& far = object("Far");
    // Spoilt before the collider is added, so there is no earlier finite pose to fall back on and
    // no body is made.
    far.setPosition({kInf, 0, 0});
    far.addComponent<SphereCollider>();
    // Counted before a frame has run: the refusal comes while the collider is being added.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"Far\""), std::string::npos) << errors[0];
    EXPECT_EQ(e.physicsWorld().bodyCount(), 0u);
    // Further frames must not try again and repeat the line.
    frames(5);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(PhysicsScene, AShapeWithSizesThatAreNotFiniteIsOneErrorLine) {
    scene(R"({ "id": "blob", "name": "Blob" })");
    struct Case {
        const char* what;
        void (*add)(SceneObject&);
    };
    const std::vector<Case> cases = {
        {"infinite radius", [](SceneObject& o) { o.addComponent<SphereCollider>([](SphereCollider& c) { c.radius = kInf; }); }},
        {"size not a number", [](SceneObject& o) { o.addComponent<BoxCollider>([](BoxCollider& c) { c.size.y = kNaN; }); }},
        {"centre infinite", [](SceneObject& o) { o.addComponent<BoxCollider>([](BoxCollider& c) { c.center.x = kInf; }); }},
    };
    // All cases use the same Blob and nothing is removed in between, so a count of one also shows
    // that the bad colliders of earlier cases are not reported again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        c.add(object("Blob"));
        frames(3);
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_EQ(e.physicsWorld().bodyCount(), 0u);
    }
}

TEST_F(PhysicsScene, AShapeSpoiltAfterJoiningStopsOnlyItsOwnBody) {
    // Each change makes the cart's body again from its spoilt shape.
    struct Case {
        const char* what;
        void (*change)(SceneObject&);
    };
    // Both changes alter what the cart's body is made of: the first makes it one that moves, the
    // second gives it another shape.
    const std::vector<Case> cases = {
        {"a Rigidbody arrives", [](SceneObject& o) { o.addComponent<Rigidbody>(); }},
        {"a second collider joins", [](SceneObject& o) { o.addComponent<BoxCollider>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(std::string(floor()) + R"(,
  { "id": "cart", "name": "Cart", "position": [0, 4, 0], "components": { "SphereCollider": {} } },
  { "id": "ball", "name": "Ball", "position": [5, 4, 0], "components": { "SphereCollider": {}, "Rigidbody": {} } })");
        errors.clear();
        // Setting the field reports nothing by itself; the bad radius is met when the body is made
        // again in the change below.
        component<SphereCollider>("Cart").radius = -1;
        c.change(object("Cart"));
        // The line is already there before a frame runs, and it names the object so that the bad
        // shape can be found.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("\"Cart\""), std::string::npos) << errors[0];
        frames(120);
        EXPECT_EQ(errors.size(), 1u) << "not tried again every step";
        // The ball was loaded sound and has to fall and land as usual, so one body that cannot be
        // made does not stop the step for the others.
        EXPECT_NEAR(object("Ball").position().y, 0.5f, 0.05f) << "the rest of physics goes on";
    }
}

TEST_F(PhysicsScene, AFallingBodyThatOverflowsIsPutBackAndStopped) {
    scene(R"({ "id": "ball", "name": "Ball", "position": [0, 0, 0], "components": {
      "SphereCollider": {}, "Rigidbody": { "useGravity": false } } })");
    Rigidbody& rb = component<Rigidbody>("Ball");
    // The largest float is about 3.403e38, which leaves some 1.3e36 of room. At 3e38 a second that
    // is used up in about 4 ms.
    object("Ball").setPosition({3.39e38f, 0, 0});
    // One frame lets the body take over the new position while it is still at rest, so that this
    // is the last finite pose when the overflow comes.
    frames(1);
    rb.setVelocity({3e38f, 0, 0});
    frames(5);  // the first step runs past the largest float
    const Vec3 p = object("Ball").position();
    // Exactly the earlier value: the body is put back, not held at the largest float.
    EXPECT_EQ(p.x, 3.39e38f);
    // With its velocity kept, the body would overflow again on the following step and add another
    // error line.
    EXPECT_EQ(rb.velocity(), Vec3::zero());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"Ball\""), std::string::npos) << errors[0];
}

// ---- Bounded work per step -------------------------------------------------------------------

TEST_F(PhysicsScene, MorePairsThanTheCapAreLeftOutWithOneLineAFrame) {
    std::string balls;
    // The balls are 0.1 apart with a radius of 0.5, so each overlaps all the others: 6 * 5 / 2 =
    // 15 pairs against a limit of 4.
    for (int i = 0; i < 6; ++i)
        balls += std::string(i ? "," : "") + R"({ "id": "b)" + std::to_string(i) + R"(", "name": "B)" +
                 std::to_string(i) + R"(", "position": [0, )" + std::to_string(0.1 * i) +
                 R"(, 0], "components": { "SphereCollider": {}, "Rigidbody": { "useGravity": false } } })";
    // Set before the scene is loaded, so the limit already holds in the first step.
    e.physicsWorld().setPairLimit(4);
    scene(balls);
    const int framesRun = 20;
    for (int i = 0; i < framesRun; ++i) {
        const std::size_t before = errors.size();
        // Frames are run one at a time here so that the error lines can be counted for each.
        e.frame(kDt);
        EXPECT_LE(errors.size(), before + 1) << "at most one line a frame";
        EXPECT_LE(e.physicsWorld().pairCount(), 4u);
    }
    ASSERT_FALSE(errors.empty());
    // The message carries the limit that was set, which ties the line to this cap and not to some
    // other error.
    EXPECT_NE(errors[0].find("more than 4 pairs"), std::string::npos) << errors[0];
    // The frame loop went on, and the balls that got a pair pushed apart.
    float moved = 0;
    for (int i = 0; i < 6; ++i) moved = std::max(moved, std::fabs(object("B" + std::to_string(i)).position().x) +
                                                          std::fabs(object("B" + std::to_string(i)).position().z));
    // Balls stacked along y may be pushed apart along y alone, leaving moved at zero. B0 started
    // at height 0, so its height then shows the push.
    EXPECT_GT(moved + std::fabs(object("B0").position().y + 0.f), 0.f);
    // The outermost two began 5 * 0.1 = 0.5 apart, so a larger distance means that contacts were
    // still being solved under the cap.
    EXPECT_GT(distance(object("B0").position(), object("B5").position()), 0.5f + 1e-3f);
}

}  // namespace
