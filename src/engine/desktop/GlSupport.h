// What every GL pass of the window shares: column-major matrices, the
// object and camera transforms, and compiling a shader pair with the version
// line chosen at start-up.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Math.h"
#include "platform/Physics.h"

namespace engine::desktop {

inline constexpr float kPi = 3.14159265358979f;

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
inline Mat4 pose(Vec3 p, Quat q, Vec3 s) {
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
inline Mat4 viewProjection(const Camera& cam, Vec3 eye, Quat rot, float aspect) {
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

// A program of the two shader bodies under `version` ("#version 330 core" or
// "#version 300 es"); 0, with the compiler's reason logged under `what`, when
// GL refuses either stage or the link.
// `vertexPrelude`, when given, goes before the vertex body (shared code
// such as kDeformGlsl).
unsigned compileProgram(const char* version, const char* vertex, const char* fragment, const char* what,
                        const char* vertexPrelude = nullptr);

// Texture units the programs read from: a surface's image, the shadow map,
// and a morphed model's targets' offsets.
inline constexpr int kBaseTextureUnit = 0, kShadowMapUnit = 1, kMorphUnit = 2;
// The uniform block binding the joint matrices of a skin are read through.
inline constexpr unsigned kJointsBinding = 0;

// Vertex shader code the lit pass and the shadow pass share, so a model's
// shadow moves as the model does. Its inputs are every mesh's vertex
// (MeshVertex) and, once per instance, the object's data (InstanceData);
// `placed` puts a mesh-space point in the world, `turned` a normal.
// Built with DEFORMS 1, `deformed` adds up to MAX_MORPHS morph targets'
// offsets (read from the model's float texture by vertex number) by their
// weights, then a skin of up to MAX_JOINTS joints (uMorphCount and uSkinned
// say whether a draw has either); with DEFORMS 0 it leaves the vertex as it
// is and reads neither, so the many draws of meshes at rest skip the work
// and the joints' attributes altogether.
inline constexpr const char* kDeformGlsl = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 6) in vec4 aModel0;
layout(location = 7) in vec4 aModel1;
layout(location = 8) in vec4 aModel2;
layout(location = 9) in vec3 aNormal0;
layout(location = 10) in vec3 aNormal1;
layout(location = 11) in vec3 aNormal2;
layout(location = 12) in vec4 aBaseColor;
layout(location = 13) in vec4 aEmissive;
#if DEFORMS
layout(location = 4) in uvec4 aJoints;
layout(location = 5) in vec4 aJointWeights;
uniform int uMorphCount;
uniform int uMorphBase;  // the model's first vertex in the shared buffer
uniform float uMorphWeights[MAX_MORPHS];
uniform highp sampler2D uMorphOffsets;
uniform int uSkinned;
layout(std140) uniform Joints {
    mat4 uJoints[MAX_JOINTS];
};
vec4 morphTexel(int i) {
    return texelFetch(uMorphOffsets, ivec2(i % MORPH_ROW, i / MORPH_ROW), 0);
}
#endif
// The mesh-space position of the vertex at `p` as morphs and skin place it;
// `n` moves and turns with them. A vertex the skin gives no weight stays
// where the mesh has it.
vec3 deformed(vec3 p, inout vec3 n) {
#if DEFORMS
    if (uMorphCount > 0) {
        int first = (gl_VertexID - uMorphBase) * uMorphCount * 2;
        for (int t = 0; t < MAX_MORPHS; ++t) {
            if (t >= uMorphCount) break;
            p += uMorphWeights[t] * morphTexel(first + 2 * t).xyz;
            n += uMorphWeights[t] * morphTexel(first + 2 * t + 1).xyz;
        }
    }
    if (uSkinned == 1) {
        if (dot(aJointWeights, vec4(1.0)) > 0.0) {
            mat4 skin = aJointWeights.x * uJoints[aJoints.x] + aJointWeights.y * uJoints[aJoints.y] +
                        aJointWeights.z * uJoints[aJoints.z] + aJointWeights.w * uJoints[aJoints.w];
            p = (skin * vec4(p, 1.0)).xyz;
            n = mat3(skin) * n;
        }
    }
#endif
    return p;
}
vec4 placed(vec3 p) {
    vec4 q = vec4(p, 1.0);
    return vec4(dot(aModel0, q), dot(aModel1, q), dot(aModel2, q), 1.0);
}
vec3 turned(vec3 n) {
    return mat3(aNormal0, aNormal1, aNormal2) * n;
}
)";

// kDeformGlsl after the limits it is written for (the model cache's), with
// or without the deformation.
std::string deformGlsl(int maxMorphs, int maxJoints, int morphRow, bool deforms);

// The uniforms kDeformGlsl reads, in one program (each -1 in a program
// built without the deformation).
struct DeformUniforms {
    int weights = -1, count = -1, base = -1, offsets = -1, skinned = -1;
    // Finds them in `program` and ties its sampler and joints to their unit
    // and binding; leaves the program in use.
    void find(unsigned program);
};

}  // namespace engine::desktop
