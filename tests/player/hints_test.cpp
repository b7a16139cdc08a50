// The controls on screen: the hint line names what the player can do at this
// moment with the window's key names, the crosshair shows while the centre
// ray looks for something, the pause key opens and closes the pause panel
// from either source, and the controls list names every key.
#include "player/Hints.h"

#include <functional>
#include <string>

#include "TestSupport.h"
#include "platform/Controls.h"
#include "player/Look.h"
#include "player/PlayerMovement.h"
#include "surgery/OperationHandlerScript.h"
#include "surgery/SyrgicalMovingTools.h"

namespace {

// A game manager (the player is found through it), a walker, the two
// operation controllers, a centre ray, the action button and the HUD's two
// behaviours. Everything that can offer an action starts switched off.
const char* kScene = R"({ "objects": [
  { "id": "env", "name": "Environment", "active": false },
  { "id": "post", "name": "PostVolume", "components": { "PostProcessVolume": {} } },
  { "id": "manager", "name": "GameManager", "components": {
      "GameManager": { "Enviorment": "#env", "PostVolume": "#post" }, "SaveManager": {} } },
  { "id": "level", "name": "Level" },
  { "id": "player", "name": "Player", "parent": "level", "components": {
      "CharacterController": {}, "PlayerMovement": { "FPSCamera": "#eyes" } } },
  { "id": "eyes", "name": "Eyes", "parent": "player", "tag": "MainCamera", "components": { "Camera": {} } },
  { "id": "tool", "name": "Tool", "parent": "level" },
  { "id": "ops", "name": "Ops", "parent": "level", "components": { "OperationHandlerScript": {
      "organType": { "length": 7 }, "audioClips": ["a", "b"] } } },
  { "id": "heart", "name": "Heart", "parent": "level", "components": { "SyrgicalMovingTools": {
      "MovingTools": ["#tool"], "audioClips": ["a", "b"] } } },
  { "id": "ray", "name": "Ray", "parent": "level", "components": { "Raycast": {} } },
  { "id": "hud", "name": "Hud", "components": {
      "HintLine": { "Line": "#line", "ActionButton": "#button" }, "Crosshair": { "Mark": "#mark" } } },
  { "id": "line", "name": "Line", "parent": "hud", "components": { "Text": { "text": "left over" } } },
  { "id": "button", "name": "Button", "parent": "hud", "active": false, "components": {
      "Text": { "text": "Begin" }, "Button": {} } },
  { "id": "mark", "name": "Mark", "parent": "hud", "active": false }
] })";

// Tests change the switches of a walker, two operation controllers, a centre ray and an action
// button, run a frame, and read what the HUD made of it. The HUD objects sit outside the level, so
// they keep working when a case switches the level off. The lookups are made public because the
// cases are lambdas that get the fixture as an argument.
class Hints : public EngineTest {
public:
    using EngineTest::component;
    using EngineTest::object;
    // Runs before each test, and the table tests call it again per case to start from a fresh
    // scene.
    void SetUp() override {
        ASSERT_TRUE(load(kScene));
        frames(1);
        // The walker switches walking on with its first frame; each case says.
        walker().shouldMove = false;
    }
    PlayerMovement& walker() { return component<PlayerMovement>("Player"); }
    std::string line() { return std::string(component<Text>("Line").text()); }
    bool marked() { return object("Mark").activeSelf(); }
};

TEST_F(Hints, TheLineNamesEveryActionThePlayerCanTakeNowWithItsKey) {
    // Each case sets switches on a scene that offers only the pause. The first phrase of the line
    // takes a capital and the later ones do not, so "Move the mouse to look" alone becomes "move
    // the mouse to look" after walking. The pause is last in all of them.
    struct Case {
        const char* name;
        std::function<void(Hints&)> set;
        const char* line;
    } cases[] = {
        {"nothing but the pause", [](Hints&) {}, "Esc to pause"},
        {"walking", [](Hints& t) { t.walker().shouldMove = true; },
         "WASD to walk  |  Space to jump  |  Esc to pause"},
        {"looking", [](Hints& t) { t.walker().shouldMouseMove = true; }, "Move the mouse to look  |  Esc to pause"},
        {"walking and looking",
         [](Hints& t) {
             t.walker().shouldMove = true;
             t.walker().shouldMouseMove = true;
         },
         "WASD to walk  |  Space to jump  |  move the mouse to look  |  Esc to pause"},
        {"a walker whose level is switched off walks nowhere",
         [](Hints& t) {
             // The walker's own switch stays on; it is its parent that goes inactive. The line has
             // to look at the whole hierarchy, not just at the flag.
             t.walker().shouldMove = true;
             t.object("Level").setActive(false);
         },
         "Esc to pause"},
        {"a disabled walker", [](Hints& t) {
             // Here the object stays active and only the component is off, which must count the
             // same.
             t.walker().shouldMove = true;
             t.walker().setEnabled(false);
         },
         "Esc to pause"},
        {"the seven-organ tool follows the pointer with no button",
         [](Hints& t) { t.component<OperationHandlerScript>("Ops").useTool = true; },
         "Move the mouse to guide  |  Esc to pause"},
        {"the heart tool follows the pointer while the button is held",
         [](Hints& t) { t.component<SyrgicalMovingTools>("Heart").useTool = true; },
         "Hold the left button to guide  |  Esc to pause"},
        {"a disabled controller guides nothing",
         [](Hints& t) {
             // The tool flag alone is not enough: a controller that is disabled does not run, so
             // its hint would promise something that cannot happen.
             t.component<SyrgicalMovingTools>("Heart").useTool = true;
             t.component<SyrgicalMovingTools>("Heart").setEnabled(false);
         },
         "Esc to pause"},
        {"the action button live", [](Hints& t) { t.object("Button").setActive(true); },
         "Click \"Begin\"  |  Esc to pause"},
        {"the action button live but not interactable",
         [](Hints& t) {
             // A button can be visible and still refuse a press; both have to hold before it is
             // offered.
             t.object("Button").setActive(true);
             t.component<Button>("Button").interactable = false;
         },
         "Esc to pause"},
        {"the action button's label as it is now",
         [](Hints& t) {
             t.object("Button").setActive(true);
             t.component<Text>("Button").setText("Cut");
         },
         "Click \"Cut\"  |  Esc to pause"},
        {"everything at once, in its order",
         [](Hints& t) {
             // Fixes the order: walk, jump, look, guide, click, pause. Just one of the two
             // operation tools is on, so one guide phrase appears.
             t.walker().shouldMove = true;
             t.walker().shouldMouseMove = true;
             t.component<OperationHandlerScript>("Ops").useTool = true;
             t.object("Button").setActive(true);
         },
         "WASD to walk  |  Space to jump  |  move the mouse to look  |  move the mouse to guide  |  "
         "click \"Begin\"  |  Esc to pause"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Switches set by the case before would otherwise carry over into this one.
        SetUp();
        c.set(*this);
        // The line is written during a frame, so a change shows only after one has run.
        frames(1);
        EXPECT_EQ(line(), c.line);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Hints, TheLineFollowsTheGameFrameByFrame) {
    // The walker turned walking on in the first frame, and the line was written then. SetUp
    // cleared the flag afterwards, but the text stands until the next frame.
    EXPECT_EQ(line(), "WASD to walk  |  Space to jump  |  Esc to pause")
        << "written on the first frame, over what the scene data held";
    frames(1);
    EXPECT_EQ(line(), "Esc to pause") << "the walker stopped";
    object("Button").setActive(true);
    frames(1);
    EXPECT_EQ(line(), "Click \"Begin\"  |  Esc to pause");
    // The button's state does not change here, only its label. A line rewritten just when
    // something is switched on or off would keep the old word.
    component<Text>("Button").setText("Go on");
    frames(1);
    EXPECT_EQ(line(), "Click \"Go on\"  |  Esc to pause") << "a new label on a button still live";
    object("Button").setActive(false);
    walker().shouldMouseMove = true;
    frames(1);
    EXPECT_EQ(line(), "Move the mouse to look  |  Esc to pause");
    walker().shouldMouseMove = false;
    frames(1);
    EXPECT_EQ(line(), "Esc to pause");
}

TEST_F(Hints, TheCrosshairShowsWhileTheCentreRayMayCastAndLooksForSomething) {
    struct Case {
        const char* name;
        bool allowed;
        const char* state;
        bool rayLive;
        bool marked;
    } cases[] = {
        {"casting for a chest", true, "chest", true, true},
        {"casting for a lever", true, "lever", true, true},
        {"a word the ray acts on not at all still aims", true, "door", true, true},
        {"no state word", true, "", true, false},
        {"casting not allowed", false, "chest", true, false},
        {"the ray's level switched off", true, "chest", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Raycast& ray = component<Raycast>("Ray");
        ray.castingAllowed(c.allowed);
        ray.SetCastingState(c.state);
        // The ray hangs under the level and the crosshair does not, so this stops the ray while
        // the crosshair goes on updating.
        if (!c.rayLive) object("Level").setActive(false);
        frames(1);
        EXPECT_EQ(marked(), c.marked);
    }
    // A lever picked up ends casting, and the mark goes with it.
    SetUp();
    component<Raycast>("Ray").castingAllowed(true);
    component<Raycast>("Ray").SetCastingState("lever");
    frames(1);
    ASSERT_TRUE(marked());
    // The state word is still "lever"; withdrawing the permission is enough to hide the mark.
    component<Raycast>("Ray").castingAllowed(false);
    frames(1);
    EXPECT_FALSE(marked());
}

TEST_F(Hints, TheKeyNamesAreTheWindowsBindings) {
    struct Case {
        Action action;
        const char* name;
    } cases[] = {{Action::Walk, "WASD"}, {Action::Look, "mouse"}, {Action::Jump, "Space"},
                 {Action::Guide, "left button"}, {Action::Pause, "Esc"}};
    // One name per action, not per key: the four walking keys come back joined as "WASD".
    for (const Case& c : cases) EXPECT_EQ(Input::bindingName(c.action), c.name) << c.name;
}

// The line names the keys in force: a change to them alone writes it again on
// the next frame, and an action left without a key is not offered.
TEST_F(Hints, TheLineNamesTheKeysInForceAndFollowsAChangeToThemAlone) {
    using C = Control;
    // A refused binding would leave the old key in force and make the line's text misleading, so
    // each one is checked. Slot 0 is the first key of a control and slot 1 the second.
    auto bind = [](C c, int slot, KeyCode k) { ASSERT_TRUE(Controls::bind(c, slot, k)) << Controls::name(c); };
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* line;
    } cases[] = {
        {"the defaults", [] {}, "WASD to walk  |  Space to jump  |  move the mouse to look  |  Esc to pause"},
        {"walking on IJKL",
         [&] {
             // Single letters are run together in the order forward, left, back, right, which
             // gives "IJKL".
             bind(C::WalkForward, 0, KeyCode::I);
             bind(C::WalkLeft, 0, KeyCode::J);
             bind(C::WalkBack, 0, KeyCode::K);
             bind(C::WalkRight, 0, KeyCode::L);
         },
         "IJKL to walk  |  Space to jump  |  move the mouse to look  |  Esc to pause"},
        {"walking on the arrows alone: their names, apart",
         [&] {
             // Emptying the first slot leaves the arrows in the second. Names longer than one
             // letter are set apart with slashes, as "UpLeftDownRight" could not be read.
             for (C c : {C::WalkForward, C::WalkLeft, C::WalkBack, C::WalkRight}) bind(c, 0, KeyCode::None);
         },
         "Up/Left/Down/Right to walk  |  Space to jump  |  move the mouse to look  |  Esc to pause"},
        {"looking with keys too",
         [&] {
             bind(C::LookUp, 0, KeyCode::I);
             // This one goes into the second slot while the other three use the first; the name
             // still comes out as "IJKL", so either slot counts.
             bind(C::LookLeft, 1, KeyCode::J);
             bind(C::LookDown, 0, KeyCode::K);
             bind(C::LookRight, 0, KeyCode::L);
         },
         "WASD to walk  |  Space to jump  |  move the mouse or IJKL to look  |  Esc to pause"},
        {"a jump without a key is not offered", [&] { bind(C::Jump, 0, KeyCode::None); },
         "WASD to walk  |  move the mouse to look  |  Esc to pause"},
        {"the second key stands in for an empty first",
         [&] {
             // With its first slot empty, jumping is named after the second. The pause gets a new
             // key in the same case, to show that the last phrase follows its binding too.
             bind(C::Jump, 0, KeyCode::None);
             bind(C::Jump, 1, KeyCode::Return);
             bind(C::Pause, 0, KeyCode::P);
         },
         "WASD to walk  |  Enter to jump  |  move the mouse to look  |  P to pause"},
    };
    // Set once for all cases: the scene is not loaded again here, so between two lines only the
    // keys differ.
    walker().shouldMove = true;
    walker().shouldMouseMove = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The frame that follows writes the line with the default keys. The case's change then
        // comes alone, and the next frame has to notice it without any switch in the scene having
        // moved.
        Controls::restoreDefaults();
        frames(1);
        c.change();
        frames(1);
        EXPECT_EQ(line(), c.line);
    }
    // The bindings belong to the program and not to the scene, so the last case's keys would reach
    // later tests.
    Controls::restoreDefaults();
    EXPECT_TRUE(errors.empty());
}

// ---- The pause key and the controls list ------------------------------------------------

class PauseAndControls : public EngineTest {
protected:
    void SetUp() override {
        // The key's component sits outside the panel, which starts inactive, so it can hear the
        // press that opens it. Opening and closing are ordinary bound events that set the panel
        // active or not.
        ASSERT_TRUE(load(R"({ "objects": [
  { "id": "keys", "name": "Keys", "components": { "PauseKey": { "Panel": "#panel",
      "OnPause": [ { "target": "#panel", "type": "SceneObject", "op": "SetActive", "arg": true } ],
      "OnResume": [ { "target": "#panel", "type": "SceneObject", "op": "SetActive", "arg": false } ] } } },
  { "id": "panel", "name": "Panel", "active": false, "components": { "ControlsList": { "Lines": "#list" } } },
  { "id": "list", "name": "List", "parent": "panel", "components": { "Text": {} } } ] })"));
        frames(1);
    }
    // One frame with the pause button of the chosen source held or not.
    void hold(bool touch, bool down) {
        (touch ? e.input().touch : static_cast<engine::InputSource&>(e.input())).setButton("Pause", down);
        frames(1);
    }
    bool open() { return object("Panel").activeSelf(); }
};

TEST_F(PauseAndControls, EachPressOfThePauseKeyOpensOrClosesThePanelFromEitherSource) {
    // Both sources run in one scene. Each round ends with the panel closed and the button up, so
    // the second starts where the first did.
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch layer" : "device");
        ASSERT_FALSE(open());
        hold(touch, true);
        EXPECT_TRUE(open()) << "the press opens it";
        hold(touch, true);
        EXPECT_TRUE(open()) << "holding is no second press";
        // Letting go changes nothing by itself, but it is what makes the next hold a new press.
        hold(touch, false);
        EXPECT_TRUE(open());
        hold(touch, true);
        EXPECT_FALSE(open()) << "the next press closes it";
        hold(touch, false);
    }
}

TEST_F(PauseAndControls, TheControlsListNamesEveryKeyWhenItsPanelOpens) {
    // The list sits inside the hidden panel, so nothing has written it yet.
    EXPECT_EQ(component<Text>("List").text(), "") << "written when the panel opens, not before";
    hold(false, true);
    EXPECT_EQ(component<Text>("List").text(),
              "WASD: walk\nSpace: jump\nMouse: look around\nLeft button: guide the tool\nEsc: pause and resume");
}

// The controls panel changes the keys over the open list: it follows.
TEST_F(PauseAndControls, TheListFollowsTheKeysWhileItShows) {
    hold(false, true);
    ASSERT_TRUE(open());
    // The new key joins the left button and does not replace it, hence "Left button or G". A jump
    // without a key stays in this list as "No key", where the hint line would leave it out.
    ASSERT_TRUE(Controls::bind(Control::Guide, 0, KeyCode::G));
    ASSERT_TRUE(Controls::bind(Control::Jump, 0, KeyCode::None));
    // The panel stays open throughout, so the update cannot come from opening it again.
    frames(1);
    EXPECT_EQ(component<Text>("List").text(),
              "WASD: walk\nNo key: jump\nMouse: look around\nLeft button or G: guide the tool\nEsc: pause and resume");
}

}  // namespace
