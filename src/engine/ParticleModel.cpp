#include "engine/ParticleModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {

// A well-mixed 32-bit value of two integers (a multiply-xorshift finaliser).
std::uint32_t mix(std::uint32_t a, std::uint32_t b) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// In [-1, 1].
float unit(std::uint32_t h) { return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0x7FFFFF) - 1.f; }

bool usable(float v) { return std::isfinite(v) && v > 0; }

// A particle number from a float, kept where the conversion is defined.
long index(float v) { return static_cast<long>(std::clamp(v, -1e15f, 1e15f)); }

}  // namespace

std::size_t liveParticles(const ParticleSystem& ps, std::span<Particle> out) {
    if (!ps.isPlaying() || out.empty()) return 0;
    const float rate = ps.rate, life = ps.lifetime, duration = ps.duration;
    if (!usable(rate) || !usable(life) || !usable(duration)) return 0;
    const SceneObject& o = ps.object();
    const Vec3 origin = o.position();
    const Quat rot = o.rotation();
    const float t = ps.time();
    // Particles sent out in a cycle: those leaving before its end.
    const long perCycle = index(std::ceil(duration * rate - 1e-4f));
    // Cycles back from the present one that may still have particles alive.
    const int back = ps.loop ? std::min(ps.cycles(), static_cast<int>(std::min(std::ceil(life / duration), 1e6f))) : 0;
    std::size_t n = 0;
    for (int b = back; b >= 0; --b) {
        // The age of the cycle's first particle; particle k is k / rate younger.
        const float first = t + static_cast<float>(b) * duration;
        const long k0 = std::max(0L, index(std::floor((first - life) * rate)) + 1);
        const long k1 = std::min(perCycle - 1, index(std::floor(first * rate)));
        const auto cycle = static_cast<std::uint32_t>(ps.cycles() - b);
        for (long k = k0; k <= k1; ++k) {
            const float age = first - static_cast<float>(k) / rate;
            if (age < 0 || age >= life) continue;
            if (n == out.size()) return n;
            const std::uint32_t h = mix(cycle, static_cast<std::uint32_t>(k));
            const float sx = unit(mix(h, 1)), sz = unit(mix(h, 2)), sv = unit(mix(h, 3));
            const Vec3 dir = normalize(Vec3{sx * ps.spread, 1, sz * ps.spread});
            const float speed = ps.speed * (1 + 0.25f * sv);
            const float fade = age / life;
            Particle& p = out[n++];
            p.position = origin + rot * (dir * (speed * age)) - Vec3{0, 0.5f * ps.gravity * age * age, 0};
            p.size = ps.size * (1 - 0.5f * fade);
            p.alpha = 1 - fade;
        }
    }
    return n;
}

}  // namespace engine
