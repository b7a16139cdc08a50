// The self-filling step bar: how many frames it takes, which step's action
// button it offers, the wait when no step is chosen, and faults in the level
// objects it walks.
#include <string>
#include <vector>

#include "SurgeryScene.h"
#include "player/EventWiring.h"
#include "surgery/InjectionFillerScript.h"

namespace {

using surgerytest::hit;
using surgerytest::HitProbe;

// Three level objects; Level1 has the four step children, each handing out
// the shared action button with its own number; Level0 has only its first two
// children, and Level2's step 1 has no button binder.
std::string fillerScene(float increment, int currentLevel) {
    // The script finds a step by child index under the current level's object, so the three level
    // objects have to stand under "levels" in the order 0, 1, 2. The action button starts
    // inactive, which lets a test see the moment it is offered.
    std::string s = R"({ "name": "Test", "objects": [ )" + std::string(surgerytest::kProbeObject) + R"(,
  { "id": "manager", "name": "Manager", "components": { "ActivityManager": { "currentLevel": )" +
                    std::to_string(currentLevel) + R"( } } },
  { "id": "action", "name": "ActionButton", "active": false, "components": { "Button": {} } },
  { "id": "filler", "name": "Filler", "components": { "Image": { "fillAmount": 0 },
      "InjectionFillerScript": { "activityParent": "#levels", "fillerIncrementAmout": )" +
                    std::to_string(increment) + R"( } } },
  { "id": "levels", "name": "Levels" },
  { "id": "level0", "name": "Level0", "parent": "levels" },
  { "id": "level1", "name": "Level1", "parent": "levels" },
  { "id": "level2", "name": "Level2", "parent": "levels" })";
    // Appends one child to a level. Its binder passes hit(step) to the shared button, so the
    // number the probe records later tells which child was used.
    auto stepObject = [&](const std::string& level, int step, bool binder) {
        std::string id = level + "_" + std::to_string(step);
        s += R"(,
  { "id": ")" + id + R"(", "name": "Step)" + std::to_string(step) + R"(", "parent": ")" + level + R"(")";
        if (binder)
            s += R"(, "components": { "ButtonEventsAssign": { "Button": "#action", "OnButtonClick": )" + hit(step) +
                 " } }";
        s += " }";
    };
    // Steps are written in rising order so that a child's index equals its step number.
    for (int step = 0; step < 4; ++step) stepObject("level1", step, true);
    for (int step = 0; step < 2; ++step) stepObject("level0", step, true);
    for (int step = 0; step < 4; ++step) stepObject("level2", step, step != 1);
    s += "\n] }";
    return s;
}

// Loads a scene with a chosen increment and level, then drives the script by method name: an
// activator picks the step, FillerStart starts the bar, and frames() moves it on. Results are read
// from the Image, the action button and the probe. The probe type is registered in the constructor
// because the scene text already names it.
class FillerScene : public EngineTest {
protected:
    FillerScene() { surgerytest::registerProbe(); }

    void scene(float increment, int currentLevel = 1) {
        errors.clear();
        lines.clear();
        if (!load(fillerScene(increment, currentLevel))) throw std::runtime_error("test scene refused");
        // The increment goes through std::to_string, which keeps six decimals. 0.02 survives that,
        // but something like 0.0000001 would arrive as 0 and the test would measure another speed.
        EXPECT_EQ(filler().fillerIncrementAmout, increment) << "written exactly in the scene text";
        frames(1);  // the bar's first frame
    }
    InjectionFillerScript& filler() { return component<InjectionFillerScript>("Filler"); }
    float fill() { return component<Image>("Filler").fillAmount(); }
    bool buttonLive() { return object("ActionButton").activeSelf(); }
    HitProbe& probe() { return component<HitProbe>("Probe"); }
    void op(const char* name) { callBound(filler(), name); }
    // The step whose events the action button runs now: presses it.
    std::vector<int> press() {
        // Emptied first, so that the returned list holds only the hits of this one press.
        probe().order.clear();
        component<Button>("ActionButton").click();
        return probe().order;
    }
};

TEST_F(FillerScene, AStartedBarFillsPerFrameThenOffersTheSelectedStepAndEmpties) {
    struct Case {
        const char* what;
        float increment;
        const char* activator;
        // Counts the frames after FillerStart up to the one that shows 1. With 0.3 the sums are
        // 0.3, 0.6, 0.9 and 1.2, so it is 4, and the 1.2 is stored as 1.
        int framesToFull;
        int step;  // the level object's child whose button is offered
    };
    const std::vector<Case> cases = {
        {"a quarter per frame, injection", 0.25f, "InjectionActivter", 4, 1},
        {"0.02 per frame: fifty steps stay below 1 in float", 0.02f, "SawActivater", 51, 2},
        {"0.3 per frame: the overshoot is stored as full", 0.3f, "CutterActivater", 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(c.increment);
        op(c.activator);
        op("FillerStart");
        // Stops one frame short of full: for 0.02 it checks fifty frames, the last of which would
        // already be full if the sum were exact.
        for (int i = 1; i < c.framesToFull; ++i) {
            frames(1);
            ASSERT_LT(fill(), 1.f) << "frame " << i;
        }
        frames(1);
        EXPECT_EQ(fill(), 1.f) << "full on frame " << c.framesToFull;
        EXPECT_FALSE(buttonLive()) << "the step is offered a frame later";

        frames(1);
        EXPECT_TRUE(buttonLive());
        EXPECT_EQ(fill(), 0.f);
        // isBarFilled is true while a started bar is running or waiting, and completion clears it;
        // isTaskComplete is what stays set.
        EXPECT_FALSE(filler().isBarFilled);
        EXPECT_TRUE(filler().isTaskComplete);
        EXPECT_EQ(press(), std::vector<int>{c.step});

        frames(10);
        EXPECT_EQ(fill(), 0.f) << "idle until started again";
        // The cutter step alone logs this line, and once; the other two rows expect 0.
        EXPECT_EQ(count("EventInvokeAfterCutterFillerComplete"), c.step == 3 ? 1 : 0);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

TEST_F(FillerScene, AQuarterPerFrameReadsQuarterHalfThreeQuartersFullAndCompletesOnTheFifth) {
    scene(0.25f);
    op("InjectionActivter");
    op("FillerStart");
    // Quarters are exact in float, so the whole sequence can be compared with ==. The fifth value
    // is 0 because completion empties the bar in the same frame that switches the button on.
    std::vector<float> shown;
    for (int i = 0; i < 5; ++i) {
        frames(1);
        shown.push_back(fill());
    }
    EXPECT_EQ(shown, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.f, 0.f}));
    EXPECT_TRUE(buttonLive());
}

// A negative increment does not push the shown fill below 0, and neither value ends the run by
// itself: the bar stays started until something else stops it.
TEST_F(FillerScene, AnIncrementOfZeroOrLessNeverCompletes) {
    for (float increment : {0.f, -0.1f}) {
        SCOPED_TRACE(increment);
        scene(increment);
        op("SawActivater");
        op("FillerStart");
        frames(2000);
        EXPECT_EQ(fill(), 0.f);
        EXPECT_TRUE(filler().isBarFilled) << "still filling";
        EXPECT_FALSE(buttonLive());
    }
}

TEST_F(FillerScene, WithNoStepChosenTheFullBarWaitsThenCompletesTheFrameAfterOneIs) {
    scene(0.5f);
    op("FillerStart");
    // At 0.5 the bar is full after two frames; the other 28 show that it keeps waiting without a
    // step.
    frames(30);
    EXPECT_EQ(fill(), 1.f);
    EXPECT_TRUE(filler().isBarFilled);
    EXPECT_FALSE(buttonLive());
    EXPECT_FALSE(filler().isTaskComplete);

    // The bar is already full, so choosing a step needs no second FillerStart: one more frame
    // completes it.
    op("CutterActivater");
    frames(1);
    EXPECT_TRUE(buttonLive());
    EXPECT_EQ(fill(), 0.f);
    EXPECT_EQ(press(), std::vector<int>{3});
}

TEST_F(FillerScene, AtMostOneStepIsSelectedAndItStaysSelectedForTheNextStart) {
    struct Case {
        std::vector<const char*> activators;
        bool saw, injection, cutter;
        int step;
    };
    // The last activator wins, whatever was chosen before; the third row also comes back to a step
    // that had been replaced.
    const std::vector<Case> cases = {
        {{"SawActivater", "InjectionActivter"}, false, true, false, 1},
        {{"InjectionActivter", "SawActivater"}, true, false, false, 2},
        {{"CutterActivater", "SawActivater", "InjectionActivter", "CutterActivater"}, false, false, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.activators.back());
        scene(0.5f);
        for (const char* a : c.activators) op(a);
        EXPECT_EQ(filler().isSawActive, c.saw);
        EXPECT_EQ(filler().isInjectionActive, c.injection);
        EXPECT_EQ(filler().isCutterActive, c.cutter);
        // The second round calls no activator, so it passes only if completion leaves the
        // selection alone. Three frames are two to fill at 0.5 and one to complete.
        for (int round = 0; round < 2; ++round) {
            op("FillerStart");
            frames(3);
            EXPECT_EQ(press(), std::vector<int>{c.step}) << "round " << round;
        }
    }
}

TEST_F(FillerScene, FillerResetStopsAndEmptiesABarMidway) {
    scene(0.25f);
    op("InjectionActivter");
    op("FillerStart");
    frames(2);
    ASSERT_EQ(fill(), 0.5f);
    // Takes effect within the call, before another frame. The ten frames after it would be enough
    // to fill and complete a bar that was still running at 0.25.
    op("FillerReset");
    EXPECT_EQ(fill(), 0.f);
    frames(10);
    EXPECT_EQ(fill(), 0.f);
    EXPECT_FALSE(buttonLive());
}

TEST_F(FillerScene, AMissingStepObjectOrButtonBinderIsOneErrorLineAndTheBarWaitsFull) {
    struct Case {
        const char* what;
        int level;
        const char* activator;
        const char* fault;
    };
    // The activator decides which child is wanted: the cutter asks for 3 where Level0 has only 0
    // and 1, and injection asks for 1, the Level2 child without a binder. Levels 5 and -1 fail one
    // step earlier, at the list of levels, which has indexes 0 to 2.
    const std::vector<Case> cases = {
        {"the level object has no child at the step", 0, "CutterActivater", "child index 3 of \"Levels/Level0\""},
        {"the step object has no binder", 2, "InjectionActivter", "\"Levels/Level2/Step1\" has no ButtonEventsAssign"},
        {"the current level has no object", 5, "SawActivater", "child index 5 of \"Levels\""},
        {"a negative current level", -1, "SawActivater", "child index -1 of \"Levels\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(0.5f, c.level);
        op(c.activator);
        op("FillerStart");
        // Two frames fill the bar and the rest repeat the failing lookup, so a report on each
        // check would leave many lines here.
        frames(20);
        ASSERT_EQ(errors.size(), 1u) << "reported once, though the check repeats every frame";
        // rfind with position 0 matches only at the start, so this is a prefix test.
        EXPECT_EQ(errors[0].rfind("InjectionFillerScript on \"Filler\": ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.fault), std::string::npos) << errors[0];
        EXPECT_EQ(fill(), 1.f);
        EXPECT_FALSE(filler().isTaskComplete);
        EXPECT_FALSE(buttonLive());
    }
}

}  // namespace
