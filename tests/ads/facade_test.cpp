// The facade's fall-backs, the timed countdown, the in-house medium rectangle,
// the promotion picture, rewarded adverts, app-open adverts and banners.
#include "AdScene.h"
#include "platform/Time.h"

namespace {

class Facade : public AdScene {};

// "Big" with child 1; child 1's child 0 with or without a child of its own.
TEST_F(Facade, FallsBackToBigsChildOneAndItsGrandchild) {
    // The grandchild text starts with a comma because it is appended to the object list; the empty
    // one leaves C10 without a child.
    struct Case {
        const char* grandchild;
        bool grandchildShown;
    } cases[] = {{R"(, { "id": "gc", "name": "GC", "parent": "c10", "active": false })", true}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grandchild);
        // Without an interstitial unit there is no advert to show, so showAds() has to take the
        // fall-back to "Big".
        scene(R"("InterstitialAdUnitId_Android": "")", std::string(R"(
  { "id": "big", "name": "Big" },
  { "id": "c0", "name": "C0", "parent": "big" },
  { "id": "c1", "name": "C1", "parent": "big", "active": false },
  { "id": "c10", "name": "C10", "parent": "c1" })") + c.grandchild);
        frames(1);
        AddsCalling::showAds();
        EXPECT_TRUE(object("C1").activeSelf());
        // object() throws for a name it cannot find, so GC is looked up only in the case that
        // creates it. The other case shows that a missing grandchild is no error.
        if (c.grandchildShown) {
            EXPECT_TRUE(object("GC").activeSelf());
        }
        EXPECT_FALSE(seen("Ads Error"));
    }
}

TEST_F(Facade, MissingPanelsAreOneErrorLineEach) {
    // "Big" has only child 0 here, so the child 1 that the fall-back wants is not there. The
    // rewarded unit keeps its id, but a single frame is too short for its load.
    scene(R"("InterstitialAdUnitId_Android": "", "BannerAdUnitId_Android": "", "MRecAdUnitId_Android": "")",
          R"({ "id": "big", "name": "Big" }, { "id": "c0", "name": "C0", "parent": "big" })");
    frames(1);
    AddsCalling::showAds();
    EXPECT_EQ(count("Ads Error"), 1) << "a \"Big\" with one child";
    AddsCalling::ShowReward();
    // The count runs on from the first call: 1 becomes 2 because ShowReward() ends in the same
    // fall-back as showAds().
    EXPECT_EQ(count("Ads Error"), 2) << "no rewarded advert ready: the same fall-back";
    AddsCalling::BannerState(true);
    AddsCalling::MRectBanner(true);
    EXPECT_EQ(count("Ads Error Banner"), 1);
    EXPECT_EQ(count("Ads Error MRect"), 1);
}

TEST_F(Facade, WithAdvertsOffNothingHappensAndNothingIsLogged) {
    // Loaded directly, because scene() always writes "InitSdk": true, and this test needs a
    // manager without it.
    ASSERT_TRUE(load(R"({ "objects": [ { "id": "ads", "name": "Ads", "components": { "AdMediationManager": {} } } ] })"));
    frames(2);
    // Taken after two frames, so that lines written while the scene starts are not blamed on the
    // calls below.
    const std::size_t before = lines.size();
    AddsCalling::showAds();
    AddsCalling::ShowReward();
    AddsCalling::BannerState(true);
    EXPECT_EQ(lines.size(), before);
    EXPECT_FALSE(Ads::isInitialized());
}

// ---- The timed countdown ------------------------------------------------------------

class Countdown : public AdScene {
protected:
    // `scenes` is JSON text for the list of scene names, pasted in as it stands. The scene itself
    // is called AdTest, so the default lists it. The panel starts inactive, which makes its
    // appearance a sign that the countdown runs.
    void countdownScene(float maxTime, const std::string& scenes = R"(["AdTest"])") {
        scene(R"("useTimeBaseAds": true, "timeBaseGameplayAds": "#timed", "ScenesThatShowTimeBaseAds": )" + scenes,
              R"(
  { "id": "timed", "name": "Timed", "components": { "TimeBaseGameplayAds": {
      "TimeAfterAdsPreparedTocall": 0, "maxTimeToDisplayadObject": )" +
                  std::to_string(maxTime) + R"(, "adsCalInfoObject": "#panel" } } },
  { "id": "panel", "name": "Panel", "active": false },
  { "id": "label", "name": "Label", "parent": "panel", "components": { "Text": {} } })");
    }
    std::string label() { return std::string(component<Text>("Label").text()); }
    TimeBaseGameplayAds& timed() { return component<TimeBaseGameplayAds>("Timed"); }
};

// Steps of 0.5 from 5 give exact binary fractions, so 4.5, 3.5 and 2.5 are true ties. Rounding to
// even shows them as 4, 4 and 2, where rounding halves up would show 5, 4 and 3.
TEST_F(Countdown, LabelRoundsHalvesToEven) {
    struct Case {
        float dt;
        std::vector<std::string> shown;  // the number on each frame of the countdown
    } cases[] = {
        {0.02f, {"5"}},                       // 4.98
        {0.5f, {"4", "4", "4", "3", "2"}},    // 4.5, 4.0, 3.5, 3.0, 2.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        countdownScene(5);
        frames(1);
        timed().startSequence("TimeAdsSystem");
        for (const std::string& n : c.shown) {
            // The first frame already takes off dt before the label is written, so the first
            // number belongs to 5 - dt: 4.98 or 4.5, not 5.
            frames(1, c.dt);
            EXPECT_TRUE(object("Panel").activeSelf());
            // The single quotes around the line break are part of the label's text.
            EXPECT_EQ(label(), "Ad Arrives In '\n'" + n + " S");
        }
    }
}

TEST_F(Countdown, BelowFiveTheFirstFrameAlreadyAsksForTheAdvert) {
    countdownScene(3);
    // The interstitial must be ready first; otherwise the request would end in the fall-back and
    // "Ads: interstitial" would not be logged.
    ASSERT_TRUE(runUntil([&] { return ads().IsInterstitialAvailable(); }));
    timed().startSequence("TimeAdsSystem");
    frames(2);
    EXPECT_FALSE(object("Panel").activeSelf()) << "no countdown is shown";
    EXPECT_TRUE(timed().adDispalyed);
    EXPECT_TRUE(seen("Ads: interstitial"));
}

TEST_F(Countdown, ClosingTheInterstitialRestartsItInAListedSceneOnly) {
    // The scene is named AdTest both times. The first list contains it and the second names only
    // MainMenu, so closing the advert may restart the countdown in the first case alone.
    for (const char* listed : {R"(["AdTest"])", R"(["MainMenu"])"}) {
        SCOPED_TRACE(listed);
        countdownScene(5, listed);
        ASSERT_TRUE(runUntil([&] { return ads().IsInterstitialAvailable(); }));
        AddsCalling::showAds();
        frames(1);
        std::string why;
        ASSERT_TRUE(engine::closeCoveringAd(e, true, why)) << why;
        // 99 lies above the countdown's maximum of 5, so a value of 5 or less two frames later can
        // only come from a restart.
        timed().currentRemainingTimeToCalAds = 99;
        frames(2);
        EXPECT_EQ(timed().currentRemainingTimeToCalAds <= 5, std::string(listed) == R"(["AdTest"])");
    }
}

// ---- In-house medium rectangle and promotion picture -----------------------------

TEST_F(Facade, MediumRectangleSlotByPluginType) {
    // Each plugin type picks a slot: NetworkA the in-house SideBig, MediationSdk the network's own
    // rectangle, and NetworkB neither of the two.
    struct Case {
        const char* plugin;
        bool sideBig, sdkShown;
    } cases[] = {{"NetworkA", true, false}, {"MediationSdk", false, true}, {"NetworkB", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        scene("", std::string(R"(
  { "id": "mrect", "name": "MRect", "components": { "InHouseMrectMangment": { "typeOfPlugin": ")") + c.plugin +
                      R"(", "SideBig": "#side" } } },
  { "id": "side", "name": "SideBig", "active": false },
  { "id": "caller", "name": "Caller", "active": false, "components": { "MrectCaller": {} } })");
        // The manager of the first case survives the loads of the later ones.
        ASSERT_TRUE(runUntil([&] { return network().formats[static_cast<int>(Ads::Format::MRec)].ready; }));
        // The caller starts inactive so that its request comes only now, with the rectangle
        // loaded. Deactivating it below must clear both slots, whichever was used.
        object("Caller").setActive(true);
        EXPECT_EQ(object("SideBig").activeSelf(), c.sideBig);
        EXPECT_EQ(network().formats[static_cast<int>(Ads::Format::MRec)].visible, c.sdkShown);
        object("Caller").setActive(false);
        EXPECT_FALSE(object("SideBig").activeSelf());
        EXPECT_FALSE(network().formats[static_cast<int>(Ads::Format::MRec)].visible);
        lines.clear();
    }
}

TEST_F(Facade, BigImageShowsTheExtraPictureWithThePromotion) {
    scene("", R"(
  { "id": "ih", "name": "IH_Complete" },
  { "id": "a", "name": "A", "parent": "ih" }, { "id": "b", "name": "B", "parent": "ih" },
  { "id": "c", "name": "C", "parent": "ih" }, { "id": "d", "name": "D", "parent": "ih", "active": false },
  { "id": "big", "name": "BigImage", "active": false, "components": { "BigImageController": {} } })");
    frames(1);
    // D is switched off before each enabling, or a picture left over from the last round would
    // pass the check. The repeats are there because the other branch, tested below, depends on
    // chance.
    for (int i = 0; i < 5; ++i) {
        object("D").setActive(false);
        object("BigImage").setActive(true);
        EXPECT_TRUE(object("D").activeSelf()) << "child 1 is shown, so child 3 always is";
        object("BigImage").setActive(false);
    }
    // With child 1 hidden, D no longer follows from it and appears only by chance.
    object("B").setActive(false);
    int shown = 0;
    for (int i = 0; i < 300; ++i) {
        object("D").setActive(false);
        object("BigImage").setActive(true);
        shown += object("D").activeSelf();
        object("BigImage").setActive(false);
    }
    // One in three of 300 is 100 on average, with a standard deviation of about 8. The limits lie
    // some five deviations away on either side, so a random failure is very unlikely while odds of
    // one in two, about 150, would be caught.
    EXPECT_GT(shown, 60);
    EXPECT_LT(shown, 140) << "about one enabling in three";
}

// ---- Rewarded ---------------------------------------------------------------------

TEST_F(Facade, RewardedWatchedToEndSendsTheRewardAndGrantsNothing) {
    scene(R"("InterstitialAdUnitId_Android": "")");
    ASSERT_TRUE(runUntil([&] { return ads().IsRewardAvailabel(); }));
    // Whatever number RewardState holds, a fully watched advert must leave it as it was; the
    // reward shows only as a log line.
    for (int state : {0, 1, 2, 7}) {
        SCOPED_TRACE(state);
        prefs.setInt("RewardState", state);
        // Closing an advert starts the next load, so each round has to wait until a rewarded
        // advert is ready again.
        ASSERT_TRUE(runUntil([&] { return ads().IsRewardAvailabel(); }));
        AddsCalling::ShowReward();
        frames(1);
        EXPECT_TRUE(ads().addOnFront);
        std::string why;
        ASSERT_TRUE(engine::closeCoveringAd(e, true, why)) << why;
        frames(1);
        EXPECT_EQ(prefs.getInt("RewardState"), state);
    }
    // Four states make four rounds, each with one reward and one dismissal.
    EXPECT_EQ(count("Rewarded ad received reward"), 4);
    EXPECT_EQ(count("Rewarded ad dismissed"), 4);
}

TEST_F(Facade, RewardedClosedEarlyGivesNoRewardEvent) {
    scene("");
    ASSERT_TRUE(runUntil([&] { return ads().IsRewardAvailabel(); }));
    AddsCalling::ShowReward();
    // 360 frames of 1/60 s keep the advert up for six seconds. It is then closed with false,
    // meaning not watched to the end, so a dismissal must come without a reward.
    frames(6 * 60);
    std::string why;
    ASSERT_TRUE(engine::closeCoveringAd(e, false, why)) << why;
    frames(1);
    EXPECT_TRUE(seen("Rewarded ad dismissed"));
    EXPECT_FALSE(seen("Rewarded ad received reward"));
}

TEST_F(Facade, RewardedFailuresCountApartFromTheInterstitials) {
    // Scripts the first four rewarded loads to fail; the interstitial is not affected.
    setting("adsFailures", "rewarded 4 NETWORK_ERROR");
    scene(R"("rewardedStatusText": "#status")", R"({ "id": "status", "name": "Status", "components": { "Text": {} } })");
    ASSERT_TRUE(runUntil([&] { return count("Rewarded ad failed to load with error code: NETWORK_ERROR") == 3; }));
    EXPECT_TRUE(seen("Interstitial loaded"));
    ASSERT_TRUE(runUntil([&] { return count("Rewarded ad failed to load with error code: NETWORK_ERROR") == 4; }));
    // The fourth failure waits 2 to the power 4, or 16 seconds. A count shared with the
    // interstitial would have been put back to 0 by its successful load and would give a shorter
    // wait.
    EXPECT_EQ(component<Text>("Status").text(), "Load failed: NETWORK_ERROR\nRetrying in 16s...");
}

// ---- Panels under a covering advert --------------------------------------------------

TEST_F(Facade, ACoveringAdvertStopsPanelPresses) {
    scene("", R"({ "id": "btn", "name": "Btn", "components": { "Button": {} } })");
    ASSERT_TRUE(runUntil([&] { return ads().IsInterstitialAvailable(); }));
    AddsCalling::showAds();
    frames(1);
    // click() reports whether the press was taken: false under the advert, and true again one
    // frame after it closes, with the button itself unchanged.
    EXPECT_FALSE(component<Button>("Btn").click());
    std::string why;
    ASSERT_TRUE(engine::closeCoveringAd(e, true, why));
    frames(1);
    EXPECT_TRUE(component<Button>("Btn").click());
}

// ---- App-open -------------------------------------------------------------------

TEST_F(Facade, AppOpenOnResumeOnlyWhenNoAdvertWasInFront) {
    scene(R"("useOpenAds": true, "useOpenAdsLoadingPanel": true, "LoadingPanelOpenAds": "#loading")",
          R"({ "id": "loading", "name": "Loading", "active": false })");
    // Both must be ready: the interstitial to put an advert in front, and the app-open one so that
    // its absence on the first resume is a decision and not a missing load.
    ASSERT_TRUE(runUntil([&] { return Ads::isReady(Ads::Format::AppOpen, ads().AppOpenAdUnitId) &&
                                      ads().IsInterstitialAvailable(); }));
    // Within the second after an interstitial closed: no app-open advert.
    AddsCalling::showAds();
    frames(1);
    std::string why;
    ASSERT_TRUE(engine::closeCoveringAd(e, true, why));
    frames(1);
    EXPECT_TRUE(seen("pause status -------------False -------------- ad on front True"));
    EXPECT_FALSE(Ads::isCovering());
    // 70 frames of 1/60 s are about 1.17 s, just past the second during which addOnFront stays
    // true after the close. The pause line below then reports False.
    frames(70);
    e.setApplicationPaused(true);
    EXPECT_TRUE(seen("pause status -------------True -------------- ad on front False"));
    e.setApplicationPaused(false);
    // The panel appears within the resume call itself, while the advert covers the screen only
    // after the next frame. Closing the advert takes the panel away again.
    EXPECT_TRUE(object("Loading").activeSelf()) << "the loading panel lies under the app-open advert";
    frames(1);
    EXPECT_TRUE(Ads::isCovering());
    ASSERT_TRUE(engine::closeCoveringAd(e, true, why));
    frames(1);
    EXPECT_FALSE(object("Loading").activeSelf());
}

// ---- Banners ----------------------------------------------------------------------

class Banners : public AdScene {
protected:
    // Both in-house banners start inactive, so an active one was switched on by the manager. The
    // label under the button shows which way the next press would go.
    void bannerScene() {
        scene(R"("InhouseBans": ["#h0", "#h1"], "showBannerButton": "#bb")", R"(
  { "id": "h0", "name": "H0", "active": false }, { "id": "h1", "name": "H1", "active": false },
  { "id": "bb", "name": "BannerButton", "components": { "Button": {} } },
  { "id": "bbl", "name": "Label", "parent": "bb", "components": { "Text": {} } })");
    }
    // Tells whether the network's banner view is on screen, as opposed to an in-house banner
    // object.
    bool sdkBanner() { return network().formats[static_cast<int>(Ads::Format::Banner)].visible; }
};

TEST_F(Banners, AlternateEveryThirtySecondsStartedOnce) {
    bannerScene();
    ASSERT_TRUE(runUntil([&] { return seen("-----------------------------------------------------------------Banner ad loaded"); }));
    EXPECT_TRUE(sdkBanner());
    EXPECT_EQ(component<Text>("Label").text(), "Hide Banner");
    // Kept to compare after the second loaded event: an equal record means the same sequence is
    // still running and was not replaced.
    const SequenceId first = ads().saveSequenceToggle;
    // A second loaded event neither restarts nor doubles the alternation.
    network().formats[static_cast<int>(Ads::Format::Banner)].loading = true;
    ASSERT_TRUE(runUntil([&] { return count("-----------------------------------------------------------------Banner ad loaded") == 2; }));
    EXPECT_EQ(ads().saveSequenceToggle.record, first.record);
    // The limit of 31 s leaves one second over the 30 s period. True stands for the in-house turn
    // and False for the network's; a second alternation running beside the first would write the
    // True line twice.
    ASSERT_TRUE(runUntil([&] { return seen("which banner --------------True"); }, 31));
    EXPECT_TRUE(object("H0").activeSelf());
    EXPECT_FALSE(sdkBanner());
    EXPECT_EQ(count("which banner --------------True"), 1);
    ASSERT_TRUE(runUntil([&] { return seen("which banner --------------False"); }, 31));
    EXPECT_FALSE(object("H0").activeSelf());
    EXPECT_TRUE(sdkBanner());
}

TEST_F(Banners, AFailedLoadHandsOverToTheInHouseRotation) {
    setting("adsFailures", "banner 1 NO_FILL");
    bannerScene();
    ASSERT_TRUE(runUntil([&] { return seen("Banner ad failed to load with error code: NO_FILL"); }));
    // The rotation is started at once, but its first banner waits a full period, so H0 is still
    // hidden here.
    EXPECT_TRUE(ads().saveSequence);
    EXPECT_FALSE(object("H0").activeSelf());
    // 305 frames of 0.1 s are 30.5 s: enough for the first turn, too early for H1.
    frames(30 * 10 + 5, 0.1f);
    EXPECT_TRUE(object("H0").activeSelf()) << "the first in-house banner, 30 s after the failure";
    EXPECT_FALSE(object("H1").activeSelf());
}

TEST_F(Banners, ARefreshBringsANewCreativeWhileShownAndKeepsTheOldOneWhenItFails) {
    setting("adsBannerRefresh", "3");
    bannerScene();
    // A reference, so the checks below read the live state of the view after each refresh and not
    // a copy.
    auto& view = network().formats[static_cast<int>(Ads::Format::Banner)];
    const std::string loaded = "-----------------------------------------------------------------Banner ad loaded";
    ASSERT_TRUE(runUntil([&] { return seen(loaded); }));
    const int first = view.creative;
    double t = e.clock().realTime;
    ASSERT_TRUE(runUntil([&] { return count(loaded) == 2; }, 10));
    // The tolerance takes up the 0.1 s frame steps. The latency is the half second a load needs
    // after the three seconds are over.
    EXPECT_NEAR(e.clock().realTime - t, 3.5, 0.25) << "three seconds on screen, then the latency";
    EXPECT_NE(view.creative, first);
    EXPECT_EQ(count("Banner ad revenue paid"), 2) << "each creative earns once";
    EXPECT_TRUE(ads().saveSequenceToggle) << "the alternation still runs";

    // Hidden, the view's time stands still: 2 s shown, 10 s hidden, 2 s shown again.
    frames(20, 0.1f);
    // Hides the banner after 2 of its 3 seconds. The 100 frames that follow are 10 s, more than
    // three refresh periods, yet the count must stay at 2; shown again, it needs only the rest of
    // its time.
    ads().ToggleBannerVisibility();
    frames(100, 0.1f);
    EXPECT_EQ(count(loaded), 2);
    ads().ToggleBannerVisibility();
    ASSERT_TRUE(runUntil([&] { return count(loaded) == 3; }, 10));

    // A refresh that fails leaves the creative up; the manager hands over as for any failed load.
    const int shown = view.creative;
    std::string why;
    // Scripted now and not through the setting, because the earlier refreshes had to succeed. One
    // failure is enough, and the view must keep the creative it was showing.
    ASSERT_TRUE(engine::scriptAdFailures(e, Ads::Format::Banner, 1, Ads::ErrorCode::NoFill, why));
    ASSERT_TRUE(runUntil([&] { return seen("Banner ad failed to load with error code: NO_FILL"); }, 10));
    EXPECT_TRUE(view.ready && view.visible);
    EXPECT_EQ(view.creative, shown);
    EXPECT_TRUE(ads().saveSequence) << "the in-house rotation began";
}

}  // namespace
