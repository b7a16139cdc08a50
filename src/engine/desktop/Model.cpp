#include "engine/desktop/Model.h"

#include <epoxy/gl.h>

#include <filesystem>

#include "engine/ContentRoot.h"

namespace engine::desktop {

bool ModelCache::pathOf(std::string_view mesh, std::filesystem::path& file, std::string& why) {
    const bool named = mesh.size() > 4 && mesh.substr(mesh.size() - 4) == ".glb";
    return content::resolve(named ? std::string(mesh) : "models/" + std::string(mesh) + ".glb", file, why);
}

const ModelCache::Model* ModelCache::get(std::string_view mesh, const std::string*& why) {
    for (const std::unique_ptr<Entry>& e : entries_)
        if (e->mesh == mesh) return why = &e->why, e->ok ? &e->model : nullptr;
    auto owned = std::make_unique<Entry>();
    Entry& e = *owned;
    e.mesh = mesh;
    std::filesystem::path file;
    std::vector<float> vertices;
    std::vector<unsigned> indices;
    std::error_code ec;
    const bool taken = pathOf(mesh, file, e.why);  // refused as written: e.why says so
    if (taken && !std::filesystem::is_regular_file(file, ec)) {
        e.why = "no such mesh";
    } else if (taken && read(file.string(), vertices, indices, e.model, e.why)) {
        Model& m = e.model;
        m.indexCount = static_cast<int>(indices.size());
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                     GL_STATIC_DRAW);
        glGenBuffers(1, &m.ebo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)),
                     indices.data(), GL_STATIC_DRAW);
        auto attribute = [](unsigned location, int size, int offset) {
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, kVertexFloats * sizeof(float),
                                  reinterpret_cast<void*>(static_cast<std::size_t>(offset) * sizeof(float)));
        };
        attribute(0, 3, 0);
        attribute(1, 3, 3);
        attribute(2, 2, 6);
        for (int t = 0; t < kMaxMorphs; ++t) attribute(static_cast<unsigned>(3 + t), 3, 8 + 3 * t);
        attribute(3 + kMaxMorphs, 4, 8 + 3 * kMaxMorphs);
        attribute(4 + kMaxMorphs, 4, 12 + 3 * kMaxMorphs);
        glBindVertexArray(0);
        e.ok = true;
    } else if (taken) {
        // Named as the content names it, relative to the root.
        e.why = "model file \"" + file.lexically_relative(content::root()).string() + "\": " + e.why;
    }
    entries_.push_back(std::move(owned));
    why = &e.why;
    return e.ok ? &e.model : nullptr;
}

void ModelCache::clear() {
    for (std::unique_ptr<Entry>& e : entries_) {
        if (e->model.ebo) glDeleteBuffers(1, &e->model.ebo);
        if (e->model.vbo) glDeleteBuffers(1, &e->model.vbo);
        if (e->model.vao) glDeleteVertexArrays(1, &e->model.vao);
    }
    entries_.clear();
}

}  // namespace engine::desktop
