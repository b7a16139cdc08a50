#include "engine/desktop/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/Engine.h"
#include "engine/desktop/AdOverlay.h"
#include "engine/desktop/GlSupport.h"
#include "engine/desktop/Hands.h"
#include "platform/Blend.h"
#include "platform/CameraShake.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Quality.h"
#include "platform/Render.h"
#include "platform/UI.h"

namespace engine::desktop {
namespace {

constexpr int kMaxLights = 4;

// An sRGB channel as light, by the shaders' own curve (a square: near
// enough to sRGB's, and cheap where every pixel pays for it), so that a
// colour lit by white at full strength comes out as written.
float linearOf(float c) {
    const float k = std::clamp(c, 0.f, 1.f);
    return k * k;
}

// After kDeformGlsl. The object's colours, like every colour a scene file
// writes, and the vertex colours are sRGB: decoded here, once a vertex, so
// the lighting adds up light in linear terms.
const char* kMeshVertex = R"(
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out highp vec4 vShadow;
out vec4 vBase;
out vec3 vEmissive;
vec3 linear(vec3 c) { return c * c; }
void main() {
    vec3 n = aNormal;
    vec4 world = placed(deformed(aPosition, n));
    vWorld = world.xyz;
    vNormal = turned(n);
    vUv = aUv;
    vBase = vec4(linear(aBaseColor.rgb * aColor.rgb), aBaseColor.a * aColor.a);
    vEmissive = linear(aEmissive.rgb);
    vShadow = uShadowMatrix * world;
    gl_Position = uViewProj * world;
}
)";

// After the defines of the frame's lights: DIRECTIONAL and POINTS lights in
// that order in the arrays, SHADOWED the one the shadow map belongs to (-1
// for none), and TEXTURED. The loops run a number of times known when the
// program is built, so a software driver unrolls them and spends nothing on
// lights, shadows or textures a frame does not have; SHINY 0 leaves out the
// highlights, for the plain surfaces (rough through and through, no metal)
// of the built-in meshes and of models that have them.
// Every colour is linear here (the lights' and the ambient's decoded when
// they are set, a texture's as it is read); the sum is written sRGB-encoded,
// so that the view's eight bits a channel keep their steps fine in the dark
// and the composite shows it as it is.
// The surface is the glTF material's: a metal takes its colour into its
// highlights and has no diffuse colour of its own; roughness widens the
// highlight and dims it.
const char* kMeshFragment = R"(
precision mediump float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in highp vec4 vShadow;
in vec4 vBase;
in vec3 vEmissive;
uniform highp sampler2DShadow uShadowMap;
uniform highp float uShadowBias;
uniform vec4 uFactor;  // the surface's own colour, times the object's
uniform vec3 uSurfaceEmissive;
uniform vec2 uShine;  // roughness, metallic
uniform sampler2D uBaseTexture;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform vec3 uLightPos[4];  // towards a directional light, or a point light's place
uniform vec3 uLightColor[4];
uniform float uLightRange[4];
out vec4 fragColor;
// 0 in the map's shadow, 1 in its light or outside it.
float lit() {
    highp vec3 p = vShadow.xyz / vShadow.w;
    float s = texture(uShadowMap, vec3(p.xy, p.z - uShadowBias));
    return any(lessThan(p, vec3(0.0))) || any(greaterThan(p, vec3(1.0))) ? 1.0 : s;
}
void main() {
    vec4 base = vBase * uFactor;
#if TEXTURED
    vec4 t = texture(uBaseTexture, vUv);
    base *= vec4(t.rgb * t.rgb, t.a);
#endif
    vec3 n = normalize(vNormal);
    vec3 diffuse = base.rgb * (1.0 - uShine.y);
#if SHINY
    vec3 v = normalize(uEye - vWorld);
    // Both faces are lit alike: open surfaces are seen from either side.
    vec3 facing = dot(n, v) < 0.0 ? -n : n;
    float gloss = 1.0 - uShine.x;
    float power = exp2(gloss * 9.0 + 1.0);
    vec3 specular = mix(vec3(0.04), base.rgb, uShine.y) * (gloss * gloss * (power + 8.0) / 8.0);
    vec3 light = uAmbient * (diffuse + specular * 0.25);
#define HIGHLIGHT(l) (specular * pow(max(dot(facing, normalize(l + v)), 0.0), power))
#else
    vec3 light = uAmbient * diffuse;
#define HIGHLIGHT(l) vec3(0.0)
#endif
    for (int i = 0; i < DIRECTIONAL; ++i) {
        float f = abs(dot(n, uLightPos[i]));
        if (i == SHADOWED) f *= lit();
        light += uLightColor[i] * (diffuse + HIGHLIGHT(uLightPos[i])) * f;
    }
    for (int i = DIRECTIONAL; i < DIRECTIONAL + POINTS; ++i) {
        vec3 d = uLightPos[i] - vWorld;
        float dist = length(d);
        float fade = clamp(1.0 - dist / max(uLightRange[i], 1e-4), 0.0, 1.0);
        fade *= fade;
        if (i == SHADOWED) fade *= lit();
        vec3 l = d / max(dist, 1e-4);
        light += uLightColor[i] * (diffuse + HIGHLIGHT(l)) * (abs(dot(n, l)) * fade);
    }
    vec3 c = light + vEmissive + uSurfaceEmissive;
    fragColor = vec4(sqrt(clamp(c, 0.0, 1.0)), base.a);
}
)";

// The lit program's build for a frame's lights, a texture or none, and the
// deformation or none, as litProgram's key holds them.
constexpr unsigned kDeforms = 1, kTextured = 2, kShiny = 1u << 11;

// Whether a surface has highlights worth a pixel's work: a rough dielectric's are too faint to see.
bool shiny(const ModelCache::Surface& s) { return s.roughness < 0.95f || s.metallic > 0.f; }
unsigned lightingKey(int directional, int points, int shadowed) {
    return static_cast<unsigned>(directional) << 2 | static_cast<unsigned>(points) << 5 |
           static_cast<unsigned>(shadowed + 1) << 8;
}

const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
uniform vec2 uScreen;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUiFragment = R"(
precision mediump float;
in vec2 vUv;
uniform vec4 uColor;
uniform int uUseTexture;
uniform sampler2D uTexture;
out vec4 fragColor;
// uUseTexture: 0 a plain fill, 1 the glyph atlas's coverage, 2 a colour texture.
void main() {
    if (uUseTexture == 2) {
        fragColor = uColor * texture(uTexture, vUv);
        return;
    }
    float coverage = uUseTexture == 1 ? texture(uTexture, vUv).r : 1.0;
    fragColor = vec4(uColor.rgb, uColor.a * coverage);
}
)";

}  // namespace

bool Renderer::init(const char* glslVersion, const std::string& fontPath) {
    glslVersion_ = glslVersion;
    uiProgram_ = compileProgram(glslVersion, kUiVertex, kUiFragment, "widget");
    // The lit program every scene needs first: one light, no shadow.
    if (!uiProgram_ || !litProgram(lightingKey(1, 0, -1))) return false;
    if (!post_.init(glslVersion) || !particles_.init(glslVersion)) return false;
    models.placeholder = textures.check().id;
    if (!buffers_.init()) {
        Log::error("the mesh buffers cannot be made");
        return false;
    }
    // Without a shadow map the scene is still worth drawing.
    if (!shadows_.init(glslVersion)) Log::error("the shadow map cannot be made; drawn without shadows");
    auto u = [](unsigned p, const char* n) { return glGetUniformLocation(p, n); };
    at_ = {u(uiProgram_, "uScreen"), u(uiProgram_, "uColor"), u(uiProgram_, "uUseTexture"), u(uiProgram_, "uTexture")};
    glUseProgram(0);

    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    builtinMeshes(vertices, indices, meshes_);
    int firstIndex = 0;
    buffers_.add(vertices, indices, firstIndex);
    // The ranges count from the buffer's start; the built-in meshes are its first.
    for (BuiltinMesh& m : meshes_)
        for (int k = 0; k < m.levels; ++k) m.detail[static_cast<std::size_t>(k)].first += firstIndex;
    batches_.reserve(256);
    litPrograms_.reserve(16);

    glGenVertexArrays(1, &uiVao_);
    glBindVertexArray(uiVao_);
    glGenBuffers(1, &uiVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBufferData(GL_ARRAY_BUFFER, kMaxGlyphs * 6 * 4 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
    glBindVertexArray(0);
    textVertices_.reserve(kMaxGlyphs * 6 * 4);

    fontReady_ = loadFont(fontPath);
    return true;
}


void Renderer::shutdown() {
    textures.clear();
    models.clear();
    shadows_.shutdown();
    post_.shutdown();
    particles_.shutdown();
    buffers_.shutdown();
    if (fontTexture_) glDeleteTextures(1, &fontTexture_);
    if (uiVbo_) glDeleteBuffers(1, &uiVbo_);
    if (uiVao_) glDeleteVertexArrays(1, &uiVao_);
    for (const LitProgram& p : litPrograms_)
        if (p.id) glDeleteProgram(p.id);
    litPrograms_.clear();
    if (uiProgram_) glDeleteProgram(uiProgram_);
    fontTexture_ = uiVbo_ = uiVao_ = uiProgram_ = 0;
}

const Renderer::LitProgram* Renderer::litProgram(unsigned key) {
    for (const LitProgram& p : litPrograms_)
        if (p.key == key) return p.id ? &p : nullptr;
    // Built the first time a frame needs it; one the driver refuses is not
    // asked for again (its draws are left out, the refusal logged once).
    LitProgram p;
    p.key = key;
    const std::string defines = "#define DIRECTIONAL " + std::to_string(key >> 2 & 7) + "\n#define POINTS " +
                                std::to_string(key >> 5 & 7) + "\n#define SHADOWED " +
                                std::to_string(static_cast<int>(key >> 8 & 7) - 1) + "\n#define TEXTURED " +
                                std::to_string(key & kTextured ? 1 : 0) + "\n#define SHINY " +
                                std::to_string(key & kShiny ? 1 : 0) + "\n";
    const std::string fragment = defines + kMeshFragment;
    const std::string deform = deformGlsl(ModelCache::kMaxMorphs, ModelCache::kMaxJoints,
                                          ModelCache::kMorphTextureWidth, (key & kDeforms) != 0);
    p.id = compileProgram(glslVersion_, kMeshVertex, fragment.c_str(), "mesh", deform.c_str());
    if (p.id) {
        auto u = [&](const char* n) { return glGetUniformLocation(p.id, n); };
        p.viewProj = u("uViewProj");
        p.shadowMatrix = u("uShadowMatrix");
        p.shadowMap = u("uShadowMap");
        p.shadowBias = u("uShadowBias");
        p.factor = u("uFactor");
        p.surfaceEmissive = u("uSurfaceEmissive");
        p.shine = u("uShine");
        p.eye = u("uEye");
        p.ambient = u("uAmbient");
        p.lightPos = u("uLightPos");
        p.lightColor = u("uLightColor");
        p.lightRange = u("uLightRange");
        p.deform.find(p.id);
        glUniform1i(u("uBaseTexture"), kBaseTextureUnit);
        glUniform1i(p.shadowMap, kShadowMapUnit);
    }
    litPrograms_.push_back(p);
    return p.id ? &litPrograms_.back() : nullptr;
}

const BuiltinMesh* Renderer::Sources::builtin(std::string_view name) const {
    for (const BuiltinMesh& m : r.meshes_)
        if (name == m.name) return &m;
    return nullptr;
}

bool Renderer::readModel(std::string_view mesh) {
    if (Sources(*this).builtin(mesh)) return false;
    const std::string* why = nullptr;
    models.get(mesh, buffers_, why);
    return true;
}

const ModelCache::Model* Renderer::Sources::model(std::string_view name, const std::string*& why) {
    return r.models.get(name, r.buffers_, why);
}

unsigned Renderer::Sources::texture(const std::string& file, const SceneObject& owner) {
    return r.textures.get(file, owner).id;
}

// The frame's passes: the draw list gathered and built for the camera and
// the shadow's light, the shadow map, the 3D view offscreen at the quality
// level's resolution and samples (meshes, hands, particles), its composite
// with the vignette, then the widgets and the adverts at the window's own
// resolution.
void Renderer::draw(int widthPixels, int heightPixels) {
    const Quality::Level& q = Quality::current();
    const Canvas canvas = canvasFor(widthPixels, heightPixels);
    handCount_ = ikHands(hands_, handLeft_);
    list_.gather(sources_, std::span(hands_.data(), handCount_), std::span(handLeft_.data(), handCount_));
    stats_ = {};
    batches_.clear();
    Camera* cam = Camera::main();
    Mat4 vp;
    Quat rot;
    Vec3 eye{};
    if (cam) {
        const SceneObject& co = cam->object();
        // The shake moves the drawn camera only; the lens roll turns it about its view axis.
        eye = co.position();
        if (Ref<ImpulseListener> shake = co.getComponent<ImpulseListener>()) {
            const Vec3 local = shake->shakenLocalPosition();
            eye = co.parent() ? co.parent()->transformPoint(local) : local;
        }
        rot = co.rotation() * Quat::axisAngle({0, 0, 1}, cam->lensRoll * kPi / 180.f);
        const float aspect = canvas.width / canvas.height;
        vp = viewProjection(*cam, eye, rot, aspect);
        // The detail of round meshes goes by their size in the offscreen view's pixels.
        const float viewHeight = static_cast<float>(heightPixels) * (std::isfinite(q.renderScale) ? std::clamp(q.renderScale, 0.1f, 1.f) : 1.f);
        const float tn = std::tan(std::clamp(cam->fieldOfView, 1.f, 179.f) * 0.5f * kPi / 180.f);
        const float yScale = cam->orthographic ? 1 / std::max(cam->orthographicSize, 1e-4f) : 1 / tn;
        list_.build({vp, yScale * viewHeight * 0.5f, !cam->orthographic, eye}, false, true, batches_, stats_.view);
        CameraShape shape{eye, rot, cam->orthographic, cam->fieldOfView, cam->orthographicSize, aspect,
                          cam->nearClipPlane, cam->farClipPlane};
        shadows_.prepare(q.shadowMap, shape, list_);
        stats_.shadow = shadows_.stats();
    } else {
        shadows_.prepare(0, {}, list_);
    }
    buffers_.upload(list_.instances());
    buffers_.uploadJoints(list_.joints(), ModelCache::kMaxJoints);
    shadows_.render(buffers_, list_);
    post_.begin(widthPixels, heightPixels, q.renderScale, q.msaaSamples);
    if (cam) drawMeshes(vp, rot, eye);
    post_.finish(widthPixels, heightPixels, vignetteWeight());
    drawWidgets(canvas);
    drawAdOverlay(*this, canvas);
}

void Renderer::drawMeshes(const Mat4& vp, Quat rot, Vec3 eye) {
    // The first kMaxLights active lights, directional ones first.
    struct Lit {
        const SceneObject* object;
        const Light* light;
    };
    std::array<Lit, kMaxLights> found{};
    int lights = 0, directional = 0;
    for (SceneObject* o : Engine::current().objects()) {
        if (lights == kMaxLights) break;
        if (!o->activeInHierarchy()) continue;
        Ref<Light> l = o->getComponent<Light>();
        if (!l || !l->isActiveAndEnabled()) continue;
        found[static_cast<std::size_t>(lights++)] = {o, l.get()};
        directional += l->type == Light::Kind::Point ? 0 : 1;
    }
    std::stable_partition(found.begin(), found.begin() + lights,
                          [](const Lit& l) { return l.light->type != Light::Kind::Point; });
    float lightPos[kMaxLights * 3] = {}, lightColor[kMaxLights * 3] = {}, lightRange[kMaxLights] = {};
    int shadowed = -1;
    for (int i = 0; i < lights; ++i) {
        const Lit& l = found[static_cast<std::size_t>(i)];
        const bool point = l.light->type == Light::Kind::Point;
        const Vec3 p = point ? l.object->position() : -normalize(l.object->forward());
        lightPos[i * 3 + 0] = p.x, lightPos[i * 3 + 1] = p.y, lightPos[i * 3 + 2] = p.z;
        // A light's colour is written in sRGB, as every colour of a scene is; its intensity scales it as light.
        lightColor[i * 3 + 0] = linearOf(l.light->color.r) * l.light->intensity;
        lightColor[i * 3 + 1] = linearOf(l.light->color.g) * l.light->intensity;
        lightColor[i * 3 + 2] = linearOf(l.light->color.b) * l.light->intensity;
        lightRange[i] = l.light->range;
        if (l.object == shadows_.light()) shadowed = i;
    }
    // A scene without lights is still readable: a key light from above the viewer.
    if (lights == 0) {
        const Vec3 d = -normalize(rot * Vec3{0.3f, -1, 0.6f});
        lightPos[0] = d.x, lightPos[1] = d.y, lightPos[2] = d.z;
        lightColor[0] = lightColor[1] = lightColor[2] = linearOf(0.85f);
        lights = directional = 1;
    }
    const unsigned lighting = lightingKey(directional, lights - directional, shadowed);
    const Mat4 shadowMatrix = shadows_.mapMatrix();

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0 + kShadowMapUnit);
    glBindTexture(GL_TEXTURE_2D, shadows_.map());
    glActiveTexture(GL_TEXTURE0 + kBaseTextureUnit);
    buffers_.bind();
    // Batches come sorted so that each program and material is set once.
    const LitProgram* program = nullptr;
    unsigned key = ~0u;
    const ModelCache::Surface* surface = nullptr;
    unsigned texture = ~0u;
    for (const DrawBatch& b : batches_) {
        const unsigned want = lighting | (b.deformation >= 0 ? kDeforms : 0) | (b.texture ? kTextured : 0) |
                              (shiny(*b.surface) ? kShiny : 0);
        if (want != key) {
            key = want;
            program = litProgram(key);
            if (program) {
                glUseProgram(program->id);
                glUniformMatrix4fv(program->viewProj, 1, GL_FALSE, vp.m);
                glUniformMatrix4fv(program->shadowMatrix, 1, GL_FALSE, shadowMatrix.m);
                glUniform1f(program->shadowBias, shadows_.bias());
                glUniform3f(program->ambient, linearOf(0.25f), linearOf(0.25f), linearOf(0.28f));
                glUniform3f(program->eye, eye.x, eye.y, eye.z);
                glUniform3fv(program->lightPos, kMaxLights, lightPos);
                glUniform3fv(program->lightColor, kMaxLights, lightColor);
                glUniform1fv(program->lightRange, kMaxLights, lightRange);
                surface = nullptr;
            }
        }
        if (!program) continue;
        if (b.surface != surface) {
            surface = b.surface;
            // The models' factors are written as the colours they show
            // (as every colour of a scene is), so they are decoded like them.
            const float* c = surface->color;
            const float* e = surface->emissive;
            glUniform4f(program->factor, linearOf(c[0]), linearOf(c[1]), linearOf(c[2]), c[3]);
            glUniform3f(program->surfaceEmissive, linearOf(e[0]), linearOf(e[1]), linearOf(e[2]));
            glUniform2f(program->shine, surface->roughness, surface->metallic);
        }
        if (b.texture && b.texture != texture) {
            texture = b.texture;
            glBindTexture(GL_TEXTURE_2D, texture);
        }
        buffers_.draw(b, list_.deformations(), program->deform);
    }
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
    particles_.draw(vp, rot * Vec3{1, 0, 0}, rot * Vec3{0, 1, 0});
    glBindVertexArray(0);
}

void Renderer::readPixels(int widthPixels, int heightPixels, std::vector<unsigned char>& rgba) const {
    const auto w = static_cast<std::size_t>(widthPixels), h = static_cast<std::size_t>(heightPixels);
    std::vector<unsigned char> raw(w * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, widthPixels, heightPixels, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    rgba.resize(raw.size());
    for (std::size_t y = 0; y < h; ++y)
        std::copy_n(raw.data() + (h - 1 - y) * w * 4, w * 4, rgba.data() + y * w * 4);
}

}  // namespace engine::desktop

