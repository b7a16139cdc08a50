// An Image widget: its colour, times its sprite when it names one, cut to its
// fill amount (from the left, from the bottom, or swept round its centre).
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/desktop/GlSupport.h"
#include "engine/desktop/Renderer.h"
#include "platform/Render.h"
#include "platform/UI.h"

namespace engine::desktop {
namespace {

// Corners of the sweep kept in one draw: 64 steps round, the rectangle's four
// corners, the start and the end.
constexpr int kSweepSteps = 64;
constexpr int kMaxSweep = kSweepSteps + 6;

}  // namespace

void Renderer::image(const SceneObject& o, const Image& img, const Graphic* g, const ScreenRect& r, Color c) {
    const float fill = img.fillAmount();
    if (fill <= 0) return;
    const unsigned texture = img.sprite().empty() ? 0 : textures.sprite(img.sprite(), o).id;
    const Graphic::Fill method = g ? g->fillMethod : Graphic::Fill::Horizontal;
    const float w = r.x1 - r.x0, h = r.y1 - r.y0;
    // The sprite stretches over the whole rectangle; a cut shows the part of it under the cut.
    auto put = [&](float* v, float x, float y) {
        v[0] = x, v[1] = y;
        v[2] = w != 0 ? (x - r.x0) / w : 0;
        v[3] = h != 0 ? 1 - (y - r.y0) / h : 0;
    };
    float vertices[kMaxSweep * 3 * 4];
    int count = 0;
    if (method != Graphic::Fill::Radial || fill >= 1) {
        ScreenRect cut = r;
        if (method == Graphic::Fill::Vertical)
            cut.y1 = r.y0 + h * fill;
        else if (method == Graphic::Fill::Horizontal)
            cut.x1 = r.x0 + w * fill;
        const float corners[6][2] = {{cut.x0, cut.y0}, {cut.x1, cut.y0}, {cut.x1, cut.y1},
                                     {cut.x0, cut.y0}, {cut.x1, cut.y1}, {cut.x0, cut.y1}};
        for (const auto& p : corners) put(&vertices[4 * count++], p[0], p[1]);
    } else {
        // Clockwise from twelve o'clock: triangles from the centre to points on
        // the rectangle's edge, with its corners among them so the edges stay straight.
        const float cx = (r.x0 + r.x1) * 0.5f, cy = (r.y0 + r.y1) * 0.5f, hx = w * 0.5f, hy = h * 0.5f;
        const float sweep = fill * 2 * kPi;
        float angles[kMaxSweep];
        int n = 0;
        for (int k = 0; k < kSweepSteps && k * 2 * kPi / kSweepSteps < sweep; ++k)
            angles[n++] = k * 2 * kPi / kSweepSteps;
        const float corner = std::atan2(hx, hy);
        for (float a : {corner, kPi - corner, kPi + corner, 2 * kPi - corner})
            if (a < sweep) angles[n++] = a;
        angles[n++] = sweep;
        std::sort(angles, angles + n);
        auto edge = [&](float a, float& x, float& y) {
            const float dx = std::sin(a), dy = std::cos(a);
            const float t = std::min(std::abs(dx) > 1e-6f ? hx / std::abs(dx) : 1e30f,
                                     std::abs(dy) > 1e-6f ? hy / std::abs(dy) : 1e30f);
            x = cx + dx * t, y = cy + dy * t;
        };
        for (int i = 0; i + 1 < n; ++i) {
            float x0, y0, x1, y1;
            edge(angles[i], x0, y0);
            edge(angles[i + 1], x1, y1);
            put(&vertices[4 * count++], cx, cy);
            put(&vertices[4 * count++], x0, y0);
            put(&vertices[4 * count++], x1, y1);
        }
    }
    glUniform4f(at_.color, c.r, c.g, c.b, c.a);
    glUniform1i(at_.useTexture, texture ? 2 : 0);
    if (texture) glBindTexture(GL_TEXTURE_2D, texture);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * 4 * sizeof(float)), vertices);
    glDrawArrays(GL_TRIANGLES, 0, count);
    if (texture) glBindTexture(GL_TEXTURE_2D, fontTexture_);
}

}  // namespace engine::desktop
