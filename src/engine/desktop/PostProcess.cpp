/*
 * Draws the 3D view into an off-screen target and then puts it on the window with a vignette. init
 * comes first; each frame calls begin, which rebuilds the target if the size or sample count
 * changed and leaves it bound and cleared, then finish, which resolves the samples and draws one
 * covering triangle to the window's framebuffer. Edges are smoothed by multisampling or by a
 * filter in the composite shader; begin decides which, and finish follows through samples_ and
 * smoothed_.
 */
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

// These uniforms serve both variants. With uVignette at 1 a corner keeps 15% of its brightness, 1
// - 0.85 * 1, while anything within 0.35 of the way from centre to corner is unchanged.
const char* kCompositeHead = R"(
precision mediump float;
in vec2 vUv;
uniform sampler2D uScene;
uniform float uVignette;
out vec4 fragColor;
)";

// After the head and one of the scene() functions below.
const char* kCompositeMain = R"(
void main() {
    vec3 c = scene();
    // 1 at a corner, 0 at the centre; the darkening starts a third of the way out.
    float d = length(vUv - 0.5) * 1.41421;
    c *= 1.0 - uVignette * 0.85 * smoothstep(0.35, 1.0, d);
    fragColor = vec4(c, 1.0);
}
)";

// The view's colour as it is.
const char* kPlainScene = R"(
vec3 scene() { return texture(uScene, vUv).rgb; }
)";

// The view's colour with its edges smoothed, where samples a pixel cost too
// much: the four texels beside the one under the pixel are read as they are
// (no filtering: a software driver pays for every texel a read blends);
// where their brightness and the pixel's say an edge runs through, the
// pixel takes that much of their mean, blending the edge's stair steps;
// flat areas keep their own colour.
const char* kSmoothedScene = R"(
uniform ivec2 uSize;  // the view's texels
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 scene() {
    vec3 m = texture(uScene, vUv).rgb;
    ivec2 t = clamp(ivec2(vUv * vec2(uSize)), ivec2(1), uSize - 2);
    vec3 n = texelFetch(uScene, t + ivec2(0, 1), 0).rgb, s = texelFetch(uScene, t - ivec2(0, 1), 0).rgb;
    vec3 e = texelFetch(uScene, t + ivec2(1, 0), 0).rgb, w = texelFetch(uScene, t - ivec2(1, 0), 0).rgb;
    float a = luma(n), b = luma(s), c = luma(e), d = luma(w), lm = luma(m);
    float contrast = max(lm, max(max(a, b), max(c, d))) - min(lm, min(min(a, b), min(c, d)));
    float edge = smoothstep(0.03, 0.2, contrast);
    return mix(m, (n + s + e + w) * 0.25, edge * 0.5);
}
)";

}  // namespace

// Multisampling needs an exact match. Asked 4 and granted 4 gives 4 samples and no filter; asked 2
// but granted 4, or asked 8 with a maximum of 4, gives no samples and the filter. Zero or less
// returns the default Smoothing.
Smoothing smoothingFor(int asked, int maxSamples, int granted) {
    if (asked <= 0) return {};
    if (asked <= maxSamples && granted == asked) return {asked, false};
    return {0, true};
}

// The strongest volume wins, they do not add up: 0.3 and 0.6 give 0.6, and 1.5 counts as 1.
// Without a live volume the result is 0.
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
    const std::string plain = std::string(kCompositeHead) + kPlainScene + kCompositeMain;
    // The filter mixes in nothing at a brightness contrast of 0.03 or less, and half of the
    // neighbours' mean from 0.2 up. Its texel position is kept one away from the border so that
    // the four fetches fall inside the view.
    const std::string smoothed = std::string(kCompositeHead) + kSmoothedScene + kCompositeMain;
    program_ = compileProgram(glslVersion, kCompositeVertex, plain.c_str(), "composite");
    smoothProgram_ = compileProgram(glslVersion, kCompositeVertex, smoothed.c_str(), "smoothing composite");
    if (!program_ || !smoothProgram_) return false;
    atScene_ = glGetUniformLocation(program_, "uScene");
    atVignette_ = glGetUniformLocation(program_, "uVignette");
    atSmoothScene_ = glGetUniformLocation(smoothProgram_, "uScene");
    atSmoothVignette_ = glGetUniformLocation(smoothProgram_, "uVignette");
    atSize_ = glGetUniformLocation(smoothProgram_, "uSize");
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
    // Zero sizes match no request, as begin asks for at least 1 by 1, so the next begin builds a
    // new target.
    width_ = height_ = samples_ = granted_ = 0;
}

void PostProcess::shutdown() {
    release();
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
    if (smoothProgram_) glDeleteProgram(smoothProgram_);
    vao_ = program_ = smoothProgram_ = 0;
}

// color_ is the texture the composite reads in both cases. Without samples the view is drawn
// straight into it, with a depth buffer beside it. With samples the view goes to separate
// multisampled colour and depth buffers, and the first framebuffer just receives the resolved
// colour. False means a framebuffer was not complete.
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
        // A driver may give more samples than asked for, at their cost.
        glBindRenderbuffer(GL_RENDERBUFFER, msColor_);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &granted_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

void PostProcess::begin(int windowWidth, int windowHeight, float scale, int samples) {
    const float s = std::isfinite(scale) ? std::clamp(scale, 0.1f, 1.f) : 1.f;
    // A width of 1280 at a scale of 0.75 gives 960. The floor of 1 keeps a window of size 0 from
    // asking for an empty target, which could not be complete.
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(windowWidth) * s)));
    const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(windowHeight) * s)));
    // Compared with what was asked, not with samples_: where the filter stands in for 4 samples,
    // samples_ is 0, and that test would rebuild the target every frame.
    if (w != width_ || h != height_ || samples != askedSamples_) {
        askedSamples_ = samples;
        // Samples only where the driver gives exactly as many as asked for:
        // where it gives more (a software renderer has 4 or none, at four
        // times the cost) or none, the edge filter smooths the view for far less.
        int granted = 0;
        bool made = false;
        if (samples > 0 && samples <= maxSamples_) {
            made = remake(w, h, samples);
            if (made) granted = granted_;
            else Log::error("the 3D view cannot have " + std::to_string(samples) + " samples a pixel; its edges are smoothed instead");
        }
        const Smoothing chosen = smoothingFor(samples, maxSamples_, granted);
        // The first attempt is kept if it was exact. Asked 2 but granted 4, it is thrown away and
        // the target is rebuilt without samples.
        if (!made || chosen.samples != samples) remake(w, h, chosen.samples);
        smoothed_ = chosen.edgeFilter;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, samples_ > 0 ? msFramebuffer_ : framebuffer_);
    glViewport(0, 0, width_, height_);
    glClearColor(0.06f, 0.07f, 0.09f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void PostProcess::finish(int windowWidth, int windowHeight, float vignette) {
    // A multisampled buffer cannot be read through a sampler2D, so it is resolved into color_
    // first. Such a blit needs equal rectangles, hence the view's size on both sides; any
    // stretching is left to the composite.
    if (samples_ > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msFramebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    // The view's passes may leave these on, and each could hide or alter the covering triangle.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(smoothed_ ? smoothProgram_ : program_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, color_);
    glUniform1i(smoothed_ ? atSmoothScene_ : atScene_, 0);
    glUniform1f(smoothed_ ? atSmoothVignette_ : atVignette_, std::isfinite(vignette) ? std::clamp(vignette, 0.f, 1.f) : 0.f);
    if (smoothed_) glUniform2i(atSize_, width_, height_);
    glBindVertexArray(vao_);
    // Vertex numbers 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3), a triangle that covers the
    // whole screen, with vUv running from 0 to 1 across the visible part. The vertex array has no
    // attributes but is still bound, because a core profile refuses to draw without one.
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace engine::desktop
