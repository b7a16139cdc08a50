/*
 * Turns a mesh name into a drawable model: finds its .glb file, has it read into plain vertices
 * and pixels, then hands the geometry to the shared mesh buffers and the morph offsets and images
 * to GL textures. Every outcome, good or bad, is kept as an entry under the name, so later asks
 * are answered from the list. Texture calls here need a current GL context, and clear() ends the
 * life of all pointers given out.
 */
#include "engine/desktop/Model.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <filesystem>

#include "engine/ContentRoot.h"
#include "engine/desktop/MeshBuffers.h"

namespace engine::desktop {
namespace {

// The targets' offsets as a float texture, kMorphTextureWidth texels a row:
// texel (v * targets + t) * 2 is vertex v's position offset for target t,
// the next its normal offset.
unsigned morphTexture(const std::vector<float>& morphs) {
    constexpr int width = ModelCache::kMorphTextureWidth;
    const std::size_t texels = morphs.size() / 4;
    // Rounds up to whole rows, which the upload needs: 700 vertices with 2 targets make 2800
    // texels, so 3 rows, and the 272 texels left over stay zero.
    const int rows = static_cast<int>((texels + width - 1) / width);
    std::vector<float> padded(static_cast<std::size_t>(rows) * width * 4, 0.f);
    std::copy(morphs.begin(), morphs.end(), padded.begin());
    unsigned t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // This is the sole level uploaded. GL's default minifying filter expects mipmaps, so without
    // the NEAREST set below the texture would be incomplete.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, rows, 0, GL_RGBA, GL_FLOAT, padded.data());
    // Read texel by texel: float textures need no filter, and have none in OpenGL ES 3.0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

// An image a model packs, mipmapped and repeating (glTF's default wrap).
unsigned imageTexture(const DecodedImage& image) {
    unsigned t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    // Must follow the upload of level 0, which the smaller levels are made from; the minifying
    // filter below needs the whole chain.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

}  // namespace

bool ModelCache::pathOf(std::string_view mesh, std::filesystem::path& file, std::string& why) {
    // The name must be longer than the ending itself, so a bare ".glb" counts as a plain name and
    // becomes "models/.glb.glb".
    const bool named = mesh.size() > 4 && mesh.substr(mesh.size() - 4) == ".glb";
    return content::resolve(named ? std::string(mesh) : "models/" + std::string(mesh) + ".glb", file, why);
}

const ModelCache::Model* ModelCache::get(std::string_view mesh, MeshBuffers& buffers, const std::string*& why) {
    // A non-null why means the name was asked for before, so an earlier failure returns here too
    // and its file is not tried again.
    if (const Model* m = cached(mesh, why); m || why) return m;
    auto owned = std::make_unique<Entry>();
    Entry& e = *owned;
    e.mesh = mesh;
    std::filesystem::path file;
    Data data;
    std::error_code ec;
    const bool taken = pathOf(mesh, file, e.why);  // refused as written: e.why says so
    if (taken && !std::filesystem::is_regular_file(file, ec)) {
        e.why = "no such mesh";
    } else if (taken && read(file.string(), data, e.model, e.why)) {
        Model& m = e.model;
        int firstIndex = 0;
        m.firstVertex = buffers.add(data.vertices, data.indices, firstIndex);
        m.vertexCount = static_cast<int>(data.vertices.size());
        // The file's parts count from the model's own first index; with 3000 indices already in
        // the buffer, a part at 36 moves to 3036.
        for (Part& p : m.parts) p.first += firstIndex;
        if (!data.morphs.empty()) m.morphTexture = morphTexture(data.morphs);
        // One texture an image, however many parts share it.
        std::vector<unsigned> ofImage(data.images.size(), 0);
        for (Part& p : m.parts) {
            if (p.image == -2) {
                p.texture = placeholder;
            } else if (p.image >= 0) {
                unsigned& t = ofImage[static_cast<std::size_t>(p.image)];
                // Recorded in textures once at creation, so clear() deletes a shared texture one
                // time.
                if (!t) m.textures.push_back(t = imageTexture(data.images[static_cast<std::size_t>(p.image)]));
                p.texture = t;
            }
        }
        if (!m.fault.empty())
            m.fault = "model file \"" + file.lexically_relative(content::root()).string() + "\": " + m.fault;
        e.ok = true;
    } else if (taken) {
        // Named as the content names it, relative to the root.
        e.why = "model file \"" + file.lexically_relative(content::root()).string() + "\": " + e.why;
    }
    // Failures are stored as well. The entry sits behind a unique_ptr, so the pointers returned
    // below survive the list's growth.
    entries_.push_back(std::move(owned));
    why = &e.why;
    return e.ok ? &e.model : nullptr;
}

const ModelCache::Model* ModelCache::cached(std::string_view mesh, const std::string*& why) const {
    why = nullptr;
    // Names are compared as written, not by the file they lead to.
    for (const std::unique_ptr<Entry>& e : entries_)
        if (e->mesh == mesh) return why = &e->why, e->ok ? &e->model : nullptr;
    return nullptr;
}

void ModelCache::clear() {
    for (std::unique_ptr<Entry>& e : entries_) {
        // The placeholder is not in a model's textures, so it outlives this call.
        if (e->model.morphTexture) glDeleteTextures(1, &e->model.morphTexture);
        for (unsigned t : e->model.textures) glDeleteTextures(1, &t);
    }
    entries_.clear();
}

}  // namespace engine::desktop
