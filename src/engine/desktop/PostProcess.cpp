#include "engine/desktop/PostProcess.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/desktop/GlSupport.h"
#include "platform/Log.h"
#include "platform/UI.h"

namespace engine::desktop {
namespace {

// One triangle over the whole screen, from the vertex number alone.
const char* kCompositeVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1)) - 1.0;
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* kCompositeFragment = R"(
precision mediump float;
in vec2 vUv;
uniform sampler2D uScene;
uniform float uVignette;
out vec4 fragColor;
void main() {
    vec3 c = texture(uScene, vUv).rgb;
    // 1 at a corner, 0 at the centre; the darkening starts a third of the way out.
    float d = length(vUv - 0.5) * 1.41421;
    c *= 1.0 - uVignette * 0.85 * smoothstep(0.35, 1.0, d);
    fragColor = vec4(c, 1.0);
}
)";

}  // namespace

float vignetteWeight() {
    float w = 0;
    for (SceneObject* o : Engine::current().objects()) {
        if (!o->activeInHierarchy() || o->destroyQueued()) continue;
        Ref<PostProcessVolume> v = o->getComponent<PostProcessVolume>();
        if (v && v->isActiveAndEnabled() && std::isfinite(v->weight)) w = std::max(w, std::clamp(v->weight, 0.f, 1.f));
    }
    return w;
}

bool PostProcess::init(const char* glslVersion) {
    program_ = compileProgram(glslVersion, kCompositeVertex, kCompositeFragment, "composite");
    if (!program_) return false;
    atScene_ = glGetUniformLocation(program_, "uScene");
    atVignette_ = glGetUniformLocation(program_, "uVignette");
    glGenVertexArrays(1, &vao_);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
    return true;
}

void PostProcess::release() {
    if (msFramebuffer_) glDeleteFramebuffers(1, &msFramebuffer_);
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    const unsigned buffers[3] = {msColor_, msDepth_, depth_};
    for (unsigned b : buffers)
        if (b) glDeleteRenderbuffers(1, &b);
    if (color_) glDeleteTextures(1, &color_);
    msFramebuffer_ = msColor_ = msDepth_ = framebuffer_ = color_ = depth_ = 0;
    width_ = height_ = samples_ = 0;
}

void PostProcess::shutdown() {
    release();
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
    vao_ = program_ = 0;
}

bool PostProcess::remake(int width, int height, int samples) {
    release();
    width_ = width, height_ = height, samples_ = samples;
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Linear: a view below the window's resolution is stretched smoothly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    if (samples == 0) {
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete && samples > 0) {
        glGenFramebuffers(1, &msFramebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, msFramebuffer_);
        glGenRenderbuffers(1, &msColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, msColor_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor_);
        glGenRenderbuffers(1, &msDepth_);
        glBindRenderbuffer(GL_RENDERBUFFER, msDepth_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

void PostProcess::begin(int windowWidth, int windowHeight, float scale, int samples) {
    const float s = std::isfinite(scale) ? std::clamp(scale, 0.1f, 1.f) : 1.f;
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(windowWidth) * s)));
    const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(windowHeight) * s)));
    const int want = std::clamp(samples, 0, maxSamples_);
    if (w != width_ || h != height_ || samples != askedSamples_) {
        askedSamples_ = samples;
        // A driver that refuses the multisampled target still draws, without it.
        if (!remake(w, h, want) && want > 0) {
            Log::error("the 3D view cannot have " + std::to_string(want) + " samples a pixel; drawn without");
            remake(w, h, 0);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, samples_ > 0 ? msFramebuffer_ : framebuffer_);
    glViewport(0, 0, width_, height_);
    glClearColor(0.06f, 0.07f, 0.09f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void PostProcess::finish(int windowWidth, int windowHeight, float vignette) {
    if (samples_ > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msFramebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(program_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, color_);
    glUniform1i(atScene_, 0);
    glUniform1f(atVignette_, std::isfinite(vignette) ? std::clamp(vignette, 0.f, 1.f) : 0.f);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace engine::desktop
