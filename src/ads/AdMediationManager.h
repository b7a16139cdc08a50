// The one behaviour that drives the advertising SDK: it starts it, sets up
// the five formats once it is initialised, retries failed loads with a
// growing delay, reports each paid impression, and keeps `addOnFront`, which
// says an advert is in front of the game (or was until a second ago).
// It lives in the first scene that has it and survives every later load.
#pragma once

#include <string>

#include "platform/Ads.h"
#include "platform/Color.h"
#include "platform/Reflect.h"
#include "platform/UI.h"

class TimeBaseGameplayAds;

enum class BannerPosition { TopCenter = 0, Center = 1, BottomCenter = 2, TopLeft = 3, TopRight = 4, BottomLeft = 5, BottomRight = 6 };
enum class MRectBannerPosition { TopCenter = 0, Center = 1, BottomCenter = 2, TopLeft = 3, TopRight = 4, BottomLeft = 5, BottomRight = 6 };
enum class AdPlatform { Android = 0, IOS = 1 };

class AdMediationManager : public Behaviour {
public:
    bool InitSdk = false;
    bool useOpenAds = false;
    bool useOpenAdsLoadingPanel = false;
    BannerPosition selectBannerPosition = BannerPosition::BottomCenter;
    MRectBannerPosition selectMRectBannerPosition = MRectBannerPosition::BottomRight;
    bool useAdaptiveAvailbility = false;
    AdPlatform choosePlatform = AdPlatform::Android;
    std::string InterstitialAdUnitId_Android = "5f3c9a1e7b2d4086", RewardedAdUnitId_Android = "a81d2e6f09c4b753",
                BannerAdUnitId_Android = "3b7e0c92d5a4f618", MRecAdUnitId_Android = "c04f8b1a6e29d375",
                AppOpenAdUnitId_Android = "c04f8b1a6e29d375";
    std::string InterstitialAdUnitId_IOS = "5f3c9a1e7b2d4086", RewardedAdUnitId_IOS = "a81d2e6f09c4b753",
                BannerAdUnitId_IOS = "3b7e0c92d5a4f618", MRecAdUnitId_IOS = "c04f8b1a6e29d375",
                AppOpenAdUnitId_IOS = "c04f8b1a6e29d375";
    std::string SdkKey;
    std::string InterstitialAdUnitId, RewardedAdUnitId, BannerAdUnitId, MRecAdUnitId, AppOpenAdUnitId;
    bool useTimeBaseAds = false;
    Ref<TimeBaseGameplayAds> timeBaseGameplayAds;
    List<std::string> ScenesThatShowTimeBaseAds;
    bool useRandomBannerForInhouse = false;
    List<Ref<SceneObject>> InhouseBans;
    float maxTimeBetweenShiftBanner = 30;
    bool whichBanner = false;
    Ref<Button> showInterstitialButton, showRewardedButton, showBannerButton, showMRecButton, mediationDebuggerButton;
    Ref<Text> interstitialStatusText, rewardedStatusText;
    bool isBannerShowing = false, isMRecShowing = false;
    int interstitialRetryAttempt = 0, rewardedRetryAttempt = 0;
    int thisBannerPosition = 0, thisMRectBannerPosition = 0;
    static inline Ref<AdMediationManager> Instance;
    Color bannerColor{0, 0, 0, 1};
    Ref<SceneObject> LoadingPanelOpenAds;
    bool addOnFront = false;
    SequenceId saveSequence, saveSequenceToggle;

    // Interstitial.
    void InitializeInterstitialAds();
    void LoadInterstitial();
    bool IsInterstitialAvailable();
    void ShowInterstitial();
    // Rewarded.
    void InitializeRewardedAds();
    void LoadRewardedAd();
    bool IsRewardAvailabel();
    void ShowRewardedAd();
    void UserReward();
    // Banner and medium rectangle.
    void InitializeBannerAds();
    void InitializeMRecAds();
    void ToggleBannerVisibility();
    void ToggleMRecVisibility();
    void BannerState(bool state);
    void MrectBannerState(bool state);
    // App-open.
    void InitializeOpenAds();
    void ShowAdIfReady();

    void TrackAdRevenue(const Ads::AdInfo& info);
    Task ResetForOpenAds();
    void ShowMediationDebugger() { Ads::showMediationDebugger(); }

    static void reflect(Reflect<AdMediationManager>& r);

protected:
    void awake() override;
    void start() override;
    void onApplicationPause(bool paused) override;

private:
    void InitADUnitsBasedOnPlatForms();
    static void onSdkInitialized(EngineObject& self);
    static void onEvent(EngineObject& self, const Ads::Callback& cb);
    void subscribeAll(Ads::Format format, std::initializer_list<Ads::Event> events);
    void onInterstitial(const Ads::Callback& cb);
    void onRewarded(const Ads::Callback& cb);
    void onBanner(const Ads::Callback& cb);
    void onMRec(const Ads::Callback& cb);
    void onAppOpen(const Ads::Callback& cb);
    bool inTimedScene() const;
    void restartTimedAds();
    void stopTimedAds(bool hidePanel);
    void setStatus(Ref<Text>& label, std::string_view text);
    int inhouseIndex();
    Task shiftBannerOverTime();
    Task shiftInHouseBannerOverTime();
    bool claimed_ = false;
};
