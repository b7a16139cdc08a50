#include "scenes/Transitions.h"

#include "platform/Analytics.h"
#include "platform/Application.h"
#include "platform/Log.h"

// ---- Splash --------------------------------------------------------------------

void Splash::start() {
    // For the whole run, not only this scene: the player reads and watches
    // more than touches.
    Application::setSleepTimeout(-1);
    if (Application::isNetworkReachable())
        beginLoading("MainMenu");
    else
        Alert->setActive(true);
}

void Splash::update() {
    if (!Application::isNetworkReachable()) {
        if (!Alert->activeSelf()) Alert->setActive(true);
        return;
    }
    if (!load) beginLoading("MainMenu");
}

void Splash::beginLoading(const char* scene) { startSequence(loading(scene), "loading"); }

// `load` is set before the first wait, so the load is never started twice.
Task Splash::loading(std::string scene) {
    load = true;
    Alert->setActive(false);
    operation = Scenes::loadAsync(scene);
    while (!operation->isDone()) co_await nextFrame();
}

void Splash::Quit() { Application::quit(); }

void Splash::reflect(Reflect<Splash>& r) {
    r.field("Alert", &Splash::Alert).field("load", &Splash::load);
    r.op("Quit", &Splash::Quit);
}

// ---- ShiftScene ----------------------------------------------------------------

void ShiftScene::LoadThisScene() {
    Analytics::logEvent(Analytics::kLevelStartEvent, sceneName, 1);
    Log::info(sceneName + " is about to cal ------------");
    startSequence(switchAfterDelay(), "LoadThisScene");
}

Task ShiftScene::switchAfterDelay() {
    co_await wait(timeBetweenSceneSwitch);
    Scenes::load(sceneName);
}

// The advert SDK's test scene is not part of this build: asking for it says so
// in one line and the scene plays on.
void ShiftScene::AdsScene() { Scenes::load("AdsTest"); }

void ShiftScene::reflect(Reflect<ShiftScene>& r) {
    r.field("sceneName", &ShiftScene::sceneName)
        .field("timeBetweenSceneSwitch", &ShiftScene::timeBetweenSceneSwitch)
        .atLeast(0);
    r.op("LoadThisScene", &ShiftScene::LoadThisScene).op("AdsScene", &ShiftScene::AdsScene);
}

// ---- load ----------------------------------------------------------------------

void load::start() { invokeLater("NOW", 4); }
void load::NOW() { object().setActive(false); }
void load::reflect(Reflect<load>& r) { r.op("NOW", &load::NOW); }
