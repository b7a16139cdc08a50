// Draws the current scene with GL: the meshes lit by the scene's lights (one
// of them casting a shadow), the hands and the particles, as the main camera
// sees them at the graphics level's resolution, with the vignette, then the
// widgets over them. The meshes go through a draw list: gathered once a
// frame, culled to what the camera and the shadow's light can see, sorted,
// and drawn as one instanced draw per run of copies of a mesh and material.
// Shaders and calls keep to what OpenGL ES 3.0 has as well, so the same code
// serves a phone.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/desktop/DrawList.h"
#include "engine/desktop/Glyphs.h"
#include "engine/desktop/Layout.h"
#include "engine/desktop/MeshBuffers.h"
#include "engine/desktop/Meshes.h"
#include "engine/desktop/Model.h"
#include "engine/desktop/Particles.h"
#include "engine/desktop/PostProcess.h"
#include "engine/desktop/Shadows.h"
#include "engine/desktop/Texture.h"
#include "engine/desktop/TouchControls.h"
#include "platform/Color.h"

class Graphic;
class Image;
class SkinnedMeshRenderer;

namespace engine::desktop {

class Renderer;
void drawAdOverlay(Renderer& renderer, const Canvas& canvas);
void drawAdMark(Renderer& renderer, const ScreenRect& creative, const Canvas& canvas);

class Renderer {
public:
    // `glslVersion` is the shaders' first line ("#version 330 core" or
    // "#version 300 es"). False, with the reason logged, when GL refuses.
    bool init(const char* glslVersion, const std::string& fontPath);
    void shutdown();
    // Draws one frame into the current framebuffer of that many pixels.
    void draw(int widthPixels, int heightPixels);
    // The framebuffer's pixels, top row first, RGBA.
    void readPixels(int widthPixels, int heightPixels, std::vector<unsigned char>& rgba) const;
    const RenderStats& stats() const { return stats_; }

    // The hovered and held widgets, for the buttons' looks.
    SceneObject* hovered = nullptr;
    SceneObject* held = nullptr;
    // The drop-down whose list is open, drawn over every widget, and the row
    // under the pointer (-1 when none).
    const SceneObject* openDropdown = nullptr;
    int openRow = -1;
    // The on-screen touch controls, drawn over the widgets when shown.
    const TouchControls* touch = nullptr;

    // Textures of sprites, creatives and materials, loaded on first use.
    TextureCache textures;
    // Models of the meshes that are not built in, loaded on first use.
    ModelCache models;
    // Reads the model a mesh name stands for into the shared buffers, once,
    // so that a frame that draws it reads no file; false for a built-in mesh,
    // which has no file.
    bool readModel(std::string_view mesh);

private:
    friend void drawAdOverlay(Renderer& renderer, const Canvas& canvas);
    friend void drawAdMark(Renderer& renderer, const ScreenRect& creative, const Canvas& canvas);
    static constexpr int kMaxGlyphs = 512;  // per label; more is cut off
    struct Glyph {
        float u0, v0, u1, v1;
        float width, height, bearingX, bearingY, advance;
    };
    // The lit pass over the view's batches, then the particles.
    void drawMeshes(const Mat4& viewProj, Quat cameraRotation, Vec3 eye);
    void drawWidgets(const Canvas& canvas);
    void quad(const ScreenRect& r, Color c);
    // The rectangle filled with the texture times the colour; `u1`, `v1` cut
    // the texture as the rectangle is cut (a fill amount below 1).
    void texturedQuad(const ScreenRect& r, Color c, unsigned texture, float u1 = 1, float v1 = 1);
    void label(const SceneObject& o, const ScreenRect& r, const Canvas& canvas);
    // One glyph's quad from x0 to x1 on the baseline, at `k` pixels a font
    // pixel, added to the text vertices; drawText draws them all in `ink`.
    void glyphQuad(const Glyph& gl, float x0, float x1, float baseline, float k);
    void drawText(Color ink);
    // One line of text from the left edge of `r` (or centred in it), centred
    // vertically, cut at its right edge.
    void caption(std::string_view text, const ScreenRect& r, Color ink, float size, bool centred = false);
    void drawOpenList(const SceneObject& o, const Canvas& canvas);
    void drawTouchControls(const Canvas& canvas);
    // An image: colour times sprite, cut to its fill (Images.cpp).
    void image(const SceneObject& o, const Image& img, const Graphic* g, const ScreenRect& r, Color c);
    bool loadFont(const std::string& path);

    // The draw list's names: the built-in meshes, the model cache and the textures.
    struct Sources final : DrawSources {
        Renderer& r;
        explicit Sources(Renderer& owner) : r(owner) {}
        const BuiltinMesh* builtin(std::string_view name) const override;
        const ModelCache::Model* model(std::string_view name, const std::string*& why) override;
        unsigned texture(const std::string& file, const SceneObject& owner) override;
    };

    // One build of the lit program, for the key litProgram takes: a frame's
    // lights (so many directional, so many point, and which of them casts
    // the shadow), a texture or none, the deformation or none.
    struct LitProgram {
        unsigned key = 0, id = 0;
        int viewProj = -1, shadowMatrix = -1, shadowMap = -1, shadowBias = -1, factor = -1, ambient = -1;
        int surfaceEmissive = -1, shine = -1, eye = -1;
        int lightPos = -1, lightColor = -1, lightRange = -1;
        DeformUniforms deform;
    };
    // The build of that key, made the first time it is asked for; nullptr
    // when GL refuses it. The pointer is good until the next build.
    const LitProgram* litProgram(unsigned key);
    std::vector<LitProgram> litPrograms_;
    const char* glslVersion_ = "";

    unsigned uiProgram_ = 0;
    unsigned uiVao_ = 0, uiVbo_ = 0, fontTexture_ = 0;
    MeshBuffers buffers_;
    std::vector<BuiltinMesh> meshes_;
    Sources sources_{*this};
    DrawList list_;
    std::vector<DrawBatch> batches_;
    RenderStats stats_;
    std::array<Glyph, glyphs::kSlots> glyphs_{};  // slot by slot, as Glyphs.h orders them
    const Glyph& glyphOf(char32_t c) const;
    float fontPixels_ = 0, fontAscent_ = 0, fontLineHeight_ = 0;
    bool fontReady_ = false;
    // One label's glyph quads, kept so drawing text allocates nothing.
    std::vector<float> textVertices_;
    struct Locations {
        int screen, color, useTexture, texture;
    } at_{};
    // Effects and quality: the shadow map, the offscreen view with its
    // vignette, the particles, and the IK hands found this frame (their
    // model stands in for their own meshes).
    ShadowPass shadows_;
    PostProcess post_;
    ParticlePass particles_;
    std::array<const SceneObject*, 8> hands_{};
    std::array<bool, 8> handLeft_{};
    std::size_t handCount_ = 0;
};

}  // namespace engine::desktop
