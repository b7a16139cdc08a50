// Instruments that follow the pointer over the operating area: the glide per
// frame, the offset and the clamps, the ray under the instrument finding its
// target, and the free-following tool that only reports what it is over.
#include <cmath>
#include <string>
#include <vector>

#include "SurgeryScene.h"
#include "platform/Physics.h"
#include "player/EventWiring.h"
#include "surgery/DragInstruments.h"

namespace {

using surgerytest::hit;
using surgerytest::HitProbe;

// SurgeryScene.h builds float and object arguments only; the bool that "inti" takes is made here.
Value boolArg(bool b) {
    Value v;
    v.kind = Value::Kind::Bool;
    v.b = b;
    return v;
}

// A top-down orthographic camera 30 units up; the instrument hovers at
// height 5. The target (tag "Organ", layer 8) lies at x 7, a decoy with
// another tag (layer 8) at x -7, an object on layer 0 at z 7; `targetBinder`
// says whether the target carries its ButtonEventsAssign.
std::string dragScene(bool targetBinder = true, const char* tool = "DragInstrumentsScript") {
    // The layer mask 256 is 1 << 8, so the dragged instrument sees layer 8 alone: target and
    // decoy, but not "Plain". The button starts inactive, so finding it active later means that
    // the instrument offered it. Any other tool gets an empty field list and runs on its defaults.
    std::string s = R"({ "name": "Test", "objects": [ )" + std::string(surgerytest::kProbeObject) + R"(,
  { "id": "cam", "name": "Cam", "tag": "MainCamera", "position": [0, 30, 0], "rotation": [90, 0, 0],
    "components": { "Camera": { "orthographic": true, "orthographicSize": 40 } } },
  { "id": "action", "name": "ActionButton", "active": false, "components": { "Button": {} } },
  { "id": "tool", "name": "Tool", "position": [0, 5, 0], "components": { ")" +
                    tool + R"(": )" +
                    (std::string(tool) == "DragInstrumentsScript"
                         ? R"({ "detactablelayer": 256, "tagNameOther": "Organ", "isAllowedToMove": true })"
                         : "{}") +
                    R"( } },
  { "id": "target", "name": "Target", "tag": "Organ", "layer": 8, "position": [7, 0, 0],
    "components": { "BoxCollider": { "size": [2, 2, 2] })" +
                    (targetBinder ? R"(, "ButtonEventsAssign": { "Button": "#action", "OnButtonClick": )" + hit(1) + " }"
                                  : std::string()) +
                    R"( } },
  { "id": "decoy", "name": "Decoy", "tag": "Skin", "layer": 8, "position": [-7, 0, 0],
    "components": { "BoxCollider": { "size": [2, 2, 2] } } },
  { "id": "plain", "name": "Plain", "tag": "Organ", "position": [0, 0, 7],
    "components": { "BoxCollider": { "size": [2, 2, 2] } } }
] })";
    return s;
}

class Drag : public EngineTest {
protected:
    // The scene text names SurgeryHitProbe, so the type must be registered before the first load.
    Drag() { surgerytest::registerProbe(); }
    void scene(bool targetBinder = true, const char* tool = "DragInstrumentsScript") {
        // An ASSERT in this helper would only return from the helper; the exception ends the whole
        // test before it works on a scene that did not load.
        if (!load(dragScene(targetBinder, tool))) throw std::runtime_error("test scene refused");
    }
    // Puts the pointer over world point (x, z).
    void pointAt(float x, float z) {
        // Needs a loaded scene with an active main camera. The camera looks straight down without
        // perspective, so the height given here does not shift the screen position.
        Vec3 s = Camera::main()->worldToScreenPoint({x, 30, z});
        e.input().pointer = Vec2{s.x, s.y};
    }
    SceneObject& tool() { return object("Tool"); }
    DragInstrumentsScript& drag() { return component<DragInstrumentsScript>("Tool"); }
    bool buttonLive() { return object("ActionButton").activeSelf(); }
};

TEST_F(Drag, EachFrameCoversThreeTimesTheFrameTimeOfTheWayWithinTheClamps) {
    struct Case {
        const char* what;
        float dt;
        float tempX;
        float pointerX, pointerZ;
        int frames;
        float x, z;  // where the instrument is after them
    };
    // Each frame covers 3 * dt of the remaining way, at most all of it. At 1/30 s that is 0.1, and
    // two frames cover 1 - 0.9 * 0.9 = 0.19. The offset applies to x only and comes before the
    // clamp to 20 either side: 12 - 5 = 7, 30 - 5 = 25 becomes 20, and -30 - 5 = -35 becomes -20.
    const std::vector<Case> cases = {
        {"30 fps: a tenth of the way", 1.f / 30, 0, 3, 0, 1, 0.3f, 0},
        {"30 fps, two frames", 1.f / 30, 0, 3, -2, 2, 3 * 0.19f, -2 * 0.19f},
        {"3 fps jumps to the target", 1.f / 3, 0, 3, -2, 1, 3, -2},
        {"slower than 3 fps jumps too", 0.5f, 0, 3, -2, 1, 3, -2},
        {"the offset is taken off the pointer", 0.5f, 5, 12, 0, 1, 7, 0},
        {"the offset target is clamped", 0.5f, 5, 30, 0, 1, 20, 0},
        {"the other side is clamped", 0.5f, 5, -30, -35, 1, -20, -20},
        {"depth is clamped alone", 0.5f, 0, 1, 25, 1, 1, 20},
        {"a paused game stands still", 0, 0, 3, 3, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading again puts the instrument back at x 0, z 0, from which every expected position
        // is reckoned.
        scene();
        drag().detactablelayer = 0;  // nothing to find: only the movement counts
        callBound(drag(), "DiierntailMouseXValue", surgerytest::floatArg(c.tempX));
        pointAt(c.pointerX, c.pointerZ);
        frames(c.frames, c.dt);
        // The pointer goes from world to screen and back, so the position is compared with a
        // tolerance.
        EXPECT_NEAR(tool().position().x, c.x, 2e-3f);
        EXPECT_NEAR(tool().position().z, c.z, 2e-3f);
        EXPECT_EQ(tool().position().y, 5) << "the height never changes";
        if (c.dt > 0) {
            EXPECT_NEAR(drag().mousePOsX, c.pointerX, 2e-3f) << "the pointer's x before the offset";
        }
    }
}

TEST_F(Drag, TheTargetUnderTheInstrumentStopsItAndOffersItsButton) {
    scene();
    pointAt(-7, 0);
    // A frame of 0.5 s covers the whole way, and the ray looks from the new position in that same
    // frame. One frame is therefore enough to arrive and to report.
    frames(1, 0.5f);
    EXPECT_EQ(count("Decoy"), 1) << "another tag is only logged";
    EXPECT_TRUE(drag().isAllowedToMove);
    EXPECT_FALSE(buttonLive());

    pointAt(0, 7);
    // This object carries the wanted tag, so only the layer mask can be what keeps it from being
    // found.
    frames(1, 0.5f);
    EXPECT_EQ(count("Plain"), 0) << "a layer outside the mask is not seen, whatever its tag";
    EXPECT_TRUE(drag().isAllowedToMove);

    lines.clear();
    pointAt(7, 0);
    frames(1, 0.5f);
    EXPECT_EQ(lines, (std::vector<std::string>{"Organ", "Target"})) << "the tag, then the name";
    EXPECT_FALSE(drag().isAllowedToMove);
    EXPECT_TRUE(buttonLive());
    component<Button>("ActionButton").click();
    EXPECT_EQ(component<HitProbe>("Probe").order, (std::vector<int>{1})) << "the button runs the target's events";

    pointAt(-12, 4);
    // The pointer leaves, but the instrument stays above the target for five more frames. The
    // count of one shows that the search rests along with the movement.
    frames(5, 0.5f);
    EXPECT_NEAR(tool().position().x, 7, 2e-3f) << "it stays where it found the target";
    EXPECT_EQ(count("Target"), 1);

    // The pointer is still at (-12, 4), away from every collider. The instrument jumps there in
    // one frame and does not find the target again at once.
    callBound(drag(), "inti", boolArg(true));
    frames(1, 0.5f);
    EXPECT_NEAR(tool().position().x, -12, 2e-3f) << "inti (true) lets it go again";
    callBound(drag(), "inti", boolArg(false));
    pointAt(3, 3);
    frames(1, 0.5f);
    EXPECT_NEAR(tool().position().x, -12, 2e-3f) << "inti (false) stops it";
}

TEST_F(Drag, ATargetWithoutItsButtonIsOneFaultAndTheGameGoesOn) {
    scene(false);
    pointAt(7, 0);
    // Three frames over the target give one fault and one logged tag: the instrument has stopped
    // although there was no button to offer, so the search is not repeated.
    frames(3, 0.5f);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(errors[0].find("\"Target\" has no ButtonEventsAssign"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("DragInstrumentsScript on \"Tool\""), std::string::npos) << errors[0];
    EXPECT_FALSE(drag().isAllowedToMove);
    EXPECT_EQ(count("Organ"), 1);
}

TEST_F(Drag, WithoutAMainCameraTheFrameStopsWithOneLine) {
    scene();
    // The pointer is not placed in this test, since that would itself need the main camera. Three
    // frames without one must still give a single error line.
    object("Cam").setActive(false);
    frames(3, 0.5f);
    EXPECT_EQ(errors.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(tool().position().x, 0);
}

TEST_F(Drag, TheFreeFollowerKeepsWithinThreeUnitsAndOnlyLogsWhatItIsOver) {
    struct Case {
        float pointerX, pointerZ;
        float x, z;
    };
    // Both axes are clamped separately to 3 units either side, so (-9, 40) becomes (-3, 3). The
    // cases share one scene and each starts where the last one ended.
    const std::vector<Case> cases = {{2, -1, 2, -1}, {12, 0, 3, 0}, {-9, 40, -3, 3}};
    scene(true, "MouseFollownew");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pointerX << ", " << c.pointerZ);
        pointAt(c.pointerX, c.pointerZ);
        frames(1, 0.5f);
        EXPECT_NEAR(tool().position().x, c.x, 2e-3f);
        EXPECT_NEAR(tool().position().z, c.z, 2e-3f);
        EXPECT_EQ(tool().position().y, 5);
    }
    // The last case left the tool at x -3. The pointer's 7 is clamped to 3, so 6 units remain and
    // a frame of 1/30 s covers a tenth of them, ending at -2.4.
    pointAt(7, 0);
    frames(1, 1.f / 30);
    EXPECT_NEAR(tool().position().x, -3 + 0.1f * 6, 2e-3f) << "the same glide as the dragged instrument";
    lines.clear();
    // At its old place, z 7, the object is beyond the tool's reach of 3 units, so it is moved to
    // where the tool can hover over it.
    object("Plain").setPosition({0, 0, 2});
    pointAt(0, 2);
    frames(30, 0.5f);
    EXPECT_EQ(count("Plain"), 30) << "every layer counts, and every frame logs";
    EXPECT_FALSE(buttonLive()) << "it offers nothing";
}

}  // namespace
