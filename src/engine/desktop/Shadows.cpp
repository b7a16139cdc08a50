#include "engine/desktop/Shadows.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/desktop/MeshBuffers.h"
#include "platform/Log.h"
#include "platform/Render.h"

namespace engine::desktop {
namespace {

// After kDeformGlsl, the lit pass's morphs and skin, so a model's shadow
// moves as it does.
const char* kDepthVertex = R"(
uniform mat4 uViewProj;
void main() {
    vec3 n = vec3(0.0);
    gl_Position = uViewProj * placed(deformed(aPosition, n));
}
)";

const char* kDepthFragment = R"(
precision mediump float;
void main() {}
)";

// A view looking along `rot`'s +z from `eye`, as the camera's is built.
Mat4 viewFrom(Vec3 eye, Quat rot) {
    const Quat inv = rot.inverse();
    Mat4 v = Mat4::identity();
    const Vec3 cols[3] = {inv * Vec3{1, 0, 0}, inv * Vec3{0, 1, 0}, inv * Vec3{0, 0, 1}};
    for (int c = 0; c < 3; ++c) v.at(0, c) = cols[c].x, v.at(1, c) = cols[c].y, v.at(2, c) = cols[c].z;
    const Vec3 t = inv * (-eye);
    v.at(0, 3) = t.x, v.at(1, 3) = t.y, v.at(2, 3) = t.z;
    return v;
}

// The corners of the camera's view between two distances along it.
void sliceCorners(const CameraShape& c, float nearDepth, float farDepth, Vec3 (&out)[8]) {
    const float tn = std::tan(std::clamp(c.fieldOfView, 1.f, 179.f) * 0.5f * kPi / 180.f);
    int k = 0;
    for (float d : {nearDepth, farDepth}) {
        const float h = c.orthographic ? std::max(c.orthographicSize, 1e-4f) : d * tn;
        const float w = h * c.aspect;
        for (float sy : {-1.f, 1.f})
            for (float sx : {-1.f, 1.f}) out[k++] = c.eye + c.rotation * Vec3{sx * w, sy * h, d};
    }
}

// The seen objects' box, in the space `m` takes the world to, and the
// furthest any of them reaches along the camera's view.
Bounds seenBox(std::span<const DrawObject> objects, const Mat4& m, const CameraShape& c, float& furthest) {
    Bounds b;
    furthest = 0;
    const Vec3 forward = c.rotation * Vec3{0, 0, 1};
    const Vec3 reach{std::abs(forward.x), std::abs(forward.y), std::abs(forward.z)};
    for (const DrawObject& o : objects) {
        if (!o.seen) continue;
        b.merge(transformed(o.bounds, m));
        furthest = std::max(furthest, dot(forward, o.bounds.centre() - c.eye) + dot(reach, o.bounds.extent()));
    }
    return b;
}

bool overlaps(float lo0, float hi0, float lo1, float hi1) { return lo0 <= hi1 && lo1 <= hi0; }

// How far behind the map's depth a surface must lie to be in shadow, in
// world units, so that a lit surface does not shadow itself (with the
// slope-scaled offset the casters are drawn with).
constexpr float kShadowBias = 0.04f;

}  // namespace

bool fitShadow(const Light& light, const SceneObject& lightObject, const CameraShape& camera,
               std::span<const DrawObject> objects, int mapSize, ShadowFit& out) {
    const float nearClip = std::max(camera.nearClip, 1e-4f);
    const float farClip = std::max(camera.farClip, nearClip + 1e-3f);
    Mat4 proj;
    Mat4 view;
    if (light.type == Light::Kind::Point) {
        // Aimed at the part of the seen objects' box within the camera's view.
        float furthest = 0;
        const Bounds seen = seenBox(objects, Mat4::identity(), camera, furthest);
        if (seen.empty()) return false;
        Vec3 corners[8];
        sliceCorners(camera, nearClip, std::clamp(furthest, nearClip + 1e-3f, farClip), corners);
        Bounds slice;
        for (Vec3 p : corners) slice.add(p);
        Bounds box;
        box.min = {std::max(seen.min.x, slice.min.x), std::max(seen.min.y, slice.min.y), std::max(seen.min.z, slice.min.z)};
        box.max = {std::min(seen.max.x, slice.max.x), std::min(seen.max.y, slice.max.y), std::min(seen.max.z, slice.max.z)};
        if (box.empty()) return false;
        const Vec3 centre = box.centre();
        const float radius = std::max(length(box.extent()), 1e-2f);
        const Vec3 eye = lightObject.position();
        Vec3 dir = centre - eye;
        const float d = length(dir);
        if (d < 1e-4f) dir = lightObject.forward();
        // From inside the sphere the widest view there is; from outside, just the sphere.
        const float half = d > radius * 1.05f ? std::asin(radius / d) : 75.f * kPi / 180.f;
        const float tn = std::tan(std::min(half, 75.f * kPi / 180.f));
        const Vec3 fw = normalize(dir);
        if (dot(fw, fw) < 0.5f) return false;
        // The near plane as close to the light as the nearest caster in front
        // of it: a perspective's depth is finest near it, so a plane much
        // nearer would spend the map's precision on empty space. It stays
        // within a hundredth of the far plane.
        const float f = d + radius;
        float n = std::max(d - radius, 0.f);
        const Vec3 reachAlong{std::abs(fw.x), std::abs(fw.y), std::abs(fw.z)};
        for (const DrawObject& o : objects) {
            if (!o.casts) continue;
            const float along = dot(fw, o.bounds.centre() - eye), reach = dot(reachAlong, o.bounds.extent());
            if (along + reach > 0) n = std::min(n, along - reach);
        }
        n = std::clamp(n * 0.9f, f * 0.01f, f * 0.5f);
        proj.at(0, 0) = 1 / tn;
        proj.at(1, 1) = 1 / tn;
        proj.at(2, 2) = (f + n) / (f - n);
        proj.at(2, 3) = -2 * f * n / (f - n);
        proj.at(3, 2) = 1;
        view = viewFrom(eye, lookRotation(fw, std::abs(fw.y) > 0.99f ? Vec3::forward() : Vec3::up()));
        out.viewProj = proj * view;
        out.pixelsPerUnit = static_cast<float>(mapSize) * 0.5f / tn;
        out.perspective = true;
        // The map's depth (0 to 1) per unit along the light at the seen part's middle.
        const float at = std::max(d, n);
        out.bias = kShadowBias * f * n / ((f - n) * at * at);
        return std::isfinite(out.viewProj.m[0] + out.bias);
    }

    const Vec3 fw = normalize(lightObject.forward());
    if (dot(fw, fw) < 0.5f) return false;
    view = viewFrom({}, lookRotation(fw, std::abs(fw.y) > 0.99f ? Vec3::forward() : Vec3::up()));
    // In the light's space (x, y across the light, z along it): the seen
    // objects, and the slice of the camera's view that reaches them.
    float furthest = 0;
    const Bounds seen = seenBox(objects, view, camera, furthest);
    if (seen.empty()) return false;
    Vec3 corners[8];
    sliceCorners(camera, nearClip, std::clamp(furthest, nearClip + 1e-3f, farClip), corners);
    Bounds slice;
    for (Vec3 p : corners) slice.add(transformed(Bounds{p, p}, view).min);
    const float x0 = std::max(seen.min.x, slice.min.x), x1 = std::min(seen.max.x, slice.max.x);
    const float y0 = std::max(seen.min.y, slice.min.y), y1 = std::min(seen.max.y, slice.max.y);
    if (!(x0 <= x1 && y0 <= y1)) return false;
    float z1 = std::min(seen.max.z, slice.max.z), z0 = std::min(seen.min.z, z1);
    // Back towards the light, to every caster over that part of the view.
    for (const DrawObject& o : objects) {
        if (!o.casts) continue;
        const Bounds b = transformed(o.bounds, view);
        if (overlaps(b.min.x, b.max.x, x0, x1) && overlaps(b.min.y, b.max.y, y0, y1) && b.min.z <= z1)
            z0 = std::min(z0, b.min.z);
    }
    // Square, its size in steps of a fifth of an octave and its middle on
    // whole texels, so that the shadows' edges stand still while the view
    // moves a little.
    float half = std::max({(x1 - x0) * 0.5f, (y1 - y0) * 0.5f, 1e-2f});
    half = std::exp2(std::ceil(std::log2(half) * 5) / 5);
    const float texel = 2 * half / static_cast<float>(mapSize);
    const float cx = std::round((x0 + x1) * 0.5f / texel) * texel, cy = std::round((y0 + y1) * 0.5f / texel) * texel;
    const float margin = (z1 - z0) * 0.01f + 0.01f;
    z0 -= margin, z1 += margin;
    proj.at(0, 0) = 1 / half;
    proj.at(0, 3) = -cx / half;
    proj.at(1, 1) = 1 / half;
    proj.at(1, 3) = -cy / half;
    proj.at(2, 2) = 2 / (z1 - z0);
    proj.at(2, 3) = -(z1 + z0) / (z1 - z0);
    proj.at(3, 3) = 1;
    out.viewProj = proj * view;
    out.pixelsPerUnit = static_cast<float>(mapSize) * 0.5f / half;
    out.perspective = false;
    out.bias = kShadowBias / (z1 - z0);
    return std::isfinite(out.viewProj.m[0] + out.viewProj.m[14] + out.bias);
}

bool ShadowPass::init(const char* glslVersion) {
    for (int d = 0; d < 2; ++d) {
        const std::string prelude =
            deformGlsl(ModelCache::kMaxMorphs, ModelCache::kMaxJoints, ModelCache::kMorphTextureWidth, d == 1);
        Depth& depth = depth_[d];
        depth.id = compileProgram(glslVersion, kDepthVertex, kDepthFragment, "shadow", prelude.c_str());
        if (!depth.id) return false;
        depth.viewProj = glGetUniformLocation(depth.id, "uViewProj");
        depth.deform.find(depth.id);
    }
    glUseProgram(0);
    glGenTextures(1, &map_);
    glBindTexture(GL_TEXTURE_2D, map_);
    // Compared in the sampler, filtered: a soft edge of four samples for free.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &framebuffer_);
    ready_ = resize(1024);
    batches_.reserve(256);
    return ready_;
}

bool ShadowPass::resize(int mapSize) {
    size_ = mapSize;
    glBindTexture(GL_TEXTURE_2D, map_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, mapSize, mapSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

void ShadowPass::shutdown() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (map_) glDeleteTextures(1, &map_);
    for (Depth& d : depth_) {
        if (d.id) glDeleteProgram(d.id);
        d = {};
    }
    framebuffer_ = map_ = 0;
    ready_ = false;
}

bool ShadowPass::prepare(int mapSize, const CameraShape& camera, DrawList& list) {
    light_ = nullptr;
    batches_.clear();
    stats_ = {};
    if (mapSize <= 0 || !ready_) return false;
    if (mapSize != size_ && mapSize != refused_) {
        // A size the driver refuses is said once; the map keeps the last it took.
        const int previous = size_;
        if (!resize(mapSize)) {
            Log::error("the shadow map cannot have " + std::to_string(mapSize) + " texels a side; it keeps " +
                       std::to_string(previous));
            refused_ = mapSize;
            ready_ = resize(previous);
            if (!ready_) return false;
        }
    }
    const Light* light = nullptr;
    for (SceneObject* o : Engine::current().objects()) {
        if (!o->activeInHierarchy()) continue;
        Ref<Light> l = o->getComponent<Light>();
        if (l && l->isActiveAndEnabled() && l->shadows) {
            light = l.get();
            light_ = o;
            break;
        }
    }
    if (!light) return false;
    ShadowFit fit;
    if (!fitShadow(*light, *light_, camera, list.objects(), size_, fit)) return light_ = nullptr, false;
    lightViewProj_ = fit.viewProj;
    bias_ = fit.bias;
    // The sampler blurs the map's edges over a texel or two, so round meshes
    // cast from a coarser detail than the camera would give them there.
    list.build({fit.viewProj, fit.pixelsPerUnit * 0.5f, fit.perspective, light_->position()}, true, false, batches_,
               stats_);
    return true;
}

void ShadowPass::render(const MeshBuffers& buffers, const DrawList& list) {
    if (!light_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, size_, size_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // Pushed back a little, so a surface does not shadow itself in stripes.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.f, 4.f);
    buffers.bind();
    // The batches at rest come first, the deformed ones after.
    int bound = -1;
    for (const DrawBatch& b : batches_) {
        const int d = b.deformation >= 0 ? 1 : 0;
        if (d != bound) {
            bound = d;
            glUseProgram(depth_[d].id);
            glUniformMatrix4fv(depth_[d].viewProj, 1, GL_FALSE, lightViewProj_.m);
        }
        buffers.draw(b, list.deformations(), depth_[d].deform);
    }
    glBindVertexArray(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Mat4 ShadowPass::mapMatrix() const {
    // Clip space to the map's [0, 1] texture and depth range.
    Mat4 bias = Mat4::identity();
    for (int i = 0; i < 3; ++i) bias.at(i, i) = 0.5f, bias.at(i, 3) = 0.5f;
    return bias * lightViewProj_;
}

}  // namespace engine::desktop
