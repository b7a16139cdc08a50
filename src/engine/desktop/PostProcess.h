// The 3D view is drawn into an offscreen target of the quality level's
// resolution and multisampling, then laid over the whole window with the
// vignette of the post-processing volume's weight. Where the driver gives
// other than the samples asked for (a software renderer has 4 or none, and
// 4 cost far more than 2), the view is drawn without and an edge filter in
// the composite smooths it instead. Widgets are drawn after, at the window's
// own resolution and untouched by the vignette.
#pragma once

namespace engine::desktop {

// How the 3D view's edges are smoothed for a level that asks for `asked`
// samples a pixel, on a driver that has at most `maxSamples`: with the
// samples where a target of them gets exactly as many (`granted`, 0 when GL
// refused it), else with the edge filter. A level that asks for none has
// neither.
struct Smoothing {
    int samples = 0;
    bool edgeFilter = false;
};
Smoothing smoothingFor(int asked, int maxSamples, int granted);

// The vignette's weight this frame: the largest of the active
// post-processing volumes' weights, within [0, 1]; 0 without one.
float vignetteWeight();

class PostProcess {
public:
    // False, with the reason logged, when GL refuses the composite's shaders.
    bool init(const char* glslVersion);
    void shutdown();
    // Binds and clears the target for a window of that size: `scale` of its
    // pixels (at least one), `samples` per pixel where the driver gives
    // exactly that many, else none and smoothed edges. The target is remade
    // only when its size or samples change.
    void begin(int windowWidth, int windowHeight, float scale, int samples);
    // Resolves the view and draws it over the window's framebuffer, corners
    // darkened by `vignette` (0 none, 1 full).
    void finish(int windowWidth, int windowHeight, float vignette);
    int width() const { return width_; }
    int height() const { return height_; }
    int samples() const { return samples_; }
    // Whether the edge filter smooths the view in place of the samples.
    bool smoothed() const { return smoothed_; }

private:
    bool remake(int width, int height, int samples);
    void release();

    unsigned program_ = 0, smoothProgram_ = 0, vao_ = 0;
    int atScene_ = -1, atVignette_ = -1, atSmoothScene_ = -1, atSmoothVignette_ = -1, atSize_ = -1;
    unsigned msFramebuffer_ = 0, msColor_ = 0, msDepth_ = 0;  // only with samples
    unsigned framebuffer_ = 0, color_ = 0, depth_ = 0;        // what the composite samples
    int width_ = 0, height_ = 0, samples_ = 0, askedSamples_ = -1, granted_ = 0;
    int maxSamples_ = 0;
    bool smoothed_ = false;
};

}  // namespace engine::desktop
