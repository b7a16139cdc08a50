// The built-in meshes a MeshRenderer names: "Cube" (1x1x1), "Sphere"
// (diameter 1), "Capsule" (diameter 1, height 2), "Cylinder" (diameter 1,
// height 2), "Plane" (10x10, facing up) and "Quad" (1x1, facing -z).
#pragma once

#include <vector>

namespace engine::desktop {

// A run of triangles in one vertex buffer of position and normal per vertex.
struct BuiltinMesh {
    const char* name;
    int first, count;
};

// Appends every built-in mesh to `vertices` (6 floats a vertex) and its run to `ranges`.
void builtinMeshes(std::vector<float>& vertices, std::vector<BuiltinMesh>& ranges);

}  // namespace engine::desktop
