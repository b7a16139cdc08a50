// Camera shake. An ImpulseSource fires an impulse with its own settings;
// every live ImpulseListener (on a camera, usually) takes it up and shakes.
//
// The shake is an offset of its own, kept apart from the object's transform:
// the camera is drawn at localPosition() + offset(), so a behaviour that sets
// the camera's position each frame never fights the shake, and the shake
// never drifts the camera. Each impulse sways across the view, its size
// falling from `amplitude` to exactly zero when `duration` seconds of scaled
// time have passed; impulses that overlap add up. The sway is a fixed
// pattern of the impulse's age, with no random numbers: the same impulses on
// the same frames shake the same in every run. At time scale 0 the shake holds where it is.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Reflect.h"

class ImpulseSource : public Behaviour {
public:
    float amplitude = 0.05f;  // largest offset, world units
    float frequency = 15;     // sways per second
    float duration = 0.4f;    // seconds of scaled time until it has died away

    // Sends one impulse to every live listener. A duration of 0 or less
    // sends nothing.
    void GenerateImpulse();

    static void reflect(Reflect<ImpulseSource>& r);
};

class ImpulseListener : public Behaviour {
public:
    float gain = 1;  // scales every impulse this listener takes up

    // The shake's offset of the object's local position, in its parent's
    // space; zero when no impulse is under way.
    Vec3 offset() const { return offset_; }
    // Where the renderer puts the object: its own local position, shaken.
    Vec3 shakenLocalPosition() const;
    int activeImpulses() const { return count_; }

    // Takes up one impulse (ImpulseSource::GenerateImpulse calls it).
    void receive(float amplitude, float frequency, float duration);

    static void reflect(Reflect<ImpulseListener>& r);

    // Impulses held at once; one more replaces the one furthest gone.
    static constexpr int kMaxImpulses = 8;

protected:
    void update() override;
    void onDisable() override;

private:
    struct Impulse {
        float amplitude = 0;
        float frequency = 0;
        float duration = 0;
        float age = 0;
        std::uint64_t bornOnFrame = 0;
    };
    void recompute();

    std::array<Impulse, kMaxImpulses> impulses_{};
    int count_ = 0;
    Vec3 offset_{};
};
