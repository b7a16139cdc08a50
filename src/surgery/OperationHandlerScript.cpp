// The cutting operations of seven organs.
#include "surgery/OperationHandlerScript.h"

#include <string>

#include "core/GameManager.h"
#include "platform/Log.h"
#include "player/EventWiring.h"
#include "surgery/OperationSteps.h"

namespace {

// Stage flags in the order the completion test walks them, with the line each
// stage logs when it completes (empty: none).
struct StageInfo {
    OrgarName organ;
    const char* completeLine;
};
// Also the full list of stage flags: stage() and CuttingReset() walk it, so an organ missing here
// would keep its flag set. The order matters only if several flags are on, which stage() itself
// never leaves behind.
constexpr StageInfo kCompletionOrder[] = {
    {OrgarName::Mouth, ""},
    {OrgarName::Eye, "Eye Cutting Complete with is cutting true"},
    {OrgarName::lung, "Lung CuttingComplete with is cutting true"},
    {OrgarName::largeIntastine, "LargeIntastine CuttingComplete with is cutting true"},
    {OrgarName::smallIntastine, ""},
    {OrgarName::heartWalls, ""},
    {OrgarName::pancreas, ""},
};
// Which organ's marker comes next when no stage completes: the eye first, the
// mask last.
constexpr OrgarName kNextMarkerPriority[] = {
    OrgarName::Eye,        OrgarName::lung,     OrgarName::largeIntastine, OrgarName::smallIntastine,
    OrgarName::heartWalls, OrgarName::pancreas, OrgarName::Mouth,
};

// The enumerator's number doubles as the organ's index in organType.
int number(OrgarName o) { return static_cast<int>(o); }

}  // namespace

// Returns a reference, so callers both test and set the flag through it. The mouth's flag is
// isMask.
bool& OperationHandlerScript::stageFlag(OrgarName organ) {
    switch (organ) {
        case OrgarName::Mouth:
            return isMask;
        case OrgarName::Eye:
            return isEyeCuttingStart;
        case OrgarName::lung:
            return isLungCuttig;
        case OrgarName::largeIntastine:
            return isLargeIntastine;
        case OrgarName::smallIntastine:
            return isSamllIntastine;
        case OrgarName::heartWalls:
            return isHeartWalls;
        case OrgarName::pancreas:
            return isPancreas;
    }
    return isMask;  // not reached: every organ is listed
}

// Leaves exactly one flag on and remembers which follow-up complete() will fire. The marker count
// is not touched, so it goes on from where the last run or CuttingReset() left it.
void OperationHandlerScript::stage(OrgarName organ, int eventIndex) {
    currentEventIndex = eventIndex;
    for (const StageInfo& s : kCompletionOrder) stageFlag(s.organ) = s.organ == organ;
}

// One number picks both the tool and the organ. Outside 0 to 6, organName keeps its old value
// while currentOrgan and the lookups still get the number. The call also advances the markers
// through useThisTool(), so after a reset it schedules marker 0 of the running stage.
void OperationHandlerScript::SetOrganType(int typeIndex) {
    Log::info("OrganNumber-------" + std::to_string(typeIndex));
    if (typeIndex >= 0 && typeIndex < kOrganCount) organName = static_cast<OrgarName>(typeIndex);
    currentOrgan = typeIndex;
    SelectTool(typeIndex);
    useThisTool(true, typeIndex);
}

void OperationHandlerScript::SelectTool(int toolNumber) {
    currentMovingTool = surgery::entryAt(MovingTools, toolNumber);
}

// The organ's events run for either state, so passing false still advances the count, and a marker
// opened later turns useTool on again.
void OperationHandlerScript::useThisTool(bool state, int organIndex) {
    useTool = state;
    OrganEvents(organIndex);
}

// Cast to int because the count is compared with curentCollider, which starts at -1; against an
// unsigned size, -1 would read as a huge number and end OrganEvents() at once.
int OperationHandlerScript::markerCount(int organ) {
    return static_cast<int>(surgery::entryAt(organType, organ).organSprites.size());
}

// Advances one marker per call and ends the stage on the call after the last one. With 3 sprites
// and a count of -1, three calls schedule sprites 0, 1 and 2, and the fourth reaches 3 and
// completes. An organ without sprites completes on the first call. The clip plays even when the
// count is already at its end and nothing else happens.
void OperationHandlerScript::OrganEvents(int organIndex) {
    surgery::playClip(audioSource, audioClips, 1);
    if (curentCollider >= markerCount(organIndex)) return;
    ++curentCollider;
    Log::info("CurrentColliderNo" + std::to_string(curentCollider));

    for (const StageInfo& s : kCompletionOrder) {
        // The flag first: a stage that is not running needs no organ entry.
        if (!stageFlag(s.organ) || curentCollider != markerCount(number(s.organ))) continue;
        if (*s.completeLine) Log::info(s.completeLine);
        complete();
        return;
    }
    for (OrgarName organ : kNextMarkerPriority) {
        if (!stageFlag(organ)) continue;
        // The count is passed by value, so calls made during the delay do not change which sprite
        // this one opens. The organ is the running stage's, not organIndex.
        startSequence(OpenNextSprite(curentCollider, kMarkerDelay, number(organ)), "OpenNextSprite");
        return;
    }
}

// The follow-up is the one stage() chose. The reset comes last, so a fault in the lookup leaves
// the flags and the full count in place, and a next stage has to be started after this returns.
void OperationHandlerScript::complete() {
    Ref<SceneObject>& followUp = surgery::entryAt(afterCuttingDelayEventObject, currentEventIndex);
    surgery::delayTriggerOn(*followUp, &followUp).TriggerEvent(0);
    GameManager::Instance()->isVignetOn = false;
    CuttingReset();
}

// The count goes to -1 because OrganEvents() increments before use, making marker 0 the next.
// useTool and the selected tool stay, so the tool goes on following the pointer.
void OperationHandlerScript::CuttingReset() {
    for (const StageInfo& s : kCompletionOrder) stageFlag(s.organ) = false;
    curentCollider = -1;
}

// Does not look at the stage flags after the wait, so a reset during the delay does not by itself
// keep the marker from opening.
Task OperationHandlerScript::OpenNextSprite(int colliderCurrent, float delaytTime, int currentorganNo) {
    co_await wait(delaytTime);
    surgery::playClip(audioSource, audioClips, 0);
    Data& organ = surgery::entryAt(organType, currentorganNo);
    surgery::entryAt(organ.organSprites, colliderCurrent)->setActive(true);
    useTool = true;
}

// complete() switches this off again; CuttingReset() alone leaves it on.
void OperationHandlerScript::onEnable() { GameManager::Instance()->isVignetOn = true; }

// Replaces whatever the scene data put in these two fields.
void OperationHandlerScript::start() {
    mainCamera = Camera::main();
    audioSource = getComponent<AudioSource>();
}

void OperationHandlerScript::update() {
    if (useTool) MoveTool();
}

void OperationHandlerScript::MoveTool() {
    if (!currentMovingTool) return;
    SceneObject& tool = *currentMovingTool;
    mousePosition = surgery::pointerAtHeightOf(mainCamera, tool);
    // Holding the button only logs; the tool moves either way.
    if (surgery::primaryHeld()) Log::info("FireOne");
    surgery::moveToolTo(tool, mousePosition);
}

void OperationHandlerScript::Data::reflect(Reflect<Data>& r) { r.field("organSprites", &Data::organSprites); }

void OperationHandlerScript::reflect(Reflect<OperationHandlerScript>& r) {
    // These numbers must match the enumerators, since number() uses them as indexes into
    // organType.
    reflectEnum<OrgarName>("OrgarName", {{"Mouth", 0},
                                         {"Eye", 1},
                                         {"lung", 2},
                                         {"largeIntastine", 3},
                                         {"smallIntastine", 4},
                                         {"heartWalls", 5},
                                         {"pancreas", 6}});
    // The limits follow from the code above: organType is indexed by organ number, clips 0 and 1
    // are both played, and -1 is the count before the first marker.
    r.field("organName", &OperationHandlerScript::organName)
        .field("organType", &OperationHandlerScript::organType)
        .entries(kOrganCount)
        .field("MovingTools", &OperationHandlerScript::MovingTools)
        .field("afterCuttingDelayEventObject", &OperationHandlerScript::afterCuttingDelayEventObject)
        .eachCarries<DelayTriggerEvent>()
        .field("currentMovingTool", &OperationHandlerScript::currentMovingTool)
        .field("mainCamera", &OperationHandlerScript::mainCamera)
        .field("mousePosition", &OperationHandlerScript::mousePosition)
        .field("useTool", &OperationHandlerScript::useTool)
        .field("ObjectiveFinishEvenst", &OperationHandlerScript::ObjectiveFinishEvenst)
        .field("audioClips", &OperationHandlerScript::audioClips)
        .atLeastEntries(2)
        .field("audioSource", &OperationHandlerScript::audioSource)
        .field("curentCollider", &OperationHandlerScript::curentCollider)
        .atLeast(-1)
        .field("currentTool", &OperationHandlerScript::currentTool)
        .field("currentOrgan", &OperationHandlerScript::currentOrgan)
        .field("isEyeCuttingStart", &OperationHandlerScript::isEyeCuttingStart)
        .field("isLungCuttig", &OperationHandlerScript::isLungCuttig)
        .field("isLargeIntastine", &OperationHandlerScript::isLargeIntastine)
        .field("isPancreas", &OperationHandlerScript::isPancreas)
        .field("isSamllIntastine", &OperationHandlerScript::isSamllIntastine)
        .field("isHeartWalls", &OperationHandlerScript::isHeartWalls)
        .field("isMask", &OperationHandlerScript::isMask)
        .field("currentEventIndex", &OperationHandlerScript::currentEventIndex)
        .atLeast(0);
    // The operation named useThisTool is bound to useThisToolOnCurrentOrgan, not to the
    // two-argument useThisTool() above.
    r.op("MaskCutting", &OperationHandlerScript::MaskCutting)
        .op("CuttingStart", &OperationHandlerScript::CuttingStart)
        .op("LungCuttingStart", &OperationHandlerScript::LungCuttingStart)
        .op("LargeIntastineCuttingStart", &OperationHandlerScript::LargeIntastineCuttingStart)
        .op("smallIntastineCuttingStart", &OperationHandlerScript::smallIntastineCuttingStart)
        .op("HeartWallsCutting", &OperationHandlerScript::HeartWallsCutting)
        .op("PancreasCutting", &OperationHandlerScript::PancreasCutting)
        .op("SetOrganType", &OperationHandlerScript::SetOrganType)
        .picksEntryOf("MovingTools")
        .op("SelectTool", &OperationHandlerScript::SelectTool)
        .picksEntryOf("MovingTools")
        .op("useThisTool", &OperationHandlerScript::useThisToolOnCurrentOrgan)
        .op("OrganEvents", &OperationHandlerScript::OrganEvents)
        .op("CuttingReset", &OperationHandlerScript::CuttingReset)
        .op("CurrentUsedToolNo", &OperationHandlerScript::CurrentUsedToolNo);
}
