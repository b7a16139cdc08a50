// Game-scene start-up, service access, advert wrappers and the vignette ramp.
#include "core/GameManager.h"

#include "ads/AddsCalling.h"
#include "core/ActivityManager.h"
#include "core/SaveManager.h"
#include "core/Store.h"
#include "core/UIManager.h"
#include "platform/PreferenceStore.h"
#include "platform/Quality.h"
#include "player/PlayerMovement.h"
#include "platform/Time.h"

Ref<GameManager> GameManager::Instance() {
    if (!_Instance) _Instance = World::findFirst<GameManager>();
    return _Instance;
}

Ref<ActivityManager> GameManager::ActInstance() {
    if (!_ActInstance) _ActInstance = getComponent<ActivityManager>();
    return _ActInstance;
}

Ref<SaveManager> GameManager::SaveInstance() {
    if (!_SaveInstance) _SaveInstance = getComponent<SaveManager>();
    return _SaveInstance;
}

Ref<UIManager> GameManager::UIInstance() {
    if (!_UIInstance) _UIInstance = getComponent<UIManager>();
    return _UIInstance;
}

Ref<PlayerMovement> GameManager::PlayerInstance() {
    if (!_PlayerInstance) _PlayerInstance = World::findFirst<PlayerMovement>();
    return _PlayerInstance;
}

// Nothing the player gets depends on an advert: any failure is dropped here.
void GameManager::showAds() {
    try {
        AddsCalling::showAds();
    } catch (...) {
    }
}

void GameManager::RewardAds() {
    try {
        AddsCalling::ShowReward();
    } catch (...) {
    }
}

void GameManager::onEnable() { Enviorment->setActive(true); }

void GameManager::start() {
    GameCurrentLevel = SaveInstance()->GetCurrentLevelIndex();
    startSequence(InitAllManagers(), "InitAllManagers");
}

Task GameManager::InitAllManagers() {
    // A zero wait still yields: by the next frame every behaviour of the scene
    // has been created and has run its first-frame step, so each level's
    // activity has already hidden itself before one is switched back on.
    co_await wait(0);
    // A previous scene may have left the game paused.
    Time::setTimeScale(1);
    // The stored graphics-quality choice is applied once one was confirmed; a
    // store that never held one reads 0, which would force the lowest level
    // on a first start. A value with no level is refused with one error line
    // and the level in force stays.
    if (preferences().getInt(StoreKeys::Graphic) == 1) Quality::setLevel(preferences().getInt(StoreKeys::Graphics));
    if (Ref<ActivityManager> activities = ActInstance()) activities->GetRefrence();
}

// The weight is set from the value before the step, so the ramp ends one step
// past 1 (or 0) with the weight within one step of its end; a flip mid-fade
// carries on from where it was.
void GameManager::update() {
    if (isVignetOn && time <= 1) {
        PostVolume->weight = clamp01(time);
        time += Time::deltaTime() * 0.5f;
    } else if (!isVignetOn && time >= 0) {
        PostVolume->weight = clamp01(time);
        time += Time::deltaTime() * -0.5f;
    }
}

void GameManager::reflect(Reflect<GameManager>& r) {
    r.field("GameCurrentLevel", &GameManager::GameCurrentLevel)
        .atLeast(-1)
        .field("Enviorment", &GameManager::Enviorment)
        .field("isVignetOn", &GameManager::isVignetOn)
        .field("PostVolume", &GameManager::PostVolume);
    r.op("showAds", &GameManager::showAds).op("RewardAds", &GameManager::RewardAds).op("VignetEffect", &GameManager::VignetEffect);
}
