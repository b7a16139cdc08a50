// The one door through which the game asks for adverts. Each call checks the
// mediation manager explicitly (no manager or adverts switched off: nothing
// happens) and turns a missing piece into one diagnostic line, "Ads Error",
// "Ads Error Banner" or "Ads Error MRect"; the game goes on. A full-screen
// request writes what it chose: "Ads: interstitial", "Ads: rewarded" or
// "Ads: in-house panel" ("Ads: no rewarded advert ready" first when a
// rewarded request falls back).
#pragma once

class AddsCalling {
public:
    // The interstitial if one is ready, else the game's own panel "Big".
    static void showAds();
    // The rewarded advert if one is ready, else what showAds does.
    static void ShowReward();
    static void BannerState(bool state);
    static void MRectBanner(bool state);
};
