// The heart and liver operations.
#include "surgery/SyrgicalMovingTools.h"

#include <string>

#include "core/ActivityManager.h"
#include "core/GameManager.h"
#include "platform/Log.h"
#include "player/EventWiring.h"
#include "surgery/LevelObjects.h"
#include "surgery/OperationSteps.h"

// Runs an operation as a chain of organ events over one marker list. SetOrganType picks the list
// and the tool and raises the first event; each event either starts a delayed sequence that shows
// the next marker or, past the last one, completes. The scissors clear useTool on contact and
// raise the next event on a cut, and the sequence sets useTool again, which lets update move the
// tool.
void SyrgicalMovingTools::SetOrganType(int typeIndex) {
    // Other numbers keep the current type but still raise an organ event: 5 on a liver controller
    // carries on with LiverSprites.
    if (typeIndex == 0 || typeIndex == 1) orgarType = static_cast<OrgarType>(typeIndex);
    SelectTool(0);
    useTool = true;
    OrganEvents();
}

void SyrgicalMovingTools::SelectTool(int toolNumber) { currentMovingTool = surgery::entryAt(MovingTools, toolNumber); }

// Passing false raises an organ event too, so while markers remain the sequence it starts turns
// useTool back on after the delay.
void SyrgicalMovingTools::useThisTool(bool state) {
    useTool = state;
    OrganEvents();
}

void SyrgicalMovingTools::OrganEvents() {
    surgery::playClip(audioSource, audioClips, 1);
    const int n = static_cast<int>(markers().size());
    // With three markers and the counter at -1, three events show markers 0, 1 and 2 and the
    // fourth completes. An empty list completes at once, since -1 < -1 is false; the signed n
    // keeps that comparison valid.
    if (curentCollider < n - 1) {
        ++curentCollider;
        startSequence(OpenNextSpriteHeart(curentCollider, kMarkerDelay), "OpenNextSpriteHeart");
        return;
    }
    // Done, and the counter stays: the next organ event completes again.
    complete();
}

void SyrgicalMovingTools::complete() {
    ActivityManager& activities = *ActivityManager::Instance;
    const int level = activities.GetCurrentLevel();
    // The list is the activity manager's: the line names it, not a field here.
    if (level < 0 || static_cast<std::size_t>(level) >= activities.Activity.size())
        throw SceneFault{SceneFault::Kind::IndexOutOfRange, nullptr,
                         "level " + std::to_string(level) +
                             " is not in the Activity list of the ActivityManager on \"" + activities.object().path() +
                             "\" (" + std::to_string(activities.Activity.size()) + " entries)"};
    SceneObject& followUp = surgery::childAt(activities.Activity[static_cast<std::size_t>(level)], 0);
    surgery::delayTriggerOn(followUp, nullptr).TriggerEvent(0);
    // Cleared last, so a fault in finding the level or its trigger leaves the vignette flag set.
    GameManager::Instance()->isVignetOn = false;
}

Task SyrgicalMovingTools::OpenNextSpriteHeart(int index, float delaytTime) {
    co_await wait(delaytTime);
    if (orgarType == OrgarType::HeartT || orgarType == OrgarType::LiverT) {
        surgery::playClip(audioSource, audioClips, 0);
        // The list is chosen after the wait, so a type changed meanwhile decides which list the
        // index applies to.
        surgery::entryAt(markers(), index)->setActive(true);
    }
    useTool = true;
    Log::info("index " + std::to_string(index));
}

void SyrgicalMovingTools::onEnable() { GameManager::Instance()->isVignetOn = true; }

void SyrgicalMovingTools::start() {
    mainCamera = Camera::main();
    audioSource = getComponent<AudioSource>();
}

void SyrgicalMovingTools::update() {
    if (useTool) MoveTool();
}

void SyrgicalMovingTools::MoveTool() {
    // useThisTool can turn movement on before a tool has been selected.
    if (!currentMovingTool) return;
    SceneObject& tool = *currentMovingTool;
    // Updated even when the button is up; only the move itself depends on it.
    mousePosition = surgery::pointerAtHeightOf(mainCamera, tool);
    if (surgery::primaryHeld()) surgery::moveToolTo(tool, mousePosition);
}

void SyrgicalMovingTools::reflect(Reflect<SyrgicalMovingTools>& r) {
    reflectEnum<OrgarType>("OrgarType", {{"HeartT", 0}, {"LiverT", 1}});
    // The minimums match the fixed uses above: tool 0, clips 0 and 1, and -1 for no marker yet.
    r.field("orgarType", &SyrgicalMovingTools::orgarType)
        .field("MovingTools", &SyrgicalMovingTools::MovingTools)
        .atLeastEntries(1)
        .field("currentMovingTool", &SyrgicalMovingTools::currentMovingTool)
        .field("mainCamera", &SyrgicalMovingTools::mainCamera)
        .field("HeartSprites", &SyrgicalMovingTools::HeartSprites)
        .field("LiverSprites", &SyrgicalMovingTools::LiverSprites)
        .field("mousePosition", &SyrgicalMovingTools::mousePosition)
        .field("useTool", &SyrgicalMovingTools::useTool)
        .field("ObjectiveFinishEvenst", &SyrgicalMovingTools::ObjectiveFinishEvenst)
        .field("audioClips", &SyrgicalMovingTools::audioClips)
        .atLeastEntries(2)
        .field("audioSource", &SyrgicalMovingTools::audioSource)
        .field("curentCollider", &SyrgicalMovingTools::curentCollider)
        .atLeast(-1);
    r.op("SetOrganType", &SyrgicalMovingTools::SetOrganType)
        .op("SelectTool", &SyrgicalMovingTools::SelectTool)
        .picksEntryOf("MovingTools")
        .op("useThisTool", &SyrgicalMovingTools::useThisTool)
        .op("OrganEvents", &SyrgicalMovingTools::OrganEvents)
        .op("EnableHeartSprite", &SyrgicalMovingTools::EnableHeartSprite);
}
