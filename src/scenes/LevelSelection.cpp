/*
 * Shows which levels are open, finished and graded, turns the pages, and leaves for another scene.
 * onEnable() reads the stored progress and dresses the buttons; the arrows go through turnPage(),
 * which keeps currentPanel in step with the visible page. PlayLevel() and BackButton() both raise
 * the loading panel and then call Loading(), which runs loadScene() as a sequence. The level
 * itself travels to the next scene through the preference store, not as an argument.
 */
#include "scenes/LevelSelection.h"

#include <algorithm>
#include <string>

#include "core/Grades.h"
#include "core/SaveManager.h"
#include "core/Store.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"

void LevelSelection::onEnable() {
    SceneObject& page0 = LevelPanel->child(0);
    page0.setActive(true);
    page0.child(0).setActive(true);
    page0.child(1).setActive(false);
    previous->object().setActive(false);
    LevelPanelAnim = LevelPanel->getComponent<Animator>();
    unlockLevelNum = preferences().getInt(StoreKeys::UnlockedLevels);
    Log::info("Unlocked Level : " + std::to_string(unlockLevelNum));
    // An unlock index past the last level (after the wrap-around) opens them all.
    const int last = std::min(unlockLevelNum, static_cast<int>(levels.size()) - 1);
    // With 20 buttons an unlock index of 3 opens levels 0 to 3, and one of 25 is cut to 19. An
    // empty list gives -1, so nothing runs. Buttons past the last open one are not touched here
    // and keep the look the scene gave them.
    for (int i = 0; i <= last; ++i) {
        SceneObject& button = *levels[static_cast<std::size_t>(i)];
        button.getComponent<Image>()->setEnabled(true);
        button.getComponent<Button>()->interactable = true;
        button.child(0).setActive(true);
        button.child(1).setActive(false);
    }
    // Runs over every button, locked ones too, since ticks and grades come from their own records
    // and not from the unlock index.
    for (std::size_t i = 0; i < levels.size(); ++i) {
        SceneObject& button = *levels[i];
        if (button.childCount() > 2) button.child(2).setActive(SaveManager::IsCompleted(static_cast<int>(i)));
        if (button.childCount() > 3) showGrade(button.child(3), Grades::best(static_cast<int>(i)));
    }
}

// A level never completed shows no stars; a stored grade outside one to
// three stars (a damaged store) shows none either.
void LevelSelection::showGrade(SceneObject& label, int stars) {
    const bool shown = stars >= 1 && stars <= Grades::kMaxStars;
    label.setActive(shown);
    if (Ref<Text> text = label.getComponent<Text>(); shown && text) text->setText(Grades::starText(stars));
}

// Step is 1 or -1, and currentPanel + step must stay within 0 to kLastPage; hiding the arrow at
// each end is what limits it. From page 2 with step 1, the previous arrow appears, page 2 is
// hidden, page 3 is shown, and the next arrow goes because 3 is the last page.
void LevelSelection::turnPage(int step) {
    LevelPanelAnim->play("LevelSelection");
    (step > 0 ? previous : Next)->object().setActive(true);
    LevelPanel->child(static_cast<std::size_t>(currentPanel)).setActive(false);
    currentPanel += step;
    LevelPanel->child(static_cast<std::size_t>(currentPanel)).setActive(true);
    Log::info(std::to_string(currentPanel));
    if (step > 0 && currentPanel == kLastPage) Next->object().setActive(false);
    if (step < 0 && currentPanel == 0) previous->object().setActive(false);
}

void LevelSelection::NextButton() { turnPage(1); }
void LevelSelection::PrevButton() { turnPage(-1); }

void LevelSelection::PlayLevel(int lvl) {
    // Levels count from 0, so kLevelCount itself is already out of range. A refused call stores
    // nothing and loads nothing.
    if (lvl < 0 || lvl >= kLevelCount) {
        Log::error("LevelSelection on \"" + object().path() + "\": there is no level " + std::to_string(lvl) +
                   "; the stored level stays " + std::to_string(preferences().getInt(StoreKeys::Level)));
        return;
    }
    // Durable before the game scene starts loading: a crash on the way must
    // not lose the choice.
    preferences().setInt(StoreKeys::Level, lvl);
    preferences().flush();
    loading->setActive(true);
    Loading("GamePlay");
}

void LevelSelection::BackButton() {
    loading->setActive(true);
    Loading("MainMenu");
}

void LevelSelection::Loading(std::string levelName) { startSequence(loadScene(std::move(levelName)), "Loading"); }

// The name is taken by value because the coroutine outlives the call that started it; a reference
// could dangle after the first wait.
Task LevelSelection::loadScene(std::string scene) {
    operation = Scenes::loadAsync(scene);
    while (!operation->isDone()) co_await nextFrame();
    // A scene that could not be loaded leaves the selection playing, without
    // its loading panel over it.
    if (operation->failed()) {
        loading->setActive(false);
        co_return;
    }
    co_await nextFrame();
}

void LevelSelection::reflect(Reflect<LevelSelection>& r) {
    // The strings are the registered names, separate from the C++ identifiers: renaming a member
    // alone does not change them.
    r.field("loading", &LevelSelection::loading)
        .field("levels", &LevelSelection::levels)
        .field("unlockLevelNum", &LevelSelection::unlockLevelNum)
        .field("LevelPanel", &LevelSelection::LevelPanel)
        .field("Next", &LevelSelection::Next)
        .field("previous", &LevelSelection::previous)
        .field("currentPanel", &LevelSelection::currentPanel)
        .field("LevelPanelAnim", &LevelSelection::LevelPanelAnim);
    r.op("PlayLevel", &LevelSelection::PlayLevel)
        .op("NextButton", &LevelSelection::NextButton)
        .op("PrevButton", &LevelSelection::PrevButton)
        .op("BackButton", &LevelSelection::BackButton)
        .op("Loading", &LevelSelection::Loading);
}
