// Switching the stored level on, completing and failing it, and the reloads.
#include "core/ActivityManager.h"

#include <algorithm>
#include <string>

#include "core/GameManager.h"
#include "core/Grades.h"
#include "core/SaveManager.h"
#include "core/Store.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Time.h"
#include "platform/UI.h"

// ---- Activity ----------------------------------------------------------------

// Activities are stored switched on and hide themselves as the scene is built;
// the later switch-on by the manager sticks, since this hook never runs again.
void Activity::awake() { object().setActive(false); }

// The manager switches the level on and runs its OnStart in the same call, so
// this is the level's start as the grade counts it.
void Activity::onEnable() { startedAt_ = Time::time(); }

void Activity::ActivityComplete(float Time) {
    playedFor_ = Time::time() - startedAt_;
    startSequence(complete(Time), "ActivityComplete");
}

Task Activity::complete(float seconds) {
    co_await wait(seconds);  // scaled: a paused game holds it
    const int level = preferences().getInt(StoreKeys::Level);
    SaveManager::MarkCompleted(level);
    Grades::complete(level, playedFor_, parTime, levelName);
    OnComplete.invoke();
    GameManager::Instance()->showAds();
}

void Activity::ActivityFailed() {
    OnFailed.invoke();
    GameManager::Instance()->showAds();
}

void Activity::reflect(Reflect<::Activity>& r) {
    r.field("OnStart", &Activity::OnStart).field("OnComplete", &Activity::OnComplete).field("OnFailed", &Activity::OnFailed);
    r.field("levelName", &Activity::levelName).field("parTime", &Activity::parTime).atLeast(0);
    r.op("Enable", &Activity::Enable)
        .op("ActivityComplete", &Activity::ActivityComplete)
        .op("ActivityFailed", &Activity::ActivityFailed);
}

// ---- ActivityManager -----------------------------------------------------------

void ActivityManager::awake() {
    if (!Instance) Instance = Ref<ActivityManager>(this);
}

int ActivityManager::GetCurrentLevel() { return GameManager::Instance()->SaveInstance()->GetCurrentLevelIndex(); }

void ActivityManager::GetRefrence() {
    Activity.clear();
    for (SceneObject* child : Activities->children()) Activity.push_back(Ref<SceneObject>(child));
    ActivateCurentLevel();
}

// Runs over every index with no early exit; a stored level with no matching
// child leaves every level off, and the start-up cover is hidden all the same.
void ActivityManager::ActivateCurentLevel() {
    LoadingParent->setActive(false);
    const int count = static_cast<int>(Activities->childCount());
    for (int i = 0; i < count; ++i) {
        int level = GetCurrentLevel();
        if (i != level) continue;
        Log::info("level " + std::to_string(level));
        currentLevel = level;
        Grades::prepare(level);
        SceneObject& activity = *Activity[static_cast<std::size_t>(i)];
        activity.setActive(true);
        if (Ref<::Activity> a = activity.getComponent<::Activity>()) a->OnStart.invoke();
    }
}

bool ActivityManager::beginLevelChange() {
    if (reloading_) return false;
    reloading_ = true;
    return true;
}

void ActivityManager::NextActivityUnlock() {
    if (!beginLevelChange()) return;
    GameManager::Instance()->SaveInstance()->SetCurrentLevelIndex();
    startSequence(MainSceneReload("Gameplay"), "MainSceneReload");
}

void ActivityManager::skipLevel() {
    if (!beginLevelChange()) return;
    GameManager::Instance()->SaveInstance()->SetCurrentLevelIndex();
    startSequence(MainSceneReload("Gameplay1"), "MainSceneReload");
}

void ActivityManager::ReloadActivity() {
    if (!beginLevelChange()) return;
    Grades::countRetry(GetCurrentLevel());
    startSequence(MainSceneReload("Gameplay"), "MainSceneReload");
}

void ActivityManager::MainMenu() {
    if (!beginLevelChange()) return;
    startSequence(MainSceneReload("MainMenu"), "MainSceneReload");
}

// "Gameplay1" is no scene: it asks for an interstitial, then loads "Gameplay".
Task ActivityManager::MainSceneReload(std::string scene) {
    Time::setTimeScale(1);
    if (scene == "Gameplay1") GameManager::Instance()->showAds();
    co_await waitRealtime(0.2);
    Time::setTimeScale(1);
    Loading->setActive(true);
    operation = Scenes::loadAsync(scene == "Gameplay1" ? "Gameplay" : scene);
    // Load progress stops at 0.9 until the new scene activates, so the bar is
    // full at that point.
    while (!operation->isDone()) {
        float progress = operation->progress();
        LoadingSlider->getComponent<Slider>()->setValue(std::clamp(progress / 0.9f, 0.f, 1.f));
        co_await nextFrame();
    }
    // A scene that could not be loaded leaves this one playing: its loading
    // screen must not stay over it, or the player is stuck behind it. The
    // panel that asked for the change is still there to try again from.
    if (operation->failed()) {
        Loading->setActive(false);
        reloading_ = false;
    }
}

void ActivityManager::reflect(Reflect<ActivityManager>& r) {
    r.field("Activities", &ActivityManager::Activities)
        .field("Loading", &ActivityManager::Loading)
        .field("LoadingParent", &ActivityManager::LoadingParent)
        .field("Activity", &ActivityManager::Activity)
        .field("LoadingSlider", &ActivityManager::LoadingSlider)
        .field("currentLevel", &ActivityManager::currentLevel)
        .atLeast(-1);
    r.op("GetRefrence", &ActivityManager::GetRefrence)
        .op("ActivateCurentLevel", &ActivityManager::ActivateCurentLevel)
        .op("NextActivityUnlock", &ActivityManager::NextActivityUnlock)
        .op("skipLevel", &ActivityManager::skipLevel)
        .op("ReloadActivity", &ActivityManager::ReloadActivity)
        .op("MainMenu", &ActivityManager::MainMenu);
}
