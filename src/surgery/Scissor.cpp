// The two kinds of scissors.
#include "surgery/Scissor.h"

#include <string>

#include "platform/Log.h"
#include "player/EventWiring.h"

namespace {

// Turns a touch between scissors and marker into a reported cut, in two phases. The trigger
// contact clears the controller's useTool, has the marker's binder assign its events and stores
// the marker in CurrentOther. PlayScissorAnimation then starts the clip, and CutOtherVain hides
// the stored marker and raises the controller's next organ event. A contact must therefore come
// before the cut, unless scene data already fills CurrentOther.
const std::string kScissorOpen = "Scissor Open";

// The action button binder of a touched marker. A marker that has none could
// never be cut, so the contact stops before it holds the tool.
ButtonEventsAssign& buttonOf(SceneObject& marker) {
    Ref<ButtonEventsAssign> button = marker.getComponent<ButtonEventsAssign>();
    if (!button)
        throw SceneFault{SceneFault::Kind::Missing, nullptr, "\"" + marker.path() + "\" has no ButtonEventsAssign"};
    return *button;
}

// What a cut does before it reports: particles at the marker, a shake, the
// marker hidden. Everything it needs is looked up first, so a missing piece
// stops the cut with nothing half done.
void cutMarker(const Ref<SceneObject>& currentOther, const Ref<SceneObject>& cutPartical,
               const Ref<ImpulseSource>& impulseSource) {
    SceneObject& marker = *currentOther;
    SceneObject& particles = *cutPartical;
    ImpulseSource& shake = *impulseSource;
    // The copy takes its position from the marker but its rotation from the template, so turning a
    // marker does not turn the particles.
    World::spawn(particles, marker.position(), particles.rotation());
    shake.GenerateImpulse();
    marker.setActive(false);
}

}  // namespace

// ---- NewScissor ------------------------------------------------------------------

bool NewScissor::accepts(std::string_view name) {
    // The whole name must match: a marker called "EyeCutterSprite (1)" fails all four comparisons,
    // and its contact is ignored without a log line.
    return name == "HeartCutterSprite" || name == "LiverCutterSprite" || name == "MaskCutterSprite" ||
           name == "EyeCutterSprite";
}

// Replaces an animator assigned by scene data, so the loaded value lasts only until start runs.
void NewScissor::start() { animator = getComponent<Animator>(); }

void NewScissor::onTriggerEnter(Collider& other) {
    SceneObject& marker = other.object();
    if (!accepts(marker.name())) return;
    // Everything the contact needs is bound before useTool changes, so a failed lookup leaves the
    // tool as it was.
    OperationHandlerScript& controller = *operationHandlerScript;
    ImpulseSource& shake = *impulseSource;
    ButtonEventsAssign& button = buttonOf(marker);
    controller.useTool = false;
    shake.GenerateImpulse();
    button.AssignEvents();
    CurrentOther = &marker;
}

void NewScissor::PlayScissorAnimation() {
    OperationHandlerScript& controller = *operationHandlerScript;
    Animator& clips = *animator;
    controller.useTool = false;
    clips.play(kScissorOpen);
}

void NewScissor::CutOtherVain(int currntOrganNo) {
    // Bound ahead of cutMarker so that a missing controller cannot leave a marker hidden with its
    // cut unreported.
    OperationHandlerScript& controller = *operationHandlerScript;
    cutMarker(CurrentOther, CutPartical, impulseSource);
    Log::info(std::to_string(currntOrganNo) + "---------CurrentOrangan No In seaser");
    controller.OrganEvents(currntOrganNo);
}

void NewScissor::reflect(Reflect<NewScissor>& r) {
    r.field("operationHandlerScript", &NewScissor::operationHandlerScript)
        .field("animator", &NewScissor::animator)
        .field("CurrentOther", &NewScissor::CurrentOther)
        .field("CutPartical", &NewScissor::CutPartical)
        .field("impulseSource", &NewScissor::impulseSource);
    // Nothing in this class calls these two operations; they are exposed for scene data to call by
    // name.
    r.op("PlayScissorAnimation", &NewScissor::PlayScissorAnimation)
        .op("CutOtherVain", &NewScissor::CutOtherVain);
}

// ---- Scissor ---------------------------------------------------------------------

bool Scissor::accepts(std::string_view name) { return name == "HeartCutterSprite" || name == "LiverCutterSprite"; }

void Scissor::start() { animator = getComponent<Animator>(); }

void Scissor::onTriggerEnter(Collider& other) {
    SceneObject& marker = other.object();
    if (!accepts(marker.name())) return;
    // The impulse source is not needed on contact, so a missing one shows up only in cutMarker.
    SyrgicalMovingTools& controller = *syrgicalMovingTools;
    ButtonEventsAssign& button = buttonOf(marker);
    controller.useTool = false;
    button.AssignEvents();
    CurrentOther = &marker;
}

void Scissor::PlayScissorAnimation() {
    SyrgicalMovingTools& controller = *syrgicalMovingTools;
    Animator& clips = *animator;
    // Cleared again because a marker sequence that ends between the contact and this call sets
    // useTool back to true.
    controller.useTool = false;
    clips.play(kScissorOpen);
}

void Scissor::CutOtherVain() {
    SyrgicalMovingTools& controller = *syrgicalMovingTools;
    cutMarker(CurrentOther, CutPartical, impulseSource);
    // No organ number is passed: the controller picks its marker list from its own orgarType.
    controller.OrganEvents();
}

void Scissor::reflect(Reflect<Scissor>& r) {
    r.field("syrgicalMovingTools", &Scissor::syrgicalMovingTools)
        .field("animator", &Scissor::animator)
        .field("CurrentOther", &Scissor::CurrentOther)
        .field("CutPartical", &Scissor::CutPartical)
        .field("impulseSource", &Scissor::impulseSource);
    r.op("PlayScissorAnimation", &Scissor::PlayScissorAnimation).op("CutOtherVain", &Scissor::CutOtherVain);
}
