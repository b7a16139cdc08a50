#include "engine/desktop/Shadows.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/Engine.h"
#include "platform/Blend.h"
#include "platform/Render.h"

namespace engine::desktop {
namespace {

// After kDeformGlsl, the lit pass's morphs and skin, so a model's shadow
// moves as it does.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uMvp;
void main() {
    vec3 n = vec3(0.0);
    gl_Position = uMvp * vec4(deformed(aPosition, n), 1.0);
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

const BuiltinMesh* builtin(const std::vector<BuiltinMesh>& meshes, const std::string& name) {
    for (const BuiltinMesh& m : meshes)
        if (name == m.name) return &m;
    return nullptr;
}

// The first object of that name in `o`'s subtree, depth first.
SceneObject* descendant(const SceneObject& o, std::string_view name) {
    for (SceneObject* c : o.children()) {
        if (c->name() == name && !c->destroyQueued()) return c;
        if (SceneObject* d = descendant(*c, name)) return d;
    }
    return nullptr;
}

}  // namespace

const std::string* drawnMesh(const SceneObject& o, const SkinnedMeshRenderer*& skinned) {
    skinned = nullptr;
    if (!o.activeInHierarchy() || o.destroyQueued()) return nullptr;
    Ref<SkinnedMeshRenderer> sk = o.getComponent<SkinnedMeshRenderer>();
    if (sk && sk->isActiveAndEnabled()) skinned = sk.get();
    Ref<MeshRenderer> mr = o.getComponent<MeshRenderer>();
    if (mr && mr->isActiveAndEnabled()) return &mr->mesh;
    // A skinned renderer without a mesh name has nothing to draw.
    return skinned && !skinned->mesh.empty() ? &skinned->mesh : nullptr;
}

const std::string* deformModel(const SceneObject& o, const ModelCache::Model& model,
                               const SkinnedMeshRenderer* skinned, Vec3 at, Quat q, Vec3 s,
                               float (&weights)[ModelCache::kMaxMorphs],
                               std::array<Mat4, ModelCache::kMaxJoints>& joints) {
    // A target the file names takes the weight of the shape of that name;
    // unnamed targets go by index. 100 is the whole offset.
    std::fill(std::begin(weights), std::end(weights), 0.f);
    for (int t = 0; skinned && t < model.morphCount; ++t) {
        const auto ti = static_cast<std::size_t>(t);
        const int shape = ti < model.morphNames.size() && !model.morphNames[ti].empty()
                              ? skinned->blendShapeIndex(model.morphNames[ti])
                              : t;
        if (shape >= 0 && static_cast<std::size_t>(shape) < skinned->weights.size())
            weights[t] = skinned->weights[static_cast<std::size_t>(shape)] / 100.f;
    }
    // Joints follow the objects of their names below the model's object.
    const std::string* missing = nullptr;
    if (model.joints.empty()) return missing;
    const Mat4 toMesh = inversePose(at, q, s);
    for (std::size_t j = 0; j < model.joints.size() && j < joints.size(); ++j) {
        const ModelCache::Joint& joint = model.joints[j];
        const SceneObject* bone = descendant(o, joint.name);
        if (!bone) {
            if (!missing) missing = &joint.name;
            joints[j] = Mat4::identity();
            continue;
        }
        joints[j] = toMesh * pose(bone->position(), bone->rotation(), bone->lossyScale()) * joint.inverseBind;
    }
    return missing;
}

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
    depthProgram_ = compileProgram(glslVersion, kDepthVertex, kDepthFragment, "shadow", kDeformGlsl);
    if (!depthProgram_) return false;
    atMvp_ = glGetUniformLocation(depthProgram_, "uMvp");
    atMorph_ = glGetUniformLocation(depthProgram_, "uMorph");
    atSkinned_ = glGetUniformLocation(depthProgram_, "uSkinned");
    atJoints_ = glGetUniformLocation(depthProgram_, "uJoints");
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

bool ShadowPass::render(bool enabled, unsigned meshVao, const std::vector<BuiltinMesh>& meshes, ModelCache& models,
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
        const SkinnedMeshRenderer* skinned = nullptr;
        const std::string* name = drawnMesh(*o, skinned);
        if (!name) continue;
        Vec3 s;
        const Mat4 m = drawnPose(*o, &s);
        // Half the mesh's widest span: the plane is 10 units across, the others
        // 2 at most; a model as far as its vertices reach (its stand-in box's
        // when it cannot be used).
        float span = *name == "Plane" ? 5.f : 1.f;
        if (!builtin(meshes, *name)) {
            const std::string* why = nullptr;
            if (const ModelCache::Model* model = models.get(*name, why)) span = std::max(model->reach, 1e-3f);
        }
        const float reach = length(s) * span;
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
    glUniform4f(atMorph_, 0, 0, 0, 0);
    glUniform1i(atSkinned_, 0);
    bool builtinBound = true;
    for (SceneObject* o : Engine::current().objects()) {
        const SkinnedMeshRenderer* skinned = nullptr;
        const std::string* name = drawnMesh(*o, skinned);
        if (!name || std::find(skip.begin(), skip.end(), o) != skip.end()) continue;
        const BuiltinMesh* m = builtin(meshes, *name);
        const ModelCache::Model* model = nullptr;
        if (!m) {
            const std::string* why = nullptr;
            model = models.get(*name, why);
            if (!model) m = meshes.empty() ? nullptr : &meshes[0];  // the stand-in box casts its shadow too
        }
        Vec3 s;
        const Mat4 placed = drawnPose(*o, &s);
        const Mat4 mvp = lightViewProj_ * placed;
        glUniformMatrix4fv(atMvp_, 1, GL_FALSE, mvp.m);
        if (model) {
            float w[ModelCache::kMaxMorphs];
            const Vec3 at{placed.at(0, 3), placed.at(1, 3), placed.at(2, 3)};
            deformModel(*o, *model, skinned, at, o->rotation(), s, w, joints_);
            glUniform4f(atMorph_, w[0], w[1], w[2], w[3]);
            const bool skin = !model->joints.empty();
            glUniform1i(atSkinned_, skin ? 1 : 0);
            if (skin)
                glUniformMatrix4fv(atJoints_, static_cast<GLsizei>(model->joints.size()), GL_FALSE, joints_[0].m);
            glBindVertexArray(model->vao);
            for (const ModelCache::Part& part : model->parts)
                glDrawElements(GL_TRIANGLES, part.count, GL_UNSIGNED_INT,
                               reinterpret_cast<void*>(static_cast<std::size_t>(part.first) * sizeof(unsigned)));
            builtinBound = false;
        } else if (m) {
            if (!builtinBound) {
                glUniform4f(atMorph_, 0, 0, 0, 0);
                glUniform1i(atSkinned_, 0);
                glBindVertexArray(meshVao);
                builtinBound = true;
            }
            glDrawArrays(GL_TRIANGLES, m->first, m->count);
        }
    }
    glBindVertexArray(0);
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
