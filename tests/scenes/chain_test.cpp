// The scene chain on the game's own scenes: consent, splash, the main menu,
// the level selection, the settings panel and the faults they must survive.
#include "platform/AdConsent.h"
#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/Dialogs.h"
#include "platform/PreferenceStore.h"
#include "scenes/ChainScene.h"
#include "scenes/LevelSelection.h"
#include "scenes/MainMenu.h"
#include "scenes/SettingsPanel.h"
#include "scenes/Transitions.h"
#include "scenes/UserConsent.h"

namespace {

Value intArg(int i) {
    Value v;
    v.kind = Value::Kind::Int;
    v.i = i;
    return v;
}
Value stringArg(const char* s) {
    Value v;
    v.kind = Value::Kind::String;
    v.s = s;
    return v;
}

// ---- Consent -------------------------------------------------------------------

TEST_F(ChainScene, ConsentIsAskedOncePerInstallationAndItsFlagsReachTheSdk) {
    struct Case {
        const char* name;
        int stored;  // "UserConsent" before the start
        bool childDirected;
        const char* answer;  // the button pressed, or nullptr
        bool panelShown;
        int storedAfter;
        bool consentSet, consent, ageRestricted;
    };
    // 1 stands for accepted and 2 for declined; 0 leaves the key unwritten. In the child-directed
    // rows the panel stays hidden, no consent is passed on and only the age flag is raised: a
    // stored 1 survives there, yet hasUserConsent is false.
    const Case cases[] = {
        {"first run, accepted", 0, false, "ConsentPanel/AcceptButton", true, 1, true, true, false},
        {"first run, declined", 0, false, "ConsentPanel/DeclineButton", true, 2, true, false, false},
        {"second start after accepting", 1, false, nullptr, false, 1, true, true, false},
        {"second start after declining", 2, false, nullptr, false, 2, true, false, false},
        {"child-directed, never asked", 0, true, nullptr, false, 0, false, false, true},
        {"child-directed ignores an old answer", 1, true, nullptr, false, 1, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one application and one preference store, so platform state and stored
        // answer are reset first; otherwise a leftover from the row before could satisfy this one.
        e.app().platform = {};
        prefs.deleteKey("UserConsent");
        if (c.stored) prefs.setInt("UserConsent", c.stored);
        play("Consent");
        // Set between the load and the first frame, so that the value is in place before the frame
        // after which the panel is checked.
        component<UserConsent>("ConsentManager").IsChildDirected = c.childDirected;
        frames(1);
        EXPECT_EQ(active("ConsentPanel"), c.panelShown);
        if (c.answer) {
            // Answering takes two presses, because ChooseButton has to reveal the answer buttons
            // first. They exist before that, only inactive.
            EXPECT_FALSE(active(c.answer)) << "the answers wait for InitConsent";
            ASSERT_TRUE(press("ConsentPanel/ChooseButton"));
            ASSERT_TRUE(press(c.answer));
        }
        frames(1);
        EXPECT_EQ(e.activeSceneName(), "Splash");
        EXPECT_EQ(prefs.getInt("UserConsent"), c.storedAfter);
        EXPECT_EQ(AdConsent::consentWasSet(), c.consentSet);
        EXPECT_EQ(AdConsent::hasUserConsent(), c.consent);
        EXPECT_TRUE(AdConsent::ageRestrictionWasSet());
        EXPECT_EQ(AdConsent::isAgeRestrictedUser(), c.ageRestricted);
    }
}

// ---- Splash --------------------------------------------------------------------

TEST_F(ChainScene, TheSplashWaitsForANetworkAndLoadsTheMenuOnce) {
    struct Case {
        const char* name;
        std::vector<bool> network;  // per frame, from the first
        bool alertAfterFirst;
        int loadsStarted;
    };
    // The alert follows the network of the current frame, while the load flag latches. In the last
    // row the network reads off, off, on, on: the alert shows on frames 1 and 2, and the one load
    // begins on frame 3.
    const Case cases[] = {
        {"with a network", {true, true}, false, 1},
        {"without one", {false, false, false}, true, 0},
        {"the network comes back", {false, false, true, true}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        play("Splash");
        // Written after the scene is loaded and different from the expected result, so the -1
        // checked below has to come from the frames that follow.
        Application::setSleepTimeout(30);
        bool alertAfterFirst = false, seenOn = false;
        for (std::size_t f = 0; f < c.network.size(); ++f) {
            e.app().networkReachable = c.network[f];
            // Stays true once a frame had a network, which is the rule expected of the splash's
            // load flag: losing the connection later does not take the load back.
            seenOn = seenOn || c.network[f];
            frames(1);
            if (f == 0) alertAfterFirst = active("NoNetworkAlert");
            // The menu may replace the splash within these frames, and then there is no Splash
            // component to look up.
            if (e.activeSceneName() == "Splash") {
                EXPECT_EQ(active("NoNetworkAlert"), !c.network[f]) << "frame " << f + 1;
                EXPECT_EQ(component<Splash>("Splash").load, seenOn) << "frame " << f + 1;
            }
        }
        EXPECT_EQ(alertAfterFirst, c.alertAfterFirst);
        EXPECT_EQ(Application::sleepTimeout(), -1) << "the screen never dims once the splash ran";
        const bool loads = c.loadsStarted > 0;
        EXPECT_EQ(until("MainMenu", 10), loads);
        frames(1);
        EXPECT_EQ(count("analytics: UserInLevel MainMenu=1"), loads ? 1 : 0) << "the menu came once";
    }
}

TEST_F(ChainScene, AnAlertShownWhileTheMenuLoadsDoesNotStopIt) {
    play("Splash");
    // The first frame has a network and starts the load; the connection is dropped before the
    // second, so the alert opens while the load is still pending.
    frames(1);
    e.app().networkReachable = false;
    frames(1);
    EXPECT_TRUE(active("NoNetworkAlert"));
    EXPECT_TRUE(until("MainMenu", 10));
}

// ---- Level selection -----------------------------------------------------------

std::string levelPath(int i) {
    // Five levels share a page: level 7 gives 7 / 5 = 1, so Page1/Level7, and level 19 is the last
    // on Page3.
    return "LevelSelection/Pages/Page" + std::to_string(i / 5) + "/Level" + std::to_string(i);
}

TEST_F(ChainScene, LevelButtonsOpenUpToTheUnlockIndexAndTicksShowCompletedLevels) {
    struct Case {
        int unlocked;
        int completed;  // bits
        int lastOpen;
    };
    // 0b10100101 marks levels 0, 2, 5 and 7 as completed, and 0xFFFFF marks all twenty. An unlock
    // value of 20 is past the last index, 19, and must still open every button without an error.
    const Case cases[] = {{0, 0, 0}, {7, 0b10100101, 7}, {19, 0xFFFFF, 19}, {20, 0xFFFFF, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE("unlocked " + std::to_string(c.unlocked));
        lines.clear();
        prefs.setInt("UnlockedLevels", c.unlocked);
        prefs.setInt("CompletedLevels", c.completed);
        play("LevelSelection");
        EXPECT_EQ(count("Unlocked Level : " + std::to_string(c.unlocked)), 1);
        for (int i = 0; i < 20; ++i) {
            SceneObject& b = *find(levelPath(i));
            const bool open = i <= c.lastOpen;
            EXPECT_EQ(b.getComponent<Button>()->interactable, open) << i;
            // Children are taken by position, so their order in the scene data matters: 0 shows on
            // an open button, 1 on a closed one, 2 on a completed one. Completion is one bit per
            // level: for level 5, 0b10100101 >> 5 is 0b101, whose lowest bit is set, so the tick
            // shows.
            EXPECT_EQ(b.child(0).activeSelf(), open) << i;
            EXPECT_EQ(b.child(1).activeSelf(), !open) << i;
            EXPECT_EQ(b.child(2).activeSelf(), ((c.completed >> i) & 1) == 1) << i;
        }
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

TEST_F(ChainScene, EachLevelButtonShowsTheBestGradeOnItsGradeLabel) {
    // Stored grades as a store may hold them: none, each of one to three
    // stars, and damaged values, which show nothing.
    const struct {
        int level;
        int grade;  // stored under "LevelGrade<level>"; -1: never written
        const char* shown;  // "": the label stays off
    } rows[] = {{0, -1, ""}, {1, 1, "\u2605\u2606\u2606"}, {2, 2, "\u2605\u2605\u2606"}, {6, 3, "\u2605\u2605\u2605"},
                {7, 4, ""}, {8, -3, ""}, {19, 3, "\u2605\u2605\u2605"}};
    prefs.setInt("UnlockedLevels", 19);
    for (const auto& r : rows)
        if (r.grade != -1) prefs.setInt("LevelGrade" + std::to_string(r.level), r.grade);
    play("LevelSelection");
    for (const auto& r : rows) {
        SCOPED_TRACE("level " + std::to_string(r.level));
        SceneObject& button = *find(levelPath(r.level));
        ASSERT_GT(button.childCount(), 3u);
        SceneObject& label = button.child(3);
        EXPECT_EQ(label.name(), "Grade");
        EXPECT_EQ(label.activeSelf(), *r.shown != 0);
        if (*r.shown) {
            EXPECT_EQ(std::string(label.getComponent<Text>()->text()), r.shown);
        }
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ChainScene, ArrowsTurnThePagesAndHideAtEitherEnd) {
    play("LevelSelection");
    // Packs the view into one string: a digit per page, 1 for a visible one, then the visible
    // arrows. "0100 prev next" means Page1 with both arrows.
    auto shown = [&] {
        std::string pages;
        for (int p = 0; p < 4; ++p)
            pages += active(("LevelSelection/Pages/Page" + std::to_string(p)).c_str()) ? '1' : '0';
        return pages + (active("LevelSelection/PrevArrow") ? " prev" : "") +
               (active("LevelSelection/NextArrow") ? " next" : "");
    };
    EXPECT_EQ(shown(), "1000 next");
    const std::pair<const char*, const char*> steps[] = {
        {"LevelSelection/NextArrow", "0100 prev next"}, {"LevelSelection/NextArrow", "0010 prev next"},
        {"LevelSelection/NextArrow", "0001 prev"},      {"LevelSelection/PrevArrow", "0010 prev next"},
        {"LevelSelection/PrevArrow", "0100 prev next"}, {"LevelSelection/PrevArrow", "1000 next"},
    };
    for (const auto& [arrow, want] : steps) {
        ASSERT_TRUE(press(arrow)) << arrow;
        EXPECT_EQ(shown(), want);
    }
    EXPECT_EQ(component<Animator>("Pages").currentState(), "LevelSelection");
    // The arrow is still found, since find accepts inactive objects, but its click is refused. The
    // false therefore comes from click() and not from a missing object, which would add a failure
    // of its own.
    EXPECT_FALSE(press("LevelSelection/PrevArrow")) << "no page before the first";
}

TEST_F(ChainScene, TheChosenLevelIsStoredAndFlushedBeforeTheGameSceneLoads) {
    placeQuietAdManager(e);
    // Notes what "Level" holds each time a flush happens. A flush before the write would record
    // the old value, so the list {3} shows both the order and that it happened once.
    struct FlushWatch : engine::InMemoryPreferenceStore {
        std::vector<int> levelAtFlush;
        void flush() override { levelAtFlush.push_back(getInt("Level")); }
    } store;
    e.setPreferences(&store);
    store.setInt("UnlockedLevels", 7);
    play("LevelSelection");
    store.levelAtFlush.clear();
    ASSERT_TRUE(press(levelPath(3).c_str()));
    EXPECT_EQ(store.levelAtFlush, std::vector<int>{3}) << "flushed at once, before any frame";
    EXPECT_TRUE(active("Loading"));
    EXPECT_EQ(e.activeSceneName(), "LevelSelection");
    EXPECT_TRUE(until("Gameplay", 10));
    EXPECT_EQ(adRequests(lines).showAds, 0) << "the level selection asks for no advert";
    // The engine was given a pointer to the local store, so it is shut down and handed the
    // fixture's preferences again before that store goes out of scope.
    e.shutdown();
    e.setPreferences(&prefs);
}

TEST_F(ChainScene, BackGoesToTheMenuAndAnImpossibleLevelStoresNothing) {
    prefs.setInt("Level", 3);
    play("LevelSelection");
    // Levels run from 0 to 19, so the method is called by name to pass it 25. The 3 stored
    // beforehand makes an unwanted write visible.
    callBound(component<LevelSelection>("LevelSelection"), "PlayLevel", intArg(25));
    EXPECT_EQ(prefs.getInt("Level"), 3);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no level 25"), std::string::npos) << errors[0];
    EXPECT_FALSE(active("Loading"));
    ASSERT_TRUE(press("LevelSelection/BackButton"));
    EXPECT_TRUE(active("Loading"));
    EXPECT_TRUE(until("MainMenu", 10));
}

// ---- A load that fails behind a loading panel -------------------------------------

TEST_F(ChainScene, AMenuLoadThatFailsClosesItsLoadingPanelAndTheMenuPlaysOn) {
    prefs.setInt("UnlockedLevels", 4);
    play("MainMenu");
    frames(1);
    callBound(component<MainMenu>("MainMenu"), "SceneLoad", stringArg("NoSuchScene"));
    // Half a second at 60 frames a second, past the 0.3 s the menu waits before its panel shows,
    // so the failure has happened by the time of the checks.
    frames(30);
    EXPECT_EQ(e.activeSceneName(), "MainMenu");
    EXPECT_FALSE(active("Loading")) << "the player is not left behind the panel";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("NoSuchScene"), std::string::npos) << errors[0];
    EXPECT_EQ(prefs.getInt("UnlockedLevels"), 4);
    ASSERT_TRUE(press("MainMenu/PlayButton")) << "the menu still answers";
    EXPECT_TRUE(until("Intro", 60));
}

TEST_F(ChainScene, ALevelSelectionLoadThatFailsClosesItsPanelToo) {
    play("LevelSelection");
    // Calling Loading directly skips the button's path, so the panel is opened by hand to give the
    // failed load something to close.
    find("Loading")->setActive(true);
    component<LevelSelection>("LevelSelection").Loading("NoSuchScene");
    frames(2);
    EXPECT_FALSE(active("Loading"));
    EXPECT_EQ(e.activeSceneName(), "LevelSelection");
}

TEST_F(ChainScene, AMenuButtonAsksForAnAdvertWaitsThenShowsThePanel) {
    placeQuietAdManager(e);
    play("MainMenu");
    frames(1);
    ASSERT_TRUE(press("MainMenu/PlayButton"));
    EXPECT_EQ(adRequests(lines).showAds, 1);
    // At 60 frames a second, 0.3 s is 18 frames: 17 fall just short and 19 are past it. The advert
    // was already asked for on the press, before any frame ran.
    frames(17);
    EXPECT_FALSE(active("Loading")) << "0.3 s of game time first";
    frames(2);
    EXPECT_TRUE(active("Loading"));
}

// ---- Settings, audio, the back key ------------------------------------------------

TEST_F(ChainScene, TheFirstTimeSettingsShowOnceAndAGraphicsChoiceIsStored) {
    play("MainMenu");
    frames(1);
    EXPECT_TRUE(active("FirstTimeSettings"));
    EXPECT_EQ(prefs.getInt("FirstTime"), 1);
    find("FirstTimeSettings/Quality")->getComponent<Dropdown>()->setValue(2);
    ASSERT_TRUE(press("FirstTimeSettings/ConfirmButton"));
    // "Graphic" and "Graphics" are two separate keys: the first gets 1, the second the dropdown's
    // value, here 2.
    EXPECT_EQ(prefs.getInt("Graphic"), 1);
    EXPECT_EQ(prefs.getInt("Graphics"), 2);
    EXPECT_FALSE(active("FirstTimeSettings"));
    for (int visit = 0; visit < 2; ++visit) {
        play("MainMenu");
        frames(1);
        EXPECT_FALSE(active("FirstTimeSettings")) << "visit " << visit + 2;
    }
}

TEST_F(ChainScene, TheSoundButtonMutesAndUnmutesAndANewSceneShowsTheMuteLeftInForce) {
    play("MainMenu");
    find("Settings")->setActive(true);
    Image& look = *find("Settings/SoundButton")->getComponent<Image>();
    // An odd number of presses leaves the sound muted, the state the next scene load must pick up.
    // After that load the image is looked up again, because this reference belongs to the replaced
    // scene.
    const std::pair<float, const char*> presses[] = {{0, "sound_off"}, {1, "sound_on"}, {0, "sound_off"}};
    for (const auto& [volume, sprite] : presses) {
        ASSERT_TRUE(press("Settings/SoundButton"));
        EXPECT_EQ(AudioListener::volume(), volume);
        EXPECT_EQ(look.sprite(), sprite);
    }
    play("MainMenu");
    find("Settings")->setActive(true);
    EXPECT_EQ(AudioListener::volume(), 0) << "the listener keeps the mute across scenes";
    EXPECT_EQ(find("Settings/SoundButton")->getComponent<Image>()->sprite(), "sound_off")
        << "the button shows the mute in force, not its scene data's look";
    ASSERT_TRUE(press("Settings/SoundButton"));
    EXPECT_EQ(AudioListener::volume(), 1) << "so the new scene's first press unmutes";
    EXPECT_EQ(find("Settings/SoundButton")->getComponent<Image>()->sprite(), "sound_on");
}

TEST_F(ChainScene, AnAudioGroupSetsTheVolumeAndPlaysOrPausesEverySource) {
    load(R"({ "name": "Audio", "objects": [
        { "id": "a", "name": "Music", "components": { "AudioSource": { "volume": 0.5 } } },
        { "id": "b", "name": "Voice", "components": { "AudioSource": {} } },
        { "id": "g", "name": "Group", "components": { "AudioManager": { "AllAudio": ["#a", "#b"] } } } ] })");
    AudioManager& group = component<AudioManager>("Group");
    AudioSource& music = component<AudioSource>("Music");
    AudioSource& voice = component<AudioSource>("Voice");
    // The volume is absolute, not a factor: Music starts at 0.5 and ends at 0.25, where scaling
    // would have given 0.125.
    group.SetVolumeAllAudio(0.25f);
    EXPECT_EQ(music.volume, 0.25f);
    EXPECT_EQ(voice.volume, 0.25f);
    group.PauseAndResumeAllAudio(true);
    EXPECT_TRUE(music.isPlaying() && voice.isPlaying());
    group.PauseAndResumeAllAudio(false);
    EXPECT_FALSE(music.isPlaying() || voice.isPlaying());
}

TEST_F(ChainScene, TwoPressesOfAMenuButtonAskForTwoAdvertsAndOneLoad) {
    placeQuietAdManager(e);
    play("MainMenu");
    frames(1);
    ASSERT_TRUE(press("MainMenu/PlayButton"));
    // Two frames are far inside the 0.3 s wait, so the second press comes while the first is still
    // pending.
    frames(2);
    ASSERT_TRUE(press("MainMenu/PlayButton"));
    EXPECT_EQ(adRequests(lines).showAds, 2);
    EXPECT_TRUE(until("Intro", 60));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ChainScene, ThePanelClosesOnTheBackKeysReleaseOnly) {
    play("MainMenu");
    find("Settings")->setActive(true);
    frames(1);
    key(KeyCode::Escape, true);
    // Frames with the key held rule out closing on the press, and they let the engine see the key
    // down, without which there is no release to detect.
    frames(3);
    EXPECT_TRUE(active("Settings")) << "held, not released";
    key(KeyCode::Escape, false);
    frames(1);
    EXPECT_FALSE(active("Settings"));
}

TEST_F(ChainScene, TheNoNetworkAlertFollowsTheConnection) {
    play("MainMenu");
    const bool network[] = {true, false, false, true, false};
    for (bool on : network) {
        e.app().networkReachable = on;
        frames(1);
        EXPECT_EQ(active("NoNetworkAlert"), !on);
    }
}

TEST_F(ChainScene, TheConsentCanBeGivenAndWithdrawnLaterAndReachesTheSdkAtOnce) {
    prefs.setInt("UserConsent", 2);
    play("MainMenu");
    find("Settings")->setActive(true);
    Text& state = *find("Settings/ConsentState")->getComponent<Text>();
    // The menu's panel words the answer beside its "Personalised adverts" label.
    EXPECT_EQ(state.text(), "Off");
    const std::tuple<const char*, int, bool, const char*> steps[] = {
        {"Settings/GiveConsentButton", 1, true, "On"},
        {"Settings/WithdrawConsentButton", 2, false, "Off"},
        {"Settings/GiveConsentButton", 1, true, "On"},
    };
    for (const auto& [button, stored, consent, text] : steps) {
        ASSERT_TRUE(press(button));
        EXPECT_EQ(prefs.getInt("UserConsent"), stored) << button;
        EXPECT_EQ(AdConsent::hasUserConsent(), consent) << button;
        EXPECT_FALSE(AdConsent::isAgeRestrictedUser()) << button;
        EXPECT_EQ(state.text(), text) << button;
    }
    // The last step left 1 stored and withdrawing would write 2, so a 1 afterwards shows the
    // request was ignored, though the button still accepts the click.
    component<ConsentSetting>("Settings").IsChildDirected = true;
    ASSERT_TRUE(press("Settings/WithdrawConsentButton"));
    EXPECT_EQ(prefs.getInt("UserConsent"), 1) << "a child-directed build changes nothing";
}

TEST_F(ChainScene, TheMainMenusStoreButtonsAndLinks) {
    play("MainMenu");
    frames(1);
    ASSERT_TRUE(press("MainMenu/UnlockAllButton"));
    EXPECT_EQ(prefs.getInt("UnlockedLevels"), 19);
    ASSERT_TRUE(press("MainMenu/RateButton"));
    EXPECT_EQ(prefs.getInt("RateUs"), 1);
    EXPECT_EQ(Dialogs::openTitle(), "Like this game?");
    ASSERT_TRUE(press("MainMenu/MoreGamesButton"));
    ASSERT_TRUE(press("MainMenu/PrivacyButton"));
    // The list is compared exactly, in press order. The rate pop-up is still unanswered, so it has
    // added no link.
    EXPECT_EQ(e.app().openedUrls, (std::vector<std::string>{"https://play.google.com/store/apps/developer?id=Vantrell",
                                                            "https://vantrell.example/privacy"}));
}

TEST_F(ChainScene, ShiftSceneReportsTheSwitchAndLoadsAfterItsDelay) {
    play("MainMenu");
    SceneObject& o = object("MainMenu");
    ShiftScene& shift = o.addComponent<ShiftScene>([](ShiftScene& s) { s.sceneName = "LevelSelection"; });
    shift.LoadThisScene();
    EXPECT_EQ(count("analytics: level_start LevelSelection=1"), 1);
    EXPECT_EQ(count("LevelSelection is about to cal ------------"), 1);
    // The delay is about two seconds, 120 frames at 60 a second: still the menu after 119, the new
    // scene by 121.
    frames(119);
    EXPECT_EQ(e.activeSceneName(), "MainMenu");
    frames(2);
    EXPECT_EQ(e.activeSceneName(), "LevelSelection");
}

TEST_F(ChainScene, ACoverHidesItselfFourSecondsIn) {
    play("MainMenu");
    SceneObject& cover = object("Loading");
    cover.setActive(true);
    // The scope operator picks the global type, since the fixture has a load function of its own
    // that would hide the name.
    cover.addComponent<::load>();
    frames(2);
    EXPECT_TRUE(cover.activeSelf());
    frames(4 * 60);
    EXPECT_FALSE(cover.activeSelf());
}

TEST_F(ChainScene, ThePromotionCleanUpTouchesBanOnlyForTheOtherStore) {
    for (int amazon : {0, 1}) {
        prefs.setInt("AmazonAds", amazon);
        play("MainMenu");
        // Switching InHouse off sets the clean-up going. Ban/OtherStore is left on only when
        // AmazonAds is 1, and 2/Frame stays on in both rounds. activeSelf reads an object's own
        // flag, so Inner/Close must be off itself and not merely hidden under its panel.
        find("InHouse")->setActive(false);
        EXPECT_FALSE(find("2/Offer")->activeSelf());
        EXPECT_FALSE(find("2/Close")->activeSelf());
        EXPECT_TRUE(find("2/Frame")->activeSelf());
        EXPECT_EQ(find("Ban/OtherStore")->activeSelf(), amazon == 1);
        EXPECT_FALSE(find("Big/Panel")->activeSelf());
        EXPECT_FALSE(find("Big/Panel/Inner/Close")->activeSelf());
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

}  // namespace
