// Looking and touching: the pitch and the body's turn from the touch look
// area and the look switch; the centre ray by its state word on chests and
// levers; the pointer-following tool over the table; the keyboard queries.
#include "player/Look.h"

#include <cmath>
#include <string>

#include "TestSupport.h"
#include "engine/Engine.h"
#include "platform/Animation.h"
#include "platform/Blend.h"
#include "platform/Physics.h"
#include "player/PlayerMovement.h"
#include "surgery/Chest.h"

namespace {

constexpr float kPi = 3.14159265f;

// callBound takes an operation by name with a tagged Value, so a bare bool has to be wrapped
// first. The kind must agree with the member that is filled in.
Value boolArg(bool b) {
    Value v;
    v.kind = Value::Kind::Bool;
    v.b = b;
    return v;
}
// The same wrapping for a word such as "chest": kind String goes with the member s.
Value stringArg(const char* s) {
    Value v;
    v.kind = Value::Kind::String;
    v.s = s;
    return v;
}

// The game manager, so that the player instance can be found.
const char* kManager = R"(
  { "id": "env", "name": "Environment", "active": false },
  { "id": "post", "name": "PostVolume", "components": { "PostProcessVolume": {} } },
  { "id": "manager", "name": "GameManager", "components": {
      "GameManager": { "Enviorment": "#env", "PostVolume": "#post" }, "SaveManager": {} } },
  { "id": "floor", "name": "Floor", "position": [0, -0.5, 0], "components": { "BoxCollider": { "size": [100, 1, 100] } } })";

// ---- Mouselook ----------------------------------------------------------------------

std::string lookScene(bool lookOn, bool withManager = true) {
    // The manager block is followed by its own comma, so leaving it out still gives valid JSON. It
    // also carries the floor, so the scene without a manager has no floor either. lookOn ends up
    // in shouldMouseMove, which sits on the PlayerMovement and not on the Mouselook.
    return std::string(R"({ "objects": [ )") + (withManager ? std::string(kManager) + "," : std::string()) + R"(
  { "id": "player", "name": "Player", "position": [0, 1.02, 0], "components": {
      "CharacterController": {},
      "PlayerMovement": { "FPSCamera": "#eyes", "shouldMouseMove": )" +
           (lookOn ? "true" : "false") + R"( } } },
  { "id": "eyes", "name": "Eyes", "parent": "player", "position": [0, 0.6, 0], "components": {
      "Camera": {}, "Mouselook": { "player": "#player" } } } ] })";
}

// The eyes are a child of the player, so pitch is read from the eyes' local rotation and yaw from
// the body's world forward. Reading both from the eyes' world rotation would mix the two turns.
class Look : public EngineTest {
protected:
    Mouselook& look() { return component<Mouselook>("Eyes"); }
    SceneObject& eyes() { return object("Eyes"); }
    SceneObject& body() { return object("Player"); }
    // Writes the touch layer's axes, not the device's. The values hold until they are set again,
    // so one call drives a whole run of frames and a test has to zero them to stop the motion.
    void lookInput(float x, float y) {
        e.input().touch.setAxis("Mouse X", x);
        e.input().touch.setAxis("Mouse Y", y);
    }
    // The eyes' pitch from their local forward; positive looks down.
    float eyesPitch() {
        const Vec3 f = eyes().localRotation() * Vec3::forward();
        // Looking down gives forward a negative y, so the sign is flipped: y = -0.766 reads as 50
        // degrees. Rounding can leave y a hair beyond 1, where asin gives NaN, hence the clamp.
        return -std::asin(std::clamp(f.y, -1.f, 1.f)) * 180 / kPi;
    }
    float bodyYaw() {
        const Vec3 f = body().forward();
        // Zero along +z, 90 along +x. The result wraps at 180 degrees, so a turn of more than half
        // a circle has to be added up from small steps, as the first test does.
        return std::atan2(f.x, f.z) * 180 / kPi;
    }
};

// Each row starts from a freshly loaded scene, holds one input for a number of frames and compares
// the stored pitch, the visible pitch and the summed turn. The two rows of 120 frames ask for 200
// degrees and must stop at 90, while the turning rows pass a full circle or reach it.
TEST_F(Look, PitchStopsAtNinetyDegreesEitherWayAndTheTurnIsUnbounded) {
    struct Row {
        const char* what;
        float x, y;
        int frames;
        float pitch;   // degrees, positive down
        float turned;  // degrees the body turned in all
    };
    // 100 degrees per second per unit of input: 5/3 degrees a frame at 60 Hz.
    const Row rows[] = {
        {"a little up", 0, 1, 30, -50, 0},
        {"all the way up", 0, 1, 120, -90, 0},
        {"all the way down", 0, -1, 120, 90, 0},
        {"half input down", 0, -0.5f, 60, 50, 0},
        {"one and a half turns right", 1, 0, 324, 0, 540},
        {"a turn left", -1, 0, 216, 0, -360},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(load(lookScene(true)));
        // One frame with no input lets the scene start up, so the frames counted below all carry
        // the row's input.
        lookInput(0, 0);
        e.frame(kDt);
        lookInput(r.x, r.y);
        float turned = 0, yaw = bodyYaw();
        for (int i = 0; i < r.frames; ++i) {
            e.frame(kDt);
            // Checked inside the loop, because an overshoot that is pulled back later would not
            // show in the final value.
            ASSERT_LE(std::fabs(look().pitch()), 90.f);
            float step = bodyYaw() - yaw;
            // Undoes the wrap of bodyYaw: going from 179 to -179.33 reads as -358.33, which
            // remainder folds to 1.67. This holds while the body turns less than 180 degrees in a
            // frame.
            step = std::remainder(step, 360.f);
            turned += step;
            yaw = bodyYaw();
        }
        EXPECT_NEAR(look().pitch(), r.pitch, 1e-3f);
        // The tolerance is wider than for the stored pitch because asin is steep near 90 degrees:
        // an error of 6e-8 in y already shifts the angle by about 0.02 degrees.
        EXPECT_NEAR(eyesPitch(), r.pitch, 0.05f);
        EXPECT_NEAR(turned, r.turned, 0.05f);
        // The eyes only pitch: no yaw, no roll of their own.
        const Vec3 right = eyes().localRotation() * Vec3::right();
        // A pure pitch turns about the local right axis and leaves it in place, so x stays 1. This
        // still works at 90 degrees of pitch, where forward no longer tells a yaw.
        EXPECT_NEAR(right.x, 1, 1e-5f);
        EXPECT_NEAR(body().up().y, 1, 1e-5f) << "the body turns about its vertical axis only";
    }
}

TEST_F(Look, WithLookingOffThePitchStillBuildsAndShowsWhenLookingComesOn) {
    ASSERT_TRUE(load(lookScene(false)));
    e.frame(kDt);
    const Quat eyesBefore = eyes().localRotation();
    const float yawBefore = bodyYaw();
    // Asks for a turn and a downward pitch together. Thirty frames are worth 50 degrees of both,
    // but with looking off the pitch alone is stored.
    lookInput(1, -1);
    frames(30);
    EXPECT_NEAR(look().pitch(), 50, 1e-3f);
    EXPECT_EQ(eyes().localRotation(), eyesBefore) << "nothing turns while looking is off";
    EXPECT_NEAR(bodyYaw(), yawBefore, 1e-5f);

    // With the input still on, the next frame would add another 5/3 degrees and hide whether the
    // stored 50 is what shows.
    lookInput(0, 0);
    callBound(component<PlayerMovement>("Player"), "IsMouseAllowedToMove", boolArg(true));
    e.frame(kDt);
    EXPECT_NEAR(eyesPitch(), 50, 0.05f) << "the stored pitch shows at once";
    EXPECT_NEAR(bodyYaw(), yawBefore, 1e-5f) << "the turn asked for meanwhile is not made up";
}

TEST_F(Look, OnlyTheTouchLookAreaTurnsAndNothingTurnsWithoutAPlayerInstance) {
    ASSERT_TRUE(load(lookScene(true)));
    e.frame(kDt);
    // Uses the input's own axes instead of lookInput, so the touch axes stay as they were. Ten
    // frames of a working axis would have moved the pitch by about 17 degrees.
    e.input().setAxis("Mouse X", 1);
    e.input().setAxis("Mouse Y", 1);
    frames(10);
    EXPECT_EQ(look().pitch(), 0) << "the device axes are not the look area";

    // The second scene has looking switched on and real touch input, so the absent manager is what
    // keeps the eyes still.
    ASSERT_TRUE(load(lookScene(true, false)));
    e.frame(kDt);
    const Quat before = eyes().localRotation();
    lookInput(1, 1);
    frames(10);
    EXPECT_EQ(eyes().localRotation(), before) << "no game manager: no player instance";
    // The absent player instance is passed over silently, with no fault line. The message after <<
    // is built on failure alone, so front() is not called on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// ---- Raycast ------------------------------------------------------------------------

// The main camera at (0, 1, -5) looks along +z at a box 1 across at (0, 1, 0)
// tagged `tag`, which carries both a chest step and what a lever needs; the
// box's mount is its parent. `box` replaces the box's components.
std::string rayScene(const std::string& tag, const std::string& box = "") {
    // The default parts suit both tags, so a row can pair either state word with either tag and
    // the word alone decides. The sphere of radius 0.2 lies inside the box, so the ray meets the
    // box's face first.
    const std::string parts = box.empty() ? R"("BoxCollider": {}, "SphereCollider": { "radius": 0.2 }, "Animator": {},
        "ChestOpenEvents": { "chestCaster": "#caster", "PlayerskinnedMeshRenderer": "#mesh" })"
                                          : box;
    // The mount is a separate object because picking a lever re-parents the mount, not the lever
    // itself. NextCollider starts inactive so that a chest step can be seen to switch it on.
    // FarLever stands on the same line behind the box, where the ray reaches it once the box is
    // out of the way.
    return R"({ "objects": [
  { "id": "camera", "name": "MainCamera", "tag": "MainCamera", "position": [0, 1, -5], "components": { "Camera": {} } },
  { "id": "ray", "name": "Ray", "components": { "Raycast": { "knife": "#knife", "pickParent": "#holder",
      "isRayCastingAllowed": true, "chestCaster": "#caster" } } },
  { "id": "knife", "name": "Knife", "position": [5, 5, 5] },
  { "id": "holder", "name": "Holder", "position": [3, 1, -5] },
  { "id": "mesh", "name": "ChestSkin", "components": { "SkinnedMeshRenderer": { "blendShapes": ["cut0", "cut1"] } } },
  { "id": "caster", "name": "Chest", "components": { "ChestCaster": { "chestcollider": ["#box", "#next"] } } },
  { "id": "next", "name": "NextCollider", "active": false },
  { "id": "mount", "name": "Mount", "position": [0, 1, 0] },
  { "id": "box", "name": "Target", "parent": "mount", "tag": ")" +
           tag + R"(", "components": { )" + parts + R"( } },
  { "id": "farMount", "name": "FarMount", "position": [0, 1, 8] },
  { "id": "far", "name": "FarLever", "parent": "farMount", "tag": "lever", "components": {
      "BoxCollider": {}, "SphereCollider": {}, "Animator": {} } } ] })";
}

class Ray_ : public EngineTest {
protected:
    Raycast& ray() { return component<Raycast>("Ray"); }
    void setState(const char* s) { callBound(ray(), "SetCastingState", stringArg(s)); }
    // The first chest step drives blend shape 0, "cut0", to full weight.
    bool chestOpened() { return component<SkinnedMeshRenderer>("ChestSkin").getBlendShapeWeight(0) == 100; }
    // Compares object identity: the mount must hang directly under the holder.
    bool pickedUp() { return object("Mount").parent() == &object("Holder"); }
};

TEST_F(Ray_, TheStateWordDecidesWhatTheCentreRayDoesWithWhatItHits) {
    struct Row {
        const char* what;
        const char* tag;
        const char* state;
        // Chooses which side of the first frame the word is set on. The first frame clears the
        // word, so a word meant to work has to come after it.
        bool setBeforeTheFirstFrame;
        // What the row expects: opens for the chest step, picks for the lever going to the holder.
        // The word must equal the tag, and "Chest" with a capital matches nothing.
        bool opens, picks;
    };
    const Row rows[] = {
        {"chest on a chest", "chest", "chest", false, true, false},
        {"lever on a lever", "lever", "lever", false, false, true},
        {"chest on a lever", "lever", "chest", false, false, false},
        {"lever on a chest", "chest", "lever", false, false, false},
        {"empty word", "chest", "", false, false, false},
        {"another word", "chest", "Chest", false, false, false},
        {"a word set before the first frame is cleared", "chest", "chest", true, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(load(rayScene(r.tag)));
        // Drops what loading logged, so that the count below covers these two frames.
        lines.clear();
        if (r.setBeforeTheFirstFrame) setState(r.state);
        e.frame(kDt);
        if (!r.setBeforeTheFirstFrame) setState(r.state);
        e.frame(kDt);
        EXPECT_EQ(chestOpened(), r.opens);
        // An opened chest logs its tag once. The rows that do not open it must not log it at all.
        EXPECT_EQ(count("chest"), r.opens ? 1 : 0);
        EXPECT_EQ(pickedUp(), r.picks);
        // Picking a lever switches casting off by itself; opening a chest leaves it on.
        EXPECT_EQ(ray().isRayCastingAllowed, !r.picks);
        if (r.opens) {
            const Vec3 k = object("Knife").position();
            // The camera is at z = -5 and the box reaches from -0.5 to 0.5, so the ray meets it
            // after 4.5 units at z = -0.5.
            EXPECT_NEAR(k.z, -0.5f, 1e-3f) << "the knife goes to the hit point on the box's face";
            EXPECT_NEAR(k.x, 0, 1e-3f);
            EXPECT_NEAR(k.y, 1, 1e-3f);
        } else {
            // Compared exactly, since nothing should write the knife's position on these rows.
            EXPECT_EQ(object("Knife").position(), (Vec3{5, 5, 5}));
        }
        if (r.picks) {
            // The holder's world position. The lever itself is placed there, as well as its mount
            // being re-parented.
            EXPECT_EQ(object("Target").position(), (Vec3{3, 1, -5}));
            EXPECT_EQ(component<Animator>("Target").currentState(), "LiverJugle");
        }
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

TEST_F(Ray_, TheRayRestingOnAChestOpensOneStepAndLogsEveryFrame) {
    ASSERT_TRUE(load(rayScene("chest")));
    e.frame(kDt);
    setState("chest");
    lines.clear();
    e.frame(kDt);
    EXPECT_TRUE(object("NextCollider").activeSelf());
    // The index has moved from the opened collider to the next entry of chestcollider, and that
    // entry has been made active.
    EXPECT_EQ(component<ChestCaster>("Chest").colliderIndex, 1);
    frames(3);
    // The first collider is gone at the end of its frame; the ray passes on.
    EXPECT_EQ(count("chest"), 1);
    // The second cut stays closed over the three further frames. NextCollider has no collider to
    // hit, and the word "chest" does nothing to the far lever the ray now reaches.
    EXPECT_EQ(component<SkinnedMeshRenderer>("ChestSkin").getBlendShapeWeight(1), 0);
}

TEST_F(Ray_, AfterALeverIsPickedUpNothingIsCastUntilCastingIsAllowedAgain) {
    ASSERT_TRUE(load(rayScene("lever")));
    // Switched off first so that picking the lever can be seen to switch it on. The box collider
    // is still there for the ray to hit.
    object("Target").getComponent<SphereCollider>()->setEnabled(false);
    e.frame(kDt);
    setState("lever");
    e.frame(kDt);
    ASSERT_TRUE(pickedUp());
    EXPECT_TRUE(object("Target").getComponent<SphereCollider>()->enabled()) << "the lever's sphere is switched on";
    frames(5);
    EXPECT_EQ(object("FarLever").position(), (Vec3{0, 1, 8})) << "the lever behind is under the centre now, unpicked";
    // The state word is not set again: "lever" is still in force, so allowing casting is enough
    // for the next frame to pick the far lever. That pick switches casting off again.
    callBound(ray(), "castingAllowed", boolArg(true));
    e.frame(kDt);
    EXPECT_EQ(object("FarLever").position(), (Vec3{3, 1, -5}));
    EXPECT_FALSE(ray().isRayCastingAllowed);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The rows pin down the order of a lever pick: move the lever, switch its sphere on, re-parent the
// mount, start the animation. Whatever came before the absent part stays done, so a lever without
// a sphere has moved but its mount has not, and one without an animator has both.
TEST_F(Ray_, AHitObjectMissingAPartIsOneFaultLineAndTheStepStopsThere) {
    struct Row {
        const char* what;
        const char* tag;
        std::string parts;
        const char* says;
        bool moved;   // the lever went to the holder before the fault
        bool picked;  // its mount went under the holder
    };
    const Row rows[] = {
        {"a chest without its step", "chest", R"("BoxCollider": {})", "has no ChestOpenEvents", false, false},
        {"a lever without a sphere", "lever", R"("BoxCollider": {}, "Animator": {})", "has no SphereCollider", true,
         false},
        {"a lever without an animator", "lever", R"("BoxCollider": {}, "SphereCollider": {})", "has no Animator", true,
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        errors.clear();
        ASSERT_TRUE(load(rayScene(r.tag, r.parts)));
        e.frame(kDt);
        setState(r.tag);
        // Five frames, still one fault line. The chest row is the sharpest case, as its box stays
        // in the ray's way on each of them.
        frames(5);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("Raycast on \"Ray\""), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(r.says), std::string::npos) << errors[0];
        EXPECT_EQ(object("Target").position() == (Vec3{3, 1, -5}), r.moved);
        EXPECT_EQ(pickedUp(), r.picked);
        EXPECT_EQ(object("Knife").position(), (Vec3{5, 5, 5})) << "a chest step that failed moves no knife";
    }
}

// ---- Mouse --------------------------------------------------------------------------

// A top-down orthographic camera over the table; the tool 2 units up; a chest
// collider on layer 8 at (4, 0.5, 0) and a lamp on layer 0 at (-4, 0.5, 0).
std::string toolScene(float orthographicSize, bool allowed, int layers = 1 << 8) {
    // The camera is pitched 90 degrees to look straight down, so screen right is +x and screen up
    // is +z. orthographicSize is half the visible height in world units. detactablelayer is a bit
    // mask: 1 << 8 is layer 8, the chest collider's.
    return R"({ "objects": [
  { "id": "camera", "name": "TableCamera", "tag": "MainCamera", "position": [0, 10, 0], "rotation": [90, 0, 0],
    "components": { "Camera": { "orthographic": true, "orthographicSize": )" +
           std::to_string(orthographicSize) + R"( } } },
  { "id": "tool", "name": "Scalpel", "position": [0, 2, 0], "components": { "Mouse": { "isAllowedToMove": )" +
           (allowed ? "true" : "false") + R"(, "detactablelayer": )" + std::to_string(layers) + R"( } } },
  { "id": "mesh", "name": "ChestSkin", "components": { "SkinnedMeshRenderer": { "blendShapes": ["cut0"] } } },
  { "id": "caster", "name": "Chest", "components": { "ChestCaster": { "chestcollider": ["#c0"] } } },
  { "id": "c0", "name": "ChestCollider", "tag": "chest", "layer": 8, "position": [4, 0.5, 0], "components": {
      "BoxCollider": {}, "ChestOpenEvents": { "chestCaster": "#caster", "PlayerskinnedMeshRenderer": "#mesh" } } },
  { "id": "lamp", "name": "Lamp", "position": [-4, 0.5, 0], "components": { "BoxCollider": {} } } ] })";
}

class Tool : public EngineTest {
protected:
    SceneObject& tool() { return object("Scalpel"); }
    // Pixels for a point on the table under an orthographic size of 5.
    void pointAt(float x, float z) {
        const float aspect = 1280.f / 720.f;
        // The inverse of the orthographic view on a 1280 by 720 screen. For x = 4 the half width
        // is 5 * 16/9 = 8.89, so 4 / 8.89 = 0.45 and the pixel is 1.45 * 640 = 928. It fits scenes
        // loaded with size 5, not 30.
        e.input().pointer = {(x / (5 * aspect) + 1) * 640, (z / 5 + 1) * 360};
    }
};

TEST_F(Tool, TheToolGlidesAfterThePointerWithinTheSquareAtItsOwnHeight) {
    struct Row {
        const char* what;
        Vec2 pointer;  // pixels, orthographic size 30: the screen spans +-53 by +-30
        Vec3 rests;
    };
    // The square reaches 20 units each way. Pixel 960 lies at x = 26.7 and is held at 20, while
    // (700, 420) works out to x = 5 and z = 5, well inside.
    const Row rows[] = {
        {"centre", {640, 360}, {0, 2, 0}},
        {"top-right corner", {1280, 720}, {20, 2, 20}},
        {"bottom-left corner", {0, 0}, {-20, 2, -20}},
        {"far right, middle", {960, 360}, {20, 2, 0}},
        {"inside the square", {700, 420}, {60.f / 640 * 30 * 1280 / 720, 2, 60.f / 360 * 30}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(load(toolScene(30, true)));
        e.input().pointer = r.pointer;
        // Each frame leaves 95 percent of the distance, and after 400 frames about a billionth of
        // it, far below the tolerance. The bounds are checked on the way as well, not just at
        // rest.
        for (int i = 0; i < 400; ++i) {
            e.frame(kDt);
            const Vec3 p = tool().position();
            ASSERT_LE(std::fabs(p.x), 20.f);
            ASSERT_LE(std::fabs(p.z), 20.f);
            ASSERT_EQ(p.y, 2.f);
        }
        EXPECT_NEAR(tool().position().x, r.rests.x, 1e-3f);
        EXPECT_NEAR(tool().position().z, r.rests.z, 1e-3f);
    }
}

TEST_F(Tool, EachFrameCoversAThirdOfTheWayPerSecondOfFrameTime) {
    ASSERT_TRUE(load(toolScene(30, true)));
    e.input().pointer = {1280, 360};
    e.frame(kDt);
    // The pointer is at x = 53.3, but the glide aims for the edge of the square: 20 * 3/60 = 1.
    // Gliding towards the unlimited point would give 2.67 here.
    EXPECT_NEAR(tool().position().x, 20 * 3 * kDt, 1e-4f);
    e.frame(0.5f);
    // Half a second would make the factor 1.5 and carry the tool from 1 to 29.5, past its target.
    // At 1 it lands on the target exactly.
    EXPECT_NEAR(tool().position().x, 20, 1e-4f) << "a long frame's factor is held at 1";
}

TEST_F(Tool, TheDownwardRayOpensTheChestOnItsLayersAndNamesWhatItHits) {
    struct Row {
        const char* what;
        float x;
        int layers;
        bool opens;
        const char* named;  // nullptr: nothing hit
    };
    // The mask decides what the ray can meet: 1 is layer 0, the lamp's, and ~0 is every layer. The
    // lamp row includes both layers, so it shows that a hit without the chest tag opens nothing
    // yet is still named.
    const Row rows[] = {
        {"over the chest", 4, 1 << 8, true, "ChestCollider"},
        {"over the chest, its layer not asked for", 4, 1, false, nullptr},
        {"over the lamp", -4, 1 | (1 << 8), false, "Lamp"},
        {"over nothing", 0, ~0, false, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(load(toolScene(5, false, r.layers)));
        // The tool starts right under the pointer, so gliding does not carry the ray away during
        // the three frames.
        tool().setPosition({r.x, 2, 0});
        pointAt(r.x, 0);
        lines.clear();
        callBound(component<Mouse>("Scalpel"), "inti", boolArg(true));
        frames(3);
        EXPECT_EQ(component<SkinnedMeshRenderer>("ChestSkin").getBlendShapeWeight(0) == 100, r.opens);
        EXPECT_EQ(count("chest"), r.opens ? 3 : 0) << "the tag, every frame the ray rests there";
        if (r.named) {
            EXPECT_EQ(count(r.named), 3);
        } else {
            EXPECT_TRUE(lines.empty()) << lines.front();
        }
        // The caster's list has a single collider, so one step completes the chest.
        EXPECT_EQ(component<ChestCaster>("Chest").completed(), r.opens);
    }
}

TEST_F(Tool, AToolSwitchedOffStaysWhereItIs) {
    ASSERT_TRUE(load(toolScene(5, false)));
    pointAt(4, 0);
    frames(30);
    EXPECT_EQ(tool().position(), (Vec3{0, 2, 0}));
    callBound(component<Mouse>("Scalpel"), "inti", boolArg(true));
    // The glide needs time: after 200 frames about 0.00014 of the 4 units is left, within the
    // tolerance.
    frames(200);
    EXPECT_NEAR(tool().position().x, 4, 1e-3f);
    callBound(component<Mouse>("Scalpel"), "inti", boolArg(false));
    pointAt(-4, 0);
    // Were the tool still following, 30 frames would take it from 4 to about -2.3.
    frames(30);
    EXPECT_NEAR(tool().position().x, 4, 1e-3f);
}

// ---- Missing references ---------------------------------------------------------------

TEST_F(Look, AMissingReferenceIsOneFaultLineAndTheRestOfTheGameGoesOn) {
    struct Row {
        const char* what;
        std::string scene;
        const char* state;  // the centre ray's state word, if any
        const char* says;
    };
    std::string noBody = lookScene(true);
    // The number in each replace is a hand count of the characters to take out, so it must follow
    // edits to the scene text. If the text is no longer found, replace throws std::out_of_range
    // and the test fails instead of running on an unbroken scene.
    noBody.replace(noBody.find(R"("player": "#player")"), 19, R"("player": null)");
    std::string noKnife = rayScene("chest");
    noKnife.replace(noKnife.find(R"("knife": "#knife")"), 17, R"("knife": null)");
    std::string noCamera = rayScene("chest");
    // Both the tag and the Camera component go, so the camera can be found by neither.
    noCamera.replace(noCamera.find(R"("tag": "MainCamera", )"), 21, "");
    noCamera.replace(noCamera.find(R"("components": { "Camera": {} })"), 31, R"("components": {})");
    const Row rows[] = {
        {"look without the body", noBody, nullptr, "Mouselook on \"Player/Eyes\": field \"player\""},
        {"a chest hit without the knife", noKnife, "chest", "Raycast on \"Ray\": field \"knife\""},
        {"a ray without a camera", noCamera, "chest", "no active camera"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        errors.clear();
        ASSERT_TRUE(load(r.scene));
        // Only the look scene has a Mouselook to use this input; it is harmless to the ray scenes.
        lookInput(0, -1);
        e.frame(kDt);
        if (r.state) callBound(component<Raycast>("Ray"), "SetCastingState", stringArg(r.state));
        // The reference stays absent for ten frames, and still one fault line is expected.
        frames(10);
        lookInput(0, 0);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(r.says), std::string::npos) << errors[0];
    }
    // The chest's step was taken before the missing knife stopped the ray's.
    ASSERT_TRUE(load(noKnife));
    e.frame(kDt);
    callBound(component<Raycast>("Ray"), "SetCastingState", stringArg("chest"));
    e.frame(kDt);
    EXPECT_EQ(component<ChestCaster>("Chest").colliderIndex, 1);
}

// ---- InputHelper --------------------------------------------------------------------

TEST_F(Look, TheKeyboardQueriesAnswerForTheDeviceKeys) {
    ASSERT_TRUE(load(lookScene(true)));
    // The answer is true even for numbers outside the key range, so it says nothing about whether
    // the other queries can report such a key.
    for (int key : {-1, 0, 1, static_cast<int>(KeyCode::A), static_cast<int>(KeyCode::Count), 100000})
        EXPECT_TRUE(InputHelper::IsKeySupported(key)) << key;
    const int a = static_cast<int>(KeyCode::A);
    e.input().touch.keys[a] = true;
    EXPECT_FALSE(InputHelper::GetKey(a)) << "a touch key is not the keyboard";
    EXPECT_FALSE(InputHelper::GetKeyDown(a));
    // As the coming frame sees it: down on that frame, then only held.
    e.input().keys[a] = true;
    // The queries read the device keys directly, without waiting for a frame. "Down" means held
    // now but not at the last frame, so running one frame turns it off while the key stays held.
    EXPECT_TRUE(InputHelper::GetKey(a));
    EXPECT_TRUE(InputHelper::GetKeyDown(a));
    e.frame(kDt);
    EXPECT_TRUE(InputHelper::GetKey(a));
    EXPECT_FALSE(InputHelper::GetKeyDown(a)) << "down only on the frame it went down";
    // Numbers outside the key table must answer false and not index past it.
    EXPECT_FALSE(InputHelper::GetKey(-1));
    EXPECT_FALSE(InputHelper::GetKey(100000));
}

}  // namespace
