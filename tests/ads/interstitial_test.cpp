// The interstitial through the house-ad network: retries with a growing
// delay, the reset after a success, revenue records in the state folder, and
// `addOnFront` around a shown advert.
#include <fstream>

#include "AdScene.h"
#include "platform/Time.h"

namespace {

// Plays small scenes with an advert manager in them frame by frame, and judges the outcome from
// the log lines, the status text and the manager's public fields. A test puts its settings,
// consent or network state in place before it calls `scene`, because the manager starts loading
// from there. `runUntil` then waits for a logged event, and `frames` steps an exact number of
// frames where the timing itself is under test. The later fixture uses the same setup to check
// which ad unit the manager takes and what becomes of a second manager.
class Interstitial : public AdScene {
protected:
    std::string status() { return std::string(ads().interstitialStatusText->text()); }
    // Counts from the start of the test and only for NO_FILL, so a later step must continue the
    // number (8 after the first 7) rather than start again at 1.
    int failures() { return count("Interstitial failed to load with error code: NO_FILL"); }
    const char* kStatus = R"("interstitialStatusText": "#status")";
    // The interstitial alone, so what is recorded is its own.
    const char* kAlone = R"("interstitialStatusText": "#status", "RewardedAdUnitId_Android": "", "BannerAdUnitId_Android": "",
      "MRecAdUnitId_Android": "")";
    const char* kLabel = R"({ "id": "status", "name": "Status", "components": { "Text": {} } })";
};

TEST_F(Interstitial, BacksOffTwoToSixtyFourSecondsAndStartsAgainAfterASuccess) {
    setting("adsFailures", "interstitial 7 NO_FILL");
    scene(kStatus, kLabel);
    // The delay doubles with each failure and stops at 64: the sixth failure gives 64, and the
    // seventh gives 64 again instead of 128.
    const int expected[] = {2, 4, 8, 16, 32, 64, 64};
    for (int n = 1; n <= 7; ++n) {
        // Taken when the previous failure has just been seen, so the difference below spans one
        // whole retry.
        const double before = e.clock().time;
        ASSERT_TRUE(runUntil([&] { return failures() == n; })) << "failure " << n;
        EXPECT_EQ(status(), "Load failed: NO_FILL\nRetrying in " + std::to_string(expected[n - 1]) + "s...");
        EXPECT_EQ(ads().interstitialRetryAttempt, n);
        if (n > 1) {
            // The retry waited the previous delay (scaled) plus the network's latency (real).
            const double waited = e.clock().time - before;
            // Failure n ends the wait announced by failure n - 1, hence the index n - 2: for n = 3
            // the wait lies between 4 and 5 seconds.
            EXPECT_GE(waited, expected[n - 2]);
            EXPECT_LT(waited, expected[n - 2] + 1.0);
        }
    }
    // The seven scripted failures are used up, so the eighth request succeeds.
    ASSERT_TRUE(runUntil([&] { return seen("Interstitial loaded"); }));
    EXPECT_EQ(ads().interstitialRetryAttempt, 0);
    EXPECT_EQ(status(), "Loaded");

    // After a success the next run of failures starts again at 2 s.
    std::string why;
    ASSERT_TRUE(engine::scriptAdFailures(e, Ads::Format::Interstitial, 1, Ads::ErrorCode::NoFill, why));
    // A success leaves no retry pending, so the next load has to be asked for here.
    callBound(ads(), "LoadInterstitial");
    ASSERT_TRUE(runUntil([&] { return failures() == 8; }));
    EXPECT_EQ(status(), "Load failed: NO_FILL\nRetrying in 2s...");
}

TEST_F(Interstitial, DelayedRetryStandsStillWhileTheGameIsPaused) {
    setting("adsFailures", "interstitial 1 NO_FILL");
    scene(kStatus, kLabel);
    ASSERT_TRUE(runUntil([&] { return failures() == 1; }));
    Time::setTimeScale(0);
    // Five times the 2-second delay, so a retry counted in real time would have loaded by now.
    frames(600);  // ten seconds of real time
    EXPECT_FALSE(seen("Interstitial loaded")) << "the 2-s retry runs on scaled time";
    Time::setTimeScale(1);
    EXPECT_TRUE(runUntil([&] { return seen("Interstitial loaded"); }, 4));
}

TEST_F(Interstitial, ShownClosedReportsRevenueAndClearsAddOnFrontOneSecondLater) {
    scene(kAlone, kLabel);
    // A show with no advert ready would only change the status and the flag, so the test waits for
    // one first.
    ASSERT_TRUE(runUntil([&] { return ads().IsInterstitialAvailable(); }));
    AddsCalling::showAds();
    // The flag and the status are set within the call itself; the cover, the pause and the revenue
    // line are checked after a frame has run.
    EXPECT_TRUE(ads().addOnFront);
    EXPECT_EQ(status(), "Showing");
    frames(1);
    EXPECT_TRUE(Ads::isCovering());
    EXPECT_TRUE(e.app().paused) << "a full-screen advert pauses the application";
    EXPECT_TRUE(seen("Interstitial revenue paid"));

    std::string why;
    EXPECT_FALSE(engine::closeCoveringAd(e, false, why)) << "the close button is not live at once";
    // Five seconds at 60 frames a second, plus one frame.
    frames(5 * 60 + 1);
    ASSERT_TRUE(engine::closeCoveringAd(e, false, why)) << why;
    frames(1);
    EXPECT_TRUE(seen("Interstitial dismissed"));
    EXPECT_FALSE(e.app().paused);
    EXPECT_FALSE(Ads::isCovering());
    EXPECT_TRUE(ads().addOnFront) << "still true within the second after the close";
    // With the frame after the close this makes 56 frames, about 0.93 s; the ten below bring it to
    // 66, or 1.1 s, so the two checks sit on either side of the one-second mark.
    frames(55);
    EXPECT_TRUE(ads().addOnFront);
    frames(10);
    EXPECT_FALSE(ads().addOnFront);
    EXPECT_TRUE(runUntil([&] { return ads().IsInterstitialAvailable(); })) << "reloaded after the close";

    engine::flushAttribution(e);
    frames(1);
    std::ifstream in(stateDir / "attribution.jsonl");
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    // Compared as exact text, so the order of the fields and the way the number is written count
    // too.
    EXPECT_EQ(line, R"({"source":"house_mediation","revenue":0.012,"currency":"USD","adNetwork":"House",)"
                    R"("adUnit":"5f3c9a1e7b2d4086","placement":""})");
}

TEST_F(Interstitial, NotReadyShowOnlyChangesTheStatusAndTheFlag) {
    setting("adsInterstitialFill", "0");
    scene(kStatus, kLabel);
    ads().addOnFront = true;
    ASSERT_TRUE(runUntil([&] { return failures() == 1; }));
    const int loadsBefore = count("ads sdk: interstitial load failed NO_FILL");
    // Set right before the call, so the false read afterwards comes from `ShowInterstitial`.
    ads().addOnFront = true;
    ads().ShowInterstitial();
    EXPECT_EQ(status(), "Ad not ready");
    EXPECT_FALSE(ads().addOnFront);
    frames(1);
    EXPECT_EQ(count("ads sdk: interstitial load failed NO_FILL"), loadsBefore) << "no load of its own";
}

TEST_F(Interstitial, AFailedRevenueWriteIsOneErrorLineAndTheGameGoesOn) {
    std::filesystem::create_directories(stateDir / "attribution.jsonl");  // a folder where the file should be
    scene(kAlone, kLabel);
    ASSERT_TRUE(runUntil([&] { return ads().IsInterstitialAvailable(); }));
    AddsCalling::showAds();
    frames(1);
    engine::flushAttribution(e);
    frames(1);
    // Stops the test on an empty list, which the index on the next line could not survive.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("attribution: cannot append"), std::string::npos) << errors[0];
}

TEST_F(Interstitial, RevenueThatCannotBeRecordedIsOneErrorLineHoweverManyAdvertsAreShown) {
    // A file where the state folder should be: the folder cannot be made, so no record has a file.
    std::filesystem::remove_all(stateDir);
    // A stream cannot open a folder for writing, which is why the folder is removed first.
    std::ofstream(stateDir) << "not a folder\n";
    engine::setStateFolder((stateDir / "sub").string());
    // Lets each advert be closed one frame after it is shown, without the five-second wait.
    setting("adsInterstitialCloseAfter", "0");
    scene(kAlone, kLabel);
    for (int shown = 1; shown <= 3; ++shown) {
        ASSERT_TRUE(runUntil([&] { return ads().IsInterstitialAvailable(); })) << "advert " << shown;
        AddsCalling::showAds();
        frames(1);
        engine::flushAttribution(e);
        frames(1);
        std::string why;
        ASSERT_TRUE(engine::closeCoveringAd(e, false, why)) << why;
        frames(1);
    }
    // Shows that revenue came in all three times, so the single error below is not down to a
    // single record.
    EXPECT_EQ(count("Interstitial revenue paid"), 3);
    const auto attribution = std::count_if(errors.begin(), errors.end(), [](const std::string& l) {
        return l.find("attribution: cannot append to the state folder") != std::string::npos;
    });
    EXPECT_EQ(attribution, 1);
}

TEST_F(Interstitial, ConsentReachesTheSdkBeforeItStarts) {
    AdConsent::setHasUserConsent(true);
    AdConsent::setIsAgeRestrictedUser(false);
    scene("");
    frames(2);
    // If the line is missing this is `end()`, which is not less than `start`, so the comparison
    // below fails as it should.
    const auto consent = std::find(lines.begin(), lines.end(), "ad consent: has user consent true");
    const auto start = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        // `rfind` with position 0 is a prefix test: more text may follow on the line.
        return l.rfind("ads sdk: starting with consent true, age restricted false", 0) == 0;
    });
    ASSERT_NE(start, lines.end());
    EXPECT_LT(consent, start);
    EXPECT_TRUE(seen("Ads SDK initialized"));
}

TEST_F(Interstitial, EveryLoadFailsWithTheNetworkErrorWhileTheNetworkIsOff) {
    e.app().networkReachable = false;
    scene(kStatus, kLabel);
    // Only the interstitial is waited for; the two checks below rely on the other formats having
    // failed by the same frame.
    ASSERT_TRUE(runUntil([&] { return seen("Interstitial failed to load with error code: NO_NETWORK"); }));
    EXPECT_TRUE(seen("Rewarded ad failed to load with error code: NO_NETWORK"));
    EXPECT_TRUE(seen("Banner ad failed to load with error code: NO_NETWORK"));
}

}  // namespace

namespace {

class Manager : public AdScene {};

TEST_F(Manager, ChoosesTheIdentifierSetAndSettingsStandOverIt) {
    struct Case {
        const char* fields;
        const char* unitSetting;
        const char* expected;
    } cases[] = {
        {R"("choosePlatform": "Android", "InterstitialAdUnitId_Android": "aaaa", "InterstitialAdUnitId_IOS": "iiii")", "", "aaaa"},
        {R"("choosePlatform": "IOS", "InterstitialAdUnitId_Android": "aaaa", "InterstitialAdUnitId_IOS": "iiii")", "", "iiii"},
        {R"("choosePlatform": "IOS", "InterstitialAdUnitId_IOS": "iiii")", "from-settings", "from-settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // Without this the next round's manager would count as a second one and remove itself.
        AdMediationManager::Instance = {};
        setting("adsInterstitialUnit", c.unitSetting);
        scene(c.fields);
        EXPECT_EQ(ads().InterstitialAdUnitId, c.expected);
    }
}

TEST_F(Manager, SwitchedOffCopiesNothingAndNeverStartsTheSdk) {
    // The field starts as "kept", so a copy of "aaaa" over it would show.
    ASSERT_TRUE(load(R"({ "objects": [ { "id": "ads", "name": "Ads", "components": { "AdMediationManager": {
        "InitSdk": false, "InterstitialAdUnitId_Android": "aaaa", "InterstitialAdUnitId": "kept" } } } ] })"));
    frames(3);
    EXPECT_EQ(ads().InterstitialAdUnitId, "kept");
    EXPECT_FALSE(Ads::isInitialized());
    EXPECT_FALSE(seen("Ads SDK initialized"));
}

TEST_F(Manager, ASecondManagerRemovesItselfAndTheFirstKeepsItsState) {
    scene("");
    ASSERT_TRUE(runUntil([&] { return ads().IsInterstitialAvailable(); }));
    AdMediationManager* first = &ads();
    // A successful load leaves the counter at 0, so 3 marks this manager's state as untouched.
    first->interstitialRetryAttempt = 3;
    scene(R"("SdkKey": "other")", "", "Second");
    frames(3);
    EXPECT_EQ(&ads(), first);
    EXPECT_EQ(first->interstitialRetryAttempt, 3);
    int managers = 0;
    // A removed object can still be listed while its destruction is queued, so those are left out
    // of the count.
    for (SceneObject* o : e.objects())
        if (!o->destroyQueued() && o->getComponent<AdMediationManager>()) ++managers;
    EXPECT_EQ(managers, 1);
    EXPECT_EQ(count("Ads SDK initialized"), 1);
}

}  // namespace
