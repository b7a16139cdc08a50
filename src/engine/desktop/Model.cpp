#include "engine/desktop/Model.h"

#include <epoxy/gl.h>

#include <filesystem>

namespace engine::desktop {

std::string ModelCache::pathOf(std::string_view mesh) {
    if (mesh.size() > 4 && mesh.substr(mesh.size() - 4) == ".glb") return std::string(mesh);
    return "content/models/" + std::string(mesh) + ".glb";
}

const ModelCache::Model* ModelCache::get(std::string_view mesh, const std::string*& why) {
    for (const std::unique_ptr<Entry>& e : entries_)
        if (e->mesh == mesh) return why = &e->why, e->ok ? &e->model : nullptr;
    auto owned = std::make_unique<Entry>();
    Entry& e = *owned;
    e.mesh = mesh;
    const std::string path = pathOf(mesh);
    std::vector<float> vertices;
    std::vector<unsigned> indices;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        e.why = "no such mesh";
    } else if (read(path, vertices, indices, e.model, e.why)) {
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
    } else {
        e.why = "model file \"" + path + "\": " + e.why;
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
