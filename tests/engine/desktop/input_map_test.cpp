// Keyboard and mouse into the device input and the touch layer: both sources
// see the same walking, looking, jumping, pausing and pointer buttons, and
// the look turns the same angle per pixel at any frame rate.
#ifdef SURGEON_DESKTOP
#include "engine/desktop/InputMap.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "TestSupport.h"
#include "platform/Controls.h"
#include "player/Look.h"

using engine::desktop::keyCodeFor;
using engine::desktop::mapDeviceInput;

namespace {

class InputMapTest : public EngineTest {
protected:
    void feed(std::initializer_list<KeyCode> held, Uint32 buttons = 0, float mx = 0, float my = 0,
              float seconds = kDt, float sensitivity = 1, bool invertY = false) {
        bool keys[static_cast<int>(KeyCode::Count)] = {};
        for (KeyCode k : held) keys[static_cast<int>(k)] = true;
        mapDeviceInput(e.input(), keys, buttons, mx, my, seconds, sensitivity, invertY);
    }
};

TEST_F(InputMapTest, MovementKeysFeedBothSourcesWithinOneStep) {
    struct Case {
        const char* name;
        std::initializer_list<KeyCode> keys;
        float horizontal, vertical;
    } cases[] = {
        {"nothing", {}, 0, 0},
        {"W and D", {KeyCode::W, KeyCode::D}, 1, 1},
        {"arrows", {KeyCode::LeftArrow, KeyCode::DownArrow}, -1, -1},
        {"A with the left arrow stays at -1", {KeyCode::A, KeyCode::LeftArrow}, -1, 0},
        {"opposite keys cancel", {KeyCode::W, KeyCode::S, KeyCode::D}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed(c.keys);
        frames(1);
        EXPECT_EQ(Input::getAxis("Horizontal"), c.horizontal);
        EXPECT_EQ(Input::getAxis("Vertical"), c.vertical);
        EXPECT_EQ(TouchInput::getAxis("Horizontal"), c.horizontal);
        EXPECT_EQ(TouchInput::getAxis("Vertical"), c.vertical);
    }
}

TEST_F(InputMapTest, MouseJumpAndPauseReachBothSourcesAndReleaseCleanly) {
    feed({KeyCode::Space, KeyCode::Escape}, SDL_BUTTON(SDL_BUTTON_LEFT) | SDL_BUTTON(SDL_BUTTON_RIGHT), 10, -5, 0.1f);
    EXPECT_TRUE(Input::getButtonDown("Jump"));
    EXPECT_TRUE(TouchInput::getButtonDown("Jump"));
    EXPECT_TRUE(Input::getButtonDown("Pause"));
    EXPECT_TRUE(TouchInput::getButtonDown("Pause"));
    EXPECT_TRUE(Input::getButtonDown("Fire1"));
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    EXPECT_TRUE(TouchInput::getMouseButtonDown(0));
    EXPECT_TRUE(Input::getMouseButton(1));
    EXPECT_TRUE(TouchInput::getMouseButton(1));
    EXPECT_TRUE(Input::getKeyDown(KeyCode::Escape));
    // 10 pixels in a tenth of a second are 100 a second.
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 0.1f);
    EXPECT_FLOAT_EQ(TouchInput::getAxis("Mouse Y"), -0.05f);
    frames(1);
    feed({});
    EXPECT_TRUE(Input::getButtonUp("Jump"));
    EXPECT_TRUE(Input::getButtonUp("Pause"));
    EXPECT_TRUE(TouchInput::getMouseButtonUp(0));
    EXPECT_TRUE(Input::getKeyUp(KeyCode::Escape));
    EXPECT_EQ(Input::getAxis("Mouse X"), 0.f);
}

TEST_F(InputMapTest, TheLookAxesArePixelsASecondTimesTheSensitivity) {
    struct Case {
        float pixels, seconds, sensitivity, axis;
    } cases[] = {
        {20, 0.1f, 1, 0.2f}, {20, 0.05f, 1, 0.4f}, {20, 0.1f, 0.5f, 0.1f}, {20, 0.1f, 3, 0.6f},
        {-30, 0.01f, 1, -3}, {0, 0.1f, 1, 0},
        {20, 0, 1, 0},  // a frame of no time looks nowhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pixels) + " px in " + std::to_string(c.seconds) + " s at " +
                     std::to_string(c.sensitivity));
        feed({}, 0, c.pixels, -c.pixels, c.seconds, c.sensitivity);
        EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), c.axis);
        EXPECT_FLOAT_EQ(TouchInput::getAxis("Mouse X"), c.axis);
        EXPECT_FLOAT_EQ(TouchInput::getAxis("Mouse Y"), -c.axis);
    }
}

// A 200-pixel move turns the doctor 20 degrees (0.1 a pixel at the look's
// default 100 degrees a second per unit) whether it comes in one slow frame
// or spread over many quick ones; the pitch follows the same rule.
TEST_F(InputMapTest, TheLookTurnsTheSameAnglePerPixelAtAnyFrameRate) {
    struct Case {
        float seconds;  // each frame's time
        int frames;     // the move is spread evenly over these
    } cases[] = {{1.f / 240, 8}, {1.f / 144, 1}, {1.f / 60, 4}, {1.f / 30, 2}, {1.f / 15, 1}, {0.1f, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames of " + std::to_string(c.seconds) + " s");
        ASSERT_TRUE(load(R"({ "objects": [
  { "id": "env", "name": "Environment", "active": false },
  { "id": "post", "name": "PostVolume", "components": { "PostProcessVolume": {} } },
  { "id": "manager", "name": "GameManager", "components": {
      "GameManager": { "Enviorment": "#env", "PostVolume": "#post" }, "SaveManager": {} } },
  { "id": "player", "name": "Player", "components": {
      "PlayerMovement": { "FPSCamera": "#eyes", "shouldMove": false, "shouldMouseMove": true } } },
  { "id": "eyes", "name": "Eyes", "parent": "player", "components": {
      "Camera": {}, "Mouselook": { "player": "#player" } } } ] })"));
        const float step = 200.f / static_cast<float>(c.frames);
        for (int i = 0; i < c.frames; ++i) {
            feed({}, 0, step, -step / 2, c.seconds);
            frames(1, c.seconds);
        }
        feed({}, 0, 0, 0, c.seconds);
        frames(1, c.seconds);
        const Vec3 f = object("Player").forward();
        EXPECT_NEAR(std::atan2(f.x, f.z) * 180 / 3.14159265f, 20, 0.01);
        EXPECT_NEAR(component<Mouselook>("Eyes").pitch(), 10, 0.01) << "100 pixels down";
    }
}

// The keys the player chose feed the actions, and only they: a key taken
// from an action no longer presses it, a look key adds a whole unit to the
// mouse's look, a guide key holds "Fire1" beside the left button.
TEST_F(InputMapTest, TheKeysFollowThePlayersBindings) {
    ASSERT_TRUE(Controls::bind(Control::Jump, 0, KeyCode::J));
    ASSERT_TRUE(Controls::bind(Control::LookRight, 0, KeyCode::L));
    ASSERT_TRUE(Controls::bind(Control::Guide, 0, KeyCode::G));
    ASSERT_TRUE(Controls::bind(Control::WalkForward, 1, KeyCode::None));
    struct Case {
        const char* what;
        std::initializer_list<KeyCode> keys;
        float mouseX;
        bool jump, fire;
        float lookX, vertical;
    } cases[] = {
        {"the new jump key", {KeyCode::J}, 0, true, false, 0, 0},
        {"the old one presses nothing", {KeyCode::Space}, 0, false, false, 0, 0},
        {"a look key", {KeyCode::L}, 0, false, false, 1, 0},
        {"a look key and the mouse add up", {KeyCode::L}, 10, false, false, 1.1f, 0},
        {"a guide key", {KeyCode::G}, 0, false, true, 0, 0},
        {"an arrow taken from the walk walks no more", {KeyCode::UpArrow}, 0, false, false, 0, 0},
        {"its other key still does", {KeyCode::W}, 0, false, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        feed(c.keys, 0, c.mouseX, 0, 0.1f);
        for (bool touch : {false, true}) {
            EXPECT_EQ(touch ? TouchInput::getButton("Jump") : Input::getButton("Jump"), c.jump);
            EXPECT_EQ(touch ? TouchInput::getButton("Fire1") : Input::getButton("Fire1"), c.fire);
            EXPECT_FLOAT_EQ(touch ? TouchInput::getAxis("Mouse X") : Input::getAxis("Mouse X"), c.lookX);
            EXPECT_EQ(touch ? TouchInput::getAxis("Vertical") : Input::getAxis("Vertical"), c.vertical);
        }
        frames(1);
    }
}

// The inverted look turns the mouse's vertical over, in both sources, and
// leaves its horizontal and the look keys as they are.
TEST_F(InputMapTest, AnInvertedLookTurnsTheMousesVerticalAlone) {
    ASSERT_TRUE(Controls::bind(Control::LookUp, 0, KeyCode::I));
    struct Case {
        const char* what;
        std::initializer_list<KeyCode> keys;
        float mouseY;
        bool invert;
        float lookY;
    } cases[] = {
        {"the mouse up looks up", {}, 10, false, 0.1f},
        {"inverted it looks down", {}, 10, true, -0.1f},
        {"a look key looks up inverted too", {KeyCode::I}, 0, true, 1},
        {"key and mouse add up inverted", {KeyCode::I}, 10, true, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        feed(c.keys, 0, 20, c.mouseY, 0.1f, 1, c.invert);
        EXPECT_FLOAT_EQ(Input::getAxis("Mouse Y"), c.lookY);
        EXPECT_FLOAT_EQ(TouchInput::getAxis("Mouse Y"), c.lookY);
        EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 0.2f);
        frames(1);
    }
}

// While the controls panel asks for a key, the one pressed is the panel's:
// Escape then neither pauses nor reaches the back key until it is let go.
TEST_F(InputMapTest, AKeyTakenForAControlReachesNothingUntilItIsLetGo) {
    Controls::listen();
    feed({KeyCode::Escape});
    EXPECT_EQ(Controls::heard(), KeyCode::Escape);
    for (int held = 0; held < 2; ++held) {
        EXPECT_FALSE(Input::getButton("Pause")) << "frame " << held;
        EXPECT_FALSE(TouchInput::getButton("Pause"));
        EXPECT_FALSE(Input::getKey(KeyCode::Escape));
        EXPECT_FALSE(TouchInput::getKey(KeyCode::Escape));
        frames(1);
        feed({KeyCode::Escape});
    }
    feed({});
    frames(1);
    feed({KeyCode::Escape});
    EXPECT_TRUE(Input::getButtonDown("Pause")) << "pressed again, it pauses as ever";
    EXPECT_TRUE(Input::getKeyDown(KeyCode::Escape));
}

TEST(MouseSensitivity, TakesANumberAboveZeroUpToAHundred) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    } cases[] = {{"1", true, 1},     {"0.25", true, 0.25f}, {"100", true, 100}, {"0", false, 0},
                 {"-2", false, 0},   {"100.5", false, 0},   {"fast", false, 0}, {"2x", false, 0},
                 {"", false, 0},     {"nan", false, 0},     {"inf", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        float v = 7;
        std::string why;
        EXPECT_EQ(engine::desktop::parseMouseSensitivity(c.text, v, why), c.ok);
        EXPECT_FLOAT_EQ(v, c.ok ? c.value : 7.f) << "a refused value leaves the old one";
        EXPECT_EQ(why.empty(), c.ok);
    }
}

TEST(KeyCodeFor, NamesTheKeysTheGameReads) {
    struct Case {
        SDL_Keycode key;
        KeyCode code;
    } cases[] = {{SDLK_a, KeyCode::A},         {SDLK_z, KeyCode::Z},          {SDLK_0, KeyCode::Alpha0},
                 {SDLK_9, KeyCode::Alpha9},    {SDLK_ESCAPE, KeyCode::Escape}, {SDLK_SPACE, KeyCode::Space},
                 {SDLK_UP, KeyCode::UpArrow}, {SDLK_BACKQUOTE, KeyCode::BackQuote}, {SDLK_F5, KeyCode::None}};
    for (const Case& c : cases) EXPECT_EQ(keyCodeFor(c.key), c.code) << SDL_GetKeyName(c.key);
}

}  // namespace
#endif
