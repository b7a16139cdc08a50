// The one door through which the game asks for adverts.
//
// For now no advert is shown: each request is counted, so the game flow and
// its tests can see what was asked for. The full facade (interstitial when one
// is ready, else the game's own full-screen panel; rewarded with fall-back;
// banners and medium rectangles through the mediation manager) replaces the
// bodies in AddsCalling.cpp; callers do not change.
#pragma once

class AddsCalling {
public:
    static void showAds();
    static void ShowReward();
    static void BannerState(bool state);
    static void MRectBanner(bool state);

    struct Requests {
        int showAds = 0;
        int ShowReward = 0;
        int BannerState = 0;
        int MRectBanner = 0;
    };
    static const Requests& requests();
    static void resetRequests();
};
