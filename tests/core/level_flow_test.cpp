// The game scene's level flow: start-up one frame after the first frame, the
// progression and its unlock rule, completion and failure, the reloads with
// their loading bar, the pause, the countdown and the vignette.
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "ads/AdRequests.h"
#include "core/ActivityManager.h"
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/Timer.h"
#include "core/UIManager.h"
#include "core/GameScene.h"
#include "platform/Time.h"

namespace {

// Tests that change scenes call installScenes first, because a reload finds its scene by file; the
// others load the scene text directly and leave dir_ empty.
class LevelFlow : public EngineTest {
protected:
    LevelFlow() { placeQuietAdManager(e); }
    ~LevelFlow() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    // Writes the game scene (and a main menu) where scene loads find them.
    void installScenes(int activities) {
        // The path depends only on the seed and the test's name, so a second call within one test
        // lands in the same directory and overwrites its files. That is how a spoiled scene file
        // gets mended.
        dir_ = std::filesystem::temp_directory_path() /
               ("surgeon-flow-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete on disk before a scene load reads them.
        std::ofstream(dir_ / "Gameplay.jsonc") << gameSceneText(activities);
        std::ofstream(dir_ / "MainMenu.jsonc") << R"({ "objects": [ { "id": "menu", "name": "Menu" } ] })";
        e.addSceneDirectory(dir_);
    }
    // False for an object that is switched off as well as for one that does not exist.
    bool active(const char* name) { return static_cast<bool>(World::find(name)); }
    GameManager& gm() { return *GameManager::Instance(); }
    // Looked up through the current GameManager on each call, so after a reload it reaches the new
    // scene's manager. It needs a scene that has a GameManager; the main menu written above has
    // none.
    ActivityManager& am() { return *gm().ActInstance(); }
    std::filesystem::path dir_;
};

TEST_F(LevelFlow, AFreshStoreStartsLevelZeroOneFrameAfterTheFirstFrame) {
    ASSERT_TRUE(load(gameSceneText(5)));
    EXPECT_TRUE(active("Environment")) << "the game manager shows the environment when enabled";
    e.frame(kDt);
    EXPECT_EQ(gm().GameCurrentLevel, 0);
    EXPECT_FALSE(active("Level0")) << "every activity hides itself on creation";
    EXPECT_EQ(count("level 0"), 0);
    e.frame(kDt);
    EXPECT_EQ(count("level 0"), 1);
    EXPECT_TRUE(active("Level0"));
    EXPECT_TRUE(active("Started0")) << "its OnStart ran";
    EXPECT_FALSE(active("Level1"));
    EXPECT_FALSE(active("StartCover"));
    EXPECT_EQ(am().currentLevel, 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(LevelFlow, AStoredLevelWithNoActivitySwitchesNothingOnButHidesTheCover) {
    // Five activities cover levels 0 to 4, so 7 matches none of them.
    prefs.setInt("Level", 7);
    ASSERT_TRUE(load(gameSceneText(5)));
    frames(3);
    for (const char* n : {"Level0", "Level1", "Level2", "Level3", "Level4"}) EXPECT_FALSE(active(n)) << n;
    EXPECT_FALSE(active("StartCover"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(LevelFlow, TheTimeScaleIsRestoredFromTheSecondFrameWithOrWithoutActivityManager) {
    for (bool withManager : {true, false}) {
        // Set again on each pass, since the pass before ended with the scale back at 1.
        Time::setTimeScale(0);
        ASSERT_TRUE(load(gameSceneText(2, withManager)));
        e.frame(kDt);
        EXPECT_EQ(Time::timeScale(), 0.f);
        e.frame(kDt);
        EXPECT_EQ(Time::timeScale(), 1.f);
        EXPECT_EQ(count("level 0"), withManager ? 1 : 0);
        // Without this the second pass would still count the "level 0" line of the first and miss
        // its expected 0.
        lines.clear();
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(LevelFlow, ProgressionTable) {
    struct Row {
        int level, unlocked;
        int wantLevel;  // -1: a draw from 0..18
        int wantUnlocked;
    };
    // The unlocked count rises by one only when the level played equals it: 0/0 gives 1/1, while
    // 3/7 moves to level 4 and keeps 7. From level 19 the next level is drawn at random, and an
    // unlocked count of 20 stays at 20.
    const Row rows[] = {{0, 0, 1, 1}, {3, 7, 4, 7}, {19, 19, -1, 20}, {19, 20, -1, 20}, {2, 19, 3, 19}, {18, 18, 19, 19}};
    ASSERT_TRUE(load(gameSceneText(1)));
    SaveManager& save = *gm().SaveInstance();
    for (const Row& r : rows) {
        // A random row is repeated 200 times to exercise the range of the draw; a fixed row needs
        // one go. Both prefs are written anew each time because the call changes them.
        for (int draw = 0; draw < (r.wantLevel < 0 ? 200 : 1); ++draw) {
            prefs.setInt("Level", r.level);
            prefs.setInt("UnlockedLevels", r.unlocked);
            save.SetCurrentLevelIndex();
            int level = prefs.getInt("Level");
            if (r.wantLevel < 0) {
                EXPECT_GE(level, 0);
                EXPECT_LE(level, 18);
            } else {
                EXPECT_EQ(level, r.wantLevel) << "from " << r.level;
            }
            EXPECT_EQ(prefs.getInt("UnlockedLevels"), r.wantUnlocked) << "from " << r.level << "/" << r.unlocked;
        }
    }
    // currentLevel takes the level that was advanced from, 6, and not the one that comes next.
    prefs.setInt("Level", 6);
    save.SetCurrentLevelIndex();
    EXPECT_EQ(save.currentLevel, 6);
    prefs.setInt("Level", 19);
    save.SetCurrentLevelIndex();
    EXPECT_EQ(save.currentLevel, 6) << "the wrap-around leaves it alone";
}

TEST_F(LevelFlow, CompletionWaitsGameTimeThenRunsOnCompleteAndAsksForAnInterstitial) {
    ASSERT_TRUE(load(gameSceneText(2)));
    frames(2);
    Ref<Activity> level = World::find("Level0")->getComponent<Activity>();
    level->ActivityComplete(2.5f);
    // At 60 frames a second the 2.5 s delay is 150 frames, so 149 stop one short of it.
    frames(149);
    EXPECT_FALSE(active("CompletePanel"));
    Time::setTimeScale(0);
    // 300 frames are 5 s of real time, twice the delay, so a wait on real time would have ended
    // here.
    frames(300);
    EXPECT_FALSE(active("CompletePanel")) << "a paused game holds the delay";
    Time::setTimeScale(1);
    // The 150th frame of running game time completes the delay.
    e.frame(kDt);
    EXPECT_TRUE(active("CompletePanel"));
    EXPECT_EQ(adRequests(lines).ShowReward, 1) << "the complete panel asks for a rewarded advert";
    EXPECT_EQ(adRequests(lines).showAds, 1) << "then the completion asks for an interstitial";
}

TEST_F(LevelFlow, FailureRunsOnFailedAndAsksForTheAdvertInTheSameFrame) {
    ASSERT_TRUE(load(gameSceneText(2)));
    frames(2);
    World::find("Level0")->getComponent<Activity>()->ActivityFailed();
    // Checked with no frame in between, so the failure has to act inside the call itself.
    EXPECT_TRUE(active("FailedPanel"));
    EXPECT_EQ(adRequests(lines).showAds, 2) << "one from the failure panel, one from the failure";
}

TEST_F(LevelFlow, SkipAdvancesAsksForAnAdvertAndLoadsAfterAFifthOfARealSecond) {
    installScenes(6);
    // Level and unlocked count are equal, so the skip raises both to 5, and six activities make
    // level 5 playable.
    prefs.setInt("Level", 4);
    prefs.setInt("UnlockedLevels", 4);
    ASSERT_TRUE(e.loadSceneNow(dir_ / "Gameplay.jsonc"));
    frames(2);
    Time::setTimeScale(0);  // real time still runs the wait
    am().skipLevel();
    EXPECT_EQ(prefs.getInt("Level"), 5);
    EXPECT_EQ(prefs.getInt("UnlockedLevels"), 5);
    EXPECT_EQ(adRequests(lines).showAds, 1);
    EXPECT_EQ(Time::timeScale(), 1.f);
    frames(11);  // 11/60 s < 0.2 s
    EXPECT_FALSE(active("Loading"));
    // The twelfth frame brings the wait to 12/60 s, the full 0.2 s.
    e.frame(kDt);
    EXPECT_TRUE(active("Loading"));
    // Cleared so that the count below sees only what the reloaded scene logs.
    lines.clear();
    frames(8);
    EXPECT_EQ(count("level 5"), 1) << "the reloaded scene plays the next level";
    EXPECT_EQ(Scenes::activeName(), "Gameplay");
}

TEST_F(LevelFlow, TheLoadingBarFollowsProgressOverNinetyPercent) {
    installScenes(2);
    ASSERT_TRUE(e.loadSceneNow(dir_ / "Gameplay.jsonc"));
    frames(2);
    am().ReloadActivity();
    // Twelve frames use up the 0.2 s wait, which leaves the loading screen just shown and the bar
    // still at its start.
    frames(12);
    ASSERT_TRUE(active("Loading"));
    Ref<Slider> bar = World::find("Loading/Slider")->getComponent<Slider>();
    std::vector<float> seen;
    // Each value is read before the frame is run, so the first reading is the untouched bar. The
    // loop also ends early if the bar's reference turns empty.
    for (int i = 0; i < 4 && bar; ++i) {
        seen.push_back(bar->value());
        e.frame(kDt);
    }
    ASSERT_GE(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen[0], 0.f);
    // The bar shows progress divided by 0.9: 0.3 fills a third of it and 0.6 two thirds.
    EXPECT_NEAR(seen[1], 0.3f / 0.9f, 1e-5);
    EXPECT_NEAR(seen[2], 0.6f / 0.9f, 1e-5);
}

TEST_F(LevelFlow, ASecondLevelChangeDuringTheWaitIsIgnored) {
    installScenes(4);
    ASSERT_TRUE(e.loadSceneNow(dir_ / "Gameplay.jsonc"));
    frames(2);
    // The first call starts the wait and stores level 1 at once. The next two arrive before a
    // frame has run, so they must neither advance the level again nor turn the load towards the
    // main menu.
    am().NextActivityUnlock();
    am().NextActivityUnlock();
    am().MainMenu();
    EXPECT_EQ(prefs.getInt("Level"), 1) << "advanced once";
    frames(20);
    EXPECT_EQ(Scenes::activeName(), "Gameplay");
    EXPECT_EQ(count("level 1"), 1);
}

// The scene a level change asks for cannot be loaded: the level plays on
// without the loading screen over it, and the player can choose again.
TEST_F(LevelFlow, AChangeWhoseSceneFailsToLoadTakesItsLoadingScreenAwayAndCanBeMadeAgain) {
    struct Row {
        const char* name;
        // A pointer to member lets each row be called on whichever ActivityManager is live at that
        // moment.
        void (ActivityManager::*change)();
        const char* spoil;  // the scene file taken away or broken
    };
    const Row rows[] = {
        {"home to a main menu that is not there", &ActivityManager::MainMenu, "MainMenu.jsonc"},
        {"the next level on a game scene file that is broken", &ActivityManager::NextActivityUnlock, "Gameplay.jsonc"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Also restores the file the previous row spoiled. Three activities cover levels 0 to 2,
        // as far as two advances from level 0 can go.
        installScenes(3);
        ASSERT_TRUE(e.loadSceneNow(dir_ / "Gameplay.jsonc"));
        frames(2);
        ASSERT_TRUE(active("Level0"));
        const std::string scene = (dir_ / r.spoil).string();
        // Two kinds of failure are covered: a file that is absent, and one that opens but breaks
        // off in the middle of an object.
        if (std::string(r.spoil) == "MainMenu.jsonc") {
            std::filesystem::remove(scene);
        } else {
            std::ofstream(scene) << "{ \"objects\": [ { \"id\": ";
        }
        // Emptied so that an error found below can only come from the failed change.
        errors.clear();
        (am().*r.change)();
        // Half a second, well past the 0.2 s wait and the load attempt after it.
        frames(30);
        EXPECT_EQ(Scenes::activeName(), "Gameplay");
        EXPECT_FALSE(active("Loading")) << "the loading screen is taken away";
        EXPECT_TRUE(active("Level0")) << "the level plays on";
        EXPECT_FALSE(errors.empty()) << "the loader says why";

        // Mended, the same choice goes through.
        installScenes(3);
        (am().*r.change)();
        frames(30);
        EXPECT_EQ(Scenes::activeName(), std::string(r.spoil) == "MainMenu.jsonc" ? "MainMenu" : "Gameplay");
        // The next-level change moves the stored level on, while each row expects to start with
        // Level0 active.
        prefs.setInt("Level", 0);
    }
}

TEST_F(LevelFlow, HomeGoesToTheMainMenuAndReloadFindsTheNewScenesManagers) {
    installScenes(2);
    ASSERT_TRUE(e.loadSceneNow(dir_ / "Gameplay.jsonc"));
    frames(2);
    // Kept only to compare addresses; it must not be dereferenced once the reload has replaced the
    // scene.
    GameManager* before = GameManager::Instance().get();
    am().ReloadActivity();
    frames(20);
    GameManager* after = GameManager::Instance().get();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(before, after);
    // The save manager reached through the new instance must sit on the new manager's own object,
    // not on one from the old scene.
    EXPECT_EQ(GameManager::Instance()->SaveInstance()->object().handle(), after->object().handle());
    am().MainMenu();
    frames(20);
    EXPECT_EQ(Scenes::activeName(), "MainMenu");
    EXPECT_FALSE(GameManager::Instance());
}

TEST_F(LevelFlow, PauseTwiceAsksTwiceAndResumeRestoresTime) {
    ASSERT_TRUE(load(gameSceneText(1)));
    frames(2);
    UIManager& ui = *gm().UIInstance();
    ui.PauseGame(true);
    ui.PauseGame(true);
    EXPECT_EQ(adRequests(lines).showAds, 2);
    EXPECT_EQ(Time::timeScale(), 0.f);
    EXPECT_TRUE(active("PausePanel"));
    ui.PauseGame(false);
    EXPECT_EQ(Time::timeScale(), 1.f);
    EXPECT_FALSE(active("PausePanel"));
    EXPECT_EQ(adRequests(lines).showAds, 2) << "no advert on resume";
}

TEST_F(LevelFlow, TimerCountsDownFailsOnceAndStopsForGood) {
    ASSERT_TRUE(load(gameSceneText(1)));
    frames(2);
    // Taken through object() because World::find gives nothing for an object that is switched off,
    // and the timer is switched on only below.
    Ref<SceneObject> timer(&object("Timer"));
    Timer& t = *timer->getComponent<Timer>();
    Text& label = *World::find("TimerText")->getComponent<Text>();

    // Without InitTime the first frame already expires.
    timer->setActive(true);
    frames(2);
    EXPECT_EQ(label.text(), "0");
    EXPECT_TRUE(active("FailedPanel"));
    EXPECT_EQ(adRequests(lines).showAds, 1);

    // A fresh countdown of 60 seconds.
    World::find("FailedPanel")->setActive(false);
    t.isTimeComplete = false;
    t.InitTime(60);
    // 1800 frames are 30 s, half of the 60, hence a fill of 0.5.
    frames(1800);
    EXPECT_NEAR(timer->getComponent<Image>()->fillAmount(), 0.5f, 0.01f);
    EXPECT_NE(label.text(), "0");
    frames(1801);  // reaches 0 or below; the next frame shows "0"
    e.frame(kDt);
    EXPECT_EQ(label.text(), "0");
    // One more second at zero would show a failure that repeats each frame, as the advert count
    // would climb past 2.
    frames(60);
    EXPECT_EQ(adRequests(lines).showAds, 2) << "LevelFailed ran exactly once more";

    t.isTimeComplete = false;
    t.InitTime(10);
    frames(60);
    t.stopTimer();
    std::string frozen(label.text());
    // 20 s is more than the 9 s or so left on the countdown, so only the stop can keep the label
    // and the advert count as they were.
    frames(1200);
    EXPECT_EQ(label.text(), frozen);
    EXPECT_EQ(adRequests(lines).showAds, 2);
}

TEST_F(LevelFlow, VignetteRampsOverTwoSecondsOfGameTime) {
    ASSERT_TRUE(load(gameSceneText(1)));
    PostProcessVolume& volume = *World::find("PostVolume")->getComponent<PostProcessVolume>();
    // Starts away from 0 so that the check below proves the weight was really written.
    volume.weight = 0.7f;
    e.frame(kDt);
    EXPECT_EQ(volume.weight, 0.f) << "off from the start: the weight is set to 0 on the first frame";
    frames(10);
    EXPECT_EQ(volume.weight, 0.f);

    gm().time = 0;
    gm().VignetEffect(true);
    frames(60);
    // The ramp gains 0.5 a second, so 60 frames bring the time to 0.5. The weight is written
    // before each step and trails by one, about 0.0083, which gives roughly 0.4917.
    EXPECT_NEAR(volume.weight, 0.5f - kDt * 0.5f, 1e-4) << "linear: set from the value before the step";
    gm().VignetEffect(false);
    frames(30);
    // 30 frames take 0.25 off the 0.5 reached; the one-step lag fits within the tolerance.
    EXPECT_NEAR(volume.weight, 0.25f, 0.01f) << "falls back from where it was";
    Time::setTimeScale(0);
    e.frame(kDt);  // takes up the last step's value, then holds
    float mid = volume.weight;
    frames(100);
    EXPECT_EQ(volume.weight, mid) << "frozen while paused";
    Time::setTimeScale(1);
    gm().VignetEffect(true);
    frames(200);
    // From about 0.25 the climb needs some 90 frames, so 200 see it finished. The last weight
    // written dates from before the step that carried the time past 1, so it rests less than one
    // step under 1.
    EXPECT_GT(volume.weight, 1.f - kDt * 0.5f - 1e-4);
    EXPECT_LT(volume.weight, 1.f);
    EXPECT_GT(gm().time, 1.f);
}

}  // namespace
