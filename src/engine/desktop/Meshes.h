// The built-in meshes a MeshRenderer names: "Cube" (1x1x1), "Sphere"
// (diameter 1), "Capsule" (diameter 1, height 2), "Cylinder" (diameter 1,
// height 2), "Plane" (10x10, facing up), "Quad" (1x1, facing -z) and
// "CoarseCapsule" (the capsule with 8 segments instead of 24, for small parts).
#pragma once

#include <vector>

namespace engine::desktop {

// Floats a vertex of a mesh buffer holds: position, normal, texture coordinates.
inline constexpr int kMeshVertexFloats = 8;

// A run of triangles in one vertex buffer of position, normal and texture
// coordinates per vertex; (0, 0) is the top-left corner of an image.
struct BuiltinMesh {
    const char* name;
    int first, count;
};

// Appends every built-in mesh to `vertices` (kMeshVertexFloats a vertex) and its run to `ranges`.
void builtinMeshes(std::vector<float>& vertices, std::vector<BuiltinMesh>& ranges);

}  // namespace engine::desktop
