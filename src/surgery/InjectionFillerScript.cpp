// The self-filling step bar.
#include "surgery/InjectionFillerScript.h"

#include "core/ActivityManager.h"
#include "platform/Log.h"
#include "player/EventWiring.h"
#include "surgery/LevelObjects.h"

// Fills an image by a fixed amount per frame and, once it is full, hands over to one of three tool
// steps. Selecting a step and starting the fill are separate calls that may come in either order,
// since a full bar with no step selected waits. When the image reads 1, update() has offerStep()
// find the step's button under the current level object and assign its events, then stops. The
// selection outlasts the fill, so another FillerStart() repeats the same step unless a different
// one is selected.
void InjectionFillerScript::InjectionActivter() {
    isInjectionActive = true;
    isSawActive = false;
    isCutterActive = false;
}

// Selecting neither starts nor empties the bar: a switch made while it fills keeps the progress
// and changes only which step is offered at the end.
void InjectionFillerScript::SawActivater() {
    isSawActive = true;
    isInjectionActive = false;
    isCutterActive = false;
}

void InjectionFillerScript::CutterActivater() {
    isCutterActive = true;
    isSawActive = false;
    isInjectionActive = false;
}

void InjectionFillerScript::FillerStart() {
    isBarFilled = true;
    image().setFillAmount(0);
}

void InjectionFillerScript::FillerReset() {
    isBarFilled = false;
    image().setFillAmount(0);
}

void InjectionFillerScript::start() { thisImage = getComponent<Image>(); }

// A step may be started by a scene event before this bar's first frame; the
// image is taken then.
Image& InjectionFillerScript::image() {
    if (!thisImage) thisImage = getComponent<Image>();
    return *thisImage;
}

void InjectionFillerScript::update() {
    if (!isBarFilled) return;
    Image& bar = image();
    // Exactly full only: the image stores an overshoot as 1, so the bar always
    // arrives there unless the increment is 0 or less.
    if (bar.fillAmount() != 1.f) {
        // With an increment of 0.4 three frames store 0.4, 0.8 and 1, and the fourth makes the
        // offer.
        bar.setFillAmount(bar.fillAmount() + fillerIncrementAmout);
        return;
    }
    // A fault thrown by the offer skips the two lines after it, so the bar stays full and running
    // and a later update() tries again.
    if (isSawActive) EventInvokeAfterSawFillerComplete();
    else if (isInjectionActive) EventInvokeAfterInjectionFillerComplete();
    else if (isCutterActive) EventInvokeAfterCutterFillerComplete();
    else return;  // full, waiting for a step to be chosen
    // Each branch that gets here went through offerStep(), which has set the flag.
    if (isTaskComplete) bar.setFillAmount(0);
    isBarFilled = false;
}

// Uses the activity manager's current level, not the stored level that FillBar reads. With level 2
// and step 1 the button is on child 1 of the parent's child 2, both counted from 0.
void InjectionFillerScript::offerStep(int stepIndex) {
    const int current = ActivityManager::Instance->currentLevel;
    // Declared outside the try so that only lookup faults get the parent's field; one from
    // AssignEvents() passes unchanged.
    ButtonEventsAssign* step = nullptr;
    try {
        SceneObject& level = surgery::childAt(activityParent, current);
        step = &buttonEventsOnChild(Ref<SceneObject>(&level), stepIndex);
    } catch (SceneFault& fault) {
        // The step objects hang under the activities parent: say so.
        if (!fault.where) fault.where = &activityParent;
        throw;
    }
    step->AssignEvents();
    isTaskComplete = true;
}

// Also callable as a scene operation; it then offers the step at once and leaves the bar and
// isBarFilled as they are.
void InjectionFillerScript::EventInvokeAfterInjectionFillerComplete() { offerStep(kInjectionStep); }

void InjectionFillerScript::EventInvokeAfterSawFillerComplete() { offerStep(kSawStep); }

void InjectionFillerScript::EventInvokeAfterCutterFillerComplete() {
    Log::info("EventInvokeAfterCutterFillerComplete");
    offerStep(kCutterStep);
}

void InjectionFillerScript::reflect(Reflect<InjectionFillerScript>& r) {
    r.field("activityParent", &InjectionFillerScript::activityParent)
        .field("fillerIncrementAmout", &InjectionFillerScript::fillerIncrementAmout)
        .field("isBarFilled", &InjectionFillerScript::isBarFilled)
        .field("isSawActive", &InjectionFillerScript::isSawActive)
        .field("isInjectionActive", &InjectionFillerScript::isInjectionActive)
        .field("isCutterActive", &InjectionFillerScript::isCutterActive)
        .field("isTaskComplete", &InjectionFillerScript::isTaskComplete)
        .field("thisImage", &InjectionFillerScript::thisImage);
    r.op("InjectionActivter", &InjectionFillerScript::InjectionActivter)
        .op("SawActivater", &InjectionFillerScript::SawActivater)
        .op("CutterActivater", &InjectionFillerScript::CutterActivater)
        .op("FillerStart", &InjectionFillerScript::FillerStart)
        .op("FillerReset", &InjectionFillerScript::FillerReset)
        .op("EventInvokeAfterInjectionFillerComplete", &InjectionFillerScript::EventInvokeAfterInjectionFillerComplete)
        .op("EventInvokeAfterSawFillerComplete", &InjectionFillerScript::EventInvokeAfterSawFillerComplete)
        .op("EventInvokeAfterCutterFillerComplete", &InjectionFillerScript::EventInvokeAfterCutterFillerComplete);
}
