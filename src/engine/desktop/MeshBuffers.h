// Every mesh's vertices and triangles in one vertex buffer and one index
// buffer, read through one vertex array, so that a frame binds them once and
// a draw only names its run of indices (which count from the buffer's first
// vertex, as OpenGL ES 3.0 draws have no base vertex). Beside them, the
// per-object data of the frame's draws in a buffer of its own, read once per
// instance: each instanced draw reads its run of it.
#pragma once

#include <cstdint>
#include <span>

#include "engine/desktop/GlSupport.h"
#include "engine/desktop/Meshes.h"

namespace engine::desktop {

struct DrawBatch;
struct Deformation;

// What a draw knows of one object: where it is placed, how its normals turn,
// and its colours. Written for every drawn object each frame, into a buffer
// that is reused.
struct InstanceData {
    float model[12] = {};     // rows 0 to 2 of the matrix that places the mesh
    float normal[12] = {};    // the columns of the matrix that turns its normals (each fourth unused)
    float color[4] = {1, 1, 1, 1};
    float emissive[4] = {0, 0, 0, 0};  // added unlit; the fourth unused
};
static_assert(sizeof(InstanceData) == 128, "the layout the per-object attributes are set up for");

// The vertex attributes every program reads them from.
namespace attribute {
inline constexpr unsigned kPosition = 0, kNormal = 1, kUv = 2, kColor = 3, kJoints = 4, kWeights = 5;
inline constexpr unsigned kModel = 6;        // three rows: 6, 7, 8
inline constexpr unsigned kNormalMatrix = 9;  // three columns: 9, 10, 11
inline constexpr unsigned kBaseColor = 12, kEmissive = 13;
}  // namespace attribute

class MeshBuffers {
public:
    // False when GL refuses the buffers.
    bool init();
    void shutdown();
    // Appends a mesh: `indices` count from its own first vertex and are
    // stored offset to where its vertices land. Returns that first vertex;
    // `firstIndex` is where its indices start. The buffers grow as needed
    // (a copy on the driver's side); what was added before stays put.
    int add(std::span<const MeshVertex> vertices, std::span<const std::uint32_t> indices, int& firstIndex);
    // Replaces the frame's per-object data (the buffer grows when a frame has
    // more than any before).
    void upload(std::span<const InstanceData> instances);
    // Replaces the frame's joint matrices: `jointsPerObject` for each
    // skinned object, in the order of their first joints.
    void uploadJoints(std::span<const Mat4> joints, int jointsPerObject);
    // Binds the vertex array, the meshes and the per-object data, for draws
    // with a program of kDeformGlsl's inputs.
    void bind() const;
    // Points the per-object attributes at instance `first` of the upload; the
    // vertex array must be bound.
    void instancesFrom(int first) const;
    // Draws one batch with the program in use, whose deformation uniforms
    // are `uniforms`: its faces culled as it says, a deformed model's
    // weights, offsets and joints set for it alone.
    void draw(const DrawBatch& batch, std::span<const Deformation> deformations, const DeformUniforms& uniforms) const;
    // What the buffers hold, for the tests and the overlay.
    int vertices() const { return vertexCount_; }
    int indices() const { return indexCount_; }

private:
    void pointVertices() const;
    void bindJoints(int slot) const;
    unsigned vao_ = 0, vbo_ = 0, ebo_ = 0, instances_ = 0, joints_ = 0;
    int vertexCount_ = 0, vertexCapacity_ = 0, indexCount_ = 0, indexCapacity_ = 0, instanceCapacity_ = 0;
    int jointSlots_ = 0, jointSlotBytes_ = 0, jointsPerObject_ = 0;
    // What the last draw left set, so that a run of like draws sets nothing.
    mutable int facing_ = -1;
    mutable bool deformed_ = true;
};

}  // namespace engine::desktop
