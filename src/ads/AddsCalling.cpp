/*
 * Routes the game's advert requests through the mediation manager, which is looked up afresh on
 * each call and treated as absent while InitSdk is false. A full-screen request that finds its
 * advert ready first stops the timed countdown, when timed adverts are in use, and then shows the
 * advert. Banner and rectangle requests pass straight through once their unit identifier is set.
 */
#include "ads/AddsCalling.h"

#include "ads/AdMediationManager.h"
#include "ads/TimeBaseGameplayAds.h"
#include "platform/Log.h"

namespace {
AdMediationManager* manager() {
    AdMediationManager* m = AdMediationManager::Instance.get();
    return m && m->InitSdk ? m : nullptr;
}

// The string must match the name TimeBaseGameplayAds registers its sequence under. The panel is
// hidden here because a stopped countdown no longer reaches its own step that hides it.
void stopCountdown(AdMediationManager& m) {
    if (!m.useTimeBaseAds) return;
    TimeBaseGameplayAds* t = m.timeBaseGameplayAds.get();
    if (!t) return;
    t->stopSequences("TimeAdsSystem");
    if (SceneObject* p = t->adsCalInfoObject.get()) p->setActive(false);
}
}  // namespace

void AddsCalling::showAds() {
    AdMediationManager* m = manager();
    if (!m) return;
    if (m->IsInterstitialAvailable()) {
        Log::info("Ads: interstitial");
        stopCountdown(*m);
        m->ShowInterstitial();
        return;
    }
    // The game's own full-screen panel stands in.
    Ref<SceneObject> big = World::find("Big");
    // The panel is child 1, so "Big" needs at least two children.
    if (!big || big->childCount() < 2) {
        Log::info("Ads Error");
        return;
    }
    Log::info("Ads: in-house panel");
    SceneObject& panel = big->child(1);
    panel.setActive(true);
    if (panel.childCount() > 0 && panel.child(0).childCount() > 0) panel.child(0).child(0).setActive(true);
}

void AddsCalling::ShowReward() {
    AdMediationManager* m = manager();
    if (!m) return;
    if (m->IsRewardAvailabel()) {
        Log::info("Ads: rewarded");
        stopCountdown(*m);
        m->ShowRewardedAd();
        return;
    }
    Log::info("Ads: no rewarded advert ready");
    showAds();
}

void AddsCalling::BannerState(bool state) {
    AdMediationManager* m = manager();
    if (!m) return;
    if (m->BannerAdUnitId.empty()) return Log::info("Ads Error Banner");
    m->BannerState(state);
}

void AddsCalling::MRectBanner(bool state) {
    AdMediationManager* m = manager();
    if (!m) return;
    if (m->MRecAdUnitId.empty()) return Log::info("Ads Error MRect");
    m->MrectBannerState(state);
}
