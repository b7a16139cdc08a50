// The main menu: its buttons load the next scene behind the loading panel
// (after an interstitial request), open the rate-us pop-up, the in-app review
// and the web links, and unlock every level.
#pragma once

#include <memory>
#include <string>

#include "platform/Reflect.h"
#include "platform/Scenes.h"
#include "platform/UI.h"

class MainMenu : public Behaviour {
public:
    Ref<SceneObject> Loading;
    Ref<Slider> LoadingSlider;  // may be left out; shows the load's progress while the panel is up
    std::shared_ptr<AsyncOperation> operation;

    void SceneLoad(std::string scene);
    void RateUs();
    void REATE();
    void MoreGames();
    void PrivacyPolicy();
    void UnlockAllLevels();
    void GoogleAnalytic(std::string Msg);

    static void reflect(Reflect<MainMenu>& r);

protected:
    void start() override;

private:
    void Adds();
    Task loadScene(std::string scene);
};

// Tidies the game's own promotion objects ("2", "Ban", "Big") when its object
// is switched off.
class MainMenuIH : public Behaviour {
public:
    static void reflect(Reflect<MainMenuIH>& r);

protected:
    void onDisable() override;
};
