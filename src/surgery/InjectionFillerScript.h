// A bar that fills by itself, frame by frame, once a timed tool step
// (injection, saw or cutter) has started, and then offers the player the
// step's next action.
#pragma once

#include "platform/Reflect.h"
#include "platform/UI.h"

class InjectionFillerScript : public Behaviour {
public:
    Ref<SceneObject> activityParent;  // one level object per level, in level order
    float fillerIncrementAmout = 0;   // added per frame while filling, not scaled by time
    bool isBarFilled = false;         // filling
    bool isSawActive = false;
    bool isInjectionActive = false;
    bool isCutterActive = false;
    bool isTaskComplete = false;      // some step has completed; never cleared
    Ref<Image> thisImage;             // the bar; taken from this object

    // At most one step is selected at a time.
    void InjectionActivter();
    void SawActivater();
    void CutterActivater();
    void FillerStart();
    void FillerReset();
    // Each offers the action button of the current level object's child
    // 1 (injection), 2 (saw) or 3 (cutter).
    void EventInvokeAfterInjectionFillerComplete();
    void EventInvokeAfterSawFillerComplete();
    void EventInvokeAfterCutterFillerComplete();

    static constexpr int kInjectionStep = 1;
    static constexpr int kSawStep = 2;
    static constexpr int kCutterStep = 3;

    static void reflect(Reflect<InjectionFillerScript>& r);

protected:
    void start() override;
    void update() override;

private:
    void offerStep(int stepIndex);
    Image& image();
};
