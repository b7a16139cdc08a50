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

// After kDeformGlsl.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormal;
uniform mat4 uShadowMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out highp vec4 vShadow;
void main() {
    vec3 n = aNormal;
    vec4 world = uModel * vec4(deformed(aPosition, n), 1.0);
    vWorld = world.xyz;
    vNormal = uNormal * n;
    vUv = aUv;
    vShadow = uShadowMatrix * world;
    gl_Position = uViewProj * world;
}
)";

const char* kMeshFragment = R"(
precision mediump float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in highp vec4 vShadow;
uniform int uShadowLight;  // the light the map belongs to, -1 for none
uniform highp sampler2DShadow uShadowMap;
uniform vec4 uBase;
uniform int uTextured;
uniform sampler2D uBaseTexture;
uniform vec3 uEmissive;
uniform vec3 uAmbient;
uniform int uLightCount;
uniform vec4 uLightPos[4];
uniform vec3 uLightColor[4];
uniform float uLightRange[4];
out vec4 fragColor;
// 0 in the map's shadow, 1 in its light or outside it.
float lit() {
    highp vec3 p = vShadow.xyz / vShadow.w;
    if (any(lessThan(p, vec3(0.0))) || any(greaterThan(p, vec3(1.0)))) return 1.0;
    return texture(uShadowMap, vec3(p.xy, p.z - 0.0015));
}
void main() {
    vec3 n = normalize(vNormal);
    vec3 light = uAmbient;
    for (int i = 0; i < 4; ++i) {
        if (i >= uLightCount) break;
        vec3 toLight;
        float fade = 1.0;
        if (uLightPos[i].w < 0.5) {
            toLight = -uLightPos[i].xyz;
        } else {
            vec3 d = uLightPos[i].xyz - vWorld;
            float dist = length(d);
            toLight = d / max(dist, 1e-4);
            fade = clamp(1.0 - dist / max(uLightRange[i], 1e-4), 0.0, 1.0);
            fade *= fade;
        }
        if (i == uShadowLight) fade *= lit();
        // Both faces are lit alike: the built-in meshes are seen from inside too.
        light += uLightColor[i] * abs(dot(n, normalize(toLight))) * fade;
    }
    vec4 base = uTextured == 1 ? uBase * texture(uBaseTexture, vUv) : uBase;
    fragColor = vec4(base.rgb * light + uEmissive, base.a);
}
)";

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
    meshProgram_ = compileProgram(glslVersion, kMeshVertex, kMeshFragment, "mesh", kDeformGlsl);
    uiProgram_ = compileProgram(glslVersion, kUiVertex, kUiFragment, "widget");
    if (!meshProgram_ || !uiProgram_) return false;
    if (!post_.init(glslVersion) || !particles_.init(glslVersion)) return false;
    // Without a shadow map the scene is still worth drawing.
    if (!shadows_.init(glslVersion, meshProgram_)) Log::error("the shadow map cannot be made; drawn without shadows");
    auto u = [](unsigned p, const char* n) { return glGetUniformLocation(p, n); };
    at_ = {u(meshProgram_, "uModel"),     u(meshProgram_, "uViewProj"),   u(meshProgram_, "uNormal"),
           u(meshProgram_, "uBase"),      u(meshProgram_, "uEmissive"),   u(meshProgram_, "uAmbient"),
           u(meshProgram_, "uLightCount"), u(meshProgram_, "uLightPos"),  u(meshProgram_, "uLightColor"),
           u(meshProgram_, "uLightRange"), u(uiProgram_, "uScreen"),      u(uiProgram_, "uColor"),
           u(uiProgram_, "uUseTexture"),  u(uiProgram_, "uTexture")};
    model_ = {u(meshProgram_, "uMorph"), u(meshProgram_, "uSkinned"), u(meshProgram_, "uJoints"),
              u(meshProgram_, "uTextured"), u(meshProgram_, "uBaseTexture")};
    glUseProgram(meshProgram_);
    glUniform1i(model_.baseTexture, 0);
    glUseProgram(0);

    std::vector<float> v;
    builtinMeshes(v, meshes_);
    glGenVertexArrays(1, &meshVao_);
    glBindVertexArray(meshVao_);
    glGenBuffers(1, &meshVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, meshVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    constexpr GLsizei kStride = kMeshVertexFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(6 * sizeof(float)));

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
    warned_.reserve(64);
    warnedBones_.reserve(64);

    fontReady_ = loadFont(fontPath);
    return true;
}


void Renderer::shutdown() {
    textures.clear();
    models.clear();
    shadows_.shutdown();
    post_.shutdown();
    particles_.shutdown();
    if (fontTexture_) glDeleteTextures(1, &fontTexture_);
    if (meshVbo_) glDeleteBuffers(1, &meshVbo_);
    if (uiVbo_) glDeleteBuffers(1, &uiVbo_);
    if (meshVao_) glDeleteVertexArrays(1, &meshVao_);
    if (uiVao_) glDeleteVertexArrays(1, &uiVao_);
    if (meshProgram_) glDeleteProgram(meshProgram_);
    if (uiProgram_) glDeleteProgram(uiProgram_);
    fontTexture_ = meshVbo_ = uiVbo_ = meshVao_ = uiVao_ = meshProgram_ = uiProgram_ = 0;
}

const BuiltinMesh* Renderer::mesh(const std::string& name) const {
    for (const BuiltinMesh& m : meshes_)
        if (name == m.name) return &m;
    return nullptr;
}

// The frame's passes: the shadow map, the 3D view offscreen at the quality
// level's resolution and samples (meshes, hands, particles), its composite
// with the vignette, then the widgets and the adverts at the window's own
// resolution.
void Renderer::draw(int widthPixels, int heightPixels) {
    const Quality::Level& q = Quality::current();
    const Canvas canvas = canvasFor(widthPixels, heightPixels);
    handCount_ = ikHands(hands_, handLeft_);
    shadows_.render(q.shadows, meshVao_, meshes_, models, std::span(hands_.data(), handCount_));
    post_.begin(widthPixels, heightPixels, q.renderScale, q.msaaSamples);
    drawMeshes(canvas);
    post_.finish(widthPixels, heightPixels, vignetteWeight());
    drawWidgets(canvas);
    drawAdOverlay(*this, canvas);
}

void Renderer::drawMeshes(const Canvas& canvas) {
    Camera* cam = Camera::main();
    if (!cam) return;
    const SceneObject& co = cam->object();
    // The shake moves the drawn camera only; the lens roll turns it about its view axis.
    Vec3 eye = co.position();
    if (Ref<ImpulseListener> shake = co.getComponent<ImpulseListener>()) {
        const Vec3 local = shake->shakenLocalPosition();
        eye = co.parent() ? co.parent()->transformPoint(local) : local;
    }
    const Quat rot = co.rotation() * Quat::axisAngle({0, 0, 1}, cam->lensRoll * kPi / 180.f);
    const Mat4 vp = viewProjection(*cam, eye, rot, canvas.width / canvas.height);

    float lightPos[kMaxLights * 4] = {}, lightColor[kMaxLights * 3] = {}, lightRange[kMaxLights] = {};
    int lights = 0, shadowSlot = -1;
    for (SceneObject* o : Engine::current().objects()) {
        if (lights == kMaxLights) break;
        if (!o->activeInHierarchy()) continue;
        Ref<Light> l = o->getComponent<Light>();
        if (!l || !l->isActiveAndEnabled()) continue;
        const bool point = l->type == Light::Kind::Point;
        const Vec3 p = point ? o->position() : o->forward();
        lightPos[lights * 4 + 0] = p.x, lightPos[lights * 4 + 1] = p.y, lightPos[lights * 4 + 2] = p.z;
        lightPos[lights * 4 + 3] = point ? 1.f : 0.f;
        lightColor[lights * 3 + 0] = l->color.r * l->intensity;
        lightColor[lights * 3 + 1] = l->color.g * l->intensity;
        lightColor[lights * 3 + 2] = l->color.b * l->intensity;
        lightRange[lights] = l->range;
        if (o == shadows_.light()) shadowSlot = lights;
        ++lights;
    }

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(meshProgram_);
    glUniformMatrix4fv(at_.viewProj, 1, GL_FALSE, vp.m);
    // A scene without lights is still readable: a key light from above the viewer.
    if (lights == 0) {
        const Vec3 d = normalize(rot * Vec3{0.3f, -1, 0.6f});
        lightPos[0] = d.x, lightPos[1] = d.y, lightPos[2] = d.z, lightPos[3] = 0;
        lightColor[0] = lightColor[1] = lightColor[2] = 0.85f;
        lights = 1;
    }
    glUniform3f(at_.ambient, 0.25f, 0.25f, 0.28f);
    glUniform1i(at_.lightCount, lights);
    glUniform4fv(at_.lightPos, kMaxLights, lightPos);
    glUniform3fv(at_.lightColor, kMaxLights, lightColor);
    glUniform1fv(at_.lightRange, kMaxLights, lightRange);
    shadows_.bind(shadowSlot);
    for (SceneObject* o : Engine::current().objects()) {
        if (!o->activeInHierarchy() || o->destroyQueued()) continue;
        Ref<MeshRenderer> mr = o->getComponent<MeshRenderer>();
        Ref<SkinnedMeshRenderer> skinned = o->getComponent<SkinnedMeshRenderer>();
        if (skinned && !skinned->isActiveAndEnabled()) skinned = {};
        // A skinned renderer without a mesh name has nothing to draw.
        const std::string* name = mr && mr->isActiveAndEnabled() ? &mr->mesh
                                  : skinned && !skinned->mesh.empty() ? &skinned->mesh
                                                                      : nullptr;
        if (!name) continue;
        const auto handsEnd = hands_.begin() + static_cast<std::ptrdiff_t>(handCount_);
        if (std::find(hands_.begin(), handsEnd, o) != handsEnd) continue;  // the hands' model stands in for it
        const BuiltinMesh* m = mesh(*name);
        const ModelCache::Model* model = nullptr;
        const std::string* why = nullptr;
        if (!m) model = models.get(*name, why);
        Color base{0.8f, 0.8f, 0.8f, 1}, emissive{0, 0, 0, 1};
        Ref<Material> mat = o->getComponent<Material>();
        if (mat) base = mat->baseColor, emissive = mat->emissive;
        const TextureCache::Texture* texture =
            mat && !mat->texture.empty() ? &textures.get(mat->texture, *o) : nullptr;
        if (!m && !model) {
            // A visible stand-in, so the scene goes on and the fault shows.
            if (std::find(warned_.begin(), warned_.end(), o) == warned_.end()) {
                warned_.push_back(o);
                Log::error("mesh \"" + *name + "\" of " + o->path() + ": " + *why + "; drawn as a magenta box");
            }
            m = &meshes_[0];
            base = {1, 0, 1, 1};
            emissive = {0.4f, 0, 0.4f, 1};
            texture = nullptr;
        }
        const Quat q = o->rotation();
        Vec3 s = o->lossyScale(), at = o->position();
        if (Ref<MeshSize> ms = o->getComponent<MeshSize>()) {
            s = scale(s, ms->size);
            at = o->transformPoint(ms->center);
        }
        const Mat4 placed = pose(at, q, s);
        // The normal matrix of rotation-then-scale: rotation times inverse scale.
        float normal[9];
        const Vec3 inv{s.x != 0 ? 1 / s.x : 0, s.y != 0 ? 1 / s.y : 0, s.z != 0 ? 1 / s.z : 0};
        const Vec3 axes[3] = {q * Vec3{inv.x, 0, 0}, q * Vec3{0, inv.y, 0}, q * Vec3{0, 0, inv.z}};
        for (int c = 0; c < 3; ++c) normal[c * 3] = axes[c].x, normal[c * 3 + 1] = axes[c].y, normal[c * 3 + 2] = axes[c].z;
        glUniformMatrix4fv(at_.model, 1, GL_FALSE, placed.m);
        glUniformMatrix3fv(at_.normal, 1, GL_FALSE, normal);
        glUniform4f(at_.base, base.r, base.g, base.b, base.a);
        glUniform3f(at_.emissive, emissive.r, emissive.g, emissive.b);
        glUniform1i(model_.textured, texture ? 1 : 0);
        if (texture) glBindTexture(GL_TEXTURE_2D, texture->id);
        if (model) {
            drawModel(*o, *model, skinned.get(), base, at, q, s);
        } else {
            glUniform4f(model_.morph, 0, 0, 0, 0);
            glUniform1i(model_.skinned, 0);
            glBindVertexArray(meshVao_);
            glDrawArrays(GL_TRIANGLES, m->first, m->count);
        }
    }
    // The hands and particles are built-in shapes: no morph, skin or texture.
    glUniform4f(model_.morph, 0, 0, 0, 0);
    glUniform1i(model_.skinned, 0);
    glUniform1i(model_.textured, 0);
    glBindVertexArray(meshVao_);
    drawHands();
    particles_.draw(vp, rot * Vec3{1, 0, 0}, rot * Vec3{0, 1, 0});
    glBindVertexArray(0);
}

void Renderer::drawModel(const SceneObject& o, const ModelCache::Model& model, const SkinnedMeshRenderer* skinned,
                         Color base, Vec3 at, Quat q, Vec3 s) {
    // The shadow pass deforms the model the same way, so its shadow follows.
    float w[ModelCache::kMaxMorphs];
    const std::string* missing = deformModel(o, model, skinned, at, q, s, w, jointMatrices_);
    if (missing && std::find(warnedBones_.begin(), warnedBones_.end(), &o) == warnedBones_.end()) {
        warnedBones_.push_back(&o);
        Log::error("bone \"" + *missing + "\" of " + o.path() + ": no such object below it; drawn at rest");
    }
    glUniform4f(model_.morph, w[0], w[1], w[2], w[3]);
    const bool skin = !model.joints.empty();
    glUniform1i(model_.skinned, skin ? 1 : 0);
    if (skin)
        glUniformMatrix4fv(model_.joints, static_cast<GLsizei>(model.joints.size()), GL_FALSE, jointMatrices_[0].m);
    glBindVertexArray(model.vao);
    for (const ModelCache::Part& part : model.parts) {
        glUniform4f(at_.base, base.r * part.color[0], base.g * part.color[1], base.b * part.color[2],
                    base.a * part.color[3]);
        glDrawElements(GL_TRIANGLES, part.count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::size_t>(part.first) * sizeof(unsigned)));
    }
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

