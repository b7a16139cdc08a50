// The one door through which the game asks for adverts. Each call checks the
// mediation manager explicitly (no manager or adverts switched off: nothing
// happens) and turns a missing piece into one diagnostic line, "Ads Error",
// "Ads Error Banner" or "Ads Error MRect"; the game goes on.
#pragma once

class AddsCalling {
public:
    // The interstitial if one is ready, else the game's own panel "Big".
    static void showAds();
    // The rewarded advert if one is ready, else what showAds does.
    static void ShowReward();
    static void BannerState(bool state);
    static void MRectBanner(bool state);

    // How often each was asked for in this process, whatever came of it.
    struct Requests {
        int showAds = 0;
        int ShowReward = 0;
        int BannerState = 0;
        int MRectBanner = 0;
    };
    static const Requests& requests();
    static void resetRequests();
};
