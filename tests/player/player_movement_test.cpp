// The first-person walker on a real floor: walking speed whatever the stick,
// jumping, staying pressed to the ground, freezing mid-air, the head bob and
// the lens roll; the camera-heading walker; which input source each reads;
// and the game manager's cached player.
#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/GameManager.h"
#include "core/GameScene.h"
#include "core/Timer.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "player/PlayerMovement.h"

namespace {

// Wraps a flag in the variant type that callBound takes, so a test can call a bound operation by
// name with a typed argument. The kind tag has to be set along with the payload.
Value boolArg(bool b) {
    Value v;
    v.kind = Value::Kind::Bool;
    v.b = b;
    return v;
}

// Leaves y out, so that settling onto the floor or falling does not count as distance walked.
float horizontal(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// A floor whose top is y = 0 and a player standing on it (a 2-unit capsule
// centred 1 unit up), its camera rig 1.6 units up. `player` adds fields to
// PlayerMovement; `at` is the body's position and rotation.
std::string walkerScene(const std::string& player = "", const std::string& at = R"("position": [0, 1.02, 0])") {
    // The floor box is 1 thick and centred at y = -0.5, which puts its top at 0. The default body
    // starts at 1.02, a little above its resting height, so a test lets it drop with settle()
    // first. Extra fields get a leading comma only when there are some; an empty `player` must not
    // leave a trailing comma in the JSON.
    return R"({ "objects": [
  { "id": "floor", "name": "Floor", "position": [0, -0.5, 0],
    "components": { "BoxCollider": { "size": [200, 1, 200] } } },
  { "id": "player", "name": "Player", )" + at + R"(, "components": {
      "CharacterController": {},
      "PlayerMovement": { "FPSCamera": "#rig")" + (player.empty() ? "" : ", " + player) + R"( } } },
  { "id": "rig", "name": "Rig", "parent": "player", "position": [0, 0.6, 0], "components": { "Camera": {} } } ] })";
}

// Adds shortcuts to the engine fixture for the objects named in walkerScene(). The lookups go by
// name on each call, so they follow whichever scene was loaded last.
class Walker : public EngineTest {
protected:
    PlayerMovement& player() { return component<PlayerMovement>("Player"); }
    SceneObject& body() { return object("Player"); }
    Camera& rig() { return component<Camera>("Rig"); }
    // Sets both axes of the touch joystick. The values stay until set again, so one call keeps the
    // player walking over many frames.
    void touchStick(float x, float z) {
        e.input().touch.setAxis("Horizontal", x);
        e.input().touch.setAxis("Vertical", z);
    }
    // Lets the body settle on the floor.
    void settle() {
        // Ten frames cover the 0.02 drop to the floor. The check matters because jumping needs a
        // grounded body, and a body still falling would spoil the height comparisons.
        frames(10);
        ASSERT_TRUE(component<CharacterController>("Player").isGrounded());
    }
};

// ---- Walking ------------------------------------------------------------------------

TEST_F(Walker, AnyStickDeflectionWalksAtFullSpeedAlongTheBodysAxes) {
    struct Row {
        const char* what;
        float yaw;     // the body's heading, degrees
        float x, z;    // the touch stick
        Vec3 heading;  // expected walking direction in the world
    };
    // Each component of a unit vector at 45 degrees, about 0.7071, so the expected diagonal
    // headings have length 1.
    const float d = std::sqrt(0.5f);
    const Row rows[] = {
        {"straight ahead", 0, 0, 1, {0, 0, 1}},
        {"straight right", 0, 1, 0, {1, 0, 0}},
        {"diagonal", 0, 1, 1, {d, 0, d}},
        {"diagonal back-left", 0, -0.7f, -0.7f, {-d, 0, -d}},
        {"stick pushed 20 %", 0, 0.2f, 0, {1, 0, 0}},
        {"stick pushed 20 % diagonally", 0, 0.2f, -0.2f, {d, 0, -d}},
        {"ahead, body turned right", 90, 0, 1, {1, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // std::to_string(90.f) gives "90.000000", and the "0, 0]" after it adds one more decimal
        // and then the z angle, so the array reads [0, 90.0000000, 0].
        ASSERT_TRUE(load(walkerScene(R"("speed": 6)", R"("position": [0, 1.02, 0], "rotation": [0, )" +
                                                          std::to_string(r.yaw) + "0, 0]")));
        settle();
        touchStick(r.x, r.z);
        // Taken after settling and before any frame with the stick pushed, so the difference holds
        // nothing but the 30 walking frames.
        const Vec3 from = body().position();
        frames(30);
        const Vec3 walked = body().position() - from;
        // 6 * 30 / 60 = 3 units in every row. A stick at 0.2 must cover the same 3 units as a full
        // push, and a diagonal must not come out 1.41 times longer.
        EXPECT_NEAR(horizontal(walked), 6 * 30 * kDt, 1e-3f) << "half a second at speed 6";
        // The dot product of two unit vectors is 1 only when they point the same way, so this
        // checks direction apart from distance.
        EXPECT_NEAR(dot(normalize(Vec3{walked.x, 0, walked.z}), r.heading), 1, 1e-4f);
        EXPECT_NEAR(body().position().y, from.y, 1e-3f) << "stays on the floor";
    }
}

TEST_F(Walker, ATouchStickWalksThePlayerButADeviceStickDoesNot) {
    ASSERT_TRUE(load(walkerScene()));
    settle();
    const Vec3 from = body().position();
    // The device axes remain pushed through the second half as well; the walk that starts there is
    // due to the touch stick alone.
    e.input().setAxis("Horizontal", 1);
    e.input().setAxis("Vertical", 1);
    frames(20);
    EXPECT_LT(horizontal(body().position() - from), 1e-4f) << "the device axes are not the touch joystick";
    touchStick(0, 1);
    frames(20);
    EXPECT_GT(body().position().z - from.z, 1.f);
}

// ---- Falling and jumping ---------------------------------------------------------------

TEST_F(Walker, StandingKeepsTheFallSpeedAtTheGroundPressNeverGrowing) {
    ASSERT_TRUE(load(walkerScene(R"("gravity": -20)")));
    settle();
    for (int i = 0; i < 120; ++i) {
        e.frame(kDt);
        // On the ground the fall speed is put back to -2 before the frame's gravity is added: -2 -
        // 20/60 = -2.333 in each frame. Without that reset it would grow by 0.333 a frame and the
        // body would drop off the next ledge at great speed.
        ASSERT_FLOAT_EQ(player().currentVelocity().y, -2 + -20 * kDt) << "frame " << i;
    }
    EXPECT_EQ(player().currentVelocity().x, 0);
    EXPECT_EQ(player().currentVelocity().z, 0);
}

// The launch speed is sqrt(jumpHeight * 2 * |gravity|). The second row gives sqrt(1.25 * 2 * 20) =
// sqrt(50) = 7.071. The airborne row starts at y = 40, far too high to land within the frames it
// runs.
TEST_F(Walker, AJumpStartsFromItsHeightAndGravityOnlyOnTheGround) {
    struct Row {
        const char* what;
        std::string fields;
        std::string at;
        float gravity;
        bool jumps;
        float launch;  // the vertical velocity a jump sets, before the frame's gravity
    };
    const std::string onFloor = R"("position": [0, 1.02, 0])";
    const std::string inAir = R"("position": [0, 40, 0])";
    const Row rows[] = {
        {"defaults: sqrt(5 * 2 * 9.81)", "", onFloor, -9.81f, true, 9.9045444f},
        {"a lower jump on a heavier world", R"("jumpHeight": 1.25, "gravity": -20)", onFloor, -20, true, 7.0710678f},
        {"airborne", "", inAir, -9.81f, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(load(walkerScene(r.fields, r.at)));
        // Plays the part of settle() without its grounded check, which the airborne row could not
        // pass.
        frames(10);
        // Used by the airborne row, where the fall must simply continue from this speed when the
        // button goes down.
        const float before = player().currentVelocity().y;
        const float y = body().position().y;
        e.input().touch.setButton("Jump", true);
        e.frame(kDt);
        if (r.jumps) {
            // Gravity is already applied in the launch frame: with the defaults, 9.9045 - 9.81/60
            // = 9.741.
            EXPECT_NEAR(player().currentVelocity().y, r.launch + r.gravity * kDt, 1e-4f);
            // Even the lower jump climbs about 0.11 in its first frame (6.74 / 60), so 0.1 is a
            // bound that both jumping rows pass.
            EXPECT_GT(body().position().y, y + 0.1f);
        } else {
            EXPECT_NEAR(player().currentVelocity().y, before + r.gravity * kDt, 1e-4f) << "no jump in the air";
        }
        // Held, the button does not jump again: only its press counts.
        const float after = player().currentVelocity().y;
        e.frame(kDt);
        EXPECT_NEAR(player().currentVelocity().y, after + r.gravity * kDt, 1e-4f);
        // Let go and given a frame, so that the button going down in the next row is a new press.
        e.input().touch.setButton("Jump", false);
        e.frame(kDt);
    }
}

TEST_F(Walker, SwitchingMovementOffMidAirFreezesTheBodyUntilSwitchedOn) {
    // Bob and sway are given non-zero rates so that the rig and the roll are truly in motion when
    // movement stops; otherwise their staying still would prove nothing.
    ASSERT_TRUE(load(walkerScene(R"("UpFrequencyWalk": 10, "UpAmplitudeWalk": 0.1, "sideFrequencyWalk": 3,
                                    "sideAmplitudeWalk": 1, "dutchSpeedMultipier": 1)")));
    settle();
    touchStick(1, 0);
    e.input().touch.setButton("Jump", true);
    // A quarter of a second into a jump that lasts about 2 s (2 * 9.9045 / 9.81), so the body is
    // well off the floor.
    frames(15);
    ASSERT_FALSE(component<CharacterController>("Player").isGrounded());
    // Goes through the operation's bound name, the way scene data reaches it, so the binding is
    // tested together with the method.
    callBound(player(), "IsplayerAllowedToMove", boolArg(false));
    const Vec3 where = body().position();
    const Vec3 velocity = player().currentVelocity();
    const float roll = rig().lensRoll;
    const Vec3 rigAt = object("Rig").localPosition();
    frames(90);
    // Exact equality is intended here and below: a frozen step writes nothing, so not even
    // rounding may creep in. The velocity is kept rather than zeroed, which lets the jump carry on
    // later.
    EXPECT_EQ(body().position(), where);
    EXPECT_EQ(player().currentVelocity(), velocity);
    EXPECT_EQ(rig().lensRoll, roll);
    EXPECT_EQ(object("Rig").localPosition(), rigAt);
    callBound(player(), "IsplayerAllowedToMove", boolArg(true));
    // 2.5 seconds, longer than the roughly 1.8 that remain of the jump. The stick is still pushed
    // right, so the body also moves on along x while it falls.
    frames(150);
    EXPECT_TRUE(component<CharacterController>("Player").isGrounded()) << "fell to the floor";
    EXPECT_GT(body().position().x, where.x + 1);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Walker, TheFirstFrameSwitchesWalkingOnWhateverTheSceneSays) {
    ASSERT_TRUE(load(walkerScene(R"("shouldMove": false)")));
    // Read before any frame has run, which shows that the scene's value was loaded and that the
    // frame below is what overrides it.
    EXPECT_FALSE(player().shouldMove);
    e.frame(kDt);
    EXPECT_TRUE(player().shouldMove);
}

// ---- Head bob and lens roll -------------------------------------------------------------

TEST_F(Walker, TheRigBobsOnWalkingTimeAndTheRollSwaysOnGameTime) {
    ASSERT_TRUE(load(walkerScene(R"("UpFrequencyWalk": 8, "UpAmplitudeWalk": 0.05, "sideFrequencyWalk": 2,
                                    "sideAmplitudeWalk": 1.5, "dutchSpeedMultipier": 4)")));
    // The ten settling frames advance game time but not walking time, so the two clocks differ
    // from here on and a mix-up of them would show below.
    settle();
    touchStick(0, 1);
    for (int i = 0; i < 40; ++i) {
        e.frame(kDt);
        const float t = player().walkTime();
        // The bob is added to the rig's own height of 0.6 from the scene. It must not build on the
        // previous frame's height, or the rig would drift.
        EXPECT_NEAR(object("Rig").localPosition().y, 0.6f + std::sin(t * 8) * 0.05f, 1e-5f);
        // The side amplitude multiplies the angle inside the cosine, not its result: here it is
        // cos(3 * time), so the roll stays within 1 degree either way although the amplitude is
        // 1.5.
        EXPECT_NEAR(rig().lensRoll, std::cos(e.clock().time * 2 * 1.5), 1e-5f);
    }
    EXPECT_NEAR(player().walkTime(), 40 * kDt, 1e-5f) << "the bob's clock runs only while walking";
    EXPECT_EQ(object("Rig").localPosition().x, 0);
    EXPECT_EQ(object("Rig").localPosition().z, 0);
}

TEST_F(Walker, AfterWalkingTheRollSettlesButTheRigStaysAtItsLastHeight) {
    ASSERT_TRUE(load(walkerScene(R"("UpFrequencyWalk": 8, "UpAmplitudeWalk": 0.05, "sideFrequencyWalk": 2,
                                    "sideAmplitudeWalk": 1, "dutchSpeedMultipier": 3)")));
    settle();
    touchStick(1, 0);
    // 11 frames are 0.183 s of walking, so sin(8 * 0.183) is about 0.99 and the rig stops almost
    // at the top of its bob, clearly away from 0.6.
    frames(11);
    touchStick(0, 0);
    // The first frame without input: walking time stops here, and the height and roll read next
    // are the starting values for the settling below.
    e.frame(kDt);
    const float height = object("Rig").localPosition().y;
    const float walked = player().walkTime();
    ASSERT_GT(std::fabs(height - 0.6f), 0.01f) << "stopped mid-bob";
    float roll = rig().lensRoll;
    ASSERT_GT(std::fabs(roll), 0.1f);
    for (int i = 0; i < 120; ++i) {
        e.frame(kDt);
        // The roll loses a share of 3 * dt each frame, so 1 - 3/60 = 0.95 of it is left. After 120
        // frames that is 0.95^120, about 0.002, which is why the bound of 0.01 after the loop
        // holds.
        EXPECT_NEAR(rig().lensRoll, roll * (1 - 3 * kDt), 1e-6f) << "frame " << i;
        roll = rig().lensRoll;
        EXPECT_EQ(object("Rig").localPosition().y, height);
    }
    EXPECT_LT(std::fabs(roll), 0.01f);
    EXPECT_EQ(player().walkTime(), walked);
}

TEST_F(Walker, ARollRateBeyondOneFrameSnapsTheRollToZero) {
    // 600 / 60 = 10 times the whole way in one frame. Unclamped, the roll would be multiplied by 1
    // - 10 = -9 and swing ever wider.
    ASSERT_TRUE(load(walkerScene(R"("sideFrequencyWalk": 2, "sideAmplitudeWalk": 1, "dutchSpeedMultipier": 600)")));
    settle();
    touchStick(1, 0);
    frames(5);
    // A roll that was already zero would let the check below pass without any settling.
    ASSERT_NE(rig().lensRoll, 0);
    touchStick(0, 0);
    e.frame(kDt);
    EXPECT_EQ(rig().lensRoll, 0) << "the factor is clamped to 1, never overshooting";
}

TEST_F(Walker, WithNoSwayRateTheRollHoldsAtExactlyOneDegreeWhileWalking) {
    // With an amplitude of 0 the cosine's angle is 0 at any time, and cos(0) is exactly 1, so the
    // frequency of 5 has no effect.
    ASSERT_TRUE(load(walkerScene(R"("sideFrequencyWalk": 5, "sideAmplitudeWalk": 0)")));
    settle();
    touchStick(-0.5f, 0.3f);
    for (int i = 0; i < 30; ++i) {
        e.frame(kDt);
        ASSERT_EQ(rig().lensRoll, 1.f) << "frame " << i;
    }
}

// ---- Missing parts ---------------------------------------------------------------------

TEST_F(Walker, AMissingControllerOrRigStopsTheStepWithOneLineAndTheGameGoesOn) {
    struct Row {
        const char* what;
        std::string scene;
        std::string line;  // the error line
    };
    // Both scenes also hold a Timer starting at 5 as a witness: if the failing step stopped the
    // frame for other objects, it would not count down.
    const Row rows[] = {
        {"no controller", R"({ "objects": [
  { "id": "player", "name": "Player", "components": { "PlayerMovement": { "FPSCamera": "#rig" } } },
  { "id": "rig", "name": "Rig", "parent": "player", "components": { "Camera": {} } },
  { "id": "other", "name": "Other", "components": { "Image": {}, "Timer": { "time": "#text", "TotalTime": 5, "passedTime": 5 } } },
  { "id": "text", "name": "Text", "components": { "Text": {} } } ] })",
         "error: PlayerMovement on \"Player\": CharacterController reference is empty"},
        {"no camera rig", R"({ "objects": [
  { "id": "player", "name": "Player", "components": { "CharacterController": {}, "PlayerMovement": {} } },
  { "id": "other", "name": "Other", "components": { "Image": {}, "Timer": { "time": "#text", "TotalTime": 5, "passedTime": 5 } } },
  { "id": "text", "name": "Text", "components": { "Text": {} } } ] })",
         "error: PlayerMovement on \"Player\": field \"FPSCamera\": Camera reference is empty"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The captured log spans the whole test, so it is emptied before each row to count that
        // row's lines alone.
        lines.clear();
        ASSERT_TRUE(load(r.scene));
        frames(120);
        // The part is absent in all 120 frames, yet the line may appear just once; the next check
        // makes sure that nothing else was logged either.
        EXPECT_EQ(count(r.line), 1) << (lines.empty() ? "no lines" : lines.front());
        EXPECT_EQ(static_cast<int>(lines.size()), 1) << lines.back();
        EXPECT_NEAR(component<Timer>("Other").passedTime, 3, 1e-3f) << "the rest of the scene runs on";
    }
}

// ---- The camera-heading walker -----------------------------------------------------------

std::string headingScene(float cameraYaw, const std::string& walkerFields = "") {
    // The camera is pitched by 30 degrees so that a walker copying its full rotation would tilt
    // and be noticed. There is no floor: this walker has no gravity and stays at y = 5. Its fields
    // stand alone in their braces, so they need no leading comma.
    return R"({ "objects": [
  { "id": "cam", "name": "Cam", "tag": "MainCamera", "position": [0, 5, 0], "rotation": [30, )" +
           std::to_string(cameraYaw) + R"(, 0], "components": { "Camera": {} } },
  { "id": "walker", "name": "Walker", "position": [0, 5, 0], "components": {
      "CharacterController": {}, "movement": {)" + walkerFields + R"(} } } ] })";
}

TEST_F(Walker, TheHeadingWalkerTurnsToTheCameraAndWalksOnDeviceAxes) {
    struct Row {
        const char* what;
        float cameraYaw;
        float x, z;    // the device stick
        Vec3 heading;  // the walking direction once turned
    };
    const float d = std::sqrt(0.5f);
    const Row rows[] = {
        {"ahead, camera looking along +x", 90, 0, 1, {1, 0, 0}},
        {"ahead, camera looking back", 180, 0, 1, {0, 0, -1}},
        {"right, camera looking along -x", -90, 1, 0, {0, 0, 1}},
        {"diagonal at a 20 % push", 0, 0.2f, 0.2f, {d, 0, d}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(load(headingScene(r.cameraYaw, R"("Speed": 4)")));
        e.input().setAxis("Horizontal", r.x);
        e.input().setAxis("Vertical", r.z);
        // Each frame leaves 5/6 of the remaining turn, and (5/6)^120 is about 3e-10, so even the
        // half turn is complete.
        frames(120);  // turned by now
        SceneObject& walker = object("Walker");
        // A heading of yaw has the forward vector (sin yaw, 0, cos yaw), which gives +z at 0 and
        // +x at 90 degrees.
        const float yaw = r.cameraYaw * 3.14159265f / 180;
        EXPECT_NEAR(dot(walker.forward(), {std::sin(yaw), 0, std::cos(yaw)}), 1, 1e-4f) << "faces the camera's heading";
        EXPECT_NEAR(walker.up().y, 1, 1e-5f) << "turns about the vertical only, not the camera's pitch";
        // Measured only after the turn, because the path bends while the body is still turning.
        const Vec3 from = walker.position();
        frames(30);
        const Vec3 walked = walker.position() - from;
        // 4 * 30 / 60 = 2 units, for the 20 % diagonal push too.
        EXPECT_NEAR(length(walked), 4 * 30 * kDt, 1e-3f);
        EXPECT_NEAR(dot(normalize(walked), r.heading), 1, 1e-3f);
        EXPECT_NEAR(walked.y, 0, 1e-5f) << "no gravity";
        e.input().setAxis("Horizontal", 0);
        e.input().setAxis("Vertical", 0);
    }
}

TEST_F(Walker, TheHeadingWalkerTurnsAFixedShareOfTheWayEachFrame) {
    ASSERT_TRUE(load(headingScene(90)));
    e.input().setAxis("Vertical", 1);
    SceneObject& walker = object("Walker");
    // The inverse of that forward vector: atan2(x, z) gives the heading in degrees from +z.
    auto yawOf = [&] { return std::atan2(walker.forward().x, walker.forward().z) * 180 / 3.14159265f; };
    // Slerp by dt * 10 of what is left: the remaining angle shrinks by that
    // share every frame.
    float left = 90;
    // With dt = 1/60 the share is 1/6: 90 degrees left become 75, then 62.5, and about 14.5 after
    // ten frames.
    for (int i = 0; i < 10; ++i) {
        e.frame(kDt);
        left *= 1 - 10 * kDt;
        EXPECT_NEAR(90 - yawOf(), left, 1e-2f) << "frame " << i;
    }
}

TEST_F(Walker, TheHeadingWalkerIgnoresTheTouchStickAndStandsWithoutInput) {
    ASSERT_TRUE(load(headingScene(45)));
    // A copy taken before the first frame. The camera looks 45 degrees away, so any turn towards
    // it would change the rotation.
    const Quat turned = object("Walker").rotation();
    e.input().touch.setAxis("Horizontal", 1);
    e.input().touch.setAxis("Vertical", 1);
    frames(30);
    EXPECT_EQ(object("Walker").position(), (Vec3{0, 5, 0}));
    EXPECT_EQ(object("Walker").rotation(), turned) << "no turn without input either";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Walker, TheHeadingWalkerWithoutACameraOrControllerSaysSoOnce) {
    struct Row {
        const char* what;
        std::string scene;
        std::string line;
    };
    const Row rows[] = {
        {"no main camera", R"({ "objects": [
  { "id": "walker", "name": "Walker", "components": { "CharacterController": {}, "movement": {} } } ] })",
         "error: movement on \"Walker\": no active camera tagged \"MainCamera\""},
        {"no controller", R"({ "objects": [
  { "id": "cam", "name": "Cam", "tag": "MainCamera", "components": { "Camera": {} } },
  { "id": "walker", "name": "Walker", "components": { "movement": {} } } ] })",
         "error: movement on \"Walker\": CharacterController reference is empty"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        lines.clear();
        ASSERT_TRUE(load(r.scene));
        // Without input this walker neither turns nor moves, so the stick is held to make it need
        // both the camera and the controller.
        e.input().setAxis("Vertical", 1);
        frames(60);
        EXPECT_EQ(count(r.line), 1) << (lines.empty() ? "no lines" : lines.front());
        EXPECT_EQ(static_cast<int>(lines.size()), 1);
    }
}

// ---- The game manager's player -----------------------------------------------------------

TEST_F(Walker, TheGameManagerFindsThePlayerOnceAndRefindsItAfterAReload) {
    // The game scene with a player added before its last object.
    auto withPlayer = [](bool player) {
        // The text's last "\n] }" closes the object list. It is replaced by a comma, the two new
        // objects and the same closing, so they come after the last object. If that ending
        // changes, rfind returns npos and replace throws std::out_of_range.
        std::string s = gameSceneText(1);
        if (player) {
            const std::string add = R"(,
  { "id": "player", "name": "Player",
    "components": { "CharacterController": {}, "PlayerMovement": { "FPSCamera": "#rig" } } },
  { "id": "rig", "name": "Rig", "parent": "player", "components": { "Camera": {} } }
] })";
            s.replace(s.rfind("\n] }"), std::string::npos, add);
        }
        return s;
    };
    ASSERT_TRUE(load(withPlayer(true)));
    frames(2);
    Ref<PlayerMovement> first = GameManager::Instance()->PlayerInstance();
    ASSERT_TRUE(first);
    // Compares addresses: the manager must hand out the scene's own component.
    EXPECT_EQ(first.get(), &player());
    // Cached: switched off, the player is no longer found by type, but the
    // slot still holds it.
    object("Player").setActive(false);
    EXPECT_EQ(GameManager::Instance()->PlayerInstance(), first);

    ASSERT_TRUE(load(withPlayer(true)));
    frames(2);
    Ref<PlayerMovement> second = GameManager::Instance()->PlayerInstance();
    ASSERT_TRUE(second);
    // The Ref kept from the first scene turns false once its target is destroyed, while the
    // manager's new call finds the replacement.
    EXPECT_FALSE(first) << "the old scene's player is gone";
    EXPECT_EQ(second.get(), &player());

    // A reload without a player shows that the slot does not go on handing out the previous
    // scene's one.
    ASSERT_TRUE(load(withPlayer(false)));
    frames(2);
    EXPECT_FALSE(GameManager::Instance()->PlayerInstance()) << "no player in this scene";
}

}  // namespace
