#include "engine/desktop/Meshes.h"

#include <cmath>

namespace engine::desktop {
namespace {

// How far in pixels an outline may stray from a true circle's: about what
// an edge drawn without smoothing strays anyway.
constexpr float kOutlinePixels = 1.5f;

// Segments round the axis of each detail level of the round meshes, finest first.
constexpr int kRoundDetail[kMaxDetailLevels] = {24, 16, 12, 8, 6, 4};

// Builds one mesh's vertices and triangles, indices counted from its own
// first vertex until `finish` offsets them.
struct Builder {
    std::vector<MeshVertex>& vertices;
    std::vector<std::uint32_t>& indices;
    std::uint32_t base = static_cast<std::uint32_t>(vertices.size());

    std::uint32_t vertex(Vec3 p, Vec3 n, float u, float v) {
        MeshVertex m;
        m.position[0] = p.x, m.position[1] = p.y, m.position[2] = p.z;
        m.normal[0] = n.x, m.normal[1] = n.y, m.normal[2] = n.z;
        m.uv[0] = u, m.uv[1] = v;
        vertices.push_back(m);
        return static_cast<std::uint32_t>(vertices.size() - 1);
    }
    Vec3 at(std::uint32_t i) const {
        const float* p = vertices[i].position;
        return {p[0], p[1], p[2]};
    }
    // Corners in the order that makes (b - a) x (c - a) point out of the
    // surface; a triangle with two corners in one place is left out.
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const Vec3 pa = at(a), pb = at(b), pc = at(c);
        if (length(cross(pb - pa, pc - pa)) < 1e-9f) return;
        indices.insert(indices.end(), {a, b, c});
    }
};

// The corners of a face in the order q[0..3] go round, as texture corners:
// the image stands upright on the face.
constexpr float kCornerU[4] = {0, 1, 1, 0}, kCornerV[4] = {1, 1, 0, 0};

// Four corners with the image's corners on them, as two triangles wound so
// that the face's front is the side its normal points to.
void face(Builder& b, const Vec3 (&q)[4], Vec3 n) {
    std::uint32_t k[4];
    for (int i = 0; i < 4; ++i) k[i] = b.vertex(q[i], n, kCornerU[i], kCornerV[i]);
    if (dot(cross(q[1] - q[0], q[2] - q[0]), n) > 0) {
        b.triangle(k[0], k[1], k[2]);
        b.triangle(k[0], k[2], k[3]);
    } else {
        b.triangle(k[0], k[2], k[1]);
        b.triangle(k[0], k[3], k[2]);
    }
}

void box(Builder& b) {
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (Vec3 n : normals) {
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 w = cross(n, u);
        const Vec3 c = n * 0.5f;
        const Vec3 q[4] = {c - u * 0.5f - w * 0.5f, c + u * 0.5f - w * 0.5f, c + u * 0.5f + w * 0.5f,
                           c - u * 0.5f + w * 0.5f};
        face(b, q, n);
    }
}

// A surface of revolution about y: `profile(i)` gives ring i's (radius,
// height, normal's radial part, normal's y part) for i from 0 (bottom) to
// `rings` (top). The seam's vertices are doubled, so the image wraps once
// round the axis, its top row at the top.
template <class Profile>
void lathe(Builder& b, int rings, int segments, Profile profile) {
    const std::uint32_t first = static_cast<std::uint32_t>(b.vertices.size());
    for (int i = 0; i <= rings; ++i) {
        float r, y, nr, ny;
        profile(i, r, y, nr, ny);
        for (int j = 0; j <= segments; ++j) {
            const float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
            const float c = std::cos(a), s = std::sin(a);
            b.vertex({r * c, y, r * s}, normalize(Vec3{nr * c, ny, nr * s}),
                     static_cast<float>(j) / static_cast<float>(segments),
                     1 - static_cast<float>(i) / static_cast<float>(rings));
        }
    }
    const auto at = [&](int i, int j) { return first + static_cast<std::uint32_t>(i * (segments + 1) + j); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            b.triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            b.triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
}

// A sphere of `radius`, or with `stretch` a capsule: its halves moved apart
// by that much either way, joined by a straight band. The rings are as far
// apart as the segments, so that no direction's outline is finer than another's.
void roundBody(Builder& b, float radius, float stretch, int segments) {
    const int quarter = std::max((segments + 2) / 4, 1);  // rings from a pole to the equator
    const int rings = stretch > 0 ? 2 * quarter + 1 : 2 * quarter;
    lathe(b, rings, segments, [=](int i, float& r, float& y, float& nr, float& ny) {
        // Rings 0..quarter are the lower half up to its rim; with a band,
        // ring quarter + 1 is the upper half's rim, and so on up.
        const bool upper = stretch > 0 ? i > quarter : i >= quarter;
        const int k = stretch > 0 && upper ? i - 1 : i;
        const float a = -kPi / 2 + kPi * static_cast<float>(k) / static_cast<float>(2 * quarter);
        const bool pole = k == 0 || k == 2 * quarter;  // exactly on the axis, so its triangles fold to nothing
        nr = pole ? 0.f : std::cos(a);
        ny = pole ? (k == 0 ? -1.f : 1.f) : std::sin(a);
        r = radius * nr;
        y = radius * ny + (stretch > 0 ? (upper ? stretch : -stretch) : 0);
    });
}

void cylinder(Builder& b, int segments) {
    lathe(b, 1, segments, [](int i, float& r, float& y, float& nr, float& ny) {
        r = 0.5f, y = i == 0 ? -1.f : 1.f, nr = 1, ny = 0;
    });
    for (float side : {-1.f, 1.f})
        lathe(b, 1, segments, [=](int i, float& r, float& y, float& nr, float& ny) {
            // The bottom cap runs from its centre out, the top one from its rim in.
            r = (side < 0) == (i == 0) ? 0.f : 0.5f, y = side, nr = 0, ny = side;
        });
}

void flat(Builder& b, float half, bool facingZ) {
    const Vec3 n = facingZ ? Vec3{0, 0, -1} : Vec3{0, 1, 0};
    auto p = [&](float x, float y) { return facingZ ? Vec3{x, y, 0} : Vec3{x, 0, y}; };
    const Vec3 q[4] = {p(-half, -half), p(half, -half), p(half, half), p(-half, half)};
    face(b, q, n);
}

}  // namespace

Bounds transformed(const Bounds& local, const Mat4& m) {
    Bounds out;
    if (local.empty()) return out;
    const Vec3 c = local.centre(), e = local.extent();
    for (int row = 0; row < 3; ++row) {
        const float centre = m.at(row, 0) * c.x + m.at(row, 1) * c.y + m.at(row, 2) * c.z + m.at(row, 3);
        const float reach =
            std::abs(m.at(row, 0)) * e.x + std::abs(m.at(row, 1)) * e.y + std::abs(m.at(row, 2)) * e.z;
        (&out.min.x)[row] = centre - reach;
        (&out.max.x)[row] = centre + reach;
    }
    return out;
}

void builtinMeshes(std::vector<MeshVertex>& vertices, std::vector<std::uint32_t>& indices,
                   std::vector<BuiltinMesh>& meshes) {
    // One mesh of `levels` detail levels; `build(segments)` makes one level.
    auto add = [&](const char* name, bool doubleSided, const int* detail, int levels, auto build) {
        BuiltinMesh m;
        m.name = name;
        m.doubleSided = doubleSided;
        m.levels = levels;
        for (int k = 0; k < levels; ++k) {
            const std::size_t firstVertex = vertices.size();
            m.detail[static_cast<std::size_t>(k)].first = static_cast<int>(indices.size());
            Builder b{vertices, indices};
            build(b, detail[k]);
            m.detail[static_cast<std::size_t>(k)].count =
                static_cast<int>(indices.size()) - m.detail[static_cast<std::size_t>(k)].first;
            for (std::size_t v = firstVertex; v < vertices.size(); ++v)
                m.bounds.add({vertices[v].position[0], vertices[v].position[1], vertices[v].position[2]});
            // A chord of a circle of radius r cut in n strays r (1 - cos(pi / n)) from it.
            const float stray = 1 - std::cos(kPi / static_cast<float>(detail[k]));
            m.coarseUpTo[static_cast<std::size_t>(k)] = k == 0 ? 1e30f : kOutlinePixels / stray;
        }
        meshes.push_back(m);
    };
    const int one[1] = {0};
    add("Cube", false, one, 1, [](Builder& b, int) { box(b); });
    add("Sphere", false, kRoundDetail, kMaxDetailLevels, [](Builder& b, int n) { roundBody(b, 0.5f, 0, n); });
    add("Capsule", false, kRoundDetail, kMaxDetailLevels, [](Builder& b, int n) { roundBody(b, 0.5f, 0.5f, n); });
    // About a tenth of the triangles, for small parts seen close to nothing but
    // themselves (the hands' fingers): the software renderer pays per vertex.
    const int coarse[1] = {8};
    add("CoarseCapsule", false, coarse, 1, [](Builder& b, int n) { roundBody(b, 0.5f, 0.5f, n); });
    add("Cylinder", false, kRoundDetail, kMaxDetailLevels, [](Builder& b, int n) { cylinder(b, n); });
    add("Plane", true, one, 1, [](Builder& b, int) { flat(b, 5, false); });
    add("Quad", true, one, 1, [](Builder& b, int) { flat(b, 0.5f, true); });
}

}  // namespace engine::desktop
