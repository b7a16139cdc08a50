// Levels as activities: each level is a subtree under one parent, in level
// order. The manager switches on the stored level and leaves the game scene
// through one reload sequence (next, skip, retry, home) behind a loading bar.
#pragma once

#include <memory>
#include <string>

#include "platform/Reflect.h"
#include "platform/Scenes.h"

// The root behaviour of one level's subtree.
class Activity : public Behaviour {
public:
    SceneEvent OnStart;
    SceneEvent OnComplete;
    SceneEvent OnFailed;
    // What the completion panel and the grade show: the level's name, and
    // the game time in seconds that earns three stars.
    std::string levelName;
    float parTime = 60;

    void Enable() { OnStart.invoke(); }
    // Completes the level after `Time` seconds of game time: OnComplete, then
    // an interstitial request.
    void ActivityComplete(float Time);
    // Fails the level at once: OnFailed, then an interstitial request.
    void ActivityFailed();

    static void reflect(Reflect<Activity>& r);

protected:
    void awake() override;
    void onEnable() override;

private:
    Task complete(float seconds);
    double startedAt_ = 0;  // scaled game time when the level was switched on
    double playedFor_ = 0;  // scaled game time from then to the completing call
};

class ActivityManager : public Behaviour {
public:
    Ref<SceneObject> Activities;
    Ref<SceneObject> Loading;
    Ref<SceneObject> LoadingParent;
    List<Ref<SceneObject>> Activity;
    static inline Ref<ActivityManager> Instance;
    std::shared_ptr<AsyncOperation> operation;
    Ref<SceneObject> LoadingSlider;
    int currentLevel = 0;

    int GetCurrentLevel();
    void GetRefrence();
    void ActivateCurentLevel();
    void NextActivityUnlock();
    void skipLevel();
    void ReloadActivity();
    void MainMenu();

    // Whether a level change is on its way (further requests are ignored).
    bool reloading() const { return reloading_; }

    static void reflect(Reflect<ActivityManager>& r);

protected:
    void awake() override;

private:
    // The level flow leaves the scene once: a second request during the
    // 0.2-second wait (a double press, two buttons) would advance the
    // progression twice and start a second load.
    bool beginLevelChange();
    Task MainSceneReload(std::string scene);
    bool reloading_ = false;
};
