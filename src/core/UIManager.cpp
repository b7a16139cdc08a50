// Mission panels and pause.
#include "core/UIManager.h"

#include "core/GameManager.h"
#include "platform/Time.h"

// The panel comes first, so it shows whether or not an advert is available.
void UIManager::MissionComplete() {
    LevelCompletePanel->setActive(true);
    GameManager::Instance()->RewardAds();
}

void UIManager::MissionFailed() {
    LevelFailedPanel->setActive(true);
    GameManager::Instance()->showAds();
}

void UIManager::PauseGame(bool state) {
    if (state) {
        PausePanel->setActive(true);
        GameManager::Instance()->showAds();
        Time::setTimeScale(0);
    } else {
        PausePanel->setActive(false);
        Time::setTimeScale(1);  // no advert on resume
    }
}

void UIManager::reflect(Reflect<UIManager>& r) {
    r.field("LevelCompletePanel", &UIManager::LevelCompletePanel)
        .field("LevelFailedPanel", &UIManager::LevelFailedPanel)
        .field("PausePanel", &UIManager::PausePanel);
    r.op("MissionComplete", &UIManager::MissionComplete)
        .op("MissionFailed", &UIManager::MissionFailed)
        .op("PauseGame", &UIManager::PauseGame);
}
