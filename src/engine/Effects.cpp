// The headless particle emitter: a clock per emitter, no particles.
#include <cmath>

#include "platform/Effects.h"
#include "platform/Time.h"

void ParticleSystem::play() {
    if (playing_) return;
    playing_ = true;
    time_ = 0;
}

void ParticleSystem::stop() {
    playing_ = false;
    time_ = 0;
}

void ParticleSystem::onEnable() {
    if (playOnAwake) play();
}

void ParticleSystem::update() {
    if (!playing_) return;
    time_ += Time::deltaTime();
    if (loop) {
        // A cycle that ends starts the next one at once; a cycle of no length
        // never advances.
        if (duration > 0 && time_ >= duration) time_ = std::fmod(time_, duration);
        else if (duration <= 0) time_ = 0;
        return;
    }
    // The same tolerance as the timeline: a duration that is a whole number of
    // frames ends on its last frame, not one later through rounding.
    if (time_ + 1e-6f < duration) return;
    playing_ = false;
    time_ = duration > 0 ? duration : 0;
}

void ParticleSystem::reflect(Reflect<ParticleSystem>& r) {
    r.field("duration", &ParticleSystem::duration)
        .field("loop", &ParticleSystem::loop)
        .field("playOnAwake", &ParticleSystem::playOnAwake);
    r.op("Play", &ParticleSystem::play).op("Stop", &ParticleSystem::stop);
}
