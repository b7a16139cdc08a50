// Camera shake: impulses sent from sources to every live listener, and the
// listener's decaying sway, worked out in its every-frame hook.
#include "platform/CameraShake.h"

#include <cmath>

#include "engine/Internals.h"
#include "platform/Time.h"

namespace {
constexpr float kTwoPi = 6.28318530717959f;
// As timed waits do: an impulse ends when its age reaches its duration
// within a microsecond, so 0.4 s at 50 frames per second is 20 frames.
constexpr float kEndSlack = 1e-6f;
}  // namespace

void ImpulseSource::GenerateImpulse() {
    if (!(duration > 0)) return;
    // Taking an impulse runs no hook, so the walk sees the world unchanged.
    for (SceneObject* o : engine::Engine::current().objects()) {
        if (!o->activeInHierarchy() || o->destroyQueued()) continue;
        for (Behaviour* b : o->behaviours())
            if (auto* listener = dynamic_cast<ImpulseListener*>(b); listener && listener->isActiveAndEnabled())
                listener->receive(amplitude, frequency, duration);
    }
}

void ImpulseSource::reflect(Reflect<ImpulseSource>& r) {
    r.field("amplitude", &ImpulseSource::amplitude)
        .field("frequency", &ImpulseSource::frequency)
        .field("duration", &ImpulseSource::duration);
    r.op("GenerateImpulse", &ImpulseSource::GenerateImpulse);
}

Vec3 ImpulseListener::shakenLocalPosition() const { return object().localPosition() + offset_; }

void ImpulseListener::receive(float amplitude, float frequency, float duration) {
    if (!isActiveAndEnabled() || !(duration > 0)) return;
    int slot = count_;
    if (count_ == kMaxImpulses) {
        // Full: the impulse nearest its end makes room.
        slot = 0;
        for (int i = 1; i < count_; ++i)
            if (impulses_[i].age / impulses_[i].duration > impulses_[slot].age / impulses_[slot].duration) slot = i;
    } else {
        ++count_;
    }
    impulses_[slot] = Impulse{amplitude * gain, frequency, duration, 0.f, Time::frameCount()};
    // Seen at once, by whatever reads the camera later in this frame.
    recompute();
}

void ImpulseListener::update() {
    const float dt = Time::deltaTime();
    const std::uint64_t frame = Time::frameCount();
    for (int i = 0; i < count_;) {
        Impulse& p = impulses_[i];
        // An impulse starts ageing on the frame after it came, whichever
        // side of this hook it came on.
        if (p.bornOnFrame != frame) p.age += dt;
        if (p.age + kEndSlack >= p.duration) {
            p = impulses_[--count_];
            continue;
        }
        ++i;
    }
    recompute();
}

void ImpulseListener::onDisable() {
    // A camera switched off and on again comes back still.
    count_ = 0;
    offset_ = {};
}

void ImpulseListener::recompute() {
    if (count_ == 0) {
        offset_ = {};
        return;
    }
    float x = 0, y = 0;
    for (int i = 0; i < count_; ++i) {
        const Impulse& p = impulses_[i];
        const float left = 1 - p.age / p.duration;
        const float size = p.amplitude * left * left;
        const float w = kTwoPi * p.frequency * p.age;
        // Two unrelated rates across the view, offset so that the sway is
        // already off centre on the frame the impulse comes.
        x += size * std::sin(w + 0.6f);
        y += size * std::sin(1.31f * w + 2.1f);
    }
    offset_ = object().localRotation() * Vec3{x, y, 0};
}

void ImpulseListener::reflect(Reflect<ImpulseListener>& r) { r.field("gain", &ImpulseListener::gain); }
