// The house network's pacing: what it holds back and when it lets go, on the
// fixed wall clock a run's `clock` steps move; and its state file, whatever
// the state folder holds and however full the disk is.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ads/AdScene.h"
#include "engine/ads/Pacing.h"
#include "engine/fs/Files.h"
#include "engine/services/NotificationSchedule.h"

namespace {

namespace fs = std::filesystem;
using engine::notifications::kHeadlessStart;

class Pacing : public AdScene {
protected:
    Pacing() {
        engine::notifications::reset();  // the wall clock back at its fixed start
        setting("adsGraceSeconds", "30");
        setting("adsFullscreenInterval", "60");
    }
    ~Pacing() override {
        engine::files::clearFailures();
        engine::notifications::reset();
    }
    fs::path file() const { return stateDir / "ads-pacing.json"; }
    std::string read(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // What the file holds now; fails the test when it is no pacing record.
    engine::PacingTimes onDisk() const {
        engine::PacingTimes t;
        std::string why;
        EXPECT_TRUE(engine::parsePacing(read(file()), t, why)) << why << ": " << read(file());
        return t;
    }
    std::vector<std::string> pacingLines() const {
        std::vector<std::string> said;
        for (const std::string& l : lines)
            if (l.find("ads pacing: ") != std::string::npos) said.push_back(l);
        return said;
    }
    int shown() const {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("ads sdk: showing ", 0) == 0;
        }));
    }
    void closeShown() {
        std::string why;
        ASSERT_TRUE(engine::closeCoveringAd(e, true, why)) << why;
        frames(2);
    }
};

TEST_F(Pacing, FullScreenAdvertsWaitForTheGraceAndTheIntervalWhateverTheGameAsks) {
    scene(R"("AppOpenAdUnitId_Android": "", "MRecAdUnitId_Android": "")");
    // The grace period: every full-screen load comes back unfilled; the banner is not paced.
    ASSERT_TRUE(runUntil([&] { return seen("Interstitial failed to load with error code: NO_FILL"); }, 5));
    EXPECT_TRUE(seen("Rewarded ad failed to load with error code: NO_FILL"));
    EXPECT_TRUE(seen("-----------------------------------------------------------------Banner ad loaded"));
    AddsCalling::ShowReward();
    EXPECT_EQ(count("Ads Error"), 1) << "the request is made; this scene has no \"Big\" to fall back on";
    EXPECT_EQ(shown(), 0);

    // Past the grace period the retries fill.
    engine::notifications::advanceClock(30);
    ASSERT_TRUE(runUntil([&] { return ads().IsInterstitialAvailable() && ads().IsRewardAvailabel(); }, 70));
    AddsCalling::ShowReward();
    EXPECT_TRUE(seen("Ads: rewarded"));
    frames(1);
    EXPECT_EQ(shown(), 1);
    EXPECT_TRUE(onDisk().hasLast) << "the impression is on disk at once";
    closeShown();

    // The interstitial loaded before the rewarded one was shown stays loaded
    // and is reported not ready until the interval has passed.
    EXPECT_FALSE(ads().IsInterstitialAvailable());
    EXPECT_NE(engine::debuggerLine(network(), Ads::Format::Interstitial).find("interstitial ready, paced for 60 s more"),
              std::string::npos)
        << engine::debuggerLine(network(), Ads::Format::Interstitial);
    AddsCalling::showAds();
    EXPECT_EQ(count("Ads: interstitial"), 0);
    engine::notifications::advanceClock(50);
    EXPECT_FALSE(ads().IsInterstitialAvailable());
    engine::notifications::advanceClock(10);
    ASSERT_TRUE(ads().IsInterstitialAvailable());
    AddsCalling::showAds();
    frames(1);
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(pacingLines().size(), 1u) << "only the fresh install was said";
}

TEST_F(Pacing, AnAppOpenImpressionHoldsTheOthersBack) {
    setting("adsGraceSeconds", "0");
    scene(R"("useOpenAds": true, "RewardedAdUnitId_Android": "", "BannerAdUnitId_Android": "", "MRecAdUnitId_Android": "")");
    ASSERT_TRUE(runUntil([&] { return ads().IsInterstitialAvailable(); }, 5));
    ASSERT_TRUE(Ads::isReady(Ads::Format::AppOpen, ads().AppOpenAdUnitId));
    e.setApplicationPaused(true);
    e.setApplicationPaused(false);  // the resume check finds the app-open advert ready
    frames(1);
    ASSERT_TRUE(seen("ads sdk: showing app-open \"Eye Doctor\"")) << "the second creative served";
    closeShown();
    EXPECT_FALSE(ads().IsInterstitialAvailable());
    engine::notifications::advanceClock(59);
    EXPECT_FALSE(ads().IsInterstitialAvailable());
    // Shown anyway, the network refuses it as not ready; the manager reloads
    // at once, and that load comes due once the interval is over.
    Ads::show(Ads::Format::Interstitial, ads().InterstitialAdUnitId);
    frames(1);
    EXPECT_TRUE(seen("Interstitial failed to display with error code: FULLSCREEN_AD_NOT_READY"));
    EXPECT_FALSE(ads().IsInterstitialAvailable());
    engine::notifications::advanceClock(1);
    EXPECT_TRUE(runUntil([&] { return ads().IsInterstitialAvailable(); }, 2));
    EXPECT_EQ(shown(), 1);
}

TEST_F(Pacing, BothAtZeroKeepNoFileAndSayNothing) {
    setting("adsGraceSeconds", "0");
    setting("adsFullscreenInterval", "0");
    scene(R"("RewardedAdUnitId_Android": "", "BannerAdUnitId_Android": "", "MRecAdUnitId_Android": "", "AppOpenAdUnitId_Android": "")");
    ASSERT_TRUE(runUntil([&] { return ads().IsInterstitialAvailable(); }, 5));
    AddsCalling::showAds();
    frames(1);
    closeShown();
    ASSERT_TRUE(runUntil([&] { return ads().IsInterstitialAvailable(); }, 5)) << "ready again at once";
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_TRUE(pacingLines().empty());
}

// What the state folder holds when pacing starts, with grace 30 and interval
// 60 at the clock's start N: the one line it makes, how long the full-screen
// formats are then held, and the record left on disk.
struct StartCase {
    const char* name;
    std::string bytes;  // "<missing>", "<folder>" or the file's bytes; N stands for the clock
    const char* said;   // a part of the one line; "" for none
    bool error;
    double held;
    bool setAside;
    double firstRun;  // on disk afterwards, from N
};

std::string withClock(std::string text) {
    const std::string n = std::to_string(kHeadlessStart);
    for (std::size_t at = text.find('N'); at != std::string::npos; at = text.find('N', at + n.size()))
        text.replace(at, 1, n);
    return text;
}

class PacingStart : public Pacing, public ::testing::WithParamInterface<StartCase> {};

TEST_P(PacingStart, EachStateFileIsTakenOrSaidInOneLine) {
    const StartCase& c = GetParam();
    fs::create_directories(stateDir);
    if (c.bytes == "<folder>") fs::create_directories(file() / "inside");
    else if (c.bytes != "<missing>") std::ofstream(file(), std::ios::binary) << withClock(c.bytes);
    engine::Pacing p;
    p.start(kHeadlessStart);
    const std::vector<std::string> said = pacingLines();
    if (*c.said) {
        ASSERT_EQ(said.size(), 1u) << (said.empty() ? "nothing said" : said[1]);
        EXPECT_NE(said[0].find(c.said), std::string::npos) << said[0];
        EXPECT_EQ(said[0].rfind("error: ", 0) == 0, c.error) << said[0];
        EXPECT_NE(said[0].find(file().string()), std::string::npos) << "the line names the file: " << said[0];
    } else {
        EXPECT_TRUE(said.empty()) << said[0];
    }
    EXPECT_NEAR(p.heldFor(kHeadlessStart), c.held, 1e-6);
    EXPECT_EQ(fs::exists(stateDir / "ads-pacing.json.bad"), c.setAside);
    EXPECT_NEAR(onDisk().firstRun - kHeadlessStart, c.firstRun, 1e-6);
    EXPECT_FALSE(fs::exists(stateDir / "ads-pacing.json.tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    StateFiles, PacingStart,
    ::testing::Values(
        StartCase{"missing", "<missing>", "a fresh install, whose first run is now", false, 30, false, 0},
        StartCase{"an_old_install", R"({"firstRun": N})", "", false, 30, false, 0},
        StartCase{"an_advert_just_shown", R"({"firstRun": 1000, "lastFullscreen": N})", "", false, 60, false,
                  1000 - static_cast<double>(kHeadlessStart)},
        StartCase{"cut_off", R"({"firstRun": 1767)", "(it is not JSON); kept aside as ads-pacing.json.bad, counted as a fresh install",
                  true, 30, true, 0},
        StartCase{"empty", "", "(it is not JSON)", true, 30, true, 0},
        StartCase{"a_list", "[1, 2]", "(it is not one object)", true, 30, true, 0},
        StartCase{"no_first_run", R"({"lastFullscreen": 5})", "(no \"firstRun\")", true, 30, true, 0},
        StartCase{"negative", R"({"firstRun": -3})", "(\"firstRun\" is no time of at least 0)", true, 30, true, 0},
        StartCase{"a_text", R"({"firstRun": 5, "lastFullscreen": "soon"})",
                  "(\"lastFullscreen\" is no time of at least 0)", true, 30, true, 0},
        StartCase{"a_folder", "<folder>", "(it is not a regular file)", true, 30, true, 0},
        StartCase{"first_run_ahead", R"({"firstRun": N5000})", "the first run lies", false, 30, false, 0},
        StartCase{"advert_ahead", R"({"firstRun": 1000, "lastFullscreen": N9})",
                  "the last full-screen advert lies", false, 60, false, 1000 - static_cast<double>(kHeadlessStart)}),
    [](const ::testing::TestParamInfo<StartCase>& row) { return std::string(row.param.name); });

TEST_F(Pacing, AFullDiskIsSaidOnceTheTimesHoldForTheRunAndTheFileIsNeverTorn) {
    fs::create_directories(stateDir);
    const std::string kept = withClock(R"({"firstRun":N})") + "\n";
    std::ofstream(file(), std::ios::binary) << kept;
    engine::Pacing p;
    p.start(kHeadlessStart + 100);  // grace over
    ASSERT_EQ(p.heldFor(kHeadlessStart + 100), 0);

    engine::files::failStep(engine::files::Step::Write, 1);
    p.impression(kHeadlessStart + 100);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "ads pacing: " + file().string() + " cannot be written (writing " + file().string() +
                             ".tmp: No space left on device); the times are kept for this run only");
    EXPECT_NEAR(p.heldFor(kHeadlessStart + 130), 30, 1e-6) << "held in memory all the same";
    p.impression(kHeadlessStart + 140);
    EXPECT_EQ(errors.size(), 1u) << "a disk that stays full is said once";
    EXPECT_EQ(read(file()), kept) << "the old record stays whole";
    EXPECT_FALSE(fs::exists(stateDir / "ads-pacing.json.tmp"));

    engine::files::clearFailures();
    p.impression(kHeadlessStart + 150);
    EXPECT_NEAR(onDisk().lastFullscreen - kHeadlessStart, 150, 1e-6);
    for (engine::files::Step step : {engine::files::Step::Sync, engine::files::Step::Rename}) {
        engine::files::failStep(step, 1);
        p.impression(kHeadlessStart + 160);
        engine::files::clearFailures();
        p.impression(kHeadlessStart + 170);  // works again: the next failure is told anew
    }
    EXPECT_EQ(errors.size(), 3u);
    EXPECT_NEAR(onDisk().lastFullscreen - kHeadlessStart, 170, 1e-6);
}

TEST(PacingRecord, WritesWhatItReads) {
    for (const engine::PacingTimes& t : {engine::PacingTimes{1767258000.0166667, false, 0},
                                         engine::PacingTimes{12.5, true, 1767258190.25}}) {
        engine::PacingTimes back;
        std::string why;
        ASSERT_TRUE(engine::parsePacing(engine::pacingRecord(t), back, why)) << why;
        EXPECT_EQ(back.firstRun, t.firstRun);
        EXPECT_EQ(back.hasLast, t.hasLast);
        EXPECT_EQ(back.lastFullscreen, t.lastFullscreen);
    }
}

}  // namespace
