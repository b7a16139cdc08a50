/*
 * Fills the type registry with the scene, menu and settings behaviours, each under a string equal
 * to its class name. A new behaviour of this group needs its header included above and one line in
 * the function below.
 */
#include "scenes/RegisterScenes.h"

#include "scenes/ControlsPanel.h"
#include "scenes/LevelSelection.h"
#include "scenes/MainMenu.h"
#include "scenes/SettingsPanel.h"
#include "scenes/Transitions.h"
#include "scenes/UserConsent.h"

// The string does not follow the class: a rename in C++ leaves the registered name as it was.
void registerSceneBehaviours(TypeRegistry& r) {
    r.add<Splash>("Splash");
    r.add<ShiftScene>("ShiftScene");
    r.add<load>("load");
    r.add<MainMenu>("MainMenu");
    r.add<MainMenuIH>("MainMenuIH");
    r.add<LevelSelection>("LevelSelection");
    r.add<Setting>("Setting");
    r.add<FirstTimeSetting>("FirstTimeSetting");
    r.add<AudioManager>("AudioManager");
    r.add<AudioToggle>("AudioToggle");
    r.add<internetChecker>("internetChecker");
    r.add<GoAwayAtEscapeKey>("GoAwayAtEscapeKey");
    r.add<ConsentSetting>("ConsentSetting");
    r.add<PlayerSettingsPanel>("PlayerSettingsPanel");
    r.add<ControlsPanel>("ControlsPanel");
    r.add<UserConsent>("UserConsent");
}
