// The level flow's own behaviours on a small game scene of three levels
// (tests/core/fixtures/Gameplay.jsonc: a countdown that fails, a delayed
// drop into a trigger), played in-process; and the shipped game scene
// through the `surgeon` runner.
#include "TestSupport.h"
#include "app/RunnerSupport.h"
#include "ads/AdRequests.h"
#include "platform/Time.h"

namespace {

// Plays levels in two ways. The `Demo` tests step the engine inside the test process: `play`
// stores a level and loads the fixture scene, `frames` or `e.frame` moves the game on, and the
// `World` is then asked what is shown. The `Runner` tests start the built binary on scene, input
// and preference files and check its status, its output and the stored file. `play` has to come
// before any stepping, since it is what puts a scene in the world.
const std::filesystem::path kFixtureScenes = kSourceDir / "tests" / "core" / "fixtures";

class Demo : public EngineTest {
protected:
    // Both steps are done before any scene is loaded, since `play` is called from the test bodies,
    // after construction.
    Demo() {
        placeQuietAdManager(e);
        e.addSceneDirectory(kFixtureScenes);
    }
    // The level is stored before the load, so the scene finds it when it starts. An `ASSERT` in a
    // helper leaves only the helper: after a failed load the calling test still goes on to its own
    // checks.
    void play(int level) {
        prefs.setInt("Level", level);
        ASSERT_TRUE(e.loadSceneNow(kFixtureScenes / "Gameplay.jsonc"));
    }
    // True when the lookup yields an object. A misspelt path would read as inactive, so the checks
    // that `LevelFailed` is off are followed by one that the same path comes on.
    bool active(const char* path) { return static_cast<bool>(World::find(path)); }
};

TEST_F(Demo, LevelOneRunsOutOfTimeAndShowsTheFailurePanel) {
    play(1);
    frames(2);
    EXPECT_EQ(count("level 1"), 1);
    // This makes 297 frames in all, just short of the 300 of a five-second countdown at 60 frames
    // a second. The panel is still off here and on at frame 307, which leaves a few frames for
    // rounding in the summed time steps.
    frames(5 * 60 - 5);
    EXPECT_FALSE(active("LevelFailed"));
    frames(10);
    EXPECT_TRUE(active("LevelFailed"));
    EXPECT_EQ(World::find("Levels/Level1/CountdownText")->getComponent<Text>()->text(), "0");
    EXPECT_EQ(World::find("LevelFailed/Reason")->getComponent<Text>()->text(), "Time ran out.") << "the level says why";
    EXPECT_EQ(adRequests(lines).showAds, 2) << "the failure and its panel each ask for an interstitial";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Demo, LevelTwoCountsDownThenTheOrganFallsIntoTheTray) {
    play(2);
    frames(2);
    std::vector<std::string> shown;
    Ref<SceneObject> label;
    // The bound of 400 ends the loop when the level never completes, so that the checks below fail
    // instead of the test hanging.
    for (int i = 0; i < 400 && !active("LevelComplete"); ++i) {
        // The label is looked up afresh each frame, and a frame in which it is not found adds
        // nothing to `shown`.
        if (Ref<SceneObject> l = World::find("Levels/Level2/DelayLabel")) {
            std::string t(l->getComponent<Text>()->text());
            // Only a change of text is kept: a "3" shown for many frames gives one entry. A number
            // that is left out or comes back therefore breaks the comparison with 3, 2, 1, 0.
            if (shown.empty() || shown.back() != t) shown.push_back(t);
        }
        e.frame(kDt);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "0"}));
    EXPECT_TRUE(active("LevelComplete")) << "the trigger volume completed the level";
    EXPECT_LT(World::find("Levels/Level2/Patient/Organ")->position().y, 1.5f) << "physics moved the organ";
    EXPECT_EQ(count("setRigidBodyEnabled======================False"), 1);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Demo, PauseFreezesTheCountdownAndResumeGoesOn) {
    play(1);
    frames(62);
    ASSERT_TRUE(World::find("Hud/PauseButton")->getComponent<Button>()->click());
    EXPECT_TRUE(active("Pause"));
    // Six hundred frames are twice the whole countdown, so a clock that still ran during the pause
    // would have failed the level by now.
    frames(600);
    EXPECT_FALSE(active("LevelFailed"));
    ASSERT_TRUE(World::find("Pause/ResumeButton")->getComponent<Button>()->click());
    // With the 62 frames before the pause, the countdown has now had 362 live frames, more than
    // the 300 it needs.
    frames(5 * 60);
    EXPECT_TRUE(active("LevelFailed"));
}

// ---- Through the runner ----------------------------------------------------------

using Runner = ScratchDir;

TEST_F(Runner, PlayingLevelZeroThroughAdvancesTheStoreAndReloadsOnLevelOne) {
    std::string prefs = (dir / "prefs.txt").string();
    std::string args = "--headless --scene " + (kContent / "scenes/Gameplay.jsonc").string() + " --frames 345 --input " +
                       (kContent / "input/level0.txt").string() + " --prefs " + prefs;
    RunResult first = runSurgeon(args);
    EXPECT_EQ(first.status, 0) << first.out;
    const std::string permission = "permission: requested android.permission.POST_NOTIFICATIONS\n";
    // The same pair of lines comes twice with the level number one higher, which is how the reload
    // shows in the output.
    EXPECT_EQ(first.out, permission + "level 0\n" + permission + "level 1\n");
    std::string stored = read("prefs.txt");
    // The line breaks on both sides pin the whole entry: `UnlockedLevels=1` cannot stand in for
    // `Level=1`, nor can `Level=10`.
    EXPECT_NE(stored.find("\nLevel=1\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\nUnlockedLevels=1\n"), std::string::npos) << stored;
}

TEST_F(Runner, SameInputsPrintTheSameLines) {
    std::string args = "--headless --scene " + (kContent / "scenes/Gameplay.jsonc").string() + " --frames 400 --seed 7";
    // Two stores with equal contents, because a run writes to its store: a second run on the first
    // one's file would start from another level.
    write("a.txt", "# x\nLevel=19\nUnlockedLevels=19\n");
    write("b.txt", "# x\nLevel=19\nUnlockedLevels=19\n");
    std::string input = write("in.txt", "2 call GameManager ActivityManager NextActivityUnlock\n");
    RunResult a = runSurgeon(args + " --prefs " + (dir / "a.txt").string() + " --input " + input);
    RunResult b = runSurgeon(args + " --prefs " + (dir / "b.txt").string() + " --input " + input);
    EXPECT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(read("a.txt"), read("b.txt")) << "the draw after the last level follows the seed";
}

TEST_F(Runner, RefusesBadInputScenesAndOptionsWithAClearMessage) {
    std::string scene = (kContent / "scenes/Gameplay.jsonc").string();
    struct Row {
        std::string args;
        std::string expect;  // a part of the output
    };
    std::string badInput = write("bad.txt", "10 press Next\n\n12 jump high\n");
    std::string badScene = write("Bad.jsonc", "{ \"objects\": [ { \"id\": \"a\", \"components\": { \"Nope\": {} } } ] }");
    const Row rows[] = {
        {"--headless --scene " + scene + " --frames 5 --input " + badInput, "bad.txt:3: unknown command \"jump\""},
        {"--headless --scene " + badScene + " --frames 5", "Bad.jsonc:1: object \"a\": unknown behaviour type \"Nope\""},
        {"--headless --scene " + scene + " --frames many", "bad or incomplete option"},
        {"--headless --scene " + (dir / "missing.jsonc").string() + " --frames 1", "missing.jsonc: cannot open"},
    };
    for (const Row& r : rows) {
        RunResult run = runSurgeon(r.args + " --prefs " + (dir / "p.txt").string());
        // Only a failure is asked for, as the rows do not share one status: a bad option ends with
        // 2, a scene that cannot be loaded with 1.
        EXPECT_NE(run.status, 0) << r.args;
        EXPECT_NE(run.out.find(r.expect), std::string::npos) << r.args << "\n" << run.out;
    }
}

TEST_F(Runner, ValidateReportsEveryFaultAndPassesTheShippedScenes) {
    RunResult ok = runSurgeon("validate " + (kContent / "scenes/Gameplay.jsonc").string() + " " +
                        (kContent / "scenes/MainMenu.jsonc").string());
    EXPECT_EQ(ok.status, 0) << ok.out;
    std::string bad = write("Two.jsonc", R"({ "objects": [
  { "id": "a", "components": { "Timer": { "TotalTme": 3 } } },
  { "id": "b", "parent": "nowhere" } ] })");
    RunResult run = runSurgeon("validate " + bad);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Two.jsonc:2: object \"a\": Timer: unknown field \"TotalTme\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Two.jsonc:3: object \"b\""), std::string::npos) << run.out;
}

TEST_F(Runner, WhatHooksStoreWhileTheGameEndsIsOnDisk) {
    // The intro's controller stores "skipTimeline" when it is switched off,
    // which the end of the run does.
    std::string scene = write("Intro.jsonc", R"({ "objects": [
  { "id": "timeline", "name": "Timeline", "components": { "TimelinePlayer": { "duration": 30 },
      "TimelineController": { "director": "#timeline" } } } ] })");
    // Ten frames are far too few for a duration of 30, so the stored flag comes from the end of
    // the run and not from the timeline finishing.
    RunResult run = runSurgeon("--headless --scene " + scene + " --frames 10 --prefs " + (dir / "p.txt").string());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(read("p.txt").find("\nskipTimeline=1\n"), std::string::npos) << read("p.txt");
}

TEST_F(Runner, InputScriptDrivesButtonsAxesKeysNetworkAndPause) {
    std::string input = write("in.txt", R"(# every command once
3 press Hud/PauseButton
4 press Pause/ResumeButton
5 axis Horizontal 0.5
5 button Fire1 down
6 pointer 10 20
6 pointer-down 0
7 pointer-up 0
7 key-down Space
8 key-up Space
9 network off
9 app pause
10 app resume
11 call Hud/Subtitles SubtitleManager AddSubtitle "two words"
12 press Hud/ActionButton
13 quit
)");
    RunResult run = runSurgeon("--headless --scene " + (kContent / "scenes/Gameplay.jsonc").string() +
                         " --frames 100 --input " + input + " --prefs " + (dir / "p.txt").string());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "permission: requested android.permission.POST_NOTIFICATIONS\nlevel 0\n"
                       "error: input line 15: button \"Hud/ActionButton\" is not live\n");
}

}  // namespace
