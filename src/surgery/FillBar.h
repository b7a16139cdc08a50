// A progress bar that the player fills one step per call while doing a
// continuous task (pushing the syringe, sawing, any timed action). The first
// call that finds the bar full runs the current task step's follow-up events
// and empties the bar, ready to be filled again.
#pragma once

#include "platform/Audio.h"
#include "platform/Effects.h"
#include "platform/Reflect.h"
#include "platform/UI.h"

class FillBar : public Behaviour {
public:
    Ref<Image> thisImage;                     // the bar; taken from this object
    Ref<SceneObject> parentForSyringEvents;   // one child per level, each with an assignEventsScript
    Ref<SceneObject> parentForSawEvents;      // likewise, each child with further binders below it
    float Range = 0;                          // kept for the scene data, not read
    bool isBarFilled = false;
    int AcitiveIndex = 0;                     // kept for the scene data, not read
    int ActiveChildEvent = 0;                 // saw completions so far
    Ref<ParticleSystem> particleSystem;       // kept for the scene data, not read
    Ref<ParticleSystem> SawparticleSystem;
    SceneEvent BarFilled;                     // re-bound by the follow-up binders
    Ref<AudioSource> sawAudioSource;

    // One step of the syringe bar.
    void FilBar(float range);
    // One step of the saw bar; starts the saw's sound and particles.
    void FillBarForSaw(float range);
    // One step of 0.001 of a bar whose follow-up events are on `currentEvent`.
    void FillerBarIncrement(Ref<SceneObject> currentEvent);
    void ResetBarFilled() { isBarFilled = false; }
    void setActiveIndex(int value) { AcitiveIndex = value; }

    static constexpr float kFillerIncrement = 0.001f;

    static void reflect(Reflect<FillBar>& r);

protected:
    void start() override;

private:
    // The shared step. `complete` returns false when it ends the completion
    // early; the bar then stays full and flagged, and the next call empties it.
    template <class Complete, class WhileFilling>
    void step(float increment, Complete complete, WhileFilling whileFilling);
    bool completeSyringe();
    bool completeSaw();
    Image& image();
};
