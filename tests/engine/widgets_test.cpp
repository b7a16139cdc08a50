// The headless models of widgets, animation and sound: the state the desktop
// window will draw and the tests read.
#include "TestSupport.h"
#include "platform/Animation.h"
#include "platform/Audio.h"

namespace {

// Each test loads a small scene, drives one or more components through their public calls and
// reads the resulting state back. Effects of events are observed through a second object that
// starts inactive and is switched on by the event's binding. The timeline test also advances the
// engine frame by frame, since its outcome depends on elapsed time.
class Widgets : public EngineTest {};

TEST_F(Widgets, AButtonFiresOnlyWhileItsObjectIsActiveAndItIsInteractable) {
    ASSERT_TRUE(load(R"({ "objects": [
      { "id": "flag", "name": "Flag", "active": false },
      { "id": "b", "name": "B", "components": { "Button": {
          "onClick": [ { "target": "#flag", "type": "SceneObject", "op": "SetActive", "arg": true } ] } } } ] })"));
    Button& b = *World::find("B")->getComponent<Button>();
    struct Row {
        bool active, interactable, enabled, fires;
    };
    // The first row meets all three conditions and fires; each later row takes away just one, so
    // every condition is shown to block the click by itself.
    for (const Row& r : {Row{true, true, true, true}, Row{false, true, true, false}, Row{true, false, true, false},
                         Row{true, true, false, false}}) {
        b.object().setActive(r.active);
        b.interactable = r.interactable;
        b.setEnabled(r.enabled);
        EXPECT_EQ(b.click(), r.fires);
        EXPECT_EQ(object("Flag").activeSelf(), r.fires);
        // Flag must be off again before the next row, or an earlier click would look like a new
        // one.
        object("Flag").setActive(false);
    }
}

TEST_F(Widgets, ValuesStayWithinTheirRanges) {
    ASSERT_TRUE(load(R"({ "objects": [ { "id": "w", "name": "W", "components": {
      "Image": { "fillAmount": 1.5 }, "Slider": { "minValue": 0, "maxValue": 10 }, "Text": {} } } ] })"));
    SceneObject& w = *World::find("W");
    Image& img = *w.getComponent<Image>();
    EXPECT_EQ(img.fillAmount(), 1.f) << "a scene file's value is kept within [0, 1] too";
    // Below, inside and above the range: -0.5 becomes 0, 0.25 is kept and 7 becomes 1.
    for (auto [in, out] : {std::pair{-0.5f, 0.f}, {0.25f, 0.25f}, {7.f, 1.f}}) {
        img.setFillAmount(in);
        EXPECT_EQ(img.fillAmount(), out);
    }
    Slider& s = *w.getComponent<Slider>();
    s.setValue(12);
    EXPECT_EQ(s.value(), 10.f);
    s.setValue(-1);
    EXPECT_EQ(s.value(), 0.f);
    Text& t = *w.getComponent<Text>();
    // Absent and empty text both read as "", so only hasText tells them apart; setting "" counts
    // as having text.
    t.clearToAbsent();
    EXPECT_FALSE(t.hasText());
    EXPECT_EQ(t.text(), "");
    t.setText("");
    EXPECT_TRUE(t.hasText());
    AudioListener::setVolume(3);
    EXPECT_EQ(AudioListener::volume(), 1.f);
}

TEST_F(Widgets, ATimelinePlaysInScaledTimeFiresItsEndAndCanSwitchItselfOff) {
    ASSERT_TRUE(load(R"({ "objects": [
      { "id": "done", "name": "Done", "active": false },
      { "id": "t", "name": "Timeline", "components": {
          "TimelinePlayer": { "duration": 1, "playOnAwake": true, "deactivateOnEnd": true,
                              "stopped": [ { "target": "#done", "type": "SceneObject", "op": "SetActive", "arg": true } ] },
          "AudioSource": { "clip": "intro", "playOnAwake": true } } } ] })"));
    Ref<SceneObject> timeline = World::find("Timeline");
    TimelinePlayer& player = *timeline->getComponent<TimelinePlayer>();
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(timeline->getComponent<AudioSource>()->isPlaying());
    // The timeline lasts 1 second. It must still be running after 59 frames and be over after 61,
    // which leaves a frame of slack for rounding in the summed time steps.
    frames(59);
    EXPECT_TRUE(timeline->activeSelf());
    frames(2);
    EXPECT_FALSE(timeline->activeSelf()) << "switched itself off at its end";
    // World::find skips inactive objects, so finding Done proves that the stopped event switched
    // it on.
    EXPECT_TRUE(World::find("Done"));
    EXPECT_FALSE(timeline->getComponent<AudioSource>()->isPlaying()) << "sound stops with its object";
}

TEST_F(Widgets, AnimatorParametersReadBackAsWritten) {
    ASSERT_TRUE(load(R"({ "objects": [ { "id": "a", "name": "Hands", "components": { "Animator": {} } } ] })"));
    Animator& a = *World::find("Hands")->getComponent<Animator>();
    a.setInteger("State", 3);
    a.setBool("Holding", true);
    a.setFloat("Blend", 0.25f);
    // A second write to the same name replaces the 3 written above.
    a.setInteger("State", 4);
    EXPECT_EQ(a.getInteger("State"), 4);
    EXPECT_TRUE(a.getBool("Holding"));
    EXPECT_EQ(a.getFloat("Blend"), 0.25f);
    // A parameter that was never set reads as 0 rather than failing.
    EXPECT_EQ(a.getInteger("Missing"), 0);
    a.play("Cut");
    EXPECT_EQ(a.currentState(), "Cut");
}

}  // namespace
