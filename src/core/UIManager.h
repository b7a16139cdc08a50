// The mission-complete, mission-failed and pause panels, with the advert
// that goes with each and the pause of game time.
#pragma once

#include "platform/Reflect.h"

class UIManager : public Behaviour {
public:
    Ref<SceneObject> LevelCompletePanel;
    Ref<SceneObject> LevelFailedPanel;
    Ref<SceneObject> PausePanel;

    void MissionComplete();
    void MissionFailed();
    void PauseGame(bool state);

    static void reflect(Reflect<UIManager>& r);
};
