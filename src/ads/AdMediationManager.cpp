/*
 * Runs the game's adverts in five formats from the one instance that claims `Instance`. start()
 * wires the debug buttons and initialises the SDK, whose completion callback sets up the formats.
 * Each later SDK event enters through a small named callback and ends in onAdEvent(), which finds
 * its row in static tables and carries out the steps listed there. Two things are shared across
 * formats: addOnFront, which holds back the app-open advert on resume, and the timed countdown,
 * which is stopped before a full-screen advert is shown. awake() has to run before start(), since
 * it claims the instance and settles the identifiers that the set-up uses.
 */
#include "ads/AdMediationManager.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "ads/TimeBaseGameplayAds.h"
#include "core/Store.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "platform/Scenes.h"
#include "platform/Settings.h"

namespace {

// The numbers are the ones reflect() registers for both position enums, so 2 is "BottomCenter"
// there and BottomCenter here. Both 6 and a number outside 0 to 6 come out as BottomRight.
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
    // An empty setting leaves the value alone, so a setting can replace an identifier but cannot
    // blank one out.
    if (const std::string& s = Settings::get(key); !s.empty()) value = s;
}

// Writes on the first direct child that has a Text and stops there. The button's own object is
// tried when no child has one, and an unset button is passed over.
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
    // A second manager, such as one in a scene that is loaded again, destroys its own object and
    // returns with claimed_ still unset. start() and onApplicationPause() test that flag, so the
    // duplicate neither hooks buttons nor reacts to a resume.
    if (Instance && Instance.get() != this) {
        World::destroy(object());
        return;
    }
    Instance = Ref<AdMediationManager>(this);
    claimed_ = true;
    // The SDK's listeners, the retry counts and the banner sequences belong to this object, so it
    // has to outlive the scene that made it.
    object().markSurviveLoads();
    // Done here and not in start(), so that the identifiers are settled before the SDK is
    // initialised and its callback reads them.
    InitADUnitsBasedOnPlatForms();
}

// Settles the five working identifiers in layers: the scene data's own values, then the chosen
// platform's set copied over them, then a setting for each. A later layer wins.
void AdMediationManager::InitADUnitsBasedOnPlatForms() {
    if (!InitSdk) return;
    // The match is exact: a setting other than "Android" or "IOS" keeps the platform chosen in the
    // scene data.
    if (const std::string& p = Settings::get("adsPlatform"); p == "Android") choosePlatform = AdPlatform::Android;
    else if (p == "IOS") choosePlatform = AdPlatform::IOS;
    // The copy is made even when the platform's identifier is empty. Unless a setting then fills
    // it, the interstitial, rewarded, banner and MRec set-ups return early for that format.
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
    // These come last, because the platform copy above would overwrite them.
    overrideFrom("adsInterstitialUnit", InterstitialAdUnitId);
    overrideFrom("adsRewardedUnit", RewardedAdUnitId);
    overrideFrom("adsBannerUnit", BannerAdUnitId);
    overrideFrom("adsMRecUnit", MRecAdUnitId);
    overrideFrom("adsAppOpenUnit", AppOpenAdUnitId);
}

// Each debug button is optional, and one that is not set is skipped. A duplicate that lost in
// awake() stops at the first line, as does a manager with InitSdk off.
void AdMediationManager::start() {
    if (!claimed_ || !InitSdk) return;
    if (Button* b = showInterstitialButton.get()) b->onClick.addListener<&AdMediationManager::ShowInterstitial>(this);
    if (Button* b = showRewardedButton.get()) b->onClick.addListener<&AdMediationManager::ShowRewardedAd>(this);
    if (Button* b = showBannerButton.get()) b->onClick.addListener<&AdMediationManager::ToggleBannerVisibility>(this);
    if (Button* b = showMRecButton.get()) b->onClick.addListener<&AdMediationManager::ToggleMRecVisibility>(this);
    if (Button* b = mediationDebuggerButton.get())
        b->onClick.addListener<&AdMediationManager::ShowMediationDebugger>(this);
    // Subscribed before initialize() is called, so the callback is in place however soon the SDK
    // finishes.
    Ads::subscribeInitialized(*this, &AdMediationManager::onSdkInitialized);
    // The key is overridden and handed over before initialize() below, which takes no arguments of
    // its own.
    overrideFrom("adsSdkKey", SdkKey);
    Ads::setSdkKey(SdkKey);
    // The privacy flags were handed over by the consent scene before this.
    Ads::initialize();
}

// `self` is the object given to subscribeInitialized() in start(), which is why the cast holds.
// Each call below checks its own conditions, so a format without an identifier does not hold up
// the next one. Interstitial and rewarded begin loading here, while the app-open advert is shown
// if ready and loaded if not.
void AdMediationManager::onSdkInitialized(EngineObject& self) {
    auto& m = static_cast<AdMediationManager&>(self);
    Log::info("Ads SDK initialized");
    m.InitializeInterstitialAds();
    m.InitializeRewardedAds();
    m.InitializeBannerAds();
    m.InitializeMRecAds();
    m.InitializeOpenAds();
}

// The labels are debug aids and may be unset, in which case the text is dropped.
void AdMediationManager::setStatus(Ref<Text>& label, std::string_view text) {
    if (Text* t = label.get()) t->setText(text);
}

// ---- The formats and their events -----------------------------------------------
//
// One row a format, and in it one row an event the manager listens to (the
// SDK is subscribed to these and no others, in this order). An event's row
// holds everything it does, and onAdEvent() does it in one fixed order: the
// status label, the trace line, the retry count, addOnFront, the app-open
// panel, the one-second reset of addOnFront, the reload at once or after the
// back-off, the countdown, the revenue record, the reward, and the banner's
// alternation and in-house rotation.

namespace {

// What a row does to addOnFront. While that flag is true, onApplicationPause(false) does not bring
// up an app-open advert.
enum class Front { Keep, Set, Clear };

// Bits to be combined in EventRule::steps. Their order here and in a row has no effect, as
// onAdEvent() tests them in its own order. Several lean on the format's row: CountFailure needs
// status and retries, ResetRetries needs retries, ReloadNow needs load, and RetryLater needs
// retries and loadOp.
enum Step : unsigned {
    CountFailure = 1u << 0,      // one more failure; the status shows the back-off
    StatusLoaded = 1u << 1,      // the status reads "Loaded"
    ResetRetries = 1u << 2,      // the failures start again from 0
    HideOpenAdsPanel = 1u << 3,  // LoadingPanelOpenAds is hidden
    ResetFrontLater = 1u << 4,   // ResetForOpenAds: addOnFront false a second later
    ReloadNow = 1u << 5,         // the format loads again at once
    // Belongs with CountFailure, which raises the count this delay is worked out from.
    RetryLater = 1u << 6,        // its load operation runs after the back-off
    RestartCountdown = 1u << 7,  // the timed countdown starts again in a listed scene
    ReportRevenue = 1u << 8,     // TrackAdRevenue
    GrantReward = 1u << 9,       // UserReward
    StartAlternation = 1u << 10, // the banner's alternation begins, once
    EndAlternation = 1u << 11,   // it ends, and the in-house rotation begins, once
};

// The SDK calls the callback by its name through this.
template <void (AdMediationManager::*Callback)(const Ads::Callback&)>
void listener(EngineObject& self, const Ads::Callback& cb) {
    (static_cast<AdMediationManager&>(self).*Callback)(cb);
}

const char* const kTimeBaseCalled = "time base called right ------------------------------------------------------------------";

}  // namespace

// One event of one format. The SDK is given `callback`, and onAdEvent() later finds the same row
// again by `event`, so an event may appear once in a format's table. The members after `callback`
// have defaults, which lets a row that does little stop early.
struct AdMediationManager::EventRule {
    Ads::Event event;
    Ads::Listener callback;
    const char* line = nullptr;  // the trace line; nullptr: none
    bool withCode = false;       // the error code's name follows it
    Front front = Front::Keep;
    unsigned steps = 0;
    // With RestartCountdown: a line when the scene is listed, the app-open
    // panel hidden then, and a line once the countdown has started.
    const char* countdownLine = nullptr;
    bool countdownHidesPanel = false;
    const char* countdownStartedLine = nullptr;
};

// What sets one format apart from the others. Identifiers, labels and counts are held as pointers
// to members, so the table is static and is applied to an instance with this->*. onAdEvent()
// follows these pointers without testing them, so a format with nullptr in a member must not have
// a row whose step uses it.
struct AdMediationManager::FormatRules {
    Ads::Format format;
    std::string AdMediationManager::*unit;
    Ref<Text> AdMediationManager::*status;  // nullptr: no debug status
    int AdMediationManager::*retries;       // nullptr: a failed load is not retried
    // Has to be a name that reflect() registers with op(), because the retry is asked for by name
    // and not through `load`.
    const char* loadOp;                     // the load operation by name, for the delayed retry
    void (AdMediationManager::*load)();     // the reload; nullptr: none
    bool loadNeedsUnit;                     // the load also asks for an identifier, not InitSdk alone
    std::span<const EventRule> events;
};

namespace {

using M = AdMediationManager;
using E = Ads::Event;
using Rule = AdMediationManager::EventRule;

// There is no Displayed row, since showFullScreen() has already set addOnFront before the advert
// appears. Dismissal loads the next advert at once, while a failed load waits for the back-off, so
// a run of failures does not turn into a tight loop of requests.
const Rule kInterstitialEvents[] = {
    {E::Loaded, &listener<&M::OnInterstitialLoadedEvent>, "Interstitial loaded", false, Front::Keep,
     StatusLoaded | ResetRetries},
    {E::LoadFailed, &listener<&M::OnInterstitialFailedEvent>, "Interstitial failed to load with error code: ", true,
     Front::Clear, CountFailure | RetryLater},
    // Unlike the rewarded format's, a failed display leaves addOnFront true.
    {E::DisplayFailed, &listener<&M::InterstitialFailedToDisplayEvent>,
     "Interstitial failed to display with error code: ", true, Front::Set, ReloadNow | RestartCountdown,
     "----------- in the failed event", false, kTimeBaseCalled},
    {E::Hidden, &listener<&M::OnInterstitialDismissedEvent>, "Interstitial dismissed", false, Front::Keep,
     ResetFrontLater | ReloadNow | RestartCountdown, "----------- in the dismiss event", true, nullptr},
    {E::RevenuePaid, &listener<&M::OnInterstitialRevenuePaidEvent>, "Interstitial revenue paid", false, Front::Set,
     ReportRevenue},
};

// The reward hangs on RewardReceived and not on Hidden, so closing the advert does not count as
// earning it. The dismissal restarts the countdown without trace lines and leaves the app-open
// panel as it is.
const Rule kRewardedEvents[] = {
    {E::Loaded, &listener<&M::OnRewardedAdLoadedEvent>, "Rewarded ad loaded", false, Front::Keep,
     StatusLoaded | ResetRetries},
    {E::LoadFailed, &listener<&M::OnRewardedAdFailedEvent>, "Rewarded ad failed to load with error code: ", true,
     Front::Clear, CountFailure | RetryLater},
    {E::DisplayFailed, &listener<&M::OnRewardedAdFailedToDisplayEvent>,
     "Rewarded ad failed to display with error code: ", true, Front::Clear, ReloadNow},
    {E::Displayed, &listener<&M::OnRewardedAdDisplayedEvent>, "Rewarded ad displayed", false, Front::Set, 0},
    {E::Clicked, &listener<&M::OnRewardedAdClickedEvent>, "Rewarded ad clicked"},
    {E::Hidden, &listener<&M::OnRewardedAdDismissedEvent>, "Rewarded ad dismissed", false, Front::Keep,
     ResetFrontLater | ReloadNow | RestartCountdown},
    {E::RewardReceived, &listener<&M::OnRewardedAdReceivedRewardEvent>, "Rewarded ad received reward", false,
     Front::Keep, GrantReward},
    {E::RevenuePaid, &listener<&M::OnRewardedAdRevenuePaidEvent>, "Rewarded ad revenue paid", false, Front::Set,
     ReportRevenue},
};

// The views leave addOnFront alone, and neither retries a failed load.
const Rule kBannerEvents[] = {
    {E::Loaded, &listener<&M::OnBannerAdLoadedEvent>,
     "-----------------------------------------------------------------Banner ad loaded", false, Front::Keep,
     StartAlternation},
    {E::LoadFailed, &listener<&M::OnBannerAdFailedEvent>, "Banner ad failed to load with error code: ", true,
     Front::Keep, EndAlternation},
    {E::Clicked, &listener<&M::OnBannerAdClickedEvent>, "Banner ad clicked"},
    {E::RevenuePaid, &listener<&M::OnBannerAdRevenuePaidEvent>, "Banner ad revenue paid", false, Front::Keep,
     ReportRevenue},
};

// These rows trace and record revenue but change no state of the manager: a failed load is logged
// and nothing here asks for another.
const Rule kMRecEvents[] = {
    {E::Loaded, &listener<&M::OnMRecAdLoadedEvent>, "MRec ad loaded"},
    {E::LoadFailed, &listener<&M::OnMRecAdFailedEvent>, "MRec ad failed to load with error code: ", true},
    {E::Clicked, &listener<&M::OnMRecAdClickedEvent>, "MRec ad clicked"},
    {E::RevenuePaid, &listener<&M::OnMRecAdRevenuePaidEvent>, "MRec ad revenue paid", false, Front::Keep,
     ReportRevenue},
};

// Only the close of an app-open advert is listened to: no line, no revenue.
const Rule kAppOpenEvents[] = {
    {E::Hidden, &listener<&M::OnAppOpenDismissedEvent>, nullptr, false, Front::Keep,
     HideOpenAdsPanel | ReloadNow | RestartCountdown},
};

}  // namespace

// In the order of Ads::Format.
const AdMediationManager::FormatRules& AdMediationManager::rules(Ads::Format f) {
    // Built on the first call and shared from then on. Banner and MRec carry nullptr for status,
    // retries and load, which is why their tables use none of the counting, retrying or reloading
    // steps.
    static const FormatRules formats[] = {
        {Ads::Format::Interstitial, &M::InterstitialAdUnitId, &M::interstitialStatusText, &M::interstitialRetryAttempt,
         "LoadInterstitial", &M::LoadInterstitial, false, kInterstitialEvents},
        {Ads::Format::Rewarded, &M::RewardedAdUnitId, &M::rewardedStatusText, &M::rewardedRetryAttempt,
         "LoadRewardedAd", &M::LoadRewardedAd, true, kRewardedEvents},
        {Ads::Format::Banner, &M::BannerAdUnitId, nullptr, nullptr, nullptr, nullptr, false, kBannerEvents},
        {Ads::Format::MRec, &M::MRecAdUnitId, nullptr, nullptr, nullptr, nullptr, false, kMRecEvents},
        {Ads::Format::AppOpen, &M::AppOpenAdUnitId, nullptr, nullptr, nullptr, &M::loadAppOpenAd, false,
         kAppOpenEvents},
    };
    // The format's number is the index, so a format added to Ads::Format needs its row at the
    // matching place above.
    return formats[static_cast<int>(f)];
}

// Subscribes straight from the table, so a new row is listened to without a change here. Each
// set-up function calls this before its first load, show or view, so that no early event is
// missed.
void AdMediationManager::subscribe(const FormatRules& format) {
    for (const EventRule& ev : format.events) Ads::subscribe(format.format, ev.event, *this, ev.callback);
}

// A worked case: the first failed interstitial load raises the count from 0 to 1, gives a delay of
// 2 seconds, shows "Retrying in 2s...", logs the error's name, clears addOnFront and schedules
// "LoadInterstitial" 2 seconds on. The next failures in a row wait 4, 8, 16, 32 and 64 seconds,
// and it stays at 64 until a Loaded event sets the count back to 0.
void AdMediationManager::onAdEvent(const Ads::Callback& cb) {
    const FormatRules& f = rules(cb.format);
    const EventRule* found = nullptr;
    for (const EventRule& ev : f.events)
        if (ev.event == cb.event) {
            found = &ev;
            break;
        }
    if (!found) return;  // an event the format does not listen to
    const EventRule& r = *found;
    // An event without an error takes the name of Unspecified, so a row with withCode set has text
    // to append either way.
    const char* code = cb.error ? Ads::errorName(cb.error->code) : Ads::errorName(Ads::ErrorCode::Unspecified);
    if (r.steps & CountFailure) {
        // The count goes up before the delay is worked out, so the first wait is 2 seconds and not
        // 1. RetryLater below reads the same raised count, which keeps the label and the real
        // delay in step.
        const double delay = backOff(++(this->*f.retries));
        setStatus(this->*f.status,
                  std::string("Load failed: ") + code + "\nRetrying in " + std::to_string(static_cast<int>(delay)) + "s...");
    }
    if (r.steps & StatusLoaded) setStatus(this->*f.status, "Loaded");
    if (r.line) Log::info(r.withCode ? std::string(r.line) + code : std::string(r.line));
    if (r.steps & ResetRetries) this->*f.retries = 0;
    // Keep is ruled out by the test, so the comparison gives true for Set and false for Clear.
    if (r.front != Front::Keep) addOnFront = r.front == Front::Set;
    if (r.steps & HideOpenAdsPanel)
        if (SceneObject* p = LoadingPanelOpenAds.get()) p->setActive(false);
    // The flag is left up for another second, so that a resume reported just after the advert
    // closes does not open an app-open advert on top of it.
    if (r.steps & ResetFrontLater) startSequence(ResetForOpenAds(), "ResetForOpenAds");
    if (r.steps & ReloadNow) (this->*f.load)();
    // The count was already raised by CountFailure in this same call and is not raised again here.
    if (r.steps & RetryLater) invokeLater(f.loadOp, static_cast<float>(backOff(this->*f.retries)));
    if (r.steps & RestartCountdown) restartTimedAds(r.countdownLine, r.countdownHidesPanel, r.countdownStartedLine);
    // `info` is dereferenced untested, so this step belongs in rows for events that carry it, as
    // the RevenuePaid ones do.
    if (r.steps & ReportRevenue) TrackAdRevenue(*cb.info);
    if (r.steps & GrantReward) UserReward();
    // A banner can report Loaded more than once. The kept handle stops a second loop from
    // starting, which would toggle the banner twice in each interval.
    if ((r.steps & StartAlternation) && !saveSequenceToggle)
        saveSequenceToggle = startSequence(shiftBannerOverTime(), "shiftBannerOverTime");
    // Both loops switch the same InhouseBans objects, so the alternation is stopped before the
    // in-house rotation takes over. A repeated failure finds saveSequence set and starts no second
    // rotation.
    if (r.steps & EndAlternation) {
        if (saveSequenceToggle) stopSequence(saveSequenceToggle);
        if (!saveSequence) saveSequence = startSequence(shiftInHouseBannerOverTime(), "shiftInHouseBannerOverTime");
    }
}

// From here to OnAppOpenDismissedEvent the callbacks are separate functions so that each event has
// its own name for listener<>. They all forward to onAdEvent(), which goes by cb.format and
// cb.event and not by which of them was called.
void AdMediationManager::OnInterstitialLoadedEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnInterstitialFailedEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::InterstitialFailedToDisplayEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnInterstitialDismissedEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnInterstitialRevenuePaidEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnRewardedAdLoadedEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnRewardedAdFailedEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnRewardedAdFailedToDisplayEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnRewardedAdDisplayedEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnRewardedAdClickedEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnRewardedAdDismissedEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnRewardedAdReceivedRewardEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnRewardedAdRevenuePaidEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnBannerAdLoadedEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnBannerAdFailedEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnBannerAdClickedEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnBannerAdRevenuePaidEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnMRecAdLoadedEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnMRecAdFailedEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnMRecAdClickedEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnMRecAdRevenuePaidEvent(const Ads::Callback& cb) { onAdEvent(cb); }
void AdMediationManager::OnAppOpenDismissedEvent(const Ads::Callback& cb) { onAdEvent(cb); }

// ---- Timed adverts --------------------------------------------------------------

bool AdMediationManager::inTimedScene() const {
    // The active scene's name has to equal a listed one exactly. An empty list therefore switches
    // the countdown's restart off everywhere, just as useTimeBaseAds does.
    const std::string& scene = Scenes::activeName();
    return useTimeBaseAds &&
           std::find(ScenesThatShowTimeBaseAds.begin(), ScenesThatShowTimeBaseAds.end(), scene) !=
               ScenesThatShowTimeBaseAds.end();
}

// Outside a listed scene nothing happens, not even the trace or the hiding of the panel. Inside
// one, sceneLine is logged and the panel hidden whether or not there is a timer object, while
// startedLine appears after a real start.
void AdMediationManager::restartTimedAds(const char* sceneLine, bool hidePanel, const char* startedLine) {
    if (!inTimedScene()) return;
    if (sceneLine) Log::info(sceneLine);
    if (hidePanel)
        if (SceneObject* p = LoadingPanelOpenAds.get()) p->setActive(false);
    if (TimeBaseGameplayAds* t = timeBaseGameplayAds.get()) {
        // The sequence is started by name, and stopTimedAds() stops it by the same name, so the
        // two strings have to agree.
        t->startSequence("TimeAdsSystem");
        if (startedLine) Log::info(startedLine);
    }
}

// Unlike the restart, this does not ask which scene is active, so a countdown is stopped wherever
// it runs. The panel meant here is the timer's own adsCalInfoObject, not the LoadingPanelOpenAds
// that restartTimedAds() hides.
void AdMediationManager::stopTimedAds(bool hidePanel) {
    if (!useTimeBaseAds) return;
    TimeBaseGameplayAds* t = timeBaseGameplayAds.get();
    if (!t) return;
    t->stopSequences("TimeAdsSystem");
    if (hidePanel)
        if (SceneObject* p = t->adsCalInfoObject.get()) p->setActive(false);
}

// ---- Interstitial and rewarded ----------------------------------------------------

void AdMediationManager::initializeFullScreen(const FormatRules& f) {
    // With no identifier the format is left unsubscribed as well as unloaded. Otherwise it
    // subscribes first, so that the Loaded or LoadFailed event of this first load finds its
    // listener.
    if (!InitSdk || (this->*f.unit).empty()) return;
    subscribe(f);
    (this->*f.load)();
}

// The rewarded load also asks for an identifier; the interstitial's asks for InitSdk alone.
void AdMediationManager::loadFullScreen(const FormatRules& f) {
    if (!InitSdk || (f.loadNeedsUnit && (this->*f.unit).empty())) return;
    // Set before the request, so that a result reported from inside load() is not overwritten by
    // "Loading...".
    setStatus(this->*f.status, "Loading...");
    Ads::load(f.format, this->*f.unit);
}

// Shows the advert if it is ready; nothing is loaded here.
void AdMediationManager::showFullScreen(const FormatRules& f) {
    // Showing when not ready does not start a load: the set-up, the reload after a dismissal and
    // the retries see to that.
    const std::string& unit = this->*f.unit;
    if (!InitSdk || unit.empty()) return;
    if (Ads::isReady(f.format, unit)) {
        setStatus(this->*f.status, "Showing");
        // Both this flag and the stopped countdown come before show(), so that neither a resume
        // nor a timed advert cuts in while this one is up. The Hidden rows undo both.
        addOnFront = true;
        stopTimedAds(false);
        Ads::show(f.format, unit);
    } else {
        setStatus(this->*f.status, "Ad not ready");
        // Nothing came to the front, so a resume may show an app-open advert again. The countdown
        // was not stopped on this path and runs on.
        addOnFront = false;
    }
}

void AdMediationManager::InitializeInterstitialAds() { initializeFullScreen(rules(Ads::Format::Interstitial)); }
void AdMediationManager::LoadInterstitial() { loadFullScreen(rules(Ads::Format::Interstitial)); }
bool AdMediationManager::IsInterstitialAvailable() {
    return Ads::isReady(Ads::Format::Interstitial, InterstitialAdUnitId);
}
void AdMediationManager::ShowInterstitial() { showFullScreen(rules(Ads::Format::Interstitial)); }

void AdMediationManager::InitializeRewardedAds() { initializeFullScreen(rules(Ads::Format::Rewarded)); }
void AdMediationManager::LoadRewardedAd() { loadFullScreen(rules(Ads::Format::Rewarded)); }
bool AdMediationManager::IsRewardAvailabel() { return Ads::isReady(Ads::Format::Rewarded, RewardedAdUnitId); }
void AdMediationManager::ShowRewardedAd() { showFullScreen(rules(Ads::Format::Rewarded)); }

void AdMediationManager::UserReward() {
    // Which value of "RewardState" grants what is not settled: nothing yet.
    switch (preferences().getInt(StoreKeys::RewardState)) {
        case 1: break;
        case 2: break;
        default: break;
    }
}

void AdMediationManager::TrackAdRevenue(const Ads::AdInfo& info) {
    // The record is filled by position, so the order of the values matters. Source and currency
    // are constants, and the other four come from the event unchanged.
    Attribution::reportAdRevenue(
        {Ads::kRevenueSource, info.revenue, Ads::kRevenueCurrency, info.networkName, info.adUnitId, info.placement});
}

Task AdMediationManager::ResetForOpenAds() {
    co_await wait(1.0);
    addOnFront = false;
}

// ---- Banner and medium rectangle --------------------------------------------------

void AdMediationManager::InitializeBannerAds() {
    // The view is created before its parameter and colour are set and before it is toggled, since
    // those calls address it by the identifier.
    if (!InitSdk || BannerAdUnitId.empty()) return;
    subscribe(rules(Ads::Format::Banner));
    thisBannerPosition = static_cast<int>(selectBannerPosition);
    Ads::createView(Ads::Format::Banner, BannerAdUnitId, toSdk(thisBannerPosition));
    Ads::setBannerExtraParameter(BannerAdUnitId, "adaptive_banner", useAdaptiveAvailbility ? "True" : "False");
    Ads::setBannerBackgroundColor(BannerAdUnitId, bannerColor);
    // The toggle goes by isBannerShowing: starting from false, it shows the banner and changes the
    // button to "Hide Banner".
    ToggleBannerVisibility();
}

// The view is created but no show call is made here. That is left to ToggleMRecVisibility() or
// MrectBannerState(true).
void AdMediationManager::InitializeMRecAds() {
    if (!InitSdk || MRecAdUnitId.empty()) return;
    subscribe(rules(Ads::Format::MRec));
    thisMRectBannerPosition = static_cast<int>(selectMRectBannerPosition);
    Ads::createView(Ads::Format::MRec, MRecAdUnitId, toSdk(thisMRectBannerPosition));
}

// The label names what the next press will do, so a view that has just been shown gets hideLabel.
// `showing` is the caller's own flag, and it stays as it was when the SDK is off or the identifier
// is empty.
void AdMediationManager::toggleView(Ads::Format format, const std::string& unit, bool& showing, Ref<Button>& button,
                                    std::string_view showLabel, std::string_view hideLabel) {
    if (!InitSdk || unit.empty()) return;
    if (showing) {
        Ads::hideView(format, unit);
        setButtonLabel(button, showLabel);
    } else {
        Ads::showView(format, unit);
        setButtonLabel(button, hideLabel);
    }
    showing = !showing;
}

// Called by the button, by the set-up and by shiftBannerOverTime(), which all share
// isBannerShowing.
void AdMediationManager::ToggleBannerVisibility() {
    toggleView(Ads::Format::Banner, BannerAdUnitId, isBannerShowing, showBannerButton, "Show Banner", "Hide Banner");
}

void AdMediationManager::ToggleMRecVisibility() {
    toggleView(Ads::Format::MRec, MRecAdUnitId, isMRecShowing, showMRecButton, "Show MREC", "Hide MREC");
}

// Goes straight to the SDK. isBannerShowing and the button's label are not touched, so the toggle
// does not know of a change made here.
void AdMediationManager::BannerState(bool state) {
    if (state) Ads::showView(Ads::Format::Banner, BannerAdUnitId);
    else Ads::hideView(Ads::Format::Banner, BannerAdUnitId);
}

// As with BannerState(), isMRecShowing and the button's label stay as they were.
void AdMediationManager::MrectBannerState(bool state) {
    if (state) Ads::showView(Ads::Format::MRec, MRecAdUnitId);
    else Ads::hideView(Ads::Format::MRec, MRecAdUnitId);
}

// Without the random choice this is 0 even for an empty list, so both callers compare the index
// with the list's size before using it.
int AdMediationManager::inhouseIndex() {
    return useRandomBannerForInhouse ? Random::range(0, static_cast<int>(InhouseBans.size())) : 0;
}

// Swaps the SDK's banner with an in-house one every maxTimeBetweenShiftBanner seconds. Starting
// with the banner showing and whichBanner false, the first round turns whichBanner true, puts an
// in-house banner up and hides the SDK's. The second round takes the in-house one down and shows
// the SDK's again.
Task AdMediationManager::shiftBannerOverTime() {
    for (;;) {
        // The wait comes first, so a banner that has just loaded keeps its place for a full
        // interval.
        co_await wait(maxTimeBetweenShiftBanner);
        whichBanner = !whichBanner;
        // The whole list is cleared because a random pick may differ from last round's, which
        // would otherwise stay up beside the new one.
        for (Ref<SceneObject>& b : InhouseBans)
            if (SceneObject* o = b.get()) o->setActive(false);
        const int i = inhouseIndex();
        if (i < static_cast<int>(InhouseBans.size()))
            if (SceneObject* o = InhouseBans[static_cast<std::size_t>(i)].get()) o->setActive(whichBanner);
        // Two fixed lines: the alternation runs for the whole game and must not allocate.
        Log::info(whichBanner ? "which banner --------------True" : "which banner --------------False");
        // Flips by isBannerShowing and not by whichBanner, so the two banners take turns as long
        // as both flags change together.
        ToggleBannerVisibility();
    }
}

// Used once the SDK's banner has failed to load: an in-house banner is put up each round and the
// SDK's view is not touched. With the random choice on, the same one may come up twice running,
// and with it off the first in the list stays.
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

// ---- App-open -------------------------------------------------------------------

void AdMediationManager::InitializeOpenAds() {
    if (!useOpenAds) return;
    // Comes before ShowAdIfReady(), which may show an advert at once, and its Hidden event has to
    // find the listener.
    subscribe(rules(Ads::Format::AppOpen));
    ShowAdIfReady();
}

// No Loaded event is listened to for this format, so a finished load shows nothing by itself. The
// advert waits for the next ShowAdIfReady().
void AdMediationManager::loadAppOpenAd() { Ads::load(Ads::Format::AppOpen, AppOpenAdUnitId); }

// Shows the app-open advert if one is ready, and otherwise loads one for a later call. It is
// reached from the set-up, from a resume and as an operation by name, so it checks for itself that
// the SDK is initialised.
void AdMediationManager::ShowAdIfReady() {
    if (!Ads::isInitialized() || AppOpenAdUnitId.empty()) return;
    // The countdown stops on both paths. When nothing is ready it is restarted below; when an
    // advert is shown, the restart is left to the Hidden row, which also hides the loading panel
    // and loads the next advert.
    stopTimedAds(true);
    if (Ads::isReady(Ads::Format::AppOpen, AppOpenAdUnitId)) {
        if (useOpenAdsLoadingPanel)
            if (SceneObject* p = LoadingPanelOpenAds.get()) p->setActive(true);
        Ads::show(Ads::Format::AppOpen, AppOpenAdUnitId);
    } else {
        if (SceneObject* p = LoadingPanelOpenAds.get()) p->setActive(false);
        loadAppOpenAd();
        restartTimedAds();
    }
}

void AdMediationManager::onApplicationPause(bool paused) {
    // A duplicate manager may still hear of a pause before its object is gone, and must not show
    // an advert of its own.
    if (!claimed_) return;
    Log::info(std::string("pause status -------------") + trueFalse(paused) + " -------------- ad on front " +
              trueFalse(addOnFront));
    // Acts on the resume and not on the pause. addOnFront tells a return from an interstitial or
    // rewarded advert apart from a player coming back to the game.
    if (useOpenAds && !paused && !addOnFront) ShowAdIfReady();
}

// ---- Reflection -----------------------------------------------------------------

void AdMediationManager::reflect(Reflect<AdMediationManager>& r) {
    // One list serves both position enums. Its numbers have to match the cases in toSdk(), which
    // receives the enum's value as a plain int.
    const std::initializer_list<std::pair<const char*, int>> positions = {
        {"TopCenter", 0}, {"Center", 1}, {"BottomCenter", 2}, {"TopLeft", 3},
        {"TopRight", 4},  {"BottomLeft", 5}, {"BottomRight", 6}};
    reflectEnum<BannerPosition>("BannerPosition", positions);
    reflectEnum<MRectBannerPosition>("MRectBannerPosition", positions);
    reflectEnum<AdPlatform>("Platform", {{"Android", 0}, {"IOS", 1}});
    // These strings tie scene data to the members, so renaming one means changing the data too.
    // The five identifiers without a platform suffix are fields as well, but a platform's set
    // overwrites what the data gives them when InitSdk is on.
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
    // Operations that can be called by name. "LoadInterstitial" and "LoadRewardedAd" are also the
    // loadOp strings in rules(), so renaming either here without the other would break the delayed
    // retry.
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
