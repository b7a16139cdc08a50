// The completion marks the level selection shows: written when a level is
// completed, never when it is skipped, beside the progression's own keys.
#include "core/SaveManager.h"
#include "scenes/ChainScene.h"

namespace {

// The game scene of tests/core/fixtures: level 0 completes by its action
// button, level 1 fails when its countdown runs out.
class CompletedLevels : public ChainScene {
protected:
    CompletedLevels() { e.addSceneDirectory(fixtures()); }
    static std::filesystem::path fixtures() { return std::filesystem::path(SURGEON_SOURCE_DIR) / "tests" / "core" / "fixtures"; }
    void playLevel(int level) {
        prefs.setInt("Level", level);
        ASSERT_TRUE(e.loadSceneNow(fixtures() / "Gameplay.jsonc"));
    }
};

TEST_F(CompletedLevels, CompletingMarksTheLevelAndSkippingDoesNot) {
    prefs.setInt("CompletedLevels", 0b100);
    playLevel(0);
    frames(70);
    ASSERT_TRUE(press("Hud/ActionButton"));
    EXPECT_FALSE(SaveManager::IsCompleted(0)) << "marked when the completion's delay has passed";
    frames(40);
    EXPECT_TRUE(active("LevelComplete"));
    EXPECT_EQ(prefs.getInt("CompletedLevels"), 0b101);
    EXPECT_EQ(prefs.getInt("Level"), 0) << "the progression moves on only with the panel's buttons";

    playLevel(1);
    frames(6 * 60);
    ASSERT_TRUE(active("LevelFailed"));
    ASSERT_TRUE(press("LevelFailed/SkipButton"));
    frames(30);
    EXPECT_EQ(prefs.getInt("Level"), 2);
    EXPECT_EQ(prefs.getInt("CompletedLevels"), 0b101) << "a skipped level is not completed";
    EXPECT_FALSE(SaveManager::IsCompleted(1));
}

TEST_F(CompletedLevels, OnlyLevelsOfTheGameAreMarked) {
    for (int level : {-1, 20, 31, 40}) SaveManager::MarkCompleted(level);
    EXPECT_EQ(prefs.getInt("CompletedLevels"), 0);
    SaveManager::MarkCompleted(19);
    EXPECT_TRUE(SaveManager::IsCompleted(19));
    EXPECT_FALSE(SaveManager::IsCompleted(20));
}

}  // namespace
