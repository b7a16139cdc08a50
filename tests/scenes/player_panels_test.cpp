// The player's panels: the controls panel asks for a key and binds it, refuses
// one another control holds with a line, empties a place on Backspace and
// stops asking on a second press or when it closes; the settings panel's
// player behaviour shows the settings in force when it opens and puts a
// choice in force at once.
#include <string>

#include "TestSupport.h"
#include "engine/headless/InputScript.h"
#include "platform/Controls.h"
#include "platform/PlayerSettings.h"
#include "scenes/ControlsPanel.h"
#include "scenes/SettingsPanel.h"

namespace {

// Two key places' labels and the message line (the panel's list may be
// shorter than the places: those past it are not shown).
constexpr const char* kControls = R"({ "objects": [
  { "id": "panel", "name": "Panel", "components": {
      "ControlsPanel": { "KeyLabels": ["#forward1", "#forward2"], "Message": "#message" } } },
  { "id": "forward1", "name": "Forward1", "parent": "panel", "components": { "Text": {} } },
  { "id": "forward2", "name": "Forward2", "parent": "panel", "components": { "Text": {} } },
  { "id": "message", "name": "Message", "parent": "panel", "components": { "Text": {} } }
] })";

// A key place is one flat number: the control's index times the keys per control, plus which of
// its keys is meant. This one is jump's first key, and it lies past the two labels of the scene
// above.
constexpr int kJump1 = static_cast<int>(Control::Jump) * kKeysPerControl;

// Loads the small panel scene and runs one frame before each test, so the labels can be read at
// once. The tests call the panel's operations or send keys through press(), then read the result
// from the labels, the message line and Controls.
class ControlsPanelTest : public EngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(load(kControls));
        frames(1);
    }
    ControlsPanel& panel() { return component<ControlsPanel>("Panel"); }
    std::string text(const char* name) { return std::string(component<Text>(name).text()); }
    // An input file's key-down and key-up, then a frame.
    void press(KeyCode k) {
        // The key takes the input script's path instead of a direct call to the panel. Both
        // commands are stamped frame 1 and applied in one applyInput call for frame 1, so the key
        // has gone down and up again before the frame runs.
        engine::InputCommand down, up;
        down.kind = engine::InputCommand::Kind::KeyDown;
        up.kind = engine::InputCommand::Kind::KeyUp;
        down.number = up.number = static_cast<int>(k);
        down.frame = up.frame = 1;
        const std::vector<engine::InputCommand> commands = {down, up};
        std::size_t cursor = 0;
        engine::applyInput(e, commands, 1, cursor);
        frames(1);
    }
};

TEST_F(ControlsPanelTest, TheLabelsShowTheKeysAndAPressAsksForOne) {
    EXPECT_EQ(text("Forward1"), "W");
    EXPECT_EQ(text("Forward2"), "Up");
    // Place 1 is walk forward's second key (1 / 2 = 0, 1 % 2 = 1), so the second label turns into
    // the prompt.
    panel().Listen(1);
    EXPECT_EQ(text("Forward2"), "Press a key");
    EXPECT_EQ(text("Message"), "Press a key for walk forward (Backspace: none)");
    EXPECT_TRUE(Controls::listening());
    press(KeyCode::I);
    EXPECT_EQ(Controls::key(Control::WalkForward, 1), KeyCode::I);
    EXPECT_EQ(text("Forward2"), "I");
    EXPECT_EQ(text("Message"), "Walk forward: I");
    EXPECT_FALSE(Input::getKey(KeyCode::I)) << "the key went to the panel alone";
    EXPECT_FALSE(Controls::listening());
}

// A refusal leaves the old key in the place and explains itself on the message line, whether the
// key belongs to another control or to the same one. Backspace is not bound like the other keys:
// it empties the place.
TEST_F(ControlsPanelTest, WhatTheNextKeyDoesToThePlace) {
    struct Case {
        const char* what;
        int place;
        KeyCode key;
        KeyCode bound;  // in the place afterwards
        const char* message;
    } cases[] = {
        {"a key another control holds is refused", 0, KeyCode::Space, KeyCode::W, "Space is already bound to jump"},
        {"the place's own other key is refused too", 0, KeyCode::UpArrow, KeyCode::W,
         "Up is already bound to walk forward"},
        {"Backspace leaves the place empty", 0, KeyCode::Backspace, KeyCode::None, "Walk forward: no key"},
        {"a place past the labels binds as any", kJump1, KeyCode::J, KeyCode::J, "Jump: J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows change the bindings: the third empties place 0 and the fourth gives jump a J.
        // Starting each from the defaults keeps a row from depending on the one before.
        Controls::restoreDefaults();
        panel().Listen(c.place);
        press(c.key);
        EXPECT_EQ(Controls::key(static_cast<Control>(c.place / 2), c.place % 2), c.bound);
        EXPECT_EQ(text("Message"), c.message);
    }
    // The last row put the defaults back and then changed jump alone, so the label emptied by the
    // Backspace row reads W again.
    EXPECT_EQ(text("Forward1"), "W");
    EXPECT_TRUE(errors.empty());
}

TEST_F(ControlsPanelTest, ASecondPressOrClosingThePanelStopsAsking) {
    panel().Listen(0);
    panel().Listen(0);
    EXPECT_FALSE(Controls::listening());
    EXPECT_EQ(text("Forward1"), "W");
    press(KeyCode::J);
    EXPECT_EQ(Controls::key(Control::WalkForward, 0), KeyCode::W);

    // The panel is closed while it is still asking, so closing has to end the listening by itself;
    // otherwise a hidden panel would take the player's next key.
    panel().Listen(0);
    object("Panel").setActive(false);
    EXPECT_FALSE(Controls::listening()) << "a closed panel takes no key";
    object("Panel").setActive(true);
    EXPECT_EQ(text("Forward1"), "W") << "opened again, it asks nothing";
    EXPECT_EQ(text("Message"), "");
}

TEST_F(ControlsPanelTest, DefaultsPutEveryKeyBackAndAPlaceOutOfRangeIsOneLine) {
    ASSERT_TRUE(Controls::bind(Control::WalkForward, 0, KeyCode::I));
    frames(1);
    panel().RestoreDefaults();
    EXPECT_EQ(text("Forward1"), "W");
    EXPECT_EQ(text("Message"), "Every key is back as it came");
    Value place;
    place.kind = Value::Kind::Int;
    // One past the last place: the places run from 0 to 21, so 22 is the first number to be
    // refused. It goes in by the operation's name with a Value, not as a direct call.
    place.i = kControlCount * kKeysPerControl;
    callBound(panel(), "Listen", place);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "ControlsPanel: no key place 22 (0 to 21)");
    EXPECT_FALSE(Controls::listening());
}

// ---- The settings panel's player behaviour ---------------------------------------------

constexpr const char* kSettings = R"({ "objects": [
  { "id": "panel", "name": "Panel", "active": false, "components": {
      "PlayerSettingsPanel": { "TextSize": "#size", "SubtitleSpeed": "#speed", "InvertLookText": "#invert",
                               "Sensitivity": "#slider", "SensitivityText": "#number" } } },
  { "id": "size", "name": "Size", "parent": "panel", "components": { "Dropdown": {
      "options": ["Small", "Normal", "Large", "Huge"],
      "onValueChanged": [ { "target": "#panel", "type": "PlayerSettingsPanel", "op": "TextSizeChosen" } ] } } },
  { "id": "speed", "name": "Speed", "parent": "panel", "components": { "Dropdown": {
      "options": ["Slower", "As written", "Faster", "All at once"],
      "onValueChanged": [ { "target": "#panel", "type": "PlayerSettingsPanel", "op": "SubtitleSpeedChosen" } ] } } },
  { "id": "invert", "name": "Invert", "parent": "panel", "components": { "Text": {}, "Button": {
      "onClick": [ { "target": "#panel", "type": "PlayerSettingsPanel", "op": "ToggleInvertLook" } ] } } },
  { "id": "slider", "name": "Slider", "parent": "panel", "components": { "Slider": { "minValue": 0.2, "maxValue": 5,
      "onValueChanged": [ { "target": "#panel", "type": "PlayerSettingsPanel", "op": "SensitivityMoved" } ] } } },
  { "id": "number", "name": "Number", "parent": "panel", "components": { "Text": {} } }
] })";

// The scene's panel starts inactive, so a test can put settings in force first and then call
// open(). The activation is what makes the panel show them.
class PlayerSettingsPanelTest : public EngineTest {
protected:
    void SetUp() override { ASSERT_TRUE(load(kSettings)); }
    void open() { object("Panel").setActive(true); }
};

TEST_F(PlayerSettingsPanelTest, OpeningShowsTheSettingsInForceAndChangesNone) {
    PlayerSettings::setTextSize(PlayerSettings::TextSize::Large);
    PlayerSettings::setSubtitleSpeed(PlayerSettings::SubtitleSpeed::Instant);
    PlayerSettings::setInvertLook(true);
    // The slider ends at 5, so it shows 5 while the number beside it reads 8.0 from the setting.
    // The slider's change event is bound to SensitivityMoved, which must not store the clamped 5
    // while the panel is only being filled.
    PlayerSettings::setMouseSensitivity(8);  // past the slider's end
    open();
    EXPECT_EQ(component<Dropdown>("Size").value(), 2);
    EXPECT_EQ(component<Dropdown>("Speed").value(), 3);
    EXPECT_EQ(component<Text>("Invert").text(), "On");
    EXPECT_FLOAT_EQ(component<Slider>("Slider").value(), 5) << "as far as it goes";
    EXPECT_EQ(component<Text>("Number").text(), "8.0");
    EXPECT_FLOAT_EQ(PlayerSettings::mouseSensitivity(), 8) << "showing it moved the slider, not the setting";
}

TEST_F(PlayerSettingsPanelTest, AChoiceIsInForceAtOnce) {
    open();
    component<Dropdown>("Size").setValue(0);
    EXPECT_EQ(PlayerSettings::textSize(), PlayerSettings::TextSize::Small);
    component<Dropdown>("Speed").setValue(0);
    EXPECT_EQ(PlayerSettings::subtitleSpeed(), PlayerSettings::SubtitleSpeed::Slow);
    ASSERT_TRUE(component<Button>("Invert").click());
    EXPECT_TRUE(PlayerSettings::invertLook());
    EXPECT_EQ(component<Text>("Invert").text(), "On");
    ASSERT_TRUE(component<Button>("Invert").click());
    EXPECT_FALSE(PlayerSettings::invertLook());
    component<Slider>("Slider").setValue(2.5f);
    EXPECT_FLOAT_EQ(PlayerSettings::mouseSensitivity(), 2.5f);
    EXPECT_EQ(component<Text>("Number").text(), "2.5");
    EXPECT_TRUE(errors.empty());
    // Huge is the fourth entry but the sizes end at 2, so entry 3 is refused with one line and the
    // Small chosen above stays in force.
    component<Dropdown>("Size").setValue(3);
    ASSERT_EQ(errors.size(), 1u) << "an entry with no size";
    EXPECT_EQ(errors[0], "PlayerSettingsPanel: text size entry 3 has no size (0 to 2)");
    EXPECT_EQ(PlayerSettings::textSize(), PlayerSettings::TextSize::Small);
}

}  // namespace
