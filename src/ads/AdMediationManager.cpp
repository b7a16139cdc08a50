#include "ads/AdMediationManager.h"

#include <algorithm>
#include <cmath>

#include "ads/TimeBaseGameplayAds.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "platform/Scenes.h"
#include "platform/Settings.h"

namespace {

Ads::Position toSdk(int p) {
    switch (p) {
        case 0: return Ads::Position::TopCenter;
        case 1: return Ads::Position::Centered;
        case 2: return Ads::Position::BottomCenter;
        case 3: return Ads::Position::TopLeft;
        case 4: return Ads::Position::TopRight;
        case 5: return Ads::Position::BottomLeft;
        default: return Ads::Position::BottomRight;
    }
}

const char* trueFalse(bool b) { return b ? "True" : "False"; }

// A setting, when given, stands over the scene data's value.
void overrideFrom(const char* key, std::string& value) {
    if (const std::string& s = Settings::get(key); !s.empty()) value = s;
}

void setButtonLabel(Ref<Button>& button, std::string_view label) {
    Button* b = button.get();
    if (!b) return;
    for (SceneObject* c : b->object().children())
        if (Ref<Text> t = c->getComponent<Text>()) return t->setText(label);
    if (Ref<Text> t = b->object().getComponent<Text>()) t->setText(label);
}

// The delay before the n-th consecutive retry: 2^min(6, n) seconds.
double backOff(int n) { return std::pow(2.0, std::min(6, n)); }

}  // namespace

// ---- Start-up -------------------------------------------------------------------

void AdMediationManager::awake() {
    if (Instance && Instance.get() != this) {
        World::destroy(object());
        return;
    }
    Instance = Ref<AdMediationManager>(this);
    claimed_ = true;
    object().markSurviveLoads();
    InitADUnitsBasedOnPlatForms();
}

void AdMediationManager::InitADUnitsBasedOnPlatForms() {
    if (!InitSdk) return;
    if (const std::string& p = Settings::get("adsPlatform"); p == "Android") choosePlatform = AdPlatform::Android;
    else if (p == "IOS") choosePlatform = AdPlatform::IOS;
    if (choosePlatform == AdPlatform::Android) {
        InterstitialAdUnitId = InterstitialAdUnitId_Android;
        RewardedAdUnitId = RewardedAdUnitId_Android;
        BannerAdUnitId = BannerAdUnitId_Android;
        MRecAdUnitId = MRecAdUnitId_Android;
        AppOpenAdUnitId = AppOpenAdUnitId_Android;
    } else if (choosePlatform == AdPlatform::IOS) {
        InterstitialAdUnitId = InterstitialAdUnitId_IOS;
        RewardedAdUnitId = RewardedAdUnitId_IOS;
        BannerAdUnitId = BannerAdUnitId_IOS;
        MRecAdUnitId = MRecAdUnitId_IOS;
        AppOpenAdUnitId = AppOpenAdUnitId_IOS;
    }
    overrideFrom("adsInterstitialUnit", InterstitialAdUnitId);
    overrideFrom("adsRewardedUnit", RewardedAdUnitId);
    overrideFrom("adsBannerUnit", BannerAdUnitId);
    overrideFrom("adsMRecUnit", MRecAdUnitId);
    overrideFrom("adsAppOpenUnit", AppOpenAdUnitId);
}

void AdMediationManager::start() {
    if (!claimed_ || !InitSdk) return;
    if (Button* b = showInterstitialButton.get()) b->onClick.addListener<&AdMediationManager::ShowInterstitial>(this);
    if (Button* b = showRewardedButton.get()) b->onClick.addListener<&AdMediationManager::ShowRewardedAd>(this);
    if (Button* b = showBannerButton.get()) b->onClick.addListener<&AdMediationManager::ToggleBannerVisibility>(this);
    if (Button* b = showMRecButton.get()) b->onClick.addListener<&AdMediationManager::ToggleMRecVisibility>(this);
    if (Button* b = mediationDebuggerButton.get())
        b->onClick.addListener<&AdMediationManager::ShowMediationDebugger>(this);
    Ads::subscribeInitialized(*this, &AdMediationManager::onSdkInitialized);
    overrideFrom("adsSdkKey", SdkKey);
    Ads::setSdkKey(SdkKey);
    // The privacy flags were handed over by the consent scene before this.
    Ads::initialize();
}

void AdMediationManager::onSdkInitialized(EngineObject& self) {
    auto& m = static_cast<AdMediationManager&>(self);
    Log::info("Ads SDK initialized");
    m.InitializeInterstitialAds();
    m.InitializeRewardedAds();
    m.InitializeBannerAds();
    m.InitializeMRecAds();
    m.InitializeOpenAds();
}

void AdMediationManager::subscribeAll(Ads::Format format, std::initializer_list<Ads::Event> events) {
    for (Ads::Event ev : events) Ads::subscribe(format, ev, *this, &AdMediationManager::onEvent);
}

void AdMediationManager::onEvent(EngineObject& self, const Ads::Callback& cb) {
    auto& m = static_cast<AdMediationManager&>(self);
    switch (cb.format) {
        case Ads::Format::Interstitial: return m.onInterstitial(cb);
        case Ads::Format::Rewarded: return m.onRewarded(cb);
        case Ads::Format::Banner: return m.onBanner(cb);
        case Ads::Format::MRec: return m.onMRec(cb);
        case Ads::Format::AppOpen: return m.onAppOpen(cb);
    }
}

void AdMediationManager::setStatus(Ref<Text>& label, std::string_view text) {
    if (Text* t = label.get()) t->setText(text);
}

// ---- Timed adverts --------------------------------------------------------------

bool AdMediationManager::inTimedScene() const {
    const std::string& scene = Scenes::activeName();
    return useTimeBaseAds &&
           std::find(ScenesThatShowTimeBaseAds.begin(), ScenesThatShowTimeBaseAds.end(), scene) !=
               ScenesThatShowTimeBaseAds.end();
}

void AdMediationManager::restartTimedAds() {
    if (!inTimedScene()) return;
    if (TimeBaseGameplayAds* t = timeBaseGameplayAds.get()) t->startSequence("TimeAdsSystem");
}

void AdMediationManager::stopTimedAds(bool hidePanel) {
    if (!useTimeBaseAds) return;
    TimeBaseGameplayAds* t = timeBaseGameplayAds.get();
    if (!t) return;
    t->stopSequences("TimeAdsSystem");
    if (hidePanel)
        if (SceneObject* p = t->adsCalInfoObject.get()) p->setActive(false);
}

// ---- Interstitial ---------------------------------------------------------------

void AdMediationManager::InitializeInterstitialAds() {
    if (!InitSdk || InterstitialAdUnitId.empty()) return;
    subscribeAll(Ads::Format::Interstitial, {Ads::Event::Loaded, Ads::Event::LoadFailed, Ads::Event::DisplayFailed,
                                             Ads::Event::Hidden, Ads::Event::RevenuePaid});
    LoadInterstitial();
}

void AdMediationManager::LoadInterstitial() {
    if (!InitSdk) return;
    setStatus(interstitialStatusText, "Loading...");
    Ads::load(Ads::Format::Interstitial, InterstitialAdUnitId);
}

bool AdMediationManager::IsInterstitialAvailable() {
    return Ads::isReady(Ads::Format::Interstitial, InterstitialAdUnitId);
}

void AdMediationManager::ShowInterstitial() {
    if (!InitSdk || InterstitialAdUnitId.empty()) return;
    if (IsInterstitialAvailable()) {
        setStatus(interstitialStatusText, "Showing");
        addOnFront = true;
        stopTimedAds(false);
        Ads::show(Ads::Format::Interstitial, InterstitialAdUnitId);
    } else {
        setStatus(interstitialStatusText, "Ad not ready");
        addOnFront = false;
    }
}

void AdMediationManager::onInterstitial(const Ads::Callback& cb) {
    switch (cb.event) {
        case Ads::Event::Loaded:
            setStatus(interstitialStatusText, "Loaded");
            Log::info("Interstitial loaded");
            interstitialRetryAttempt = 0;
            break;
        case Ads::Event::LoadFailed: {
            ++interstitialRetryAttempt;
            const double delay = backOff(interstitialRetryAttempt);
            const char* code = Ads::errorName(cb.error->code);
            setStatus(interstitialStatusText, std::string("Load failed: ") + code + "\nRetrying in " +
                                                  std::to_string(static_cast<int>(delay)) + "s...");
            Log::info(std::string("Interstitial failed to load with error code: ") + code);
            addOnFront = false;
            invokeLater("LoadInterstitial", static_cast<float>(delay));
            break;
        }
        case Ads::Event::DisplayFailed:
            Log::info(std::string("Interstitial failed to display with error code: ") + Ads::errorName(cb.error->code));
            addOnFront = true;
            LoadInterstitial();
            if (inTimedScene()) {
                Log::info("----------- in the failed event");
                if (TimeBaseGameplayAds* t = timeBaseGameplayAds.get()) {
                    t->startSequence("TimeAdsSystem");
                    Log::info("time base called right ------------------------------------------------------------------");
                }
            }
            break;
        case Ads::Event::Hidden:
            Log::info("Interstitial dismissed");
            startSequence(ResetForOpenAds(), "ResetForOpenAds");
            LoadInterstitial();
            if (inTimedScene()) {
                Log::info("----------- in the dismiss event");
                if (SceneObject* p = LoadingPanelOpenAds.get()) p->setActive(false);
                if (TimeBaseGameplayAds* t = timeBaseGameplayAds.get()) t->startSequence("TimeAdsSystem");
            }
            break;
        case Ads::Event::RevenuePaid:
            Log::info("Interstitial revenue paid");
            addOnFront = true;
            TrackAdRevenue(*cb.info);
            break;
        default: break;
    }
}

void AdMediationManager::TrackAdRevenue(const Ads::AdInfo& info) {
    Attribution::reportAdRevenue(
        {Ads::kRevenueSource, info.revenue, Ads::kRevenueCurrency, info.networkName, info.adUnitId, info.placement});
}

Task AdMediationManager::ResetForOpenAds() {
    co_await wait(1.0);
    addOnFront = false;
}

// ---- Rewarded -------------------------------------------------------------------

void AdMediationManager::InitializeRewardedAds() {
    if (!InitSdk || RewardedAdUnitId.empty()) return;
    subscribeAll(Ads::Format::Rewarded,
                 {Ads::Event::Loaded, Ads::Event::LoadFailed, Ads::Event::DisplayFailed, Ads::Event::Displayed,
                  Ads::Event::Clicked, Ads::Event::Hidden, Ads::Event::RewardReceived, Ads::Event::RevenuePaid});
    LoadRewardedAd();
}

void AdMediationManager::LoadRewardedAd() {
    if (!InitSdk || RewardedAdUnitId.empty()) return;
    setStatus(rewardedStatusText, "Loading...");
    Ads::load(Ads::Format::Rewarded, RewardedAdUnitId);
}

bool AdMediationManager::IsRewardAvailabel() { return Ads::isReady(Ads::Format::Rewarded, RewardedAdUnitId); }

void AdMediationManager::ShowRewardedAd() {
    if (!InitSdk || RewardedAdUnitId.empty()) return;
    if (IsRewardAvailabel()) {
        stopTimedAds(false);
        addOnFront = true;
        setStatus(rewardedStatusText, "Showing");
        Ads::show(Ads::Format::Rewarded, RewardedAdUnitId);
    } else {
        addOnFront = false;
        setStatus(rewardedStatusText, "Ad not ready");
    }
}

void AdMediationManager::UserReward() {
    // Which value of "RewardState" grants what is not settled: nothing yet.
    switch (preferences().getInt("RewardState")) {
        case 1: break;
        case 2: break;
        default: break;
    }
}

void AdMediationManager::onRewarded(const Ads::Callback& cb) {
    switch (cb.event) {
        case Ads::Event::Loaded:
            setStatus(rewardedStatusText, "Loaded");
            Log::info("Rewarded ad loaded");
            rewardedRetryAttempt = 0;
            break;
        case Ads::Event::LoadFailed: {
            ++rewardedRetryAttempt;
            const double delay = backOff(rewardedRetryAttempt);
            const char* code = Ads::errorName(cb.error->code);
            setStatus(rewardedStatusText, std::string("Load failed: ") + code + "\nRetrying in " +
                                              std::to_string(static_cast<int>(delay)) + "s...");
            Log::info(std::string("Rewarded ad failed to load with error code: ") + code);
            addOnFront = false;
            invokeLater("LoadRewardedAd", static_cast<float>(delay));
            break;
        }
        case Ads::Event::DisplayFailed:
            Log::info(std::string("Rewarded ad failed to display with error code: ") + Ads::errorName(cb.error->code));
            addOnFront = false;
            LoadRewardedAd();
            break;
        case Ads::Event::Displayed:
            Log::info("Rewarded ad displayed");
            addOnFront = true;
            break;
        case Ads::Event::Clicked: Log::info("Rewarded ad clicked"); break;
        case Ads::Event::Hidden:
            Log::info("Rewarded ad dismissed");
            startSequence(ResetForOpenAds(), "ResetForOpenAds");
            LoadRewardedAd();
            restartTimedAds();
            break;
        case Ads::Event::RewardReceived:
            Log::info("Rewarded ad received reward");
            UserReward();
            break;
        case Ads::Event::RevenuePaid:
            Log::info("Rewarded ad revenue paid");
            addOnFront = true;
            TrackAdRevenue(*cb.info);
            break;
    }
}

// ---- Banner and medium rectangle --------------------------------------------------

void AdMediationManager::InitializeBannerAds() {
    if (!InitSdk || BannerAdUnitId.empty()) return;
    subscribeAll(Ads::Format::Banner,
                 {Ads::Event::Loaded, Ads::Event::LoadFailed, Ads::Event::Clicked, Ads::Event::RevenuePaid});
    thisBannerPosition = static_cast<int>(selectBannerPosition);
    Ads::createView(Ads::Format::Banner, BannerAdUnitId, toSdk(thisBannerPosition));
    Ads::setBannerExtraParameter(BannerAdUnitId, "adaptive_banner", useAdaptiveAvailbility ? "True" : "False");
    Ads::setBannerBackgroundColor(BannerAdUnitId, bannerColor);
    ToggleBannerVisibility();
}

void AdMediationManager::InitializeMRecAds() {
    if (!InitSdk || MRecAdUnitId.empty()) return;
    subscribeAll(Ads::Format::MRec,
                 {Ads::Event::Loaded, Ads::Event::LoadFailed, Ads::Event::Clicked, Ads::Event::RevenuePaid});
    thisMRectBannerPosition = static_cast<int>(selectMRectBannerPosition);
    Ads::createView(Ads::Format::MRec, MRecAdUnitId, toSdk(thisMRectBannerPosition));
}

void AdMediationManager::ToggleBannerVisibility() {
    if (!InitSdk || BannerAdUnitId.empty()) return;
    if (isBannerShowing) {
        Ads::hideView(Ads::Format::Banner, BannerAdUnitId);
        setButtonLabel(showBannerButton, "Show Banner");
    } else {
        Ads::showView(Ads::Format::Banner, BannerAdUnitId);
        setButtonLabel(showBannerButton, "Hide Banner");
    }
    isBannerShowing = !isBannerShowing;
}

void AdMediationManager::ToggleMRecVisibility() {
    if (!InitSdk || MRecAdUnitId.empty()) return;
    if (isMRecShowing) {
        Ads::hideView(Ads::Format::MRec, MRecAdUnitId);
        setButtonLabel(showMRecButton, "Show MREC");
    } else {
        Ads::showView(Ads::Format::MRec, MRecAdUnitId);
        setButtonLabel(showMRecButton, "Hide MREC");
    }
    isMRecShowing = !isMRecShowing;
}

void AdMediationManager::BannerState(bool state) {
    if (state) Ads::showView(Ads::Format::Banner, BannerAdUnitId);
    else Ads::hideView(Ads::Format::Banner, BannerAdUnitId);
}

void AdMediationManager::MrectBannerState(bool state) {
    if (state) Ads::showView(Ads::Format::MRec, MRecAdUnitId);
    else Ads::hideView(Ads::Format::MRec, MRecAdUnitId);
}

int AdMediationManager::inhouseIndex() {
    return useRandomBannerForInhouse ? Random::range(0, static_cast<int>(InhouseBans.size())) : 0;
}

Task AdMediationManager::shiftBannerOverTime() {
    for (;;) {
        co_await wait(maxTimeBetweenShiftBanner);
        whichBanner = !whichBanner;
        for (Ref<SceneObject>& b : InhouseBans)
            if (SceneObject* o = b.get()) o->setActive(false);
        const int i = inhouseIndex();
        if (i < static_cast<int>(InhouseBans.size()))
            if (SceneObject* o = InhouseBans[static_cast<std::size_t>(i)].get()) o->setActive(whichBanner);
        // Two fixed lines: the alternation runs for the whole game and must not allocate.
        Log::info(whichBanner ? "which banner --------------True" : "which banner --------------False");
        ToggleBannerVisibility();
    }
}

Task AdMediationManager::shiftInHouseBannerOverTime() {
    for (;;) {
        co_await wait(maxTimeBetweenShiftBanner);
        for (Ref<SceneObject>& b : InhouseBans)
            if (SceneObject* o = b.get()) o->setActive(false);
        const int i = inhouseIndex();
        if (i < static_cast<int>(InhouseBans.size()))
            if (SceneObject* o = InhouseBans[static_cast<std::size_t>(i)].get()) o->setActive(true);
    }
}

void AdMediationManager::onBanner(const Ads::Callback& cb) {
    switch (cb.event) {
        case Ads::Event::Loaded:
            Log::info("-----------------------------------------------------------------Banner ad loaded");
            if (!saveSequenceToggle) saveSequenceToggle = startSequence(shiftBannerOverTime(), "shiftBannerOverTime");
            break;
        case Ads::Event::LoadFailed:
            Log::info(std::string("Banner ad failed to load with error code: ") + Ads::errorName(cb.error->code));
            if (saveSequenceToggle) stopSequence(saveSequenceToggle);
            if (!saveSequence) saveSequence = startSequence(shiftInHouseBannerOverTime(), "shiftInHouseBannerOverTime");
            break;
        case Ads::Event::Clicked: Log::info("Banner ad clicked"); break;
        case Ads::Event::RevenuePaid:
            Log::info("Banner ad revenue paid");
            TrackAdRevenue(*cb.info);
            break;
        default: break;
    }
}

void AdMediationManager::onMRec(const Ads::Callback& cb) {
    switch (cb.event) {
        case Ads::Event::Loaded: Log::info("MRec ad loaded"); break;
        case Ads::Event::LoadFailed:
            Log::info(std::string("MRec ad failed to load with error code: ") + Ads::errorName(cb.error->code));
            break;
        case Ads::Event::Clicked: Log::info("MRec ad clicked"); break;
        case Ads::Event::RevenuePaid:
            Log::info("MRec ad revenue paid");
            TrackAdRevenue(*cb.info);
            break;
        default: break;
    }
}

// ---- App-open -------------------------------------------------------------------

void AdMediationManager::InitializeOpenAds() {
    if (!useOpenAds) return;
    Ads::subscribe(Ads::Format::AppOpen, Ads::Event::Hidden, *this, &AdMediationManager::onEvent);
    ShowAdIfReady();
}

void AdMediationManager::ShowAdIfReady() {
    if (!Ads::isInitialized() || AppOpenAdUnitId.empty()) return;
    stopTimedAds(true);
    if (Ads::isReady(Ads::Format::AppOpen, AppOpenAdUnitId)) {
        if (useOpenAdsLoadingPanel)
            if (SceneObject* p = LoadingPanelOpenAds.get()) p->setActive(true);
        Ads::show(Ads::Format::AppOpen, AppOpenAdUnitId);
    } else {
        if (SceneObject* p = LoadingPanelOpenAds.get()) p->setActive(false);
        Ads::load(Ads::Format::AppOpen, AppOpenAdUnitId);
        restartTimedAds();
    }
}

void AdMediationManager::onAppOpen(const Ads::Callback& cb) {
    if (cb.event != Ads::Event::Hidden) return;
    if (SceneObject* p = LoadingPanelOpenAds.get()) p->setActive(false);
    Ads::load(Ads::Format::AppOpen, AppOpenAdUnitId);
    restartTimedAds();
}

void AdMediationManager::onApplicationPause(bool paused) {
    if (!claimed_) return;
    Log::info(std::string("pause status -------------") + trueFalse(paused) + " -------------- ad on front " +
              trueFalse(addOnFront));
    if (useOpenAds && !paused && !addOnFront) ShowAdIfReady();
}

// ---- Reflection -----------------------------------------------------------------

void AdMediationManager::reflect(Reflect<AdMediationManager>& r) {
    const std::initializer_list<std::pair<const char*, int>> positions = {
        {"TopCenter", 0}, {"Center", 1}, {"BottomCenter", 2}, {"TopLeft", 3},
        {"TopRight", 4},  {"BottomLeft", 5}, {"BottomRight", 6}};
    reflectEnum<BannerPosition>("BannerPosition", positions);
    reflectEnum<MRectBannerPosition>("MRectBannerPosition", positions);
    reflectEnum<AdPlatform>("Platform", {{"Android", 0}, {"IOS", 1}});
    r.field("InitSdk", &AdMediationManager::InitSdk)
        .field("useOpenAds", &AdMediationManager::useOpenAds)
        .field("useOpenAdsLoadingPanel", &AdMediationManager::useOpenAdsLoadingPanel)
        .field("selectBannerPosition", &AdMediationManager::selectBannerPosition)
        .field("selectMRectBannerPosition", &AdMediationManager::selectMRectBannerPosition)
        .field("useAdaptiveAvailbility", &AdMediationManager::useAdaptiveAvailbility)
        .field("choosePlatform", &AdMediationManager::choosePlatform)
        .field("InterstitialAdUnitId_Android", &AdMediationManager::InterstitialAdUnitId_Android)
        .field("RewardedAdUnitId_Android", &AdMediationManager::RewardedAdUnitId_Android)
        .field("BannerAdUnitId_Android", &AdMediationManager::BannerAdUnitId_Android)
        .field("MRecAdUnitId_Android", &AdMediationManager::MRecAdUnitId_Android)
        .field("AppOpenAdUnitId_Android", &AdMediationManager::AppOpenAdUnitId_Android)
        .field("InterstitialAdUnitId_IOS", &AdMediationManager::InterstitialAdUnitId_IOS)
        .field("RewardedAdUnitId_IOS", &AdMediationManager::RewardedAdUnitId_IOS)
        .field("BannerAdUnitId_IOS", &AdMediationManager::BannerAdUnitId_IOS)
        .field("MRecAdUnitId_IOS", &AdMediationManager::MRecAdUnitId_IOS)
        .field("AppOpenAdUnitId_IOS", &AdMediationManager::AppOpenAdUnitId_IOS)
        .field("SdkKey", &AdMediationManager::SdkKey)
        .field("InterstitialAdUnitId", &AdMediationManager::InterstitialAdUnitId)
        .field("RewardedAdUnitId", &AdMediationManager::RewardedAdUnitId)
        .field("BannerAdUnitId", &AdMediationManager::BannerAdUnitId)
        .field("MRecAdUnitId", &AdMediationManager::MRecAdUnitId)
        .field("AppOpenAdUnitId", &AdMediationManager::AppOpenAdUnitId)
        .field("useTimeBaseAds", &AdMediationManager::useTimeBaseAds)
        .field("timeBaseGameplayAds", &AdMediationManager::timeBaseGameplayAds)
        .field("ScenesThatShowTimeBaseAds", &AdMediationManager::ScenesThatShowTimeBaseAds)
        .field("useRandomBannerForInhouse", &AdMediationManager::useRandomBannerForInhouse)
        .field("InhouseBans", &AdMediationManager::InhouseBans)
        .field("maxTimeBetweenShiftBanner", &AdMediationManager::maxTimeBetweenShiftBanner)
        .field("showInterstitialButton", &AdMediationManager::showInterstitialButton)
        .field("showRewardedButton", &AdMediationManager::showRewardedButton)
        .field("showBannerButton", &AdMediationManager::showBannerButton)
        .field("showMRecButton", &AdMediationManager::showMRecButton)
        .field("mediationDebuggerButton", &AdMediationManager::mediationDebuggerButton)
        .field("interstitialStatusText", &AdMediationManager::interstitialStatusText)
        .field("rewardedStatusText", &AdMediationManager::rewardedStatusText)
        .field("bannerColor", &AdMediationManager::bannerColor)
        .field("LoadingPanelOpenAds", &AdMediationManager::LoadingPanelOpenAds);
    r.op("LoadInterstitial", &AdMediationManager::LoadInterstitial)
        .op("ShowInterstitial", &AdMediationManager::ShowInterstitial)
        .op("LoadRewardedAd", &AdMediationManager::LoadRewardedAd)
        .op("ShowRewardedAd", &AdMediationManager::ShowRewardedAd)
        .op("ToggleBannerVisibility", &AdMediationManager::ToggleBannerVisibility)
        .op("ToggleMRecVisibility", &AdMediationManager::ToggleMRecVisibility)
        .op("BannerState", &AdMediationManager::BannerState)
        .op("MrectBannerState", &AdMediationManager::MrectBannerState)
        .op("ShowAdIfReady", &AdMediationManager::ShowAdIfReady)
        .op("ShowMediationDebugger", &AdMediationManager::ShowMediationDebugger);
}
