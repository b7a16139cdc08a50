/*
 * Keeps all meshes in a shared vertex and index buffer, and the frame's instance data and joint
 * matrices in two more that are overwritten by each upload. `init` comes first and needs a current
 * GL context; `add` may then append meshes at any time outside a run of draws. A frame uploads its
 * instances and joints, calls `bind`, then draws its batches. `draw` skips state that the previous
 * draw left set, and `bind` resets that memory.
 */
#include "engine/desktop/MeshBuffers.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/desktop/DrawList.h"

namespace engine::desktop {
namespace {

// With a buffer bound, GL reads these pointer arguments as byte offsets into it.
void* at(std::size_t bytes) { return reinterpret_cast<void*>(bytes); }

// A buffer of `capacity` bytes holding the first `used` of `old`, which is deleted.
unsigned grown(unsigned old, std::size_t used, std::size_t capacity) {
    unsigned b = 0;
    glGenBuffers(1, &b);
    // The copy targets leave the element buffer binding alone, which belongs to whichever vertex
    // array is bound.
    glBindBuffer(GL_COPY_WRITE_BUFFER, b);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STATIC_DRAW);
    if (old && used > 0) {
        glBindBuffer(GL_COPY_READ_BUFFER, old);
        glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, static_cast<GLsizeiptr>(used));
    }
    // The result has a new name, so the vertex array must be pointed at it again; `add` does this
    // after growing.
    if (old) glDeleteBuffers(1, &old);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return b;
}

}  // namespace

bool MeshBuffers::init() {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &instances_);
    vertexCapacity_ = 1 << 14;
    indexCapacity_ = 1 << 16;
    vbo_ = grown(0, 0, static_cast<std::size_t>(vertexCapacity_) * sizeof(MeshVertex));
    ebo_ = grown(0, 0, static_cast<std::size_t>(indexCapacity_) * sizeof(std::uint32_t));
    instanceCapacity_ = 1024;
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(InstanceData)), nullptr,
                 GL_STREAM_DRAW);
    glBindVertexArray(vao_);
    // Needs `vao_` bound, and `vbo_` and `ebo_` already created, since the vertex array records
    // both.
    pointVertices();
    // The per-object attributes advance once per instance.
    for (unsigned a = attribute::kModel; a <= attribute::kEmissive; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    instancesFrom(0);
    // The vertex array is unbound while its element buffer is still attached, so it keeps that
    // binding.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // A program's joint block must be backed by a buffer even in draws that
    // skin nothing: one slot of identities to start with.
    GLint align = 256;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
    const int block = ModelCache::kMaxJoints * static_cast<int>(sizeof(Mat4));
    // Rounds the block up to a multiple of the alignment, because a bound range must start on one.
    // A 1000 byte block with alignment 256 takes 1255 / 256 = 4 units, or 1024 bytes.
    jointSlotBytes_ = (block + std::max(align, 1) - 1) / std::max(align, 1) * std::max(align, 1);
    jointsPerObject_ = ModelCache::kMaxJoints;
    glGenBuffers(1, &joints_);
    const std::vector<Mat4> identities(static_cast<std::size_t>(ModelCache::kMaxJoints), Mat4::identity());
    // `jointSlots_` is still 0 here, so this call also allocates the storage; `jointSlotBytes_`
    // has to be set before it.
    uploadJoints(identities, ModelCache::kMaxJoints);
    return vao_ && vbo_ && ebo_ && instances_ && joints_;
}

void MeshBuffers::shutdown() {
    const unsigned buffers[4] = {vbo_, ebo_, instances_, joints_};
    for (unsigned b : buffers)
        if (b) glDeleteBuffers(1, &b);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    // Zeroed names make a second call harmless, and zeroed capacities make a later `init` allocate
    // afresh.
    vao_ = vbo_ = ebo_ = instances_ = joints_ = 0;
    vertexCount_ = vertexCapacity_ = indexCount_ = indexCapacity_ = instanceCapacity_ = jointSlots_ = 0;
}

// The vertex array reads the vertex buffer as MeshVertex lays it out; the
// element buffer is part of the vertex array's state.
void MeshBuffers::pointVertices() const {
    constexpr GLsizei stride = sizeof(MeshVertex);
    // Each attribute pointer captures the buffer bound here, so this must precede them.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(attribute::kPosition);
    glVertexAttribPointer(attribute::kPosition, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(attribute::kNormal);
    glVertexAttribPointer(attribute::kNormal, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(attribute::kUv);
    glVertexAttribPointer(attribute::kUv, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(attribute::kColor);
    // Normalized: a byte of 255 reaches the program as 1.0.
    glVertexAttribPointer(attribute::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(MeshVertex, color)));
    glEnableVertexAttribArray(attribute::kJoints);
    // The integer form passes joint numbers unconverted, as they are indices and not quantities.
    glVertexAttribIPointer(attribute::kJoints, 4, GL_UNSIGNED_BYTE, stride, at(offsetof(MeshVertex, joints)));
    glEnableVertexAttribArray(attribute::kWeights);
    // Normalized as well, so 65535 is a full weight of 1.
    glVertexAttribPointer(attribute::kWeights, 4, GL_UNSIGNED_SHORT, GL_TRUE, stride,
                          at(offsetof(MeshVertex, weights)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
}

int MeshBuffers::add(std::span<const MeshVertex> vertices, std::span<const std::uint32_t> indices, int& firstIndex) {
    const int firstVertex = vertexCount_;
    const int nv = static_cast<int>(vertices.size()), ni = static_cast<int>(indices.size());
    bool moved = false;
    if (vertexCount_ + nv > vertexCapacity_) {
        // Doubling keeps repeated adds from copying every time. With 16000 of 16384 vertices used,
        // adding 1000 grows to 32768, while adding 40000 grows to exactly 56000.
        const int capacity = std::max(vertexCapacity_ * 2, vertexCount_ + nv);
        vbo_ = grown(vbo_, static_cast<std::size_t>(vertexCount_) * sizeof(MeshVertex),
                     static_cast<std::size_t>(capacity) * sizeof(MeshVertex));
        vertexCapacity_ = capacity;
        moved = true;
    }
    if (indexCount_ + ni > indexCapacity_) {
        const int capacity = std::max(indexCapacity_ * 2, indexCount_ + ni);
        ebo_ = grown(ebo_, static_cast<std::size_t>(indexCount_) * sizeof(std::uint32_t),
                     static_cast<std::size_t>(capacity) * sizeof(std::uint32_t));
        indexCapacity_ = capacity;
        moved = true;
    }
    // The vertex array still refers to the old buffers until this runs. It leaves no vertex array
    // bound, so `bind` must come before the next draw.
    if (moved) {
        glBindVertexArray(vao_);
        pointVertices();
        glBindVertexArray(0);
    }
    std::vector<std::uint32_t> offset(indices.begin(), indices.end());
    // A mesh landing at vertex 100 has its indices 0, 1, 2 stored as 100, 101, 102.
    for (std::uint32_t& i : offset) i += static_cast<std::uint32_t>(firstVertex);
    glBindBuffer(GL_COPY_WRITE_BUFFER, vbo_);
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(static_cast<std::size_t>(firstVertex) * sizeof(MeshVertex)),
                    static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data());
    glBindBuffer(GL_COPY_WRITE_BUFFER, ebo_);
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(static_cast<std::size_t>(indexCount_) * sizeof(std::uint32_t)),
                    static_cast<GLsizeiptr>(offset.size() * sizeof(std::uint32_t)), offset.data());
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    // Taken before the counts advance, so it names this mesh's first index. It is a position in
    // the index buffer, not a byte offset.
    firstIndex = indexCount_;
    vertexCount_ += nv;
    indexCount_ += ni;
    return firstVertex;
}

void MeshBuffers::upload(std::span<const InstanceData> instances) {
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    const int n = static_cast<int>(instances.size());
    if (n > instanceCapacity_) {
        instanceCapacity_ = std::max(instanceCapacity_ * 2, n);
        // New storage under the same name: the vertex array's attributes stay valid, unlike after
        // `grown`. The old contents go, which is fine as the whole frame is written next.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(static_cast<std::size_t>(instanceCapacity_) * sizeof(InstanceData)),
                     nullptr, GL_STREAM_DRAW);
    }
    if (n > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instances.size_bytes()), instances.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void MeshBuffers::uploadJoints(std::span<const Mat4> joints, int jointsPerObject) {
    // Nothing to upload leaves the earlier matrices in place, so the buffer always has storage
    // behind it after `init`.
    if (joints.empty() || jointsPerObject <= 0) return;
    // Slots are sized for kMaxJoints matrices, so `jointsPerObject` must not exceed that.
    const int objects = static_cast<int>(joints.size()) / jointsPerObject;
    glBindBuffer(GL_UNIFORM_BUFFER, joints_);
    if (objects > jointSlots_) {
        jointSlots_ = std::max(objects, jointSlots_ * 2);
        glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(jointSlots_) * jointSlotBytes_, nullptr, GL_STREAM_DRAW);
    }
    const std::size_t block = static_cast<std::size_t>(jointsPerObject) * sizeof(Mat4);
    // Without padding between slots the matrices already lie as the buffer wants them and go up in
    // one call. Otherwise each object is copied to its own slot: with 1000 byte blocks in 1024
    // byte slots, object 2 starts at 2048.
    if (static_cast<std::size_t>(jointSlotBytes_) == block) {
        glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(joints.size_bytes()), joints.data());
    } else {
        for (int i = 0; i < objects; ++i)
            glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(i) * jointSlotBytes_, static_cast<GLsizeiptr>(block),
                            joints.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(jointsPerObject));
    }
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

void MeshBuffers::bindJoints(int slot) const {
    // The offset is a whole number of slots, which keeps it aligned.
    glBindBufferRange(GL_UNIFORM_BUFFER, kJointsBinding, joints_, static_cast<GLintptr>(slot) * jointSlotBytes_,
                      static_cast<GLsizeiptr>(static_cast<std::size_t>(jointsPerObject_) * sizeof(Mat4)));
}

void MeshBuffers::bind() const {
    glBindVertexArray(vao_);
    bindJoints(0);
    // -1 stands for no known facing, so the first draw sets the culling whatever other code left
    // behind.
    facing_ = -1;
    deformed_ = true;  // unknown: the first draw sets the deformation uniforms either way
}

void MeshBuffers::draw(const DrawBatch& b, std::span<const Deformation> deformations,
                       const DeformUniforms& uniforms) const {
    if (static_cast<int>(b.facing) != facing_) {
        facing_ = static_cast<int>(b.facing);
        if (b.facing == Facing::Both) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            glFrontFace(b.facing == Facing::Clockwise ? GL_CW : GL_CCW);
        }
    }
    // A negative index means the batch is not deformed.
    const Deformation* d = b.deformation >= 0 ? &deformations[static_cast<std::size_t>(b.deformation)] : nullptr;
    if (d) {
        const ModelCache::Model& m = *d->model;
        const bool morphed = m.morphTexture != 0;
        // A count of 0 switches morphing off, so weights left from an earlier model have no
        // effect.
        glUniform1i(uniforms.count, morphed ? m.morphCount : 0);
        if (morphed) {
            glUniform1fv(uniforms.weights, ModelCache::kMaxMorphs, d->weights);
            glUniform1i(uniforms.base, m.firstVertex);
            glActiveTexture(GL_TEXTURE0 + kMorphUnit);
            glBindTexture(GL_TEXTURE_2D, m.morphTexture);
            // Makes the base texture unit active again, so that later texture binds do not land on
            // the morph unit.
            glActiveTexture(GL_TEXTURE0 + kBaseTextureUnit);
        }
        glUniform1i(uniforms.skinned, d->firstJoint >= 0 ? 1 : 0);
        // `firstJoint` counts matrices, while binding counts slots of kMaxJoints: twice kMaxJoints
        // is slot 2.
        if (d->firstJoint >= 0) bindJoints(d->firstJoint / ModelCache::kMaxJoints);
        deformed_ = true;
    } else if (deformed_) {
        // Only the first plain draw after a deformed one, or after `bind`, has to clear these.
        glUniform1i(uniforms.count, 0);
        glUniform1i(uniforms.skinned, 0);
        deformed_ = false;
    }
    // The draw call takes no first instance, so the attributes are moved to the batch's run
    // instead.
    instancesFrom(b.firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, b.range.count, GL_UNSIGNED_INT,
                            at(static_cast<std::size_t>(b.range.first) * sizeof(std::uint32_t)), b.instances);
}

void MeshBuffers::instancesFrom(int first) const {
    constexpr GLsizei stride = sizeof(InstanceData);
    // Instance 3 starts at byte 3 * 128 = 384. Only the pointers move; the enabling and the
    // divisors set in `init` stay.
    const std::size_t base = static_cast<std::size_t>(first) * sizeof(InstanceData);
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    for (unsigned r = 0; r < 3; ++r) {
        glVertexAttribPointer(attribute::kModel + r, 4, GL_FLOAT, GL_FALSE, stride,
                              at(base + offsetof(InstanceData, model) + r * 4 * sizeof(float)));
        // Three floats are read from each group of four, so the step between columns is still 16
        // bytes.
        glVertexAttribPointer(attribute::kNormalMatrix + r, 3, GL_FLOAT, GL_FALSE, stride,
                              at(base + offsetof(InstanceData, normal) + r * 4 * sizeof(float)));
    }
    glVertexAttribPointer(attribute::kBaseColor, 4, GL_FLOAT, GL_FALSE, stride, at(base + offsetof(InstanceData, color)));
    glVertexAttribPointer(attribute::kEmissive, 4, GL_FLOAT, GL_FALSE, stride,
                          at(base + offsetof(InstanceData, emissive)));
}

}  // namespace engine::desktop
