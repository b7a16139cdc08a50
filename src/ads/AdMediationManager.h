// The one behaviour that drives the advertising SDK: it starts it, sets up
// the five formats once it is initialised, retries failed loads with a
// growing delay, reports each paid impression, and keeps `addOnFront`, which
// says an advert is in front of the game (or was until a second ago).
// It lives in the first scene that has it and survives every later load.
#pragma once

#include <string>
#include <string_view>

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

    // The SDK's events, each receiving the ad-unit identifier and the SDK's
    // ad information (with the error or the reward where the event has
    // one). Every one runs its row of the one table of formats and events
    // (AdMediationManager.cpp), which holds all that tells the formats apart.
    void OnInterstitialLoadedEvent(const Ads::Callback& cb);
    void OnInterstitialFailedEvent(const Ads::Callback& cb);
    void InterstitialFailedToDisplayEvent(const Ads::Callback& cb);
    void OnInterstitialDismissedEvent(const Ads::Callback& cb);
    void OnInterstitialRevenuePaidEvent(const Ads::Callback& cb);
    void OnRewardedAdLoadedEvent(const Ads::Callback& cb);
    void OnRewardedAdFailedEvent(const Ads::Callback& cb);
    void OnRewardedAdFailedToDisplayEvent(const Ads::Callback& cb);
    void OnRewardedAdDisplayedEvent(const Ads::Callback& cb);
    void OnRewardedAdClickedEvent(const Ads::Callback& cb);
    void OnRewardedAdDismissedEvent(const Ads::Callback& cb);
    void OnRewardedAdReceivedRewardEvent(const Ads::Callback& cb);
    void OnRewardedAdRevenuePaidEvent(const Ads::Callback& cb);
    void OnBannerAdLoadedEvent(const Ads::Callback& cb);
    void OnBannerAdFailedEvent(const Ads::Callback& cb);
    void OnBannerAdClickedEvent(const Ads::Callback& cb);
    void OnBannerAdRevenuePaidEvent(const Ads::Callback& cb);
    void OnMRecAdLoadedEvent(const Ads::Callback& cb);
    void OnMRecAdFailedEvent(const Ads::Callback& cb);
    void OnMRecAdClickedEvent(const Ads::Callback& cb);
    void OnMRecAdRevenuePaidEvent(const Ads::Callback& cb);
    void OnAppOpenDismissedEvent(const Ads::Callback& cb);

    static void reflect(Reflect<AdMediationManager>& r);

    // A format's row of the table and one of its events (AdMediationManager.cpp).
    struct FormatRules;
    struct EventRule;

protected:
    void awake() override;
    void start() override;
    void onApplicationPause(bool paused) override;

private:
    void InitADUnitsBasedOnPlatForms();
    static void onSdkInitialized(EngineObject& self);
    static const FormatRules& rules(Ads::Format format);
    void subscribe(const FormatRules& format);
    void onAdEvent(const Ads::Callback& cb);
    void initializeFullScreen(const FormatRules& format);
    void loadFullScreen(const FormatRules& format);
    void showFullScreen(const FormatRules& format);
    void loadAppOpenAd();
    void toggleView(Ads::Format format, const std::string& unit, bool& showing, Ref<Button>& button,
                    std::string_view showLabel, std::string_view hideLabel);
    // The countdown started again in a listed scene; the lines are written
    // around it and the app-open panel hidden where the caller asks.
    void restartTimedAds(const char* sceneLine = nullptr, bool hidePanel = false, const char* startedLine = nullptr);
    bool inTimedScene() const;
    void stopTimedAds(bool hidePanel);
    void setStatus(Ref<Text>& label, std::string_view text);
    int inhouseIndex();
    Task shiftBannerOverTime();
    Task shiftInHouseBannerOverTime();
    bool claimed_ = false;
};
