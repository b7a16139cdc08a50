/*
 * Runs the timed interstitial countdown and switches the in-house advert objects. The countdown is
 * a sequence that waits, counts down on a label and then asks AddsCalling for an interstitial;
 * AddsCalling in turn can stop that sequence by name. MrectCaller passes its own enabling and
 * disabling to the shared InHouseMrectMangment, which picks the SDK's rectangle or SideBig.
 */
#include "ads/TimeBaseGameplayAds.h"

#include <cmath>
#include <cstdio>

#include "ads/AdMediationManager.h"
#include "ads/AddsCalling.h"
#include "platform/Random.h"
#include "platform/Time.h"

// ---- TimeBaseGameplayAds ------------------------------------------------------------

void TimeBaseGameplayAds::setLabel(float remaining) {
    SceneObject* panel = adsCalInfoObject.get();
    if (!panel || panel->childCount() == 0) return;
    Ref<Text> label = panel->child(0).getComponent<Text>();
    if (!label) return;
    // Rounded half to even, as the default rounding mode does; no allocation.
    char buf[48];
    // For example, 4.5 and 3.5 both show as 4.
    std::snprintf(buf, sizeof buf, "Ad Arrives In '\n'%d S", static_cast<int>(std::nearbyint(remaining)));
    label->setText(buf);
}

// With the default values the panel stays hidden for 120 seconds, then counts from 5 to 0, so the
// request comes about 125 seconds after the start.
Task TimeBaseGameplayAds::TimeAdsSystem() {
    if (SceneObject* p = adsCalInfoObject.get()) p->setActive(false);
    adDispalyed = false;
    currentRemainingTimeToCalAds = 5;
    co_await wait(TimeAfterAdsPreparedTocall);
    for (;;) {
        co_await endOfFrame();
        currentRemainingTimeToCalAds -= Time::deltaTime();
        const float left = currentRemainingTimeToCalAds;
        if (left >= 0 && left <= maxTimeToDisplayadObject) {
            if (SceneObject* p = adsCalInfoObject.get()) p->setActive(true);
            setLabel(left);
        } else {
            if (left <= 0) setLabel(0);
            // The flag limits a run to one attempt: with no interstitial ready at that moment, the
            // loop goes on without asking again.
            if (!adDispalyed) {
                adDispalyed = true;
                if (SceneObject* p = adsCalInfoObject.get()) p->setActive(false);
                AdMediationManager* m = AdMediationManager::Instance.get();
                // Tested before the call because showAds would otherwise fall back to the in-house
                // panel.
                if (m && m->IsInterstitialAvailable()) {
                    AddsCalling::showAds();
                    co_return;
                }
            }
        }
        co_await nextFrame();
    }
}

void TimeBaseGameplayAds::reflect(Reflect<TimeBaseGameplayAds>& r) {
    r.field("maxTimeToDisplayadObject", &TimeBaseGameplayAds::maxTimeToDisplayadObject)
        .field("TimeAfterAdsPreparedTocall", &TimeBaseGameplayAds::TimeAfterAdsPreparedTocall).atLeast(0)
        .field("adsCalInfoObject", &TimeBaseGameplayAds::adsCalInfoObject);
    // AddsCalling.cpp stops the countdown by this string, so the two must change together.
    r.sequence("TimeAdsSystem", &TimeBaseGameplayAds::TimeAdsSystem);
}

// ---- InHouseMrectMangment ---------------------------------------------------------

void InHouseMrectMangment::awake() {
    // The first to awake takes the slot, and a later one leaves it alone while that reference
    // holds.
    if (!Instance) Instance = Ref<InHouseMrectMangment>(this);
}

void InHouseMrectMangment::MRcetState(bool state) {
    // Showing one rectangle hides the other: under NetworkA, true switches SideBig on and sends
    // false to the SDK's. NetworkB changes neither.
    switch (typeOfPlugin) {
        case PluginType::MediationSdk:
            AddsCalling::MRectBanner(state);
            if (SceneObject* s = SideBig.get()) s->setActive(false);
            break;
        case PluginType::NetworkA:
            if (SceneObject* s = SideBig.get()) s->setActive(state);
            AddsCalling::MRectBanner(false);
            break;
        default: break;
    }
}

void InHouseMrectMangment::reflect(Reflect<InHouseMrectMangment>& r) {
    reflectEnum<PluginType>("PluginType", {{"NetworkA", 0}, {"MediationSdk", 1}, {"NetworkB", 2}});
    r.field("typeOfPlugin", &InHouseMrectMangment::typeOfPlugin).field("SideBig", &InHouseMrectMangment::SideBig);
    r.op("MRcetState", &InHouseMrectMangment::MRcetState);
}

// ---- MrectCaller ----------------------------------------------------------------

void MrectCaller::onEnable() {
    if (InHouseMrectMangment* m = InHouseMrectMangment::Instance.get()) m->MRcetState(true);
}
void MrectCaller::onDisable() {
    if (InHouseMrectMangment* m = InHouseMrectMangment::Instance.get()) m->MRcetState(false);
}
void MrectCaller::onDestroy() {
    if (InHouseMrectMangment* m = InHouseMrectMangment::Instance.get()) m->MRcetState(false);
}

// ---- BigImageController -----------------------------------------------------------

void BigImageController::onEnable() {
    Ref<SceneObject> complete = World::find("IH_Complete");
    if (!complete || complete->childCount() < 2) return;
    inhouse = Ref<SceneObject>(&complete->child(1));
    mine = Random::range(0, 3);
    // Only the value 1 has an effect here, switching on child 3, which needs at least four
    // children. An active child 1 forces it whatever was drawn.
    if (inhouse->activeSelf()) mine = 1;
    if (mine == 1 && complete->childCount() > 3) complete->child(3).setActive(true);
}

void BigImageController::reflect(Reflect<BigImageController>& r) {
    r.field("mine", &BigImageController::mine).field("inhouse", &BigImageController::inhouse);
}
