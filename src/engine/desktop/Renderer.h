// Draws the current scene with GL: the meshes lit by the scene's lights (one
// of them casting a shadow), the hands and the particles, as the main camera
// sees them at the graphics level's resolution, with the vignette, then the
// widgets over them. Shaders and calls keep to what OpenGL ES 3.0 has as
// well, so the same code serves a phone.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/desktop/Layout.h"
#include "engine/desktop/Meshes.h"
#include "engine/desktop/Particles.h"
#include "engine/desktop/PostProcess.h"
#include "engine/desktop/Shadows.h"
#include "engine/desktop/Texture.h"
#include "platform/Color.h"

namespace engine::desktop {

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

    // The hovered and held widgets, for the buttons' looks.
    SceneObject* hovered = nullptr;
    SceneObject* held = nullptr;

    // Textures of sprites and creatives, loaded on first use.
    TextureCache textures;

private:
    static constexpr int kMaxGlyphs = 512;  // per label; more is cut off
    struct Glyph {
        float u0, v0, u1, v1;
        float width, height, bearingX, bearingY, advance;
    };
    void drawMeshes(const Canvas& canvas);
    void drawHands();  // Hands.cpp; with the mesh program in use
    void drawWidgets(const Canvas& canvas);
    void quad(const ScreenRect& r, Color c);
    // The rectangle filled with the texture times the colour; `u1`, `v1` cut
    // the texture as the rectangle is cut (a fill amount below 1).
    void texturedQuad(const ScreenRect& r, Color c, unsigned texture, float u1 = 1, float v1 = 1);
    void label(const SceneObject& o, const ScreenRect& r, const Canvas& canvas);
    const BuiltinMesh* mesh(const std::string& name) const;
    bool loadFont(const std::string& path);

    unsigned meshProgram_ = 0, uiProgram_ = 0;
    unsigned meshVao_ = 0, meshVbo_ = 0, uiVao_ = 0, uiVbo_ = 0, fontTexture_ = 0;
    std::vector<BuiltinMesh> meshes_;
    std::array<Glyph, 96> glyphs_{};  // ' ' to '~', then the stand-in for any other
    float fontPixels_ = 0, fontAscent_ = 0, fontLineHeight_ = 0;
    bool fontReady_ = false;
    // One label's glyph quads, kept so drawing text allocates nothing.
    std::vector<float> textVertices_;
    struct Locations {
        int model, viewProj, normal, base, emissive, ambient, lightCount, lightPos, lightColor, lightRange;
        int screen, color, useTexture, texture;
    } at_{};
    std::vector<const SceneObject*> warned_;  // objects whose missing mesh was reported
    // Effects and quality: the shadow map, the offscreen view with its
    // vignette, the particles, and the IK hands found this frame.
    ShadowPass shadows_;
    PostProcess post_;
    ParticlePass particles_;
    std::array<const SceneObject*, 8> hands_{};
    std::array<bool, 8> handLeft_{};
    std::size_t handCount_ = 0;
};

}  // namespace engine::desktop
