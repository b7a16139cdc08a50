// Adverts beside the mediation manager: the timed gameplay interstitial with
// its on-screen countdown, the in-house medium rectangle and its caller, and
// the completion panel's promotion picture.
#pragma once

#include "platform/Reflect.h"
#include "platform/UI.h"

class TimeBaseGameplayAds : public Behaviour {
public:
    float maxTimeToDisplayadObject = 5;
    float TimeAfterAdsPreparedTocall = 120;
    float currentRemainingTimeToCalAds = 5;
    Ref<SceneObject> adsCalInfoObject;
    bool adDispalyed = false;

    // A fresh countdown run; the manager starts and stops it by this name.
    Task TimeAdsSystem();

    static void reflect(Reflect<TimeBaseGameplayAds>& r);

private:
    void setLabel(float remaining);
};

enum class PluginType { NetworkA = 0, MediationSdk = 1, NetworkB = 2 };

class InHouseMrectMangment : public Behaviour {
public:
    PluginType typeOfPlugin = PluginType::NetworkA;
    Ref<SceneObject> SideBig;
    static inline Ref<InHouseMrectMangment> Instance;

    void MRcetState(bool state);

    static void reflect(Reflect<InHouseMrectMangment>& r);

protected:
    void awake() override;
};

class MrectCaller : public Behaviour {
public:
    static void reflect(Reflect<MrectCaller>&) {}

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
};

class BigImageController : public Behaviour {
public:
    int mine = 0;
    Ref<SceneObject> inhouse;

    static void reflect(Reflect<BigImageController>& r);

protected:
    void onEnable() override;
};
