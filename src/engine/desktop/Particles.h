// Every playing particle system's live particles as camera-facing quads,
// soft round dots in the system's colour fading with age, blended over the
// meshes without writing depth.
#pragma once

#include <array>
#include <vector>

#include "engine/ParticleModel.h"
#include "engine/desktop/GlSupport.h"

namespace engine::desktop {

class ParticlePass {
public:
    static constexpr int kMaxParticles = 2048;  // per frame; more are not drawn
    bool init(const char* glslVersion);
    void shutdown();
    // `right` and `up` are the camera's axes in world space.
    void draw(const Mat4& viewProj, Vec3 right, Vec3 up);

private:
    unsigned program_ = 0, vao_ = 0, vbo_ = 0;
    int atViewProj_ = -1, atRight_ = -1, atUp_ = -1;
    std::array<Particle, kMaxParticles> particles_{};
    std::vector<float> vertices_;  // reserved once: drawing allocates nothing
};

}  // namespace engine::desktop
