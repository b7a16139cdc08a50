#include "engine/desktop/Renderer.h"

#include <epoxy/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/Engine.h"
#include "platform/CameraShake.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/UI.h"

namespace engine::desktop {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kMaxLights = 4;
constexpr int kMaxGlyphs = 512;  // per label; more is cut off
constexpr int kAtlasSize = 512;
constexpr float kAtlasFontPixels = 40;

// Column-major, as GL takes it.
struct Mat4 {
    float m[16] = {};
    static Mat4 identity() {
        Mat4 r;
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
        return r;
    }
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    friend Mat4 operator*(const Mat4& a, const Mat4& b) {
        Mat4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += a.at(i, k) * b.at(k, j);
                r.at(i, j) = s;
            }
        return r;
    }
};

// Rotation, then scale per axis, placed at `p`.
Mat4 pose(Vec3 p, Quat q, Vec3 s) {
    Mat4 r = Mat4::identity();
    const Vec3 axes[3] = {q * Vec3{s.x, 0, 0}, q * Vec3{0, s.y, 0}, q * Vec3{0, 0, s.z}};
    for (int c = 0; c < 3; ++c) {
        r.at(0, c) = axes[c].x;
        r.at(1, c) = axes[c].y;
        r.at(2, c) = axes[c].z;
    }
    r.at(0, 3) = p.x;
    r.at(1, 3) = p.y;
    r.at(2, 3) = p.z;
    return r;
}

// The camera looks along its +z with +y up; GL's clip space is laid out the
// same way, so the projection needs no flip.
Mat4 viewProjection(const Camera& cam, Vec3 eye, Quat rot, float aspect) {
    const Quat inv = rot.inverse();
    Mat4 view = Mat4::identity();
    const Vec3 cols[3] = {inv * Vec3{1, 0, 0}, inv * Vec3{0, 1, 0}, inv * Vec3{0, 0, 1}};
    for (int c = 0; c < 3; ++c) {
        view.at(0, c) = cols[c].x;
        view.at(1, c) = cols[c].y;
        view.at(2, c) = cols[c].z;
    }
    const Vec3 t = inv * (-eye);
    view.at(0, 3) = t.x;
    view.at(1, 3) = t.y;
    view.at(2, 3) = t.z;
    const float n = std::max(cam.nearClipPlane, 1e-4f), f = std::max(cam.farClipPlane, n + 1e-3f);
    Mat4 proj;
    if (cam.orthographic) {
        const float s = std::max(cam.orthographicSize, 1e-4f);
        proj.at(0, 0) = 1 / (s * aspect);
        proj.at(1, 1) = 1 / s;
        proj.at(2, 2) = 2 / (f - n);
        proj.at(2, 3) = -(f + n) / (f - n);
        proj.at(3, 3) = 1;
    } else {
        const float tn = std::tan(std::clamp(cam.fieldOfView, 1.f, 179.f) * 0.5f * kPi / 180.f);
        proj.at(0, 0) = 1 / (tn * aspect);
        proj.at(1, 1) = 1 / tn;
        proj.at(2, 2) = (f + n) / (f - n);
        proj.at(2, 3) = -2 * f * n / (f - n);
        proj.at(3, 2) = 1;
    }
    return proj * view;
}

// ---- Built-in meshes: position and normal per vertex, triangles -------------

void vertex(std::vector<float>& v, Vec3 p, Vec3 n) {
    v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
}

void box(std::vector<float>& v) {
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (Vec3 n : normals) {
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 w = cross(n, u);
        const Vec3 c = n * 0.5f;
        const Vec3 q[4] = {c - u * 0.5f - w * 0.5f, c + u * 0.5f - w * 0.5f, c + u * 0.5f + w * 0.5f,
                           c - u * 0.5f + w * 0.5f};
        for (int i : {0, 1, 2, 0, 2, 3}) vertex(v, q[i], n);
    }
}

// A surface of revolution about y: `profile(t)` gives (radius, height, normal
// radial part, normal y part) for t from 0 (bottom) to 1 (top).
template <class Profile>
void lathe(std::vector<float>& v, int rings, int segments, Profile profile) {
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            auto at = [&](int ri, int sj) {
                float r, y, nr, ny;
                profile(static_cast<float>(ri) / static_cast<float>(rings), r, y, nr, ny);
                const float a = 2 * kPi * static_cast<float>(sj) / static_cast<float>(segments);
                const float c = std::cos(a), s = std::sin(a);
                vertex(v, {r * c, y, r * s}, normalize(Vec3{nr * c, ny, nr * s}));
            };
            at(i, j), at(i + 1, j), at(i + 1, j + 1);
            at(i, j), at(i + 1, j + 1), at(i, j + 1);
        }
}

void sphere(std::vector<float>& v, float radius, float stretch) {
    // `stretch` splits the sphere at its equator to make a capsule.
    lathe(v, 24, 24, [=](float t, float& r, float& y, float& nr, float& ny) {
        const float a = -kPi / 2 + t * kPi;
        nr = std::cos(a);
        ny = std::sin(a);
        r = radius * nr;
        y = radius * ny + (t < 0.5f ? -stretch : t > 0.5f ? stretch : 0);
    });
    if (stretch > 0)
        lathe(v, 1, 24, [=](float t, float& r, float& y, float& nr, float& ny) {
            r = radius, y = -stretch + 2 * stretch * t, nr = 1, ny = 0;
        });
}

void cylinder(std::vector<float>& v) {
    lathe(v, 1, 24, [](float t, float& r, float& y, float& nr, float& ny) { r = 0.5f, y = 2 * t - 1, nr = 1, ny = 0; });
    for (float side : {-1.f, 1.f})
        lathe(v, 1, 24, [=](float t, float& r, float& y, float& nr, float& ny) {
            r = side < 0 ? 0.5f * t : 0.5f * (1 - t), y = side, nr = 0, ny = side;
        });
}

void flat(std::vector<float>& v, float half, bool facingZ) {
    const Vec3 n = facingZ ? Vec3{0, 0, -1} : Vec3{0, 1, 0};
    auto p = [&](float a, float b) { return facingZ ? Vec3{a, b, 0} : Vec3{a, 0, b}; };
    const Vec3 q[4] = {p(-half, -half), p(half, -half), p(half, half), p(-half, half)};
    for (int i : {0, 1, 2, 0, 2, 3}) vertex(v, q[i], n);
}

const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormal;
out vec3 vWorld;
out vec3 vNormal;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormal * aNormal;
    gl_Position = uViewProj * world;
}
)";

const char* kMeshFragment = R"(
precision mediump float;
in vec3 vWorld;
in vec3 vNormal;
uniform vec4 uBase;
uniform vec3 uEmissive;
uniform vec3 uAmbient;
uniform int uLightCount;
uniform vec4 uLightPos[4];
uniform vec3 uLightColor[4];
uniform float uLightRange[4];
out vec4 fragColor;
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
        // Both faces are lit alike: the built-in meshes are seen from inside too.
        light += uLightColor[i] * abs(dot(n, normalize(toLight))) * fade;
    }
    fragColor = vec4(uBase.rgb * light + uEmissive, uBase.a);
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
void main() {
    float coverage = uUseTexture == 1 ? texture(uTexture, vUv).r : 1.0;
    fragColor = vec4(uColor.rgb, uColor.a * coverage);
}
)";

unsigned compile(const char* version, const char* vs, const char* fs, const char* what) {
    auto stage = [&](GLenum type, const char* body) -> GLuint {
        GLuint s = glCreateShader(type);
        const char* parts[3] = {version, "\n", body};
        glShaderSource(s, 3, parts, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
            Log::error(std::string(what) + " shader refused: " + log);
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    GLuint v = stage(GL_VERTEX_SHADER, vs), f = stage(GL_FRAGMENT_SHADER, fs);
    if (!v || !f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        Log::error(std::string(what) + " shaders do not link");
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace

bool Renderer::init(const char* glslVersion, const std::string& fontPath) {
    meshProgram_ = compile(glslVersion, kMeshVertex, kMeshFragment, "mesh");
    uiProgram_ = compile(glslVersion, kUiVertex, kUiFragment, "widget");
    if (!meshProgram_ || !uiProgram_) return false;
    auto u = [](unsigned p, const char* n) { return glGetUniformLocation(p, n); };
    at_ = {u(meshProgram_, "uModel"),     u(meshProgram_, "uViewProj"),   u(meshProgram_, "uNormal"),
           u(meshProgram_, "uBase"),      u(meshProgram_, "uEmissive"),   u(meshProgram_, "uAmbient"),
           u(meshProgram_, "uLightCount"), u(meshProgram_, "uLightPos"),  u(meshProgram_, "uLightColor"),
           u(meshProgram_, "uLightRange"), u(uiProgram_, "uScreen"),      u(uiProgram_, "uColor"),
           u(uiProgram_, "uUseTexture"),  u(uiProgram_, "uTexture")};

    std::vector<float> v;
    auto add = [&](const char* name, auto build) {
        const int first = static_cast<int>(v.size() / 6);
        build();
        meshes_.push_back({name, first, static_cast<int>(v.size() / 6) - first});
    };
    add("Cube", [&] { box(v); });
    add("Sphere", [&] { sphere(v, 0.5f, 0); });
    add("Capsule", [&] { sphere(v, 0.5f, 0.5f); });
    add("Cylinder", [&] { cylinder(v); });
    add("Plane", [&] { flat(v, 5, false); });
    add("Quad", [&] { flat(v, 0.5f, true); });
    glGenVertexArrays(1, &meshVao_);
    glBindVertexArray(meshVao_);
    glGenBuffers(1, &meshVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, meshVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));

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

    fontReady_ = loadFont(fontPath);
    return true;
}

bool Renderer::loadFont(const std::string& path) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib)) {
        Log::error("font \"" + path + "\": the font library does not start; labels are drawn as blocks");
        return false;
    }
    if (FT_New_Face(lib, path.c_str(), 0, &face)) {
        Log::error("font \"" + path + "\": cannot be read; labels are drawn as blocks");
        FT_Done_FreeType(lib);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(kAtlasFontPixels));
    std::vector<unsigned char> atlas(kAtlasSize * kAtlasSize, 0);
    int penX = 1, penY = 1, rowHeight = 0;
    for (int i = 0; i < static_cast<int>(glyphs_.size()); ++i) {
        const FT_ULong code = i < 95 ? static_cast<FT_ULong>(' ' + i) : '?';
        if (FT_Load_Char(face, code, FT_LOAD_RENDER)) continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        if (penX + w + 1 > kAtlasSize) penX = 1, penY += rowHeight + 1, rowHeight = 0;
        if (penY + h + 1 > kAtlasSize) break;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                atlas[static_cast<std::size_t>((penY + y) * kAtlasSize + penX + x)] = bm.buffer[y * bm.pitch + x];
        Glyph& g = glyphs_[static_cast<std::size_t>(i)];
        g.u0 = static_cast<float>(penX) / kAtlasSize;
        g.v0 = static_cast<float>(penY) / kAtlasSize;
        g.u1 = static_cast<float>(penX + w) / kAtlasSize;
        g.v1 = static_cast<float>(penY + h) / kAtlasSize;
        g.width = static_cast<float>(w);
        g.height = static_cast<float>(h);
        g.bearingX = static_cast<float>(face->glyph->bitmap_left);
        g.bearingY = static_cast<float>(face->glyph->bitmap_top);
        g.advance = static_cast<float>(face->glyph->advance.x) / 64.f;
        penX += w + 1;
        rowHeight = std::max(rowHeight, h);
    }
    fontPixels_ = kAtlasFontPixels;
    fontAscent_ = static_cast<float>(face->size->metrics.ascender) / 64.f;
    fontLineHeight_ = static_cast<float>(face->size->metrics.height) / 64.f;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    glGenTextures(1, &fontTexture_);
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

void Renderer::shutdown() {
    if (fontTexture_) glDeleteTextures(1, &fontTexture_);
    if (meshVbo_) glDeleteBuffers(1, &meshVbo_);
    if (uiVbo_) glDeleteBuffers(1, &uiVbo_);
    if (meshVao_) glDeleteVertexArrays(1, &meshVao_);
    if (uiVao_) glDeleteVertexArrays(1, &uiVao_);
    if (meshProgram_) glDeleteProgram(meshProgram_);
    if (uiProgram_) glDeleteProgram(uiProgram_);
    fontTexture_ = meshVbo_ = uiVbo_ = meshVao_ = uiVao_ = meshProgram_ = uiProgram_ = 0;
}

const Renderer::MeshRange* Renderer::mesh(const std::string& name) const {
    for (const MeshRange& m : meshes_)
        if (name == m.name) return &m;
    return nullptr;
}

void Renderer::draw(int widthPixels, int heightPixels) {
    glViewport(0, 0, widthPixels, heightPixels);
    glClearColor(0.06f, 0.07f, 0.09f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const Canvas canvas = canvasFor(widthPixels, heightPixels);
    drawMeshes(canvas);
    drawWidgets(canvas);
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
    int lights = 0;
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
    glBindVertexArray(meshVao_);
    for (SceneObject* o : Engine::current().objects()) {
        if (!o->activeInHierarchy() || o->destroyQueued()) continue;
        Ref<MeshRenderer> mr = o->getComponent<MeshRenderer>();
        if (!mr || !mr->isActiveAndEnabled()) continue;
        const MeshRange* m = mesh(mr->mesh);
        Color base{0.8f, 0.8f, 0.8f, 1}, emissive{0, 0, 0, 1};
        if (Ref<Material> mat = o->getComponent<Material>()) base = mat->baseColor, emissive = mat->emissive;
        if (!m) {
            // A visible stand-in, so the scene goes on and the fault shows.
            if (std::find(warned_.begin(), warned_.end(), o) == warned_.end()) {
                warned_.push_back(o);
                Log::error("mesh \"" + mr->mesh + "\" of " + o->path() + ": no such mesh; drawn as a magenta box");
            }
            m = &meshes_[0];
            base = {1, 0, 1, 1};
            emissive = {0.4f, 0, 0.4f, 1};
        }
        const Quat q = o->rotation();
        Vec3 s = o->lossyScale(), at = o->position();
        if (Ref<MeshSize> ms = o->getComponent<MeshSize>()) {
            s = scale(s, ms->size);
            at = o->transformPoint(ms->center);
        }
        const Mat4 model = pose(at, q, s);
        // The normal matrix of rotation-then-scale: rotation times inverse scale.
        float normal[9];
        const Vec3 inv{s.x != 0 ? 1 / s.x : 0, s.y != 0 ? 1 / s.y : 0, s.z != 0 ? 1 / s.z : 0};
        const Vec3 axes[3] = {q * Vec3{inv.x, 0, 0}, q * Vec3{0, inv.y, 0}, q * Vec3{0, 0, inv.z}};
        for (int c = 0; c < 3; ++c) normal[c * 3] = axes[c].x, normal[c * 3 + 1] = axes[c].y, normal[c * 3 + 2] = axes[c].z;
        glUniformMatrix4fv(at_.model, 1, GL_FALSE, model.m);
        glUniformMatrix3fv(at_.normal, 1, GL_FALSE, normal);
        glUniform4f(at_.base, base.r, base.g, base.b, base.a);
        glUniform3f(at_.emissive, emissive.r, emissive.g, emissive.b);
        glDrawArrays(GL_TRIANGLES, m->first, m->count);
    }
}

void Renderer::quad(const ScreenRect& r, Color c) {
    const float v[24] = {r.x0, r.y0, 0, 0, r.x1, r.y0, 0, 0, r.x1, r.y1, 0, 0,
                         r.x0, r.y0, 0, 0, r.x1, r.y1, 0, 0, r.x0, r.y1, 0, 0};
    glUniform4f(at_.color, c.r, c.g, c.b, c.a);
    glUniform1i(at_.useTexture, 0);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof v, v);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

namespace {
Color shade(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
}  // namespace

void Renderer::drawWidgets(const Canvas& canvas) {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram_);
    glUniform2f(at_.screen, canvas.width, canvas.height);
    glUniform1i(at_.texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    ScreenRect r;
    for (SceneObject* o : Engine::current().objects()) {
        if (!o->activeInHierarchy() || o->destroyQueued() || !layoutRect(*o, canvas, r)) continue;
        Ref<Graphic> g = o->getComponent<Graphic>();
        const Color color = g ? g->color : Color{1, 1, 1, 1};
        if (Ref<Image> img = o->getComponent<Image>(); img && img->isActiveAndEnabled()) {
            ScreenRect cut = r;
            if (g && g->fillMethod == Graphic::Fill::Vertical) cut.y1 = r.y0 + (r.y1 - r.y0) * img->fillAmount();
            else cut.x1 = r.x0 + (r.x1 - r.x0) * img->fillAmount();
            quad(cut, color);
        }
        if (Ref<Button> b = o->getComponent<Button>(); b && b->isActiveAndEnabled()) {
            const bool live = b->interactable;
            const float f = !live ? 0.45f : o == held ? 0.7f : o == hovered ? 1.15f : 1.f;
            Color c = shade(g ? g->color : Color{0.25f, 0.45f, 0.75f, 1}, f);
            c.r = std::min(c.r, 1.f), c.g = std::min(c.g, 1.f), c.b = std::min(c.b, 1.f);
            quad(r, c);
        }
        if (Ref<Slider> s = o->getComponent<Slider>(); s && s->isActiveAndEnabled()) {
            quad(r, shade(color, 0.35f));
            const float span = s->maxValue - s->minValue;
            const float t = span != 0 ? std::clamp((s->value() - s->minValue) / span, 0.f, 1.f) : 0.f;
            ScreenRect fill = r;
            fill.x1 = r.x0 + (r.x1 - r.x0) * t;
            quad(fill, color);
        }
        if (Ref<Text> t = o->getComponent<Text>(); t && t->isActiveAndEnabled() && !t->text().empty())
            label(*o, r, canvas);
    }
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void Renderer::label(const SceneObject& o, const ScreenRect& r, const Canvas& canvas) {
    Ref<Graphic> g = o.getComponent<Graphic>();
    Ref<Text> t = o.getComponent<Text>();
    // A label's ink is its graphic's colour; on a button, where that colour is
    // the button's, it is white.
    Color ink = g && !o.getComponent<Button>() && !o.getComponent<Image>() ? g->color : Color{1, 1, 1, 1};
    const float size = (g ? g->fontSize : 28.f) * canvas.scale;
    if (!fontReady_) {
        // No font: a block the size of one line shows where the text is.
        ScreenRect block = r;
        block.y0 = std::max(r.y0, (r.y0 + r.y1 - size) * 0.5f);
        block.y1 = std::min(r.y1, block.y0 + size);
        ink.a *= 0.5f;
        quad(block, ink);
        return;
    }
    const float k = size / fontPixels_;
    const float lineHeight = fontLineHeight_ * k;
    const float width = r.x1 - r.x0;
    const bool wrap = !g || g->wrap;
    const std::string_view text = t->text();
    auto glyphOf = [&](char c) -> const Glyph& {
        const auto u = static_cast<unsigned char>(c);
        return glyphs_[u >= 32 && u < 127 ? u - 32 : 95];
    };
    auto advance = [&](std::string_view s) {
        float w = 0;
        for (char c : s) w += glyphOf(c).advance * k;
        return w;
    };
    // Lines as spans of `text`, at most 64; each breaks at a newline or, when
    // wrapping, at the last blank that keeps it inside the rectangle.
    std::string_view lines[64];
    int count = 0;
    std::size_t start = 0;
    while (start <= text.size() && count < 64) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (wrap && advance(line) > width) {
            std::size_t cut = 0;
            for (std::size_t i = 0; i < line.size(); ++i)
                if (line[i] == ' ' && advance(line.substr(0, i)) <= width) cut = i;
            if (cut > 0) {
                line = line.substr(0, cut);
                end = start + cut;
            }
        }
        lines[count++] = line;
        if (end >= text.size()) break;
        start = end + 1;
    }
    textVertices_.clear();
    float baseline = (r.y0 + r.y1) * 0.5f + lineHeight * static_cast<float>(count) * 0.5f - fontAscent_ * k;
    const Graphic::Align align = g ? g->alignment : Graphic::Align::Center;
    for (int i = 0; i < count; ++i, baseline -= lineHeight) {
        const float w = advance(lines[i]);
        float x = align == Graphic::Align::Left ? r.x0 : align == Graphic::Align::Right ? r.x1 - w : (r.x0 + r.x1 - w) * 0.5f;
        for (char c : lines[i]) {
            const Glyph& gl = glyphOf(c);
            if (textVertices_.size() + 24 > textVertices_.capacity()) break;
            const float x0 = x + gl.bearingX * k, y1 = baseline + gl.bearingY * k;
            const float x1 = x0 + gl.width * k, y0 = y1 - gl.height * k;
            textVertices_.insert(textVertices_.end(), {x0, y0, gl.u0, gl.v1, x1, y0, gl.u1, gl.v1, x1, y1, gl.u1, gl.v0,
                                                       x0, y0, gl.u0, gl.v1, x1, y1, gl.u1, gl.v0, x0, y1, gl.u0, gl.v0});
            x += gl.advance * k;
        }
    }
    if (textVertices_.empty()) return;
    glUniform4f(at_.color, ink.r, ink.g, ink.b, ink.a);
    glUniform1i(at_.useTexture, 1);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(textVertices_.size() * sizeof(float)),
                    textVertices_.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(textVertices_.size() / 4));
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
