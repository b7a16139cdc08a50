// Where an emitter's particles are, from its clock alone: particle k of a
// cycle leaves at k / rate seconds into it, in a direction and with a speed
// drawn from a hash of (cycle, k), and moves ballistically from the emitter's
// present pose. Nothing is stored per particle, so the model allocates
// nothing, costs nothing while an emitter is idle, and replays exactly.
#pragma once

#include <cstddef>
#include <span>

#include "platform/Effects.h"

namespace engine {

struct Particle {
    Vec3 position;  // world space
    float size;     // across
    float alpha;    // 1 when sent out, 0 at the end of its life
};

// The emitter's live particles, oldest cycle first, at most `out.size()`;
// returns how many were written. None while it is not playing (a stopped
// emitter is rewound). A looping emitter's particles from earlier cycles live
// on into the next.
std::size_t liveParticles(const ParticleSystem& ps, std::span<Particle> out);

}  // namespace engine
