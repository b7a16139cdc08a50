// The vertex every mesh is drawn from, and the built-in meshes a
// MeshRenderer names: "Cube" (1x1x1), "Sphere" (diameter 1), "Capsule"
// (diameter 1, height 2), "Cylinder" (diameter 1, height 2), "Plane" (10x10,
// facing up), "Quad" (1x1, facing -z) and "CoarseCapsule" (the capsule with 8
// segments instead of 24, for small parts). Every mesh is indexed, its
// vertices shared by the triangles round them; the round ones come in
// several detail levels, so that one far away costs a few dozen vertices.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/desktop/GlSupport.h"

namespace engine::desktop {

// One vertex of any mesh, built-in or read from a model file: one layout, so
// every mesh lies in the same vertex buffer and a draw never switches
// buffers. Texture coordinates have (0, 0) at the top-left corner of an
// image; the colour multiplies the surface's (white where a mesh has none);
// a vertex of a skin follows up to four joints by its weights (65535 the
// whole), and a vertex whose weights are all 0 stays where the mesh has it.
struct MeshVertex {
    float position[3] = {};
    float normal[3] = {};
    float uv[2] = {};
    std::uint8_t color[4] = {255, 255, 255, 255};
    std::uint8_t joints[4] = {};
    std::uint16_t weights[4] = {};
    friend bool operator==(const MeshVertex&, const MeshVertex&) = default;
};
static_assert(sizeof(MeshVertex) == 48, "the vertex layout the shaders' attributes are set up for");

// An axis-aligned box; empty until a point is added.
struct Bounds {
    Vec3 min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
    bool empty() const { return min.x > max.x; }
    void add(Vec3 p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    void merge(const Bounds& b) {
        if (!b.empty()) add(b.min), add(b.max);
    }
    Vec3 centre() const { return (min + max) * 0.5f; }
    Vec3 extent() const { return (max - min) * 0.5f; }
};

// The box round `local` once `m` places it (still axis-aligned, so a turned
// box grows to hold its corners).
Bounds transformed(const Bounds& local, const Mat4& m);

// A run of triangles in the shared index buffer.
struct IndexRange {
    int first = 0, count = 0;
};

inline constexpr int kMaxDetailLevels = 6;

struct BuiltinMesh {
    const char* name = "";
    Bounds bounds;
    // Open surfaces are seen from both sides; closed ones only from outside,
    // so their far faces are not drawn.
    bool doubleSided = false;
    // Finest first. Level k (k > 0) stands in while the mesh's largest half
    // extent covers at most `coarseUpTo[k]` pixels on screen, where its
    // outline strays from a circle's by a pixel and a half at most.
    std::array<IndexRange, kMaxDetailLevels> detail{};
    std::array<float, kMaxDetailLevels> coarseUpTo{};
    int levels = 1;
    // The level to draw at a half extent of `pixels` on screen.
    int levelFor(float pixels) const {
        int k = 0;
        while (k + 1 < levels && pixels <= coarseUpTo[k + 1]) ++k;
        return k;
    }
};

// Appends every built-in mesh's vertices and triangles (indices into
// `vertices` as they are passed in, so already offset by what it held) and
// describes each in `meshes`; the ranges are into `indices`.
void builtinMeshes(std::vector<MeshVertex>& vertices, std::vector<std::uint32_t>& indices,
                   std::vector<BuiltinMesh>& meshes);

}  // namespace engine::desktop
