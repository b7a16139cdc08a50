// Who sets off a trigger volume: a character controller, with or without a
// collider of its own, and a still collider that the game moves by setting
// its position (a tool on the pointer) against still markers and volumes.
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Physics.h"

namespace {

// Records the trigger calls its object gets, as "Enter Other (ColliderType)".
class TriggerProbe : public Behaviour {
public:
    std::vector<std::string> seen;
    static void reflect(Reflect<TriggerProbe>&) {}

protected:
    void onTriggerEnter(Collider& other) override { record("Enter", other); }
    void onTriggerExit(Collider& other) override { record("Exit", other); }

private:
    void record(const char* what, Collider& other) {
        seen.push_back(std::string(what) + " " + other.object().name() + " (" + other.type()->name + ")");
    }
};

class TriggerScene : public EngineTest {
protected:
    TriggerScene() {
        static const bool registered = (typeRegistry().add<TriggerProbe>("PhysicsTriggerProbe"), true);
        (void)registered;
    }
    void scene(const std::string& objects) {
        ASSERT_TRUE(load(R"({ "objects": [ )" + objects + " ] }"));
    }
    std::vector<std::string>& seen(std::string_view name) { return component<TriggerProbe>(name).seen; }
};

using Seen = std::vector<std::string>;

// ---- Characters ---------------------------------------------------------------------

struct CharacterCase {
    const char* name;
    const char* ownCollider;  // components added beside the controller
    const char* reportedAs;   // how the volume sees the walker
};

class CharacterEntersVolume : public TriggerScene, public ::testing::WithParamInterface<CharacterCase> {};

TEST_P(CharacterEntersVolume, TheVolumeAndTheWalkerHearOfBothCrossings) {
    const CharacterCase& c = GetParam();
    scene(std::string(R"(
  { "id": "walker", "name": "Walker", "position": [0, 1, 0], "components": {
      "CharacterController": { "radius": 0.4, "height": 1.8 }, )") + c.ownCollider + R"( "PhysicsTriggerProbe": {} } },
  { "id": "ward", "name": "Ward", "position": [4, 1, 0], "components": {
      "BoxCollider": { "isTrigger": true, "size": [2, 2, 2] }, "PhysicsTriggerProbe": {} } })");
    frames(2);
    EXPECT_EQ(seen("Ward"), Seen{}) << "two metres short of the volume";

    CharacterController& walker = component<CharacterController>("Walker");
    walker.move({4, 0, 0});
    frames(2);
    const std::string as = std::string(" (") + c.reportedAs + ")";
    EXPECT_EQ(seen("Ward"), Seen{"Enter Walker" + as});
    EXPECT_EQ(seen("Walker"), Seen{"Enter Ward (BoxCollider)"});

    walker.move({4, 0, 0});
    frames(2);
    EXPECT_EQ(seen("Ward"), (Seen{"Enter Walker" + as, "Exit Walker" + as}));
    EXPECT_EQ(seen("Walker"), (Seen{"Enter Ward (BoxCollider)", "Exit Ward (BoxCollider)"}));
}

INSTANTIATE_TEST_SUITE_P(
    Physics, CharacterEntersVolume,
    ::testing::Values(CharacterCase{"ControllerOnly", "", "CharacterController"},
                      // A sensor of its own on the walker's object is what volumes name.
                      CharacterCase{"WithASensorOfItsOwn", R"("SphereCollider": { "isTrigger": true, "radius": 0.2 },)",
                                    "SphereCollider"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Still colliders moved by the game ---------------------------------------------------

struct MovedCase {
    const char* name;
    const char* tool;    // objects: the moved "Tool" (and what is below it)
    const char* marker;  // the still "Marker" at (2, 0, 0)
    const char* moved;   // the object whose position the game sets
    const char* toolCollider;
    const char* markerCollider;
};

const char* kTriggerTool = R"(
  { "id": "tool", "name": "Tool", "position": [-3, 0, 0], "components": {
      "SphereCollider": { "isTrigger": true, "radius": 0.25 }, "PhysicsTriggerProbe": {} } })";
const char* kSolidTool = R"(
  { "id": "tool", "name": "Tool", "position": [-3, 0, 0], "components": {
      "SphereCollider": { "radius": 0.25 }, "PhysicsTriggerProbe": {} } })";
// The collider sits on a child: moving the parent moves it.
const char* kToolOnHandle = R"(
  { "id": "handle", "name": "Handle", "position": [-3, 0, 0] },
  { "id": "tool", "name": "Tool", "parent": "handle", "components": {
      "SphereCollider": { "isTrigger": true, "radius": 0.25 }, "PhysicsTriggerProbe": {} } })";
const char* kSolidMarker = R"(
  { "id": "marker", "name": "Marker", "position": [2, 0, 0], "components": {
      "BoxCollider": { "size": [0.4, 0.2, 0.4] }, "PhysicsTriggerProbe": {} } })";
const char* kTriggerMarker = R"(
  { "id": "marker", "name": "Marker", "position": [2, 0, 0], "components": {
      "BoxCollider": { "isTrigger": true, "size": [0.4, 0.2, 0.4] }, "PhysicsTriggerProbe": {} } })";

class MovedStillCollider : public TriggerScene, public ::testing::WithParamInterface<MovedCase> {};

TEST_P(MovedStillCollider, TouchesAStillMarkerWhereItIsPutAndLeavesItWhenTakenAway) {
    const MovedCase& c = GetParam();
    scene(std::string(c.tool) + "," + c.marker);
    frames(3);
    EXPECT_EQ(seen("Marker"), Seen{});

    object(c.moved).setPosition({2.1f, 0, 0.05f});
    frames(2);
    EXPECT_EQ(seen("Tool"), Seen{std::string("Enter Marker (") + c.markerCollider + ")"});
    EXPECT_EQ(seen("Marker"), Seen{std::string("Enter Tool (") + c.toolCollider + ")"});

    object(c.moved).setPosition({-3, 0, 0});
    frames(2);
    EXPECT_EQ(seen("Marker"),
              (Seen{std::string("Enter Tool (") + c.toolCollider + ")", std::string("Exit Tool (") + c.toolCollider + ")"}));
}

INSTANTIATE_TEST_SUITE_P(
    Physics, MovedStillCollider,
    ::testing::Values(MovedCase{"TriggerToolOnASolidMarker", kTriggerTool, kSolidMarker, "Tool", "SphereCollider", "BoxCollider"},
                      MovedCase{"SolidToolIntoATriggerMarker", kSolidTool, kTriggerMarker, "Tool", "SphereCollider", "BoxCollider"},
                      MovedCase{"ToolMovedThroughItsParent", kToolOnHandle, kSolidMarker, "Handle", "SphereCollider", "BoxCollider"}),
    [](const auto& p) { return std::string(p.param.name); });

// A quick swipe: between two frames the tool jumps from one side of the
// marker to the other, and touches it on the way, only while it is shown.
TEST_F(TriggerScene, AToolThatJumpsOverAMarkerBetweenTwoFramesTouchesItOnTheWay) {
    struct Row {
        const char* name;
        const char* tool;
        const char* toolCollider;
        bool markerShown;
    };
    const Row rows[] = {
        {"a trigger tool over a marker", kTriggerTool, "SphereCollider", true},
        {"a solid tool through a trigger marker", kSolidTool, "SphereCollider", true},
        {"a trigger tool over a marker not shown", kTriggerTool, "SphereCollider", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        scene(std::string(r.tool) + "," +
              (std::string(r.tool) == kSolidTool ? std::string(kTriggerMarker) : std::string(kSolidMarker)));
        object("Marker").setActive(r.markerShown);
        object("Tool").setPosition({0, 0, 0});  // it has been moved before: a tool on the pointer
        frames(3);
        ASSERT_EQ(seen("Tool"), Seen{});

        object("Tool").setPosition({5, 0, 0});
        frames(1);
        EXPECT_FLOAT_EQ(object("Tool").position().x, 5.f) << "the tool stays where it was put";
        if (!r.markerShown) {
            frames(2);
            EXPECT_EQ(seen("Tool"), Seen{});
            continue;
        }
        EXPECT_EQ(seen("Tool"), Seen{"Enter Marker (BoxCollider)"});
        EXPECT_EQ(seen("Marker"), Seen{std::string("Enter Tool (") + r.toolCollider + ")"});
        frames(2);
        EXPECT_EQ(seen("Tool"), (Seen{"Enter Marker (BoxCollider)", "Exit Marker (BoxCollider)"}));
    }
}

TEST_F(TriggerScene, AMarkerShownUnderAToolThatStoppedThereIsTouched) {
    // The tool was moved once and rests; the marker appears under it later, as
    // the cutting controllers show their markers.
    scene(std::string(kTriggerTool) + R"(,
  { "id": "marker", "name": "Marker", "position": [2, 0, 0], "active": false, "components": {
      "BoxCollider": { "size": [0.4, 0.2, 0.4] }, "PhysicsTriggerProbe": {} } })");
    object("Tool").setPosition({2, 0, 0});
    frames(10);
    EXPECT_EQ(seen("Tool"), Seen{});
    object("Marker").setActive(true);
    frames(2);
    EXPECT_EQ(seen("Tool"), Seen{"Enter Marker (BoxCollider)"});
}

TEST_F(TriggerScene, StillCollidersTheGameNeverMovedStayApartEvenWhenTheyOverlap) {
    // Scene-placed still colliders touching each other are level geometry, not contacts.
    scene(R"(
  { "id": "tool", "name": "Tool", "position": [2, 0, 0], "components": {
      "SphereCollider": { "isTrigger": true, "radius": 0.25 }, "PhysicsTriggerProbe": {} } },)" +
          std::string(kSolidMarker));
    frames(10);
    EXPECT_EQ(seen("Tool"), Seen{});
    EXPECT_EQ(seen("Marker"), Seen{});
}

}  // namespace

namespace {

TEST_F(TriggerScene, ASpawnedCopyOfAColliderIsABodyOfItsOwn) {
    // The original is in physics when it is copied: the copy must get a body
    // of its own, and taking one away must leave the other in physics.
    scene(std::string(kTriggerTool) + "," + kSolidMarker);
    frames(1);
    SceneObject& copy = World::spawn(object("Tool"), {-3, 0, 1}, Quat{});
    copy.setName("Copy");
    frames(1);
    copy.setPosition({2, 0, 0});
    frames(2);
    EXPECT_EQ(seen("Marker"), Seen{"Enter Copy (SphereCollider)"});
    EXPECT_EQ(seen("Copy"), Seen{"Enter Marker (BoxCollider)"});

    copy.setActive(false);
    object("Tool").setPosition({2, 0, 0.05f});
    frames(2);
    EXPECT_EQ(seen("Tool"), Seen{"Enter Marker (BoxCollider)"}) << "the original is still in physics";
}

}  // namespace
