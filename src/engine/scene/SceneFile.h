// Scene files: parsing, validation and instantiation (format in docs/scene-format.md).
//
// A file is checked whole before anything is built: a syntax error, an unknown
// behaviour type or field, a value of the wrong type, a reference to an
// unknown id or to an object lacking the referenced behaviour, an unknown
// operation or a wrong argument type refuses the scene with messages of the
// form  FILE:LINE: object "ID": WHAT.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class SceneObject;

namespace engine {

class Engine;
struct SceneFile;

struct SceneFileDeleter {
    void operator()(SceneFile* f) const;
};
using SceneFilePtr = std::unique_ptr<SceneFile, SceneFileDeleter>;

// nullptr when refused; every fault found is appended to `errors`.
SceneFilePtr parseScene(std::string_view text, std::string_view fileName, std::vector<std::string>& errors);
SceneFilePtr readSceneFile(const std::filesystem::path& file, std::vector<std::string>& errors);

// The scene's name: its "name" entry, else the file's stem.
const std::string& sceneName(const SceneFile& file);

// Builds the scene's objects in `engine` without running any lifecycle hook;
// returns them in file order. The caller activates them.
std::vector<SceneObject*> instantiate(const SceneFile& file, Engine& engine);

}  // namespace engine
