// The step-by-step fill bars: filling and the completion call, the saw's walk
// through its level object's children, the saw's sound and particles, a
// completion cut short, and scene-data faults met on the way.
#include <string>
#include <utility>
#include <vector>

#include "SurgeryScene.h"
#include "platform/Audio.h"
#include "platform/Effects.h"
#include "player/AssignEventsScript.h"
#include "surgery/FillBar.h"

namespace {

using surgerytest::floatArg;
using surgerytest::hit;
using surgerytest::HitProbe;
using surgerytest::objectArg;

// The bar's own BarFilled binding reports 100; each level's binder reports
// its own number: syringe 10 + level, saw 20 + level, the saw level 2
// object's children 30, 31, 32, the generic task 50.
std::string fillBarScene() {
    // The text stays an open JSON list until the end of the function, so later pieces bring their
    // own leading comma. Levels pick a child by its index, so the order matters: Syringe1, without
    // a binder, has to stay second because level 1 looks there.
    std::string s = R"({ "name": "Test", "objects": [ )" + std::string(surgerytest::kProbeObject) + R"(,
  { "id": "env", "name": "Environment" },
  { "id": "post", "name": "PostVolume", "components": { "PostProcessVolume": {} } },
  { "id": "manager", "name": "GameManager", "components": {
      "GameManager": { "Enviorment": "#env", "PostVolume": "#post" }, "SaveManager": {} } },
  { "id": "canvas", "name": "Canvas" },
  { "id": "bar", "name": "Bar", "parent": "canvas", "components": {
      "Image": { "fillAmount": 0 },
      "FillBar": { "parentForSyringEvents": "#syringe", "parentForSawEvents": "#saw",
                   "SawparticleSystem": "#sawFx", "sawAudioSource": "#sawSound", "BarFilled": )" + hit(100) + R"( } } },
  { "id": "silentBar", "name": "SilentBar", "parent": "canvas", "components": {
      "Image": { "fillAmount": 0 }, "FillBar": { "parentForSawEvents": "#saw", "SawparticleSystem": "#sawFx" } } },
  { "id": "sawFx", "name": "SawParticles", "components": { "ParticleSystem": { "duration": 0.5 } } },
  { "id": "sawSound", "name": "SawSound", "components": { "AudioSource": { "clip": "saw" } } },
  { "id": "syringe", "name": "SyringeEvents" },
  { "id": "syr0", "name": "Syringe0", "parent": "syringe", "components": { "assignEventsScript": {
      "mainScript": "#bar", "newEvents": )" + hit(10) + R"( } } },
  { "id": "syr1", "name": "Syringe1", "parent": "syringe" },
  { "id": "syr2", "name": "Syringe2", "parent": "syringe", "components": { "assignEventsScript": {
      "mainScript": "#bar", "newEvents": )" + hit(12) + R"( } } },
  { "id": "saw", "name": "SawEvents" })";
    for (int i = 0; i < 3; ++i) {
        std::string n = std::to_string(i);
        s += R"(,
  { "id": "saw)" + n + R"(", "name": "Saw)" + n + R"(", "parent": "saw", "components": { "assignEventsScript": {
      "mainScript": "#bar", "newEvents": )" + hit(20 + i) + R"( } } })";
    }
    // These hang under Saw2 and not under SawEvents, so they do not shift the level indexes: Saw3,
    // added after them, is still child 3 of SawEvents.
    for (int i = 0; i < 3; ++i) {
        std::string n = std::to_string(i);
        s += R"(,
  { "id": "saw2_)" + n + R"(", "name": "Part)" + n + R"(", "parent": "saw2", "components": { "assignEventsScript": {
      "mainScript": "#bar", "newEvents": )" + hit(30 + i) + R"( } } })";
    }
    // The fault cases rely on these gaps: Saw3 and Bare have no binder, and Orphan's binder names
    // no mainScript. Filling one in would take away the fault its case expects.
    s += R"(,
  { "id": "saw3", "name": "Saw3", "parent": "saw" },
  { "id": "task", "name": "Task", "components": { "assignEventsScript": {
      "mainScript": "#bar", "newEvents": )" + hit(50) + R"( } } },
  { "id": "orphan", "name": "Orphan", "components": { "assignEventsScript": { "newEvents": )" + hit(60) + R"( } } },
  { "id": "bare", "name": "Bare" },
  { "id": "hud", "name": "Hud" })";
    // The buttons a level would bind to the bars.
    const std::vector<std::pair<std::string, std::string>> buttons = {
        {"Syringe25", R"("op": "FilBar", "arg": 0.25)"},
        {"Syringe30", R"("op": "FilBar", "arg": 0.3)"},
        {"Saw25", R"("op": "FillBarForSaw", "arg": 0.25)"},
        {"TaskStep", R"("op": "FillerBarIncrement", "arg": "#task")"},
    };
    for (const auto& [name, binding] : buttons)
        s += R"(,
  { "id": ")" + name + R"(", "name": ")" + name + R"(", "parent": "hud", "components": { "Button": {
      "onClick": [ { "target": "#bar", "type": "FillBar", )" + binding + R"( } ] } } })";
    s += "\n] }";
    return s;
}

// The bar, probe, sound and particles belong to the loaded scene, so loading again through scene()
// gives a loop's next case an empty bar and an empty hit list. The accessors look objects up by
// name when called and so reach the new ones.
class FillBarScene : public EngineTest {
protected:
    // 1/64 is exact in binary, so frame times add up without rounding: 16 frames are 0.25 s, and
    // 32 frames are the 0.5 s that the saw particles last.
    static constexpr float kFrame = 1.f / 64;

    FillBarScene() { surgerytest::registerProbe(); }

    // A fresh game scene playing `level`, past its first frame.
    void scene(int level) {
        prefs.setInt("Level", level);
        errors.clear();
        lines.clear();
        // A fatal gtest assertion would only return from this helper and let the test run on
        // without a scene; the exception ends the test.
        if (!load(fillBarScene())) throw std::runtime_error("test scene refused");
        // The first frame sets the saw count to 0, so a test that wants another count has to write
        // it after scene() returns.
        frames(1, kFrame);
    }
    FillBar& bar() { return component<FillBar>("Bar"); }
    float fill() { return component<Image>("Bar").fillAmount(); }
    HitProbe& probe() { return component<HitProbe>("Probe"); }
    ParticleSystem& particles() { return component<ParticleSystem>("SawParticles"); }
    AudioSource& sound() { return component<AudioSource>("SawSound"); }

    void call(const char* op, const Value& arg, Behaviour* target = nullptr) {
        callBound(target ? *target : bar(), op, arg);
    }
    void saw(float range) { call("FillBarForSaw", floatArg(range)); }
    void syringe(float range) { call("FilBar", floatArg(range)); }
    // Fills the saw bar by halves and makes the completion call.
    void sawCompletion() {
        // From an empty bar the calls give 0.5, then 1, then the completion, which empties it
        // again, so the helper can be repeated.
        for (int i = 0; i < 3; ++i) saw(0.5f);
    }
};

// ---- Filling and completion ------------------------------------------------------

TEST_F(FillBarScene, TheFirstPressOnAFullBarFiresTheLevelsEventsAndEmptiesIt) {
    struct Case {
        const char* what;
        const char* button;
        float step;
        int level;
        int pressesToFull;
        std::vector<int> fired;  // the bar's own binding, then the level's events
    };
    // By 0.3 the fill goes through about 0.3, 0.6 and 0.9, and the fourth step would make 1.2 but
    // stops at 1. By 0.001, rounding leaves the sum still below 1 after 1000 steps, so it takes
    // one more.
    const std::vector<Case> cases = {
        {"syringe bar by 0.25", "Syringe25", 0.25f, 0, 4, {100, 10}},
        {"syringe bar by 0.3: the fourth step is clamped to full", "Syringe30", 0.3f, 2, 4, {100, 12}},
        {"saw bar by 0.25, first completion: the level object's own events", "Saw25", 0.25f, 1, 4, {100, 21}},
        {"generic bar: 1001 steps of 0.001 in float", "TaskStep", FillBar::kFillerIncrement, 0, 1001, {100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(c.level);
        Button& button = component<Button>(c.button);
        for (int i = 1; i < c.pressesToFull; ++i) {
            button.click();
            ASSERT_LT(fill(), 1.f) << "after press " << i;
        }
        EXPECT_TRUE(probe().order.empty());
        button.click();
        EXPECT_EQ(fill(), 1.f) << "full after press " << c.pressesToFull;
        EXPECT_TRUE(probe().order.empty()) << "reaching full fires nothing yet";

        button.click();
        EXPECT_EQ(probe().order, c.fired);
        EXPECT_EQ(fill(), 0.f) << "the completion press empties the bar";
        EXPECT_FALSE(bar().isBarFilled);

        button.click();
        EXPECT_EQ(fill(), c.step) << "filling again from empty";
        EXPECT_EQ(probe().order, c.fired);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

TEST_F(FillBarScene, TheSyringeBarByAQuarterReadsQuarterHalfThreeQuartersFull) {
    scene(0);
    std::vector<float> shown;
    // The fifth call is the completion and the sixth starts over. Multiples of 0.25 are exact in
    // float, so the values are compared without a tolerance.
    for (int i = 0; i < 6; ++i) {
        syringe(0.25f);
        shown.push_back(fill());
    }
    EXPECT_EQ(shown, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.f, 0.f, 0.25f}));
    EXPECT_EQ(probe().order, (std::vector<int>{100, 10}));
}

// ---- The saw's walk --------------------------------------------------------------

TEST_F(FillBarScene, EachSawCompletionRunsTheNextChildOfTheLevelObject) {
    scene(2);
    struct Expect {
        std::vector<int> fired;
        int activeChildEvent;
    };
    // Count 0 runs the level object and a count n above 0 runs its child n - 1; then the count
    // goes up by one. On the third completion the count is 2, so child 1 runs and reports 31.
    const std::vector<Expect> walk = {
        {{100, 22}, 1},  // the level object itself
        {{100, 30}, 2},  // its first child
        {{100, 31}, 3},  // the third completion: child 1
        {{100, 32}, 4},
    };
    for (std::size_t i = 0; i < walk.size(); ++i) {
        SCOPED_TRACE("completion " + std::to_string(i + 1));
        probe().order.clear();
        sawCompletion();
        EXPECT_EQ(probe().order, walk[i].fired);
        EXPECT_EQ(bar().ActiveChildEvent, walk[i].activeChildEvent);
        // Two numbers are reported but one listener is counted, so the bar's own scene binding is
        // not in the count. Adding a follow-up without dropping the last one would give 2 at the
        // second completion.
        EXPECT_EQ(bar().BarFilled.listenerCount(), 1u) << "one follow-up bound at a time";
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(FillBarScene, ANegativeSawCountRunsNothingButStillRebindsTheBar) {
    scene(2);
    bar().ActiveChildEvent = -1;
    sawCompletion();
    EXPECT_TRUE(probe().order.empty());
    EXPECT_EQ(bar().ActiveChildEvent, 0);
    EXPECT_EQ(fill(), 0.f);
    // Invoking the event directly shows which follow-up is bound: 22 is Saw2's number, although
    // the completion itself fired nothing.
    bar().BarFilled.invoke();
    EXPECT_EQ(probe().order, (std::vector<int>{100, 22})) << "the level object's binder holds the bar";

    probe().order.clear();
    sawCompletion();
    EXPECT_EQ(probe().order, (std::vector<int>{100, 22}));
    EXPECT_EQ(bar().ActiveChildEvent, 1);
}

TEST_F(FillBarScene, TheSawCountStartsAtZeroOnTheFirstFrame) {
    prefs.setInt("Level", 2);
    std::string text = fillBarScene();
    const std::string field = R"("parentForSawEvents": "#saw",)";
    // The same field text also stands in SilentBar's record; find() returns the first match, which
    // is the one in Bar's.
    text.replace(text.find(field), field.size(), field + R"( "ActiveChildEvent": 2,)");
    ASSERT_TRUE(load(text));
    frames(1, kFrame);
    // Had the 2 from the scene data been kept, the completion below would run child 1 and report
    // 31 instead of 22.
    EXPECT_EQ(bar().ActiveChildEvent, 0);
    sawCompletion();
    EXPECT_EQ(probe().order, (std::vector<int>{100, 22}));
}

// ---- The saw's sound and particles -----------------------------------------------

TEST_F(FillBarScene, SawingStartsTheSoundAndParticlesWhenTheyAreNotRunningAndNeverStopsThem) {
    scene(0);
    syringe(0.25f);
    EXPECT_FALSE(sound().isPlaying()) << "the syringe bar leaves the saw alone";
    EXPECT_FALSE(particles().isPlaying());
    // The step takes 0.25 down to 0 and not to -0.75, so the four saw steps below end exactly at
    // full.
    syringe(-1);  // back to empty

    saw(0.25f);
    EXPECT_TRUE(sound().isPlaying());
    EXPECT_TRUE(particles().isPlaying());

    // After 0.25 s the particles are halfway through their duration and still running. No frame
    // runs between reading their time and checking it, so a restart would show as a time set back.
    frames(16, kFrame);
    const float into = particles().time();
    ASSERT_GT(into, 0.f);
    saw(0.25f);
    EXPECT_EQ(particles().time(), into) << "running particles are not restarted";

    // That makes 0.75 s since the start, so the particles have ended by themselves, while the
    // sound has to be paused by hand.
    frames(32, kFrame);  // the particles' half second is over
    sound().pause();
    ASSERT_FALSE(particles().isPlaying());
    saw(0.25f);
    EXPECT_TRUE(sound().isPlaying()) << "started again";
    EXPECT_TRUE(particles().isPlaying()) << "started again";

    saw(0.25f);
    ASSERT_EQ(fill(), 1.f);
    saw(0.25f);  // the completion call
    EXPECT_EQ(probe().order, (std::vector<int>{100, 20}));
    EXPECT_TRUE(sound().isPlaying()) << "not stopped at completion";
    EXPECT_TRUE(particles().isPlaying()) << "not stopped at completion";
    frames(8, kFrame);
    EXPECT_TRUE(sound().isPlaying());
}

// ---- A completion cut short --------------------------------------------------------

TEST_F(FillBarScene, ASyringeLevelWithoutABinderLogsNUllAndTheBarStaysFullUntilTheNextCall) {
    // Syringe1 has no binder, so the completion sets isBarFilled and then stops before it fires or
    // empties anything. The next call finds the flag set and only empties the bar and clears the
    // flag; the one after that is a normal step.
    scene(1);
    for (int i = 0; i < 4; ++i) syringe(0.25f);
    lines.clear();
    syringe(0.25f);
    EXPECT_EQ(lines, (std::vector<std::string>{"FillBarComplete", "NUll"}));
    EXPECT_EQ(fill(), 1.f);
    EXPECT_TRUE(bar().isBarFilled);

    syringe(0.25f);
    EXPECT_EQ(fill(), 0.f) << "emptied, silently";
    EXPECT_FALSE(bar().isBarFilled);
    EXPECT_EQ(lines.size(), 2u);
    syringe(0.25f);
    EXPECT_EQ(fill(), 0.25f);
    EXPECT_TRUE(probe().order.empty());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(FillBarScene, ResetBarFilledMakesAFullFlaggedBarCompleteAgain) {
    struct Case {
        const char* what;
        bool reset;
        std::vector<int> fired;
    };
    // Both cases reach the same state, a full bar with its flag set. With the flag cleared the
    // next call treats the bar as newly full and runs the completion; with it set the call only
    // empties the bar.
    for (const Case& c : {Case{"not reset: emptied silently", false, {}},
                          Case{"reset: the completion runs again", true, {100, 10}}}) {
        SCOPED_TRACE(c.what);
        scene(1);
        for (int i = 0; i < 5; ++i) syringe(0.25f);  // the fifth is cut short at "NUll"
        ASSERT_TRUE(bar().isBarFilled);
        // The change comes after loading and still decides which binder fires, so the completion
        // uses the level stored at that moment.
        prefs.setInt("Level", 0);  // a level whose binder is there
        if (c.reset) call("ResetBarFilled", {});
        EXPECT_EQ(fill(), 1.f) << "resetting leaves the fill";
        syringe(0.25f);
        EXPECT_EQ(probe().order, c.fired);
        EXPECT_EQ(fill(), 0.f);
        EXPECT_FALSE(bar().isBarFilled);
    }
}

// ---- Scene-data faults -------------------------------------------------------------

TEST_F(FillBarScene, AMissingBinderOrLevelChildStopsTheCompletionWithOneLineAndTheGameGoesOn) {
    struct Case {
        const char* what;
        const char* op;
        int level;
        const char* argObject;  // the generic bar's argument; nullptr: none given
        int activeChildEvent;   // set before the completion
        const char* fault;
    };
    // A count of 9 asks for child 9 - 1 = 8, which is past Saw2's three children.
    const std::vector<Case> cases = {
        {"syringe: stored level past the last child", "FilBar", 7, nullptr, 0,
         "child index 7 of \"SyringeEvents\" (3 children)"},
        {"syringe: negative stored level", "FilBar", -1, nullptr, 0, "child index -1 of \"SyringeEvents\""},
        {"saw: the level object has no binder", "FillBarForSaw", 3, nullptr, 0,
         "\"SawEvents/Saw3\" has no assignEventsScript"},
        {"saw: the count is past the level object's children", "FillBarForSaw", 2, nullptr, 9,
         "child index 8 of \"SawEvents/Saw2\" (3 children)"},
        {"generic: the object has no binder", "FillerBarIncrement", 0, "Bare", 0, "\"Bare\" has no assignEventsScript"},
        {"generic: no object given", "FillerBarIncrement", 0, nullptr, 0, "SceneObject reference is empty"},
        {"generic: the binder names no bar", "FillerBarIncrement", 0, "Orphan", 0,
         "the assignEventsScript on \"Orphan\" has no mainScript"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(c.level);
        // Written only after scene(), whose first frame would have set it back to 0.
        bar().ActiveChildEvent = c.activeChildEvent;
        const Value arg = std::string(c.op) == "FillerBarIncrement"
                              ? objectArg(c.argObject ? &object(c.argObject) : nullptr)
                              : floatArg(0.5f);
        // Setting the image directly leaves the bar full with its flag still clear, so the call
        // below is already the completion.
        component<Image>("Bar").setFillAmount(1);
        call(c.op, arg);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("FillBar on \"Canvas/Bar\": ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.fault), std::string::npos) << errors[0];
        EXPECT_TRUE(probe().order.empty()) << "nothing fired";
        EXPECT_EQ(fill(), 1.f) << "the bar stays full";
        EXPECT_TRUE(bar().isBarFilled);
        EXPECT_EQ(bar().ActiveChildEvent, c.activeChildEvent) << "the count only moves on a completion";

        // The flag was set before the fault, so the same call now takes the emptying path and does
        // not meet the faulty data again; that is why the error count stays at 1.
        call(c.op, arg);
        EXPECT_EQ(fill(), 0.f) << "the next call empties it";
        EXPECT_EQ(errors.size(), 1u);
        frames(2, kFrame);
        EXPECT_EQ(errors.size(), 1u) << "the frame loop goes on";
    }
}

TEST_F(FillBarScene, ASawBarWithoutItsSoundNamesTheFieldAndStillFills) {
    scene(0);
    // SilentBar names its particles but no sound. The fill still reads 0.25 after the fault line,
    // so the missing sound does not cost the step.
    callBound(component<FillBar>("SilentBar"), "FillBarForSaw", floatArg(0.25f));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("FillBar on \"Canvas/SilentBar\": field \"sawAudioSource\""), std::string::npos)
        << errors[0];
    EXPECT_EQ(component<Image>("SilentBar").fillAmount(), 0.25f);
}

}  // namespace
