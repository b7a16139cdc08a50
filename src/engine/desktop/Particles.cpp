/*
 * Gathers the live particles of each active system into one vertex list and draws them with a
 * single call. init must succeed before draw does anything, and its buffer is sized once for the
 * cap, so draw just refills it. particles_ is scratch space overwritten for each system, while
 * vertices_ grows across the systems of one frame. The vertex shader turns the quads to the
 * camera, from a centre and a corner offset.
 */
#include "engine/desktop/Particles.h"

#include <epoxy/gl.h>

#include <span>

#include "engine/Engine.h"

namespace engine::desktop {
namespace {

constexpr int kFloatsPerVertex = 9;  // centre xyz, corner xy (world units), rgba

const char* kParticleVertex = R"(
layout(location = 0) in vec3 aCentre;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vAt;
out vec4 vColor;
void main() {
    vAt = sign(aCorner);
    vColor = aColor;
    gl_Position = uViewProj * vec4(aCentre + uRight * aCorner.x + uUp * aCorner.y, 1.0);
}
)";

// vAt is -1 or 1 on both axes at each corner whatever the size, so its length is 1 where the
// inscribed circle touches the quad. The dot is solid up to 0.5, half faded at 0.75, and dropped
// in the corners.
const char* kParticleFragment = R"(
precision mediump float;
in vec2 vAt;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float edge = 1.0 - smoothstep(0.5, 1.0, length(vAt));
    if (edge <= 0.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * edge);
}
)";

}  // namespace

bool ParticlePass::init(const char* glslVersion) {
    program_ = compileProgram(glslVersion, kParticleVertex, kParticleFragment, "particle");
    if (!program_) return false;
    atViewProj_ = glGetUniformLocation(program_, "uViewProj");
    atRight_ = glGetUniformLocation(program_, "uRight");
    atUp_ = glGetUniformLocation(program_, "uUp");
    // 2048 particles of 6 vertices and 9 floats make 110592 floats. draw stops at that cap, so
    // neither this list nor the buffer sized from its capacity has to grow.
    vertices_.reserve(static_cast<std::size_t>(kMaxParticles) * 6 * kFloatsPerVertex);
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.capacity() * sizeof(float)), nullptr,
                 GL_DYNAMIC_DRAW);
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    glBindVertexArray(0);
    return true;
}

void ParticlePass::shutdown() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
    vbo_ = vao_ = program_ = 0;
}

void ParticlePass::draw(const Mat4& viewProj, Vec3 right, Vec3 up) {
    if (!program_) return;
    vertices_.clear();
    // The cap is shared in object order: if the first system fills 2000 places, the next gets at
    // most 48. The subtraction below relies on liveParticles returning no more than the span
    // holds, since room is unsigned.
    std::size_t room = particles_.size();
    for (SceneObject* o : Engine::current().objects()) {
        if (room == 0) break;
        if (!o->activeInHierarchy() || o->destroyQueued()) continue;
        Ref<ParticleSystem> ps = o->getComponent<ParticleSystem>();
        if (!ps || !ps->isActiveAndEnabled()) continue;
        const std::size_t n = liveParticles(*ps, std::span<Particle>(particles_.data(), room));
        room -= n;
        const Color c = ps->color;
        for (std::size_t i = 0; i < n; ++i) {
            const Particle& p = particles_[i];
            const float h = p.size * 0.5f;
            const float corners[6][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, -h}, {h, h}, {-h, h}};
            for (const auto& k : corners)
                vertices_.insert(vertices_.end(),
                                 {p.position.x, p.position.y, p.position.z, k[0], k[1], c.r, c.g, c.b, c.a * p.alpha});
        }
    }
    if (vertices_.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniformMatrix4fv(atViewProj_, 1, GL_FALSE, viewProj.m);
    glUniform3f(atRight_, right.x, right.y, right.z);
    glUniform3f(atUp_, up.x, up.y, up.z);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)), vertices_.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size() / kFloatsPerVertex));
    // Depth writes must come back on, because glClear leaves the depth buffer untouched while they
    // are off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace engine::desktop
