// Visual effects: particle emitters. The state is whether an emitter is
// playing and how far into its cycle it is; where each particle is follows
// from that alone (the engine's particle model), so headless and the window
// agree and a replay draws the same particles.
#pragma once

#include "platform/Color.h"
#include "platform/Reflect.h"

// Plays for `duration` seconds of scaled time and stops by itself, unless it
// loops. A paused game (time scale 0) holds it where it is.
class ParticleSystem : public Behaviour {
public:
    float duration = 5;
    bool loop = false;
    bool playOnAwake = false;
    // The particles' look: `rate` per second are sent out along the object's
    // up axis, within a cone of `spread` (0 a line, 1 about 45 degrees), at
    // `speed`; each lives `lifetime` seconds, falls by `gravity` (units per
    // second squared), starts `size` across and fades out as it ages.
    float rate = 20;
    float lifetime = 1;
    float speed = 1;
    float spread = 0.5f;
    float gravity = 0;
    float size = 0.1f;
    Color color{1, 1, 1, 1};

    // Starts from the beginning when stopped; a playing emitter carries on.
    void play();
    // Stops and rewinds; the particles already out are not modelled headless.
    void stop();
    bool isPlaying() const { return playing_; }
    // Seconds into the current cycle.
    float time() const { return time_; }
    // Cycles a looping emitter has completed since it started playing.
    int cycles() const { return cycles_; }

    static void reflect(Reflect<ParticleSystem>& r);

protected:
    void onEnable() override;
    void onDisable() override { stop(); }
    void update() override;

private:
    bool playing_ = false;
    float time_ = 0;
    int cycles_ = 0;
};
