// The level selection: 20 level buttons over four pages with next and previous
// arrows. Buttons up to the stored unlock index open; a finished level shows
// its tick. An open button stores the level and loads the game scene.
#pragma once

#include <memory>
#include <string>

#include "platform/Animation.h"
#include "platform/Reflect.h"
#include "platform/Scenes.h"
#include "platform/UI.h"

class LevelSelection : public Behaviour {
public:
    static constexpr int kLastPage = 3;

    Ref<SceneObject> loading;
    // Index = level index. Each button's object has an Image and a Button;
    // child 0 is its open look, child 1 its lock look, a child 2, when
    // there is one, the tick of a finished level, and a child 3, when there
    // is one, a label with the level's best grade in stars.
    List<Ref<SceneObject>> levels;
    int unlockLevelNum = 0;
    Ref<SceneObject> LevelPanel;  // its children are pages 0 to 3
    Ref<Button> Next;
    Ref<Button> previous;
    int currentPanel = 0;
    Ref<Animator> LevelPanelAnim;
    std::shared_ptr<AsyncOperation> operation;

    void PlayLevel(int lvl);
    void NextButton();
    void PrevButton();
    void BackButton();
    void Loading(std::string levelName);

    static void reflect(Reflect<LevelSelection>& r);

protected:
    void onEnable() override;

private:
    Task loadScene(std::string scene);
    void turnPage(int step);
    static void showGrade(SceneObject& label, int stars);
};
