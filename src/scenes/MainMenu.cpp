#include "scenes/MainMenu.h"

#include <algorithm>

#include "ads/AddsCalling.h"
#include "core/Store.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "popups/PopUpMessage.h"
#include "services/AnalyticsManager.h"

void MainMenu::start() {
    if (AnalyticsManager::Instance) AnalyticsManager::Instance->CallMultiParameterEvent("UserInLevel", "MainMenu", 1);
}

void MainMenu::SceneLoad(std::string scene) { startSequence(loadScene(std::move(scene)), "SceneLoad"); }

Task MainMenu::loadScene(std::string scene) {
    Adds();
    co_await wait(0.3);
    Loading->setActive(true);
    operation = Scenes::loadAsync(scene);
    while (!operation->isDone()) {
        // Loading reports up to 0.9 before the scene takes over: that is full.
        if (LoadingSlider) LoadingSlider->setValue(std::clamp(operation->progress() / 0.9f, 0.f, 1.f));
        co_await nextFrame();
    }
    // A scene that could not be loaded leaves the menu playing: the panel
    // must not stay over it, or the player is stuck behind it.
    if (operation->failed()) Loading->setActive(false);
}

void MainMenu::Adds() {
    try {
        AddsCalling::showAds();
    } catch (...) {
        Log::info("Ads Error");
    }
}

void MainMenu::RateUs() {
    preferences().setInt(StoreKeys::RateUs, 1);
    PopUpMessage::Instance->OnRatePopUp();
}

void MainMenu::REATE() {
    PopUpMessage& popups = *PopUpMessage::Instance;
    popups.startSequence(popups.AndroidInAppReview(), "AndroidInAppReview");
}

void MainMenu::MoreGames() { Application::openURL(PopUpMessage::Instance->moreGames); }
void MainMenu::PrivacyPolicy() { Application::openURL(PopUpMessage::Instance->privacyPolicy); }
void MainMenu::UnlockAllLevels() { preferences().setInt(StoreKeys::UnlockedLevels, kLastLevel); }

void MainMenu::GoogleAnalytic(std::string Msg) {
    try {
        Log::info(Msg);
    } catch (...) {
        Log::info("Analytic Error");
    }
}

void MainMenu::reflect(Reflect<MainMenu>& r) {
    r.field("Loading", &MainMenu::Loading).field("LoadingSlider", &MainMenu::LoadingSlider);
    r.op("SceneLoad", &MainMenu::SceneLoad)
        .op("RateUs", &MainMenu::RateUs)
        .op("REATE", &MainMenu::REATE)
        .op("MoreGames", &MainMenu::MoreGames)
        .op("PrivacyPolicy", &MainMenu::PrivacyPolicy)
        .op("UnlockAllLevels", &MainMenu::UnlockAllLevels)
        .op("GoogleAnalytic", &MainMenu::GoogleAnalytic);
}

// ---- MainMenuIH ------------------------------------------------------------------

namespace {
// The child at `index`, or nullptr when the object lacks it: the clean-up then
// stops there, quietly, since the promotion objects come and go with adverts.
SceneObject* childAt(SceneObject* o, std::size_t index) {
    return o && index < o->childCount() ? &o->child(index) : nullptr;
}
}  // namespace

void MainMenuIH::onDisable() {
    SceneObject* c = childAt(World::find("2").get(), 1);
    if (!c) return;
    c->setActive(false);
    if (!(c = childAt(World::find("2").get(), 2))) return;
    c->setActive(false);
    if (preferences().getInt(StoreKeys::AmazonAds) == 1) {
        if (!(c = childAt(World::find("Ban").get(), 1))) return;
        c->setActive(true);
    }
    if (!(c = childAt(World::find("Big").get(), 1))) return;
    c->setActive(false);
    c = childAt(childAt(childAt(World::find("Big").get(), 1), 0), 0);
    if (!c) return;
    c->setActive(false);
}

void MainMenuIH::reflect(Reflect<MainMenuIH>&) {}
