// The on-screen touch controls as the mouse drives them: which press each
// takes, what it feeds the touch layer, and that the layer goes back to
// rest when it lets go. Then, in a window, the joystick walks the doctor.
#ifdef SURGEON_DESKTOP
#include "engine/desktop/TouchControls.h"

#include <cstdlib>

#include "TestSupport.h"
#include "engine/desktop/WindowTest.h"


using engine::desktop::Canvas;
using engine::desktop::canvasFor;
using engine::desktop::TouchControls;
using Grab = TouchControls::Grab;

namespace {

class TouchControlsTest : public EngineTest {
protected:
    // The last frame ends, then the controls see the button and feed the
    // layer for the next one, as the window does before each frame.
    void frame(Vec2 p, bool down, bool pressed, bool overWidget = false) {
        frames(1);
        took = controls.step(p, down, pressed, overWidget, canvas);
        controls.feed(e.touchInput(), kDt, 2);
    }
    const Canvas canvas = canvasFor(1280, 720);
    TouchControls controls;
    bool took = false;
};

TEST_F(TouchControlsTest, EachControlTakesThePressesOnItAndTheLookAreaYieldsToWidgets) {
    controls.shown = true;
    struct Case {
        const char* name;
        Vec2 at;
        bool overWidget;
        Grab grab;
    } cases[] = {
        {"joystick", {170, 170}, false, Grab::Stick},
        {"joystick over a widget", {170, 170}, true, Grab::Stick},
        {"jump button", {1130, 150}, false, Grab::Jump},
        {"look area", {900, 500}, false, Grab::Look},
        {"look area under a widget", {900, 500}, true, Grab::None},
        {"left half, off the joystick", {400, 500}, false, Grab::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame(c.at, true, true, c.overWidget);
        EXPECT_EQ(controls.grab(), c.grab);
        EXPECT_EQ(took, c.grab != Grab::None);
        frame(c.at, false, false);
        EXPECT_EQ(controls.grab(), Grab::None);
    }
    // Hidden, nothing is taken.
    controls.shown = false;
    frame({170, 170}, true, true);
    EXPECT_FALSE(took);
}

TEST_F(TouchControlsTest, TheJoystickGivesAxesWithinOneAndRestsOnRelease) {
    controls.shown = true;
    frame({170, 170}, true, true);
    struct Case {
        Vec2 at;
        float h, v;
    } cases[] = {
        {{170, 170}, 0, 0},
        {{170 + 55, 170}, 0.5f, 0},            // half the travel
        {{170, 170 + 110}, 0, 1},              // the base's edge
        {{170, 170 - 400}, 0, -1},             // far past it: still full
        {{170 + 300, 170 + 300}, 0.70711f, 0.70711f},  // diagonal, length 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        frame(c.at, true, false);
        EXPECT_NEAR(TouchInput::getAxis("Horizontal"), c.h, 1e-4f);
        EXPECT_NEAR(TouchInput::getAxis("Vertical"), c.v, 1e-4f);
        EXPECT_EQ(Input::getAxis("Vertical"), 0.f) << "the device input is not the touch layer";
    }
    frame({170, 280}, false, false);
    EXPECT_EQ(TouchInput::getAxis("Horizontal"), 0.f);
    EXPECT_EQ(TouchInput::getAxis("Vertical"), 0.f);
}

TEST_F(TouchControlsTest, TheLookAreaFeedsTheDragAndTheJumpButtonItsPressOnce) {
    controls.shown = true;
    frame({900, 400}, true, true);
    EXPECT_EQ(TouchInput::getAxis("Mouse X"), 0.f) << "the press itself is no motion";
    frame({930, 390}, true, false);
    // As the mouse's motion: 30 and -10 pixels in a sixtieth of a second,
    // 0.001 per pixel a second, times the sensitivity of 2.
    EXPECT_FLOAT_EQ(TouchInput::getAxis("Mouse X"), 3.6f);
    EXPECT_FLOAT_EQ(TouchInput::getAxis("Mouse Y"), -1.2f);
    frame({930, 390}, true, false);
    EXPECT_EQ(TouchInput::getAxis("Mouse X"), 0.f) << "held still, it does not turn";
    frame({950, 390}, false, false);
    EXPECT_EQ(TouchInput::getAxis("Mouse X"), 0.f);

    frame({1130, 150}, true, true);
    EXPECT_TRUE(TouchInput::getButtonDown("Jump"));
    frame({1130, 150}, true, false);
    EXPECT_TRUE(TouchInput::getButton("Jump"));
    EXPECT_FALSE(TouchInput::getButtonDown("Jump"));
    frame({1130, 150}, false, false);
    EXPECT_TRUE(TouchInput::getButtonUp("Jump"));
}

// The player's inverted look turns a drag's vertical the other way, as it
// turns the mouse's.
TEST_F(TouchControlsTest, AnInvertedLookTurnsTheDragUpsideDown) {
    controls.shown = true;
    frames(1);
    controls.step({900, 400}, true, true, false, canvas);
    controls.feed(e.touchInput(), kDt, 2, true);
    frames(1);
    controls.step({930, 390}, true, false, false, canvas);
    controls.feed(e.touchInput(), kDt, 2, true);
    EXPECT_FLOAT_EQ(TouchInput::getAxis("Mouse X"), 3.6f);
    EXPECT_FLOAT_EQ(TouchInput::getAxis("Mouse Y"), 1.2f);
}

TEST_F(TouchControlsTest, TheLayerIsLeftAloneWhileNoControlIsHeld) {
    // What an input file put on the touch layer stays, shown or not.
    controls.shown = true;
    e.touchInput().setAxis("Vertical", 0.4f);
    e.touchInput().setAxis("Mouse X", 0.3f);
    frame({400, 500}, true, true);
    EXPECT_FLOAT_EQ(TouchInput::getAxis("Vertical"), 0.4f);
    EXPECT_FLOAT_EQ(TouchInput::getAxis("Mouse X"), 0.3f);
}

TEST(TouchControlsLayout, TheControlsKeepToTheBottomCornersAtEverySize) {
    for (auto [w, h] : {std::pair{1280, 720}, {640, 360}, {1920, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Canvas c = canvasFor(w, h);
        const TouchControls::Places p = TouchControls::layout(c);
        EXPECT_NEAR(p.stick.x0, 60 * c.scale, 0.01f);
        EXPECT_NEAR(p.stick.y0, 60 * c.scale, 0.01f);
        EXPECT_NEAR(p.jump.x1, c.width - 80 * c.scale, 0.01f);
        EXPECT_NEAR(p.jump.y0, 80 * c.scale, 0.01f);
        EXPECT_FLOAT_EQ(p.look.x0, c.width / 2);
        EXPECT_FLOAT_EQ(p.look.y1, c.height);
    }
}

class TouchWindowTest : public desktop_test::WindowRunTest {
protected:
    std::string settings(const char* shown, const char* sensitivity = "1") {
        return write("settings.jsonc", std::string("{ \"touchControls\": \"") + shown + "\", \"mouseSensitivity\": \"" +
                                           sensitivity + "\" }");
    }
};

TEST_F(TouchWindowTest, TheJoystickPushedForwardWalksTheDoctorIntoTheWard) {
    // Level 0 as its input file plays it, with the on-screen joystick held
    // forward by the pointer instead of the touch-axis line.
    const std::string input = write("walk.txt", "scene scenes/Gameplay.jsonc\n"
                                                "pref Level 0\n"
                                                "40 pointer 170 170\n"
                                                "41 pointer-down 0\n"
                                                "42 pointer 170 300\n"
                                                "265 expect active LevelComplete\n");
    struct Case {
        const char* shown;
        int status;
    } cases[] = {{"on", 0}, {"off", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        RunResult r = runSurgeon("--window --size 640x360 --input " + input + " --settings " + settings(c.shown) +
                                 prefsArg());
        EXPECT_EQ(r.status, c.status) << r.out;
    }
}

TEST_F(TouchWindowTest, TheControlsAreDrawnOnlyWhenShown) {
    const std::string scene = write("Empty.jsonc", R"({ "name": "Empty", "objects": [] })");
    // The green level at points given in reference pixels from the bottom left.
    struct Shot : desktop_test::Picture {
        int at(float x, float y) const { return atReference(x, y)[1]; }
    };
    auto shoot = [&](const char* shown) {
        const std::string file = (dir / (std::string(shown) + ".png")).string();
        RunResult r = runSurgeon("--window --size 640x360 --scene " + scene + " --frames 3 --screenshot " + file +
                                 " --settings " + settings(shown) + prefsArg());
        EXPECT_EQ(r.status, 0) << r.out;
        return Shot{desktop_test::readPng(file, r.out)};
    };
    const Shot on = shoot("on"), off = shoot("off");
    EXPECT_GT(on.at(1100, 120), off.at(1100, 120) + 40) << "the jump button";
    EXPECT_GT(on.at(100, 100), off.at(100, 100) + 30) << "the joystick's base";
    EXPECT_NEAR(on.at(400, 500), off.at(400, 500), 3) << "nothing over the left half's middle";
}

TEST_F(TouchWindowTest, BadMouseSettingsAreOneLineEachAndTheGameGoesOn) {
    const std::string scene = write("Empty.jsonc", R"({ "name": "Empty", "objects": [] })");
    RunResult r = runSurgeon("--window --size 640x360 --scene " + scene + " --frames 3 --settings " +
                             settings("maybe", "0") + prefsArg());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("error: setting mouseSensitivity: \"0\" is not above 0 and at most 100; the mouse keeps 1"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("error: setting touchControls: \"maybe\" is neither on nor off; the controls stay hidden"),
              std::string::npos)
        << r.out;
}

}  // namespace
#endif
