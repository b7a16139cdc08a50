// What the menus show: the quality drop-downs show the choice in force, the
// first-visit panel and the settings panel never stand open together so the
// choice confirmed last is the one stored, the sound button shows the mute
// left in force by another scene, and the main menu's loading panel shows
// the load's progress over the whole menu.
#include "platform/Audio.h"
#include "platform/Quality.h"
#include "scenes/ChainScene.h"
#include "scenes/SettingsPanel.h"

namespace {

TEST_F(ChainScene, AQualityDropDownShowsTheConfirmedChoiceElseHigh) {
    struct Case {
        const char* name;
        int confirmed, stored;  // "Graphic", "Graphics"
        int shown;
    } cases[] = {
        {"a fresh store", 0, 0, Quality::kDefaultLevel},
        {"never confirmed, whatever is stored", 0, 1, Quality::kDefaultLevel},
        {"Low confirmed", 1, 0, 0},
        {"Medium confirmed", 1, 1, 1},
        {"High confirmed", 1, 2, 2},
        {"past the last entry", 1, 3, Quality::kDefaultLevel},
        {"below the first", 1, -1, Quality::kDefaultLevel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs.setInt("FirstTime", 0);
        prefs.setInt("Graphic", c.confirmed);
        prefs.setInt("Graphics", c.stored);
        play("MainMenu");
        frames(1);
        EXPECT_EQ(find("FirstTimeSettings/Quality")->getComponent<Dropdown>()->value(), c.shown);
        ASSERT_TRUE(press("MainMenu/SettingsButton"));
        EXPECT_EQ(find("Settings/Quality")->getComponent<Dropdown>()->value(), c.shown);
        EXPECT_EQ(prefs.getInt("Graphics"), c.stored) << "showing stores nothing";
    }
}

TEST_F(ChainScene, TheTwoQualityPanelsNeverStandOpenTogetherAndTheLastConfirmIsStored) {
    // A fresh store: the first-visit panel is up when the settings are opened.
    play("MainMenu");
    frames(1);
    ASSERT_TRUE(active("FirstTimeSettings"));
    ASSERT_TRUE(press("MainMenu/SettingsButton"));
    EXPECT_TRUE(active("Settings"));
    EXPECT_FALSE(active("FirstTimeSettings")) << "opening the settings closes the first-visit panel";
    find("Settings/Quality")->getComponent<Dropdown>()->setValue(0);
    ASSERT_TRUE(press("Settings/ConfirmButton"));
    EXPECT_EQ(prefs.getInt("Graphics"), 0);
    EXPECT_FALSE(press("FirstTimeSettings/ConfirmButton")) << "no stale choice left to confirm";
    EXPECT_EQ(prefs.getInt("Graphics"), 0);
    EXPECT_EQ(Quality::level(), 0);

    // Reopened, the settings show what was confirmed; a confirm without a
    // change keeps it.
    ASSERT_TRUE(press("MainMenu/SettingsButton"));
    EXPECT_EQ(find("Settings/Quality")->getComponent<Dropdown>()->value(), 0);
    ASSERT_TRUE(press("Settings/ConfirmButton"));
    EXPECT_EQ(prefs.getInt("Graphics"), 0);

    // The first-visit panel's own confirm on a fresh store keeps High.
    prefs.setInt("FirstTime", 0);
    prefs.setInt("Graphic", 0);
    play("MainMenu");
    frames(1);
    ASSERT_TRUE(press("FirstTimeSettings/ConfirmButton"));
    EXPECT_EQ(prefs.getInt("Graphic"), 1);
    EXPECT_EQ(prefs.getInt("Graphics"), Quality::kDefaultLevel);
}

TEST_F(ChainScene, EverySettingIsLabelledAndTheFirstVisitPanelHasItsTitle) {
    play("MainMenu");
    frames(1);
    ASSERT_TRUE(press("MainMenu/SettingsButton"));
    const std::pair<const char*, const char*> labels[] = {{"Settings/QualityLabel", "Graphics quality"},
                                                          {"Settings/SoundLabel", "Sound"},
                                                          {"Settings/ConsentLabel", "Personalised adverts"}};
    for (const auto& [path, text] : labels) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(active(path));
        ASSERT_TRUE(find(path) && find(path)->getComponent<Text>());
        EXPECT_EQ(find(path)->getComponent<Text>()->text(), text);
    }
    prefs.setInt("FirstTime", 0);
    play("MainMenu");
    frames(1);
    EXPECT_TRUE(active("FirstTimeSettings/Title"));
    EXPECT_EQ(find("FirstTimeSettings/Title")->getComponent<Text>()->text(), "Picture quality");
}

// The pause panel's sound button in the game scene: a mute made there
// outlives a retry, and the new panel shows it and unmutes on its first press.
TEST_F(ChainScene, ThePauseSoundButtonShowsAMuteMadeBeforeARetry) {
    prefs.setInt("Level", 1);
    play("Gameplay");
    frames(3);
    ASSERT_TRUE(press("Hud/PauseButton"));
    ASSERT_TRUE(active("Pause"));
    EXPECT_EQ(find("Pause/SoundButton")->getComponent<Image>()->sprite(), "sound_on");
    ASSERT_TRUE(press("Pause/SoundButton"));
    EXPECT_EQ(AudioListener::volume(), 0);
    ASSERT_TRUE(press("Pause/RetryButton"));
    EXPECT_FALSE(active("Pause")) << "the panel is not left over the loading screen";
    frames(40);
    ASSERT_EQ(count("level 1"), 2) << "the level started again";
    ASSERT_TRUE(press("Hud/PauseButton"));
    EXPECT_EQ(find("Pause/SoundButton")->getComponent<Image>()->sprite(), "sound_off");
    ASSERT_TRUE(press("Pause/SoundButton"));
    EXPECT_EQ(AudioListener::volume(), 1);
    EXPECT_EQ(find("Pause/SoundButton")->getComponent<Image>()->sprite(), "sound_on");
}

TEST_F(ChainScene, TheMenusLoadingPanelCoversTheMenuAndShowsTheLoadsProgress) {
    placeQuietAdManager(e);
    play("MainMenu");
    frames(1);
    ASSERT_TRUE(press("MainMenu/PlayButton"));
    for (int i = 0; i < 30 && !active("Loading"); ++i) frames(1);
    ASSERT_TRUE(active("Loading"));
    Slider& bar = *find("Loading/LoadingBar")->getComponent<Slider>();
    EXPECT_EQ(bar.value(), 0);
    // The engine's load reports 0.3 and 0.6 at the ends of its first two
    // frames (a third and two thirds of the 0.9 that is full); the scene
    // takes over at the end of its fourth.
    for (float expected : {1.f / 3, 2.f / 3}) {
        frames(1);
        ASSERT_EQ(e.activeSceneName(), "MainMenu");
        EXPECT_NEAR(bar.value(), expected, 1e-5f);
    }
    EXPECT_TRUE(until("Intro", 5));
}

}  // namespace
