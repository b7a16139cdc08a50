// The player-side behaviour types under the names scene files use.
#include "player/RegisterPlayer.h"

#include "player/AssignEventsScript.h"
#include "player/EventWiring.h"
#include "player/Hints.h"
#include "player/InstructionManager.h"
#include "player/Look.h"
#include "player/ObjectUtilities.h"
#include "player/PlayerMovement.h"
#include "player/SubtitleManager.h"
#include "player/TextReveal.h"

// Each add ties a C++ type to the string a scene file names it by, so the string, odd spelling and
// letter case included, has to stay as it is when a class is renamed; changing it cuts off the
// scenes that already use it.
void registerPlayerBehaviours(TypeRegistry& r) {
    // The shared letter-by-letter line is only a base: scene files name its two kinds.
    r.add<LetterByLetterLine>("LetterByLetterLine").create = nullptr;
    r.add<SubtitleManager>("SubtitleManager");
    r.add<InstructionManager>("InstructionManager");
    r.add<ConditionalTriggerEvents>("ConditionalTriggerEvents");
    r.add<ButtonEventsAssign>("ButtonEventsAssign");
    r.add<ButtonEventManager>("ButtonEventManager");
    r.add<assignEventsScript>("assignEventsScript");
    r.add<DelayTriggerEvent>("DelayTriggerEvent");
    r.add<TriggerEvents>("TriggerEvents");
    r.add<EventTriggers>("EventTriggers");
    r.add<AnimationEvents>("AnimationEvents");
    r.add<TimelineController>("TimelineController");
    r.add<PositionRotationSet>("PositionRotationSet");
    r.add<Parent>("Parent");
    r.add<MakeChild>("MakeChild");
    r.add<GenerateRigidbody>("GenerateRigidbody");
    r.add<rigidBodayHandler>("rigidBodayHandler");
    r.add<GenerateCollider>("GenerateCollider");
    // CombineMesh and PEDestoryTimed reflect no fields, yet their entries are needed: scenes that
    // carry them look the names up on loading.
    r.add<CombineMesh>("CombineMesh");
    r.add<PEDestoryTimed>("PEDestoryTimed");
    r.add<PlayerMovement>("PlayerMovement");
    // A separate type from PlayerMovement above: it walks on the device axes and has no gravity or
    // jump.
    r.add<movement>("movement");
    r.add<Mouselook>("Mouselook");
    r.add<Raycast>("Raycast");
    r.add<Mouse>("Mouse");
    r.add<HintLine>("HintLine");
    r.add<Crosshair>("Crosshair");
    r.add<PauseKey>("PauseKey");
    r.add<ControlsList>("ControlsList");
}
