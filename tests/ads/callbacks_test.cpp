// Every advertising event the manager listens to, format by format, and what
// it does: the lines it writes, addOnFront, the debug panel's status, the
// retry count, an immediate reload, the revenue record, the app-open loading
// panel and the timed countdown. The formats differ in small ways (an
// interstitial that fails to display leaves addOnFront true, a rewarded one
// clears it; only the interstitial writes trace lines around the countdown),
// and each row holds one of those differences.
#include <fstream>
#include <optional>
#include <vector>

#include "AdScene.h"

namespace {

using Ads::Event;
using Ads::Format;

// Marker written into both status Texts before the event. A text that still reads "-" afterwards
// was not written by the handler.
constexpr const char* kUntouched = "-";

// One event and what must hold after it. The defaults describe an event that touches neither
// status, retry count, loading nor revenue, so a row spells out only what differs. Rows are filled
// by position: BannerLoadFailed has to write kUntouched, 3 and four times false before the true
// that lands in inhouseStarts, and a field inserted further up would shift the values behind it.
struct Row {
    const char* name;
    Format format;
    Event event;
    bool timed;        // the scene is listed for the timed countdown
    bool frontBefore;  // addOnFront when the event arrives
    std::vector<std::string> lines;
    bool frontAfter;
    const char* status = kUntouched;  // the format's debug status afterwards
    int retriesAfter = 3;             // its retry count afterwards (3 before)
    bool reloads = false;             // a load is asked for at once
    bool revenue = false;             // one revenue record
    bool panelHidden = false;         // the app-open loading panel is hidden
    bool countdownRestarts = false;
    bool inhouseStarts = false;       // the in-house banner rotation begins
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Row's namespace; without
// it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class Callbacks : public AdScene, public ::testing::WithParamInterface<Row> {
protected:
    // Leaves out the lines that start with "ads sdk: ", so a row lists just the remaining ones, in
    // the order they were written.
    std::vector<std::string> managerLines() const {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (l.rfind("ads sdk: ", 0) != 0) out.push_back(l);
        return out;
    }
    // Flushes first, so that records still held back reach attribution.jsonl before its lines are
    // counted. A file that does not exist yet gives 0, since getline fails at once.
    std::size_t revenueRecords() {
        engine::flushAttribution(e);
        std::ifstream in(stateDir / "attribution.jsonl");
        std::size_t n = 0;
        for (std::string l; std::getline(in, l);) ++n;
        return n;
    }
};

// Brings the scene to rest, sets the observed values to recognisable ones, puts a single event in
// the network's queue and runs one frame. The checks then cover both what the event must change
// and what it must leave alone.
TEST_P(Callbacks, EachEventDoesWhatItsFormatDoes) {
    const Row& r = GetParam();
    // AdTest is in ScenesThatShowTimeBaseAds for every row; r.timed only adds useTimeBaseAds, so a
    // timed row differs from its untimed twin in that one switch.
    scene(std::string(R"("useOpenAds": true, "LoadingPanelOpenAds": "#loading", "interstitialStatusText": "#is",
          "rewardedStatusText": "#rs", "timeBaseGameplayAds": "#timed", "ScenesThatShowTimeBaseAds": ["AdTest"])") +
              (r.timed ? R"(, "useTimeBaseAds": true)" : ""),
          R"({ "id": "loading", "name": "Loading" },
  { "id": "is", "name": "InterstitialStatus", "components": { "Text": {} } },
  { "id": "rs", "name": "RewardedStatus", "components": { "Text": {} } },
  { "id": "timed", "name": "Timed", "components": { "TimeBaseGameplayAds": {} } })");
    // Every format loaded, nothing shown yet.
    ASSERT_TRUE(runUntil([&] {
        // A format still loading could raise its own event later or show its loading flag, and
        // either would be taken for an effect of the row's event.
        for (const auto& f : network().formats)
            if (!f.ready) return false;
        return true;
    }));
    // The banner goes on screen once loaded and may have earned by now, so the check uses the
    // difference and not the total.
    const std::size_t recordsBefore = revenueRecords();
    AdMediationManager& m = ads();
    m.addOnFront = r.frontBefore;
    // Starting at 3 tells three outcomes apart: a successful load gives 0, a failed one gives 4,
    // and an event that does not concern the count leaves 3.
    m.interstitialRetryAttempt = m.rewardedRetryAttempt = 3;
    component<Text>("InterstitialStatus").setText(kUntouched);
    component<Text>("RewardedStatus").setText(kUntouched);
    object("Loading").setActive(true);
    // The countdown is stopped before 99 is written, or a running one could go on changing the
    // value. After that, 99 stays until a new sequence puts its own time of 5 or less there, which
    // is how the last check detects a restart.
    component<TimeBaseGameplayAds>("Timed").stopSequences("TimeAdsSystem");
    component<TimeBaseGameplayAds>("Timed").currentRemainingTimeToCalAds = 99;
    lines.clear();

    engine::HouseAds::Pending p{r.format, r.event, m.InterstitialAdUnitId, {}, {}, {}};
    // The order must follow the values of Ads::Format, because the cast below uses the format as
    // the index: Banner has to be 2 to pick BannerAdUnitId.
    const std::string* units[] = {&m.InterstitialAdUnitId, &m.RewardedAdUnitId, &m.BannerAdUnitId, &m.MRecAdUnitId,
                                  &m.AppOpenAdUnitId};
    p.unit = p.info.adUnitId = *units[static_cast<int>(r.format)];
    p.info.networkName = "House";
    p.info.revenue = 0.01;
    p.error.code = r.event == Event::LoadFailed ? Ads::ErrorCode::NoFill : Ads::ErrorCode::FullscreenAdNotReady;
    // Queued instead of calling a handler, so the event reaches the manager through the network's
    // frame. The frame is short, so a reload the handler asks for is still under way when the
    // loading flag is checked.
    network().pending.push_back(p);
    e.frame(0.01f);

    EXPECT_EQ(managerLines(), r.lines);
    EXPECT_EQ(m.addOnFront, r.frontAfter);
    const bool interstitial = r.format == Format::Interstitial, rewarded = r.format == Format::Rewarded;
    EXPECT_EQ(component<Text>("InterstitialStatus").text(), interstitial ? r.status : kUntouched);
    EXPECT_EQ(component<Text>("RewardedStatus").text(), rewarded ? r.status : kUntouched);
    EXPECT_EQ(m.interstitialRetryAttempt, interstitial ? r.retriesAfter : 3);
    EXPECT_EQ(m.rewardedRetryAttempt, rewarded ? r.retriesAfter : 3);
    EXPECT_EQ(network().formats[static_cast<int>(r.format)].loading, r.reloads);
    EXPECT_EQ(revenueRecords() - recordsBefore, r.revenue ? 1u : 0u);
    EXPECT_EQ(object("Loading").activeSelf(), !r.panelHidden);
    EXPECT_EQ(static_cast<bool>(m.saveSequence), r.inhouseStarts);
    // A restarted sequence gets two frames to replace the 99.
    frames(2);
    EXPECT_EQ(component<TimeBaseGameplayAds>("Timed").currentRemainingTimeToCalAds <= 5, r.countdownRestarts);
}

// The failure raises the count from 3 to 4, and 2 to the power 4 gives the 16 seconds.
constexpr const char* kLoadFailed = "Load failed: NO_FILL\nRetrying in 16s...";

// Twin rows isolate the timed switch: InterstitialHiddenTimed expects the loading panel hidden and
// the countdown restarted, InterstitialHidden neither. RewardedDisplayFailed and MRecRevenuePaid
// are timed too but expect no restart, so the switch alone does not cause one. The lambda turns
// each row's name into the test's name, so names must be unique and hold only characters
// GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Formats, Callbacks,
    ::testing::Values(
        // Interstitial.
        Row{"InterstitialLoaded", Format::Interstitial, Event::Loaded, false, true, {"Interstitial loaded"}, true,
            "Loaded", 0},
        Row{"InterstitialLoadFailed", Format::Interstitial, Event::LoadFailed, false, true,
            {"Interstitial failed to load with error code: NO_FILL"}, false, kLoadFailed, 4},
        Row{"InterstitialDisplayFailed", Format::Interstitial, Event::DisplayFailed, false, false,
            {"Interstitial failed to display with error code: FULLSCREEN_AD_NOT_READY"}, true, "Loading...", 3, true},
        Row{"InterstitialDisplayFailedTimed", Format::Interstitial, Event::DisplayFailed, true, false,
            {"Interstitial failed to display with error code: FULLSCREEN_AD_NOT_READY", "----------- in the failed event",
             "time base called right ------------------------------------------------------------------"},
            true, "Loading...", 3, true, false, false, true},
        Row{"InterstitialHidden", Format::Interstitial, Event::Hidden, false, true, {"Interstitial dismissed"}, true,
            "Loading...", 3, true},
        Row{"InterstitialHiddenTimed", Format::Interstitial, Event::Hidden, true, true,
            {"Interstitial dismissed", "----------- in the dismiss event"}, true, "Loading...", 3, true, false, true,
            true},
        Row{"InterstitialRevenuePaid", Format::Interstitial, Event::RevenuePaid, false, false,
            {"Interstitial revenue paid"}, true, kUntouched, 3, false, true},
        Row{"InterstitialClickedIsNotListenedTo", Format::Interstitial, Event::Clicked, false, false, {}, false},
        // Rewarded.
        Row{"RewardedLoaded", Format::Rewarded, Event::Loaded, false, true, {"Rewarded ad loaded"}, true, "Loaded", 0},
        Row{"RewardedLoadFailed", Format::Rewarded, Event::LoadFailed, false, true,
            {"Rewarded ad failed to load with error code: NO_FILL"}, false, kLoadFailed, 4},
        Row{"RewardedDisplayFailed", Format::Rewarded, Event::DisplayFailed, true, true,
            {"Rewarded ad failed to display with error code: FULLSCREEN_AD_NOT_READY"}, false, "Loading...", 3, true},
        Row{"RewardedDisplayed", Format::Rewarded, Event::Displayed, false, false,
            {"Rewarded ad displayed", "pause status -------------True -------------- ad on front True"}, true},
        Row{"RewardedClicked", Format::Rewarded, Event::Clicked, false, false, {"Rewarded ad clicked"}, false},
        Row{"RewardedHiddenTimed", Format::Rewarded, Event::Hidden, true, true, {"Rewarded ad dismissed"}, true,
            "Loading...", 3, true, false, false, true},
        Row{"RewardedReward", Format::Rewarded, Event::RewardReceived, false, false, {"Rewarded ad received reward"},
            false},
        Row{"RewardedRevenuePaid", Format::Rewarded, Event::RevenuePaid, false, false, {"Rewarded ad revenue paid"},
            true, kUntouched, 3, false, true},
        // Banner and medium rectangle: addOnFront is theirs to leave alone.
        Row{"BannerLoaded", Format::Banner, Event::Loaded, false, true,
            {"-----------------------------------------------------------------Banner ad loaded"}, true},
        Row{"BannerLoadFailed", Format::Banner, Event::LoadFailed, false, true,
            {"Banner ad failed to load with error code: NO_FILL"}, true, kUntouched, 3, false, false, false, false,
            true},
        Row{"BannerClicked", Format::Banner, Event::Clicked, false, false, {"Banner ad clicked"}, false},
        Row{"BannerRevenuePaid", Format::Banner, Event::RevenuePaid, false, false, {"Banner ad revenue paid"}, false,
            kUntouched, 3, false, true},
        Row{"MRecLoaded", Format::MRec, Event::Loaded, false, true, {"MRec ad loaded"}, true},
        Row{"MRecLoadFailed", Format::MRec, Event::LoadFailed, false, false,
            {"MRec ad failed to load with error code: NO_FILL"}, false},
        Row{"MRecClicked", Format::MRec, Event::Clicked, false, false, {"MRec ad clicked"}, false},
        Row{"MRecRevenuePaid", Format::MRec, Event::RevenuePaid, true, true, {"MRec ad revenue paid"}, true, kUntouched,
            3, false, true},
        // App-open: only its close is listened to.
        Row{"AppOpenHiddenTimed", Format::AppOpen, Event::Hidden, true, true, {}, true, kUntouched, 3, true, false,
            true, true},
        Row{"AppOpenRevenueIsNotListenedTo", Format::AppOpen, Event::RevenuePaid, false, false, {}, false}),
    [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

}  // namespace
