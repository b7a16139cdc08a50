// Visual effects: particle emitters. The headless back-end keeps only whether
// an emitter is playing and how far into its cycle it is; the desktop
// back-end draws the particles.
#pragma once

#include "platform/Reflect.h"

// Plays for `duration` seconds of scaled time and stops by itself, unless it
// loops. A paused game (time scale 0) holds it where it is.
class ParticleSystem : public Behaviour {
public:
    float duration = 5;
    bool loop = false;
    bool playOnAwake = false;

    // Starts from the beginning when stopped; a playing emitter carries on.
    void play();
    // Stops and rewinds; the particles already out are not modelled headless.
    void stop();
    bool isPlaying() const { return playing_; }
    // Seconds into the current cycle.
    float time() const { return time_; }

    static void reflect(Reflect<ParticleSystem>& r);

protected:
    void onEnable() override;
    void onDisable() override { stop(); }
    void update() override;

private:
    bool playing_ = false;
    float time_ = 0;
};
