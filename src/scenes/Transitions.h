// The scene chain's transitions: the network-gated splash, the delayed scene
// switch and the cover that hides itself.
#pragma once

#include <memory>
#include <string>

#include "platform/Reflect.h"
#include "platform/Scenes.h"

// Keeps the screen awake and waits for a network before the main menu loads;
// meanwhile the no-network alert (with its quit button) is shown.
class Splash : public Behaviour {
public:
    Ref<SceneObject> Alert;
    bool load = false;  // the main menu's load has been started
    std::shared_ptr<AsyncOperation> operation;

    void Quit();

    static void reflect(Reflect<Splash>& r);

protected:
    void start() override;
    void update() override;

private:
    void beginLoading(const char* scene);
    Task loading(std::string scene);
};

// Reports the switch to analytics, then loads `sceneName` after a delay.
class ShiftScene : public Behaviour {
public:
    std::string sceneName;
    float timeBetweenSceneSwitch = 2;

    void LoadThisScene();
    void AdsScene();

    static void reflect(Reflect<ShiftScene>& r);

private:
    Task switchAfterDelay();
};

// A cover over a scene's first seconds: it switches its own object off four
// seconds (game time) after the scene starts.
class load : public Behaviour {
public:
    void NOW();

    static void reflect(Reflect<load>& r);

protected:
    void start() override;
};
