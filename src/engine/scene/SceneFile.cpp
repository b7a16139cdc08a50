// The scene-file entry points: read, check, name.
#include <fstream>
#include <limits>

#include "engine/scene/Checker.h"

namespace engine {

void SceneFileDeleter::operator()(SceneFile* f) const { delete f; }

SceneFilePtr parseScene(std::string_view text, std::string_view fileName, std::vector<std::string>& errors) {
    SceneFilePtr file(new SceneFile);
    file->fileName = fileName;
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
        errors.push_back(file->fileName + ": file too large");
        return nullptr;
    }

    scenefile::Tree tree;
    std::string syntaxError;
    std::uint32_t errorLine = 0;
    if (!scenefile::parseTree(text, tree, syntaxError, errorLine)) {
        errors.push_back(file->fileName + ":" + std::to_string(errorLine) + ": syntax error: " + syntaxError);
        return nullptr;
    }

    file->name = std::filesystem::path(std::string(fileName)).stem().string();
    scenefile::Checker checker(tree, *file);
    checker.run();
    if (checker.report(errors)) return nullptr;
    file->arena = std::move(tree.arena);
    return file;
}

SceneFilePtr readSceneFile(const std::filesystem::path& file, std::vector<std::string>& errors) {
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(file, ec)) in.open(file, std::ios::binary);
    std::string text;
    if (in) {
        in.seekg(0, std::ios::end);
        std::streamoff size = in.tellg();
        in.seekg(0, std::ios::beg);
        if (size >= 0) {
            text.resize(static_cast<std::size_t>(size));
            in.read(text.data(), size);
        }
    }
    if (!in) {
        errors.push_back(file.string() + ": cannot open");
        return nullptr;
    }
    return parseScene(text, file.string(), errors);
}

const std::string& sceneName(const SceneFile& file) { return file.name; }

}  // namespace engine
