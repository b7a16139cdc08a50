#include "engine/desktop/Meshes.h"

#include <cmath>

#include "engine/desktop/GlSupport.h"

namespace engine::desktop {
namespace {


void vertex(std::vector<float>& v, Vec3 p, Vec3 n, float u, float t) {
    v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, u, t});
}

// The corners of a face in the order q[0..3] go round, as texture corners:
// the image stands upright on the face.
constexpr float kCornerU[4] = {0, 1, 1, 0}, kCornerV[4] = {1, 1, 0, 0};

void box(std::vector<float>& v) {
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (Vec3 n : normals) {
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 w = cross(n, u);
        const Vec3 c = n * 0.5f;
        const Vec3 q[4] = {c - u * 0.5f - w * 0.5f, c + u * 0.5f - w * 0.5f, c + u * 0.5f + w * 0.5f,
                           c - u * 0.5f + w * 0.5f};
        for (int i : {0, 1, 2, 0, 2, 3}) vertex(v, q[i], n, kCornerU[i], kCornerV[i]);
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
                // The image wraps once round the axis, its top row at the top.
                vertex(v, {r * c, y, r * s}, normalize(Vec3{nr * c, ny, nr * s}),
                       static_cast<float>(sj) / static_cast<float>(segments),
                       1 - static_cast<float>(ri) / static_cast<float>(rings));
            };
            at(i, j), at(i + 1, j), at(i + 1, j + 1);
            at(i, j), at(i + 1, j + 1), at(i, j + 1);
        }
}

void sphere(std::vector<float>& v, float radius, float stretch, int detail = 24) {
    // `stretch` splits the sphere at its equator to make a capsule.
    lathe(v, detail, detail, [=](float t, float& r, float& y, float& nr, float& ny) {
        const float a = -kPi / 2 + t * kPi;
        nr = std::cos(a);
        ny = std::sin(a);
        r = radius * nr;
        y = radius * ny + (t < 0.5f ? -stretch : t > 0.5f ? stretch : 0);
    });
    if (stretch > 0)
        lathe(v, 1, detail, [=](float t, float& r, float& y, float& nr, float& ny) {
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
    for (int i : {0, 1, 2, 0, 2, 3}) vertex(v, q[i], n, kCornerU[i], kCornerV[i]);
}

}  // namespace

void builtinMeshes(std::vector<float>& vertices, std::vector<BuiltinMesh>& ranges) {
    auto add = [&](const char* name, auto build) {
        const int first = static_cast<int>(vertices.size() / kMeshVertexFloats);
        build();
        ranges.push_back({name, first, static_cast<int>(vertices.size() / kMeshVertexFloats) - first});
    };
    add("Cube", [&] { box(vertices); });
    add("Sphere", [&] { sphere(vertices, 0.5f, 0); });
    add("Capsule", [&] { sphere(vertices, 0.5f, 0.5f); });
    // A tenth of the triangles, for small parts seen close to nothing but
    // themselves (the hands' fingers): the software renderer pays per vertex.
    add("CoarseCapsule", [&] { sphere(vertices, 0.5f, 0.5f, 8); });
    add("Cylinder", [&] { cylinder(vertices); });
    add("Plane", [&] { flat(vertices, 5, false); });
    add("Quad", [&] { flat(vertices, 0.5f, true); });
}

}  // namespace engine::desktop
