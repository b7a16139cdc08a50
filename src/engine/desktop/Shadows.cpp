#include "engine/desktop/Shadows.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Engine.h"
#include "platform/Render.h"

namespace engine::desktop {
namespace {

const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uMvp;
void main() { gl_Position = uMvp * vec4(aPosition, 1.0); }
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

bool drawn(const SceneObject& o, const MeshRenderer*& mr) {
    if (!o.activeInHierarchy() || o.destroyQueued()) return false;
    Ref<MeshRenderer> r = o.getComponent<MeshRenderer>();
    mr = r.get();
    return mr && mr->isActiveAndEnabled();
}

const BuiltinMesh* find(const std::vector<BuiltinMesh>& meshes, const std::string& name) {
    for (const BuiltinMesh& m : meshes)
        if (name == m.name) return &m;
    return meshes.empty() ? nullptr : &meshes[0];  // the stand-in box casts its shadow too
}

}  // namespace

Mat4 drawnPose(const SceneObject& o, Vec3* scaleOut) {
    Vec3 s = o.lossyScale(), at = o.position();
    if (Ref<MeshSize> ms = o.getComponent<MeshSize>()) {
        s = scale(s, ms->size);
        at = o.transformPoint(ms->center);
    }
    if (scaleOut) *scaleOut = s;
    return pose(at, o.rotation(), s);
}

bool ShadowPass::init(const char* glslVersion, unsigned meshProgram) {
    depthProgram_ = compileProgram(glslVersion, kDepthVertex, kDepthFragment, "shadow");
    if (!depthProgram_) return false;
    atMvp_ = glGetUniformLocation(depthProgram_, "uMvp");
    atMatrix_ = glGetUniformLocation(meshProgram, "uShadowMatrix");
    atSlot_ = glGetUniformLocation(meshProgram, "uShadowLight");
    atMap_ = glGetUniformLocation(meshProgram, "uShadowMap");
    glGenTextures(1, &map_);
    glBindTexture(GL_TEXTURE_2D, map_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kMapSize, kMapSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    // Compared in the sampler, filtered: a soft edge of four samples for free.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    ready_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ready_;
}

void ShadowPass::shutdown() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (map_) glDeleteTextures(1, &map_);
    if (depthProgram_) glDeleteProgram(depthProgram_);
    framebuffer_ = map_ = depthProgram_ = 0;
    ready_ = false;
}

bool ShadowPass::render(bool enabled, unsigned meshVao, const std::vector<BuiltinMesh>& meshes,
                        std::span<const SceneObject* const> skip) {
    light_ = nullptr;
    if (!enabled || !ready_) return false;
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

    // The map covers a sphere round every drawn mesh, so nothing falls outside it.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    int count = 0;
    for (SceneObject* o : Engine::current().objects()) {
        const MeshRenderer* mr = nullptr;
        if (!drawn(*o, mr)) continue;
        Vec3 s;
        const Mat4 m = drawnPose(*o, &s);
        // Half the mesh's widest span: the plane is 10 units across, the others 2 at most.
        const float reach = length(s) * (mr->mesh == "Plane" ? 5.f : 1.f);
        const Vec3 c{m.at(0, 3), m.at(1, 3), m.at(2, 3)};
        if (!std::isfinite(reach) || !std::isfinite(c.x + c.y + c.z)) continue;
        lo = {std::min(lo.x, c.x - reach), std::min(lo.y, c.y - reach), std::min(lo.z, c.z - reach)};
        hi = {std::max(hi.x, c.x + reach), std::max(hi.y, c.y + reach), std::max(hi.z, c.z + reach)};
        ++count;
    }
    if (count == 0) return false;
    const Vec3 centre = (lo + hi) * 0.5f;
    const float radius = std::max(length(hi - lo) * 0.5f, 1e-2f);

    const SceneObject& lightObject = *light_;
    Mat4 proj;
    Vec3 eye, dir;
    if (light->type == Light::Kind::Point) {
        eye = lightObject.position();
        dir = centre - eye;
        const float d = length(dir);
        // From inside the sphere the widest view there is; from outside, just the sphere.
        const float half = d > radius * 1.05f ? std::asin(radius / d) : 75.f * kPi / 180.f;
        const float n = std::max(d - radius, radius * 1e-3f), f = d + radius;
        const float tn = std::tan(std::min(half, 75.f * kPi / 180.f));
        proj.at(0, 0) = 1 / tn;
        proj.at(1, 1) = 1 / tn;
        proj.at(2, 2) = (f + n) / (f - n);
        proj.at(2, 3) = -2 * f * n / (f - n);
        proj.at(3, 2) = 1;
    } else {
        dir = lightObject.forward();
        eye = centre - normalize(dir) * (radius * 2);
        const float n = radius * 0.5f, f = radius * 3.5f;
        proj.at(0, 0) = 1 / radius;
        proj.at(1, 1) = 1 / radius;
        proj.at(2, 2) = 2 / (f - n);
        proj.at(2, 3) = -(f + n) / (f - n);
        proj.at(3, 3) = 1;
    }
    const Vec3 f = normalize(dir);
    if (dot(f, f) < 0.5f) return light_ = nullptr, false;
    const Quat rot = lookRotation(f, std::abs(f.y) > 0.99f ? Vec3::forward() : Vec3::up());
    lightViewProj_ = proj * viewFrom(eye, rot);

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, kMapSize, kMapSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Pushed back a little, so a surface does not shadow itself in stripes.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.f, 4.f);
    glUseProgram(depthProgram_);
    glBindVertexArray(meshVao);
    for (SceneObject* o : Engine::current().objects()) {
        const MeshRenderer* mr = nullptr;
        if (!drawn(*o, mr) || std::find(skip.begin(), skip.end(), o) != skip.end()) continue;
        const BuiltinMesh* m = find(meshes, mr->mesh);
        if (!m) continue;
        const Mat4 mvp = lightViewProj_ * drawnPose(*o);
        glUniformMatrix4fv(atMvp_, 1, GL_FALSE, mvp.m);
        glDrawArrays(GL_TRIANGLES, m->first, m->count);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void ShadowPass::bind(int slot) const {
    // Clip space to the map's [0, 1] texture and depth range.
    Mat4 bias = Mat4::identity();
    for (int i = 0; i < 3; ++i) bias.at(i, i) = 0.5f, bias.at(i, 3) = 0.5f;
    const Mat4 m = bias * lightViewProj_;
    glUniformMatrix4fv(atMatrix_, 1, GL_FALSE, m.m);
    glUniform1i(atSlot_, light_ ? slot : -1);
    glUniform1i(atMap_, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, map_);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace engine::desktop
