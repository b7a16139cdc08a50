// Keyboard and mouse into the device input and the touch layer: both sources
// see the same walking, looking, jumping and pointer buttons.
#ifdef SURGEON_DESKTOP
#include "engine/desktop/InputMap.h"

#include <initializer_list>

#include "TestSupport.h"

using engine::desktop::keyCodeFor;
using engine::desktop::mapDeviceInput;

namespace {

class InputMapTest : public EngineTest {
protected:
    void feed(std::initializer_list<KeyCode> held, Uint32 buttons = 0, float mx = 0, float my = 0) {
        bool keys[static_cast<int>(KeyCode::Count)] = {};
        for (KeyCode k : held) keys[static_cast<int>(k)] = true;
        mapDeviceInput(e.input(), keys, buttons, mx, my, 1.f);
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

TEST_F(InputMapTest, MouseAndJumpReachBothSourcesAndReleaseCleanly) {
    feed({KeyCode::Space, KeyCode::Escape}, SDL_BUTTON(SDL_BUTTON_LEFT) | SDL_BUTTON(SDL_BUTTON_RIGHT), 10, -5);
    EXPECT_TRUE(Input::getButtonDown("Jump"));
    EXPECT_TRUE(TouchInput::getButtonDown("Jump"));
    EXPECT_TRUE(Input::getButtonDown("Fire1"));
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    EXPECT_TRUE(TouchInput::getMouseButtonDown(0));
    EXPECT_TRUE(Input::getMouseButton(1));
    EXPECT_TRUE(TouchInput::getMouseButton(1));
    EXPECT_TRUE(Input::getKeyDown(KeyCode::Escape));
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 1.f);
    EXPECT_FLOAT_EQ(TouchInput::getAxis("Mouse Y"), -0.5f);
    frames(1);
    feed({});
    EXPECT_TRUE(Input::getButtonUp("Jump"));
    EXPECT_TRUE(TouchInput::getMouseButtonUp(0));
    EXPECT_TRUE(Input::getKeyUp(KeyCode::Escape));
    EXPECT_EQ(Input::getAxis("Mouse X"), 0.f);
}

TEST_F(InputMapTest, TheSensitivityScalesTheLookAxesOfBothSources) {
    bool keys[static_cast<int>(KeyCode::Count)] = {};
    for (float sensitivity : {0.5f, 1.f, 3.f}) {
        mapDeviceInput(e.input(), keys, 0, 20, -10, sensitivity);
        EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 2.f * sensitivity) << sensitivity;
        EXPECT_FLOAT_EQ(TouchInput::getAxis("Mouse Y"), -1.f * sensitivity) << sensitivity;
    }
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
