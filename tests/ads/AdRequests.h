// The facade's requests as its log lines tell them, for tests of the game's
// flow. The facade writes a line only when a manager has adverts on, so such
// tests place a quiet one first: adverts on, every format off, nothing ever
// ready. It survives their scene loads and changes nothing else: each
// full-screen request falls back to the game's own panel ("Big").
#pragma once

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Platform.h"

inline void placeQuietAdManager(engine::Engine& e) {
    engine::resetSettings(e);
    std::vector<std::string> errors;
    const bool ok = e.loadSceneText(R"({ "name": "QuietAds", "objects": [
  { "id": "ads", "name": "AdMediation", "components": { "AdMediationManager": { "InitSdk": true,
      "InterstitialAdUnitId_Android": "", "RewardedAdUnitId_Android": "", "BannerAdUnitId_Android": "",
      "MRecAdUnitId_Android": "", "AppOpenAdUnitId_Android": "" } } } ] })",
                                    "quiet-ads.jsonc", &errors);
    EXPECT_TRUE(ok && errors.empty()) << (errors.empty() ? "" : errors.front());
}

// How often the game asked for each, counted from the lines: a rewarded
// request that falls back writes its own line, then the full-screen one.
struct AdRequests {
    int showAds = 0, ShowReward = 0;
};

inline AdRequests adRequests(const std::vector<std::string>& lines) {
    AdRequests r;
    for (const std::string& l : lines) {
        if (l == "Ads: interstitial" || l == "Ads: in-house panel" || l == "Ads Error") ++r.showAds;
        if (l == "Ads: rewarded") ++r.ShowReward;
        if (l == "Ads: no rewarded advert ready") ++r.ShowReward, --r.showAds;
    }
    return r;
}
