// The particle emitter's clock; engine/ParticleModel.cpp places its particles from it.
#include <algorithm>
#include <cmath>

#include "platform/Effects.h"
#include "platform/Time.h"

void ParticleSystem::play() {
    if (playing_) return;
    playing_ = true;
    time_ = 0;
    cycles_ = 0;
}

void ParticleSystem::stop() {
    playing_ = false;
    time_ = 0;
    cycles_ = 0;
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
        if (duration > 0 && time_ >= duration) {
            // Only "has a cycle ended" and variety matter; the count stops short of overflow.
            cycles_ = std::min(cycles_ + static_cast<int>(std::min(time_ / duration, 1e6f)), 1 << 24);
            time_ = std::fmod(time_, duration);
        } else if (duration <= 0) {
            time_ = 0;
        }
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
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("rate", &ParticleSystem::rate)
        .atLeast(0)
        .field("lifetime", &ParticleSystem::lifetime)
        .atLeast(0)
        .field("speed", &ParticleSystem::speed)
        .field("spread", &ParticleSystem::spread)
        .atLeast(0)
        .field("gravity", &ParticleSystem::gravity)
        .field("size", &ParticleSystem::size)
        .atLeast(0)
        .field("color", &ParticleSystem::color);
    r.op("Play", &ParticleSystem::play).op("Stop", &ParticleSystem::stop);
}
