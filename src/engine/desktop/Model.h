// Models read from glTF binary files (.glb), each made once and kept in GL
// buffers until the renderer shuts down. A model is the first mesh of its
// file, every triangle primitive of it in the mesh's own space (each in its
// material's base colour, times the object's Material), with up to
// kMaxMorphs morph targets (position offsets) and, when a skin uses the mesh,
// up to kMaxJoints joints.
//
// Morphs and skins are applied in the vertex shader: the offsets and the
// joints' indices and weights are extra attributes of the model's one
// vertex buffer, the weights and joint matrices uniforms set per object,
// so a changing weight or a moving bone costs no upload and no allocation.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/desktop/GlSupport.h"

namespace engine::desktop {

// The inverse of pose(p, q, s): world space back into the posed object's own.
inline Mat4 inversePose(Vec3 p, Quat q, Vec3 s) {
    const Vec3 inv{s.x != 0 ? 1 / s.x : 0, s.y != 0 ? 1 / s.y : 0, s.z != 0 ? 1 / s.z : 0};
    Mat4 r = pose({}, q.inverse(), Vec3::one());
    for (int row = 0; row < 3; ++row) {
        const float k = row == 0 ? inv.x : row == 1 ? inv.y : inv.z;
        for (int col = 0; col < 3; ++col) r.at(row, col) *= k;
    }
    for (int row = 0; row < 3; ++row) r.at(row, 3) = -(r.at(row, 0) * p.x + r.at(row, 1) * p.y + r.at(row, 2) * p.z);
    return r;
}

class ModelCache {
public:
    static constexpr int kMaxMorphs = 4;
    static constexpr int kMaxJoints = 32;
    // Floats a model's vertex holds: position, normal, texture coordinates,
    // kMaxMorphs position offsets, four joint indices and their four weights.
    static constexpr int kVertexFloats = 8 + 3 * kMaxMorphs + 4 + 4;

    struct Joint {
        std::string name;     // its node's name: the bone object it follows
        Mat4 inverseBind;     // mesh space to the joint's space at rest
        Vec3 restPosition{};  // the joint's rest place in mesh space
    };
    // A run of triangle indices with one colour: a primitive of the mesh and
    // its glTF material's base colour factor (white without one).
    struct Part {
        int first = 0, count = 0;
        float color[4] = {1, 1, 1, 1};
    };
    struct Model {
        unsigned vao = 0, vbo = 0, ebo = 0;
        int indexCount = 0;
        std::vector<Part> parts;
        int morphCount = 0;
        // The targets' names (glTF's mesh "extras.targetNames"), or empty.
        std::vector<std::string> morphNames;
        std::vector<Joint> joints;
        // How far from the mesh's origin a vertex can be drawn with its morph
        // targets at full weight (skins left at rest): what the shadow's map
        // must take in.
        float reach = 0;
    };

    // The file a MeshRenderer's mesh name stands for, under the content root:
    // a name ending in ".glb" is that content path, any other name NAME is
    // models/NAME.glb. False, with `why`, for a path the root refuses.
    static bool pathOf(std::string_view mesh, std::filesystem::path& file, std::string& why);
    // The model of that mesh name; nullptr when it cannot be used, with `why`
    // then saying so ("no such mesh", or the file and what is wrong in it).
    // The file is read on the first ask only: a name asked for before (at
    // a scene's load, or in an earlier scene) is answered without reading or
    // allocating, and the pointers stay good until clear().
    const Model* get(std::string_view mesh, const std::string*& why);
    // Frees every model's buffers (the GL context must still be current).
    void clear();

    // Reads the .glb file at `path` into vertices (kVertexFloats each), triangle
    // indices and the model's names and joints; false with `why` on any fault.
    // Kept apart from GL so the reading can be checked without a window.
    static bool read(const std::string& path, std::vector<float>& vertices, std::vector<unsigned>& indices,
                     Model& model, std::string& why);
    // The same from the file's bytes; buffers the file names outside itself
    // are looked for in `folder`.
    static bool readBytes(std::string_view bytes, const std::string& folder, std::vector<float>& vertices,
                          std::vector<unsigned>& indices, Model& model, std::string& why);

private:
    struct Entry {
        std::string mesh;
        Model model;
        bool ok = false;
        std::string why;
    };
    std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace engine::desktop
