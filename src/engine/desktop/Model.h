// Models read from glTF binary files (.glb), each read once and kept in the
// shared mesh buffers until the renderer shuts down. A model is the first
// mesh of its file, every triangle primitive of it in the mesh's own space,
// each a part with its material (base colour and its texture, emissive
// colour, roughness and metallic, each times what the object's Material
// sets) and sidedness, with up to kMaxMorphs morph targets and, when a skin
// uses the mesh, up to kMaxJoints joints. A model with more targets or
// joints than that is refused as a whole, never drawn with some left out.
//
// Morphs and skins are applied in the vertex shader: each vertex carries its
// joints and their weights, the targets' offsets lie in a float texture of
// the model's own (a position offset and a normal offset per vertex and
// target), and the weights and joint matrices are set per object, so a
// changing weight or a moving bone costs no vertex upload and no allocation.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/desktop/GlSupport.h"
#include "engine/desktop/ImageFile.h"
#include "engine/desktop/Meshes.h"

namespace engine::desktop {

class MeshBuffers;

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
    static constexpr int kMaxMorphs = 8;
    static constexpr int kMaxJoints = 64;
    // The largest side of an image a model embeds.
    static constexpr int kMaxImageSide = 2048;
    // Floats of morph offsets per vertex and target: the position's offset,
    // then the normal's, four floats each (the fourth unused), as the morph
    // texture holds them, kMorphTextureWidth texels a row.
    static constexpr int kMorphFloats = 8;
    static constexpr int kMorphTextureWidth = 1024;

    struct Joint {
        std::string name;     // its node's name: the bone object it follows
        Mat4 inverseBind;     // mesh space to the joint's space at rest
        Vec3 restPosition{};  // the joint's rest place in mesh space
    };
    // How a surface looks, as a glTF material has it: its factors are in
    // linear colour, and a built-in mesh has the plain one (white, rough,
    // not metallic, no texture).
    struct Surface {
        float color[4] = {1, 1, 1, 1};
        float emissive[3] = {0, 0, 0};
        float roughness = 1, metallic = 0;
        // The base colour's image: as read, an index into Data::images (-1
        // for none, -2 for one that cannot be used); once loaded, its
        // texture (0 for none, the placeholder for one that cannot be used).
        int image = -1;
        unsigned texture = 0;
    };
    // A run of triangle indices with one look: a primitive of the mesh, its
    // material (the plain one without) and sidedness (one-sided without
    // one, as glTF has it).
    struct Part : Surface {
        int first = 0, count = 0;  // read: into the model's own indices; once loaded, into the shared buffer
        bool doubleSided = false;
    };
    struct Model {
        std::vector<Part> parts;
        int morphCount = 0;
        // The targets' names (glTF's mesh "extras.targetNames"), or empty.
        std::vector<std::string> morphNames;
        std::vector<Joint> joints;
        // The box round the mesh at rest, and how far each morph target moves
        // a vertex along each axis at most: with weights w, the mesh stays
        // within the box grown by the sum of |w| times those.
        Bounds bounds;
        std::array<Vec3, kMaxMorphs> morphReach{};
        // Where the model's vertices lie in the shared buffer, and the texture
        // of its targets' offsets (0 without targets).
        int firstVertex = 0, vertexCount = 0;
        unsigned morphTexture = 0;
        std::vector<unsigned> textures;  // its images', which it owns
        // What was wrong with the file that still left it drawable (an image
        // that is external, of an unknown kind or broken: its parts get the
        // placeholder check), said once for each object that draws it;
        // empty when nothing was.
        std::string fault;
    };
    // A model's geometry as read, before it goes to GL.
    struct Data {
        std::vector<MeshVertex> vertices;
        std::vector<std::uint32_t> indices;  // into `vertices`
        // kMorphFloats per vertex and target, vertex by vertex: empty without targets.
        std::vector<float> morphs;
        // The images the parts' base colours use, decoded (one left empty
        // when it could not be, the model's fault saying why).
        std::vector<DecodedImage> images;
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
    // Its geometry is added to `buffers` the first time.
    const Model* get(std::string_view mesh, MeshBuffers& buffers, const std::string*& why);
    // The model of a name asked for before, never reading: nullptr when it
    // was not asked for (`why` then null) or cannot be used.
    const Model* cached(std::string_view mesh, const std::string*& why) const;
    // Frees every model's textures (the GL context must still be current).
    void clear();
    // The texture parts whose image could not be used are drawn with.
    unsigned placeholder = 0;

    // Reads the .glb file at `path` into its geometry and the model's parts,
    // names, joints and bounds; false with `why` on any fault. Kept apart
    // from GL so the reading can be checked without a window.
    static bool read(const std::string& path, Data& data, Model& model, std::string& why);
    // The same from the file's bytes; buffers the file names outside itself
    // are looked for in `folder`.
    static bool readBytes(std::string_view bytes, const std::string& folder, Data& data, Model& model,
                          std::string& why);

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
