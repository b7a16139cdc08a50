// Level grades: the stars a completion earns from its game time against par
// and the retries before it, the best grade and the retry count kept per
// level, the completion panel's result and the level selection's stars.
#include "TestSupport.h"
#include "ads/AdRequests.h"
#include "core/ActivityManager.h"
#include "core/Grades.h"
#include "platform/Time.h"

namespace {

TEST(GradeRule, StarsFromTimeAgainstParAndRetries) {
    struct Row {
        double seconds, par;
        int retries, stars;
    };
    const Row rows[] = {
        {10, 20, 0, 3}, {20, 20, 0, 3},  // at par counts as par
        {20.01, 20, 0, 2}, {40, 20, 0, 2}, {40.01, 20, 0, 1},
        {5, 20, 1, 2},    // one retry costs the third star, however fast
        {39, 20, 1, 2}, {41, 20, 1, 1},
        {5, 20, 2, 1},    // two retries: one star
        {0, 0, 0, 3}, {0.1, 0, 0, 1},  // a par of 0 is met only by no time at all
    };
    for (const Row& r : rows)
        EXPECT_EQ(Grades::stars(r.seconds, r.par, r.retries), r.stars)
            << r.seconds << " s against par " << r.par << " with " << r.retries << " retries";
}

TEST(GradeRule, TextsForThePanels) {
    EXPECT_EQ(Grades::starText(0), "");
    EXPECT_EQ(Grades::starText(1), "\u2605\u2606\u2606");
    EXPECT_EQ(Grades::starText(3), "\u2605\u2605\u2605");
    EXPECT_EQ(Grades::clockText(0), "0:00");
    EXPECT_EQ(Grades::clockText(65.4), "1:05");
    EXPECT_EQ(Grades::clockText(599.6), "10:00");
    EXPECT_EQ(Grades::clockText(-3), "0:00");
}

// One level worth 2 s of par, completed by a call the test makes, with the
// completion panel that shows the result.
constexpr const char* kScene = R"({ "name": "Gameplay", "objects": [
  { "id": "env", "name": "Environment", "active": false },
  { "id": "post", "name": "PostVolume", "components": { "PostProcessVolume": {} } },
  { "id": "manager", "name": "GameManager", "components": {
      "GameManager": { "Enviorment": "#env", "PostVolume": "#post" },
      "SaveManager": {},
      "UIManager": { "LevelCompletePanel": "#complete", "LevelFailedPanel": "#failed", "PausePanel": "#pause" },
      "ActivityManager": { "Activities": "#levels", "Loading": "#loading", "LoadingParent": "#cover",
                           "LoadingSlider": "#slider" } } },
  { "id": "cover", "name": "StartCover" },
  { "id": "loading", "name": "Loading", "active": false },
  { "id": "slider", "name": "Slider", "parent": "loading", "components": { "Slider": {} } },
  { "id": "complete", "name": "CompletePanel", "active": false, "components": {
      "LevelResult": { "LevelName": "#name", "Grade": "#grade", "Time": "#time", "Stars": ["#s1", "#s2", "#s3"] } } },
  { "id": "name", "name": "Name", "parent": "complete", "components": { "Text": { "text": "" } } },
  { "id": "grade", "name": "Grade", "parent": "complete", "components": { "Text": {} } },
  { "id": "time", "name": "Time", "parent": "complete", "components": { "Text": {} } },
  { "id": "s1", "name": "Star1", "parent": "complete" },
  { "id": "s2", "name": "Star2", "parent": "complete" },
  { "id": "s3", "name": "Star3", "parent": "complete" },
  { "id": "failed", "name": "FailedPanel", "active": false },
  { "id": "pause", "name": "PausePanel", "active": false },
  { "id": "levels", "name": "Levels" },
  { "id": "level0", "name": "Level0", "parent": "levels", "components": { "Activity": {
      "levelName": "First shift", "parTime": 2,
      "OnComplete": [ { "target": "#manager", "type": "UIManager", "op": "MissionComplete" } ] } } }
] })";

class Grading : public EngineTest {
protected:
    Grading() { placeQuietAdManager(e); }
    // Loads the level and plays until it has started (one frame after the first).
    void start() {
        ASSERT_TRUE(load(kScene));
        frames(2);
        ASSERT_TRUE(object("Level0").activeInHierarchy());
    }
    void completeAfter(double seconds) {
        frames(static_cast<int>(seconds * 60 + 0.5));
        component<Activity>("Level0").ActivityComplete(1);
        frames(61 + 2);  // the completion's own delay does not count
        ASSERT_TRUE(object("CompletePanel").activeInHierarchy());
    }
    std::string text(const char* name) { return std::string(component<Text>(name).text()); }
    int starsShown() {
        int n = 0;
        for (const char* s : {"Star1", "Star2", "Star3"}) n += object(s).activeSelf() ? 1 : 0;
        return n;
    }
};

TEST_F(Grading, AFinishWithinParAndNoRetryEarnsThreeStarsAndThePanelSaysSo) {
    start();
    completeAfter(1.5);
    EXPECT_EQ(prefs.getInt("LevelGrade0"), 3);
    EXPECT_EQ(prefs.getInt("LevelRetries0"), 0);
    EXPECT_EQ(text("Name"), "First shift");
    EXPECT_EQ(text("Grade"), "\u2605\u2605\u2605");
    EXPECT_EQ(text("Time"), "Time 0:02 (par 0:02)");
    EXPECT_EQ(starsShown(), 3);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Grading, PausedTimeDoesNotCount) {
    start();
    frames(60);
    Time::setTimeScale(0);  // the pause panel's pause
    frames(10 * 60);
    Time::setTimeScale(1);
    completeAfter(0.5);
    EXPECT_EQ(prefs.getInt("LevelGrade0"), 3) << "1.5 s of play, 10 s of pause";
}

TEST_F(Grading, RetriesCountUntilACompletionAndTheBestGradeStays) {
    prefs.setInt("LevelGrade0", 3);
    start();
    callBound(component<ActivityManager>("GameManager"), "ReloadActivity");
    EXPECT_EQ(prefs.getInt("LevelRetries0"), 1) << "the retry is counted when asked for";
    // The reload cannot find a scene here; play on in this one as if it had.
    completeAfter(3);
    EXPECT_EQ(text("Grade"), "\u2605\u2605\u2606") << "3 s is within twice par, with one retry";
    EXPECT_EQ(starsShown(), 2);
    EXPECT_EQ(prefs.getInt("LevelGrade0"), 3) << "a worse run keeps the best grade";
    EXPECT_EQ(prefs.getInt("LevelRetries0"), 0) << "cleared by the completion";
}

TEST_F(Grading, ADamagedStoredGradeIsReplacedAndADamagedCountDoesNotWrap) {
    for (const auto& [stored, expected] : std::vector<std::pair<int, int>>{{7, 1}, {-4, 1}}) {
        Grades::prepare(0);
        prefs.setInt("LevelGrade0", stored);
        Grades::complete(0, 100, 2, "x");
        EXPECT_EQ(prefs.getInt("LevelGrade0"), expected) << "stored " << stored;
    }
    prefs.setInt("LevelRetries0", INT32_MAX);
    Grades::countRetry(0);
    EXPECT_EQ(prefs.getInt("LevelRetries0"), INT32_MAX);
    prefs.setInt("LevelRetries0", -9);
    Grades::countRetry(0);
    EXPECT_EQ(prefs.getInt("LevelRetries0"), 1);
    for (int level : {-1, 20}) {
        Grades::countRetry(level);
        Grades::complete(level, 1, 2, "x");
    }
    EXPECT_FALSE(prefs.hasKey("LevelRetries-1"));
    EXPECT_FALSE(prefs.hasKey("LevelGrade20"));
}

}  // namespace
