// A small game scene for the level-flow tests: the game manager object with
// its four managers, N activities, the loading screen, the mission panels and
// a countdown.
#pragma once

#include <string>

// Builds the scene by appending pieces of JSON, so each piece has to begin with its own comma.
// With 0 activities "Levels" simply has no children; without the activity manager the other
// objects stay the same.
inline std::string gameSceneText(int activities, bool withActivityManager = true) {
    std::string s = R"({ "name": "Gameplay", "objects": [
  { "id": "env", "name": "Environment", "active": false },
  { "id": "post", "name": "PostVolume", "components": { "PostProcessVolume": {} } },
  { "id": "manager", "name": "GameManager", "components": {
      "GameManager": { "Enviorment": "#env", "PostVolume": "#post" },
      "SaveManager": {},
      "UIManager": { "LevelCompletePanel": "#complete", "LevelFailedPanel": "#failed", "PausePanel": "#pause" })";
    // The text above stops inside the manager's components object, which lets this entry be added
    // or left out before the closing braces that follow.
    if (withActivityManager)
        s += R"(,
      "ActivityManager": { "Activities": "#levels", "Loading": "#loading", "LoadingParent": "#cover",
                           "LoadingSlider": "#slider" })";
    s += R"( } },
  { "id": "cover", "name": "StartCover" },
  { "id": "loading", "name": "Loading", "active": false },
  { "id": "slider", "name": "Slider", "parent": "loading", "components": { "Slider": {} } },
  { "id": "complete", "name": "CompletePanel", "active": false },
  { "id": "failed", "name": "FailedPanel", "active": false },
  { "id": "pause", "name": "PausePanel", "active": false },
  { "id": "levels", "name": "Levels" })";
    // For i = 1 this adds Level1 under Levels and an inactive Started1 beside it. The level's
    // OnStart switches that marker on, so a test can tell which level has started.
    for (int i = 0; i < activities; ++i) {
        std::string n = std::to_string(i);
        s += R"(,
  { "id": "level)" + n + R"(", "name": "Level)" + n + R"(", "parent": "levels", "components": { "Activity": {
      "OnStart": [ { "target": "#marker)" + n + R"(", "type": "SceneObject", "op": "SetActive", "arg": true } ],
      "OnComplete": [ { "target": "#manager", "type": "UIManager", "op": "MissionComplete" } ],
      "OnFailed": [ { "target": "#manager", "type": "UIManager", "op": "MissionFailed" } ] } } },
  { "id": "marker)" + n + R"(", "name": "Started)" + n + R"(", "active": false })";
    }
    // The timer object starts inactive, so its countdown needs something to switch it on first;
    // running out then fails the mission through the manager.
    s += R"(,
  { "id": "timerText", "name": "TimerText", "components": { "Text": {} } },
  { "id": "timer", "name": "Timer", "active": false, "components": { "Image": {}, "Timer": { "time": "#timerText",
      "LevelFailed": [ { "target": "#manager", "type": "UIManager", "op": "MissionFailed" } ] } } }
] })";
    return s;
}
