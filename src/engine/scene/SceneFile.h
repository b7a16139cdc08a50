// Scene files: parsing, validation and instantiation (format in docs/scene-format.md).
//
// A file is checked whole before anything is built: a syntax error, an unknown
// behaviour type or field, a value of the wrong type, a reference to an
// unknown id or to an object lacking the referenced behaviour, an unknown
// operation or a wrong argument type refuses the scene with messages of the
// form  FILE:LINE: object "ID": WHAT.
//
// The templates a scene places and the level files it lists are read with
// it and checked as part of it: a fault inside one names that file and line,
// and where it is placed.
#pragma once

#include <filesystem>
#include <functional>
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

// How the files a scene names (templates, level files) are found and read.
struct ContentReader {
    // The file that `written` (as the scene writes it) names, as messages
    // show it; false, with a message, when the path is refused.
    std::function<bool(std::string_view written, std::string& shown, std::string& error)> locate;
    // Its text; false, with a message naming it ("FILE: cannot open").
    std::function<bool(const std::string& shown, std::string& text, std::string& error)> read;
};

// Files under the content root (engine/ContentRoot.h), read as scene files are.
const ContentReader& contentFiles();

// A regular file's whole text; false with "FILE: cannot open", "FILE: not a
// regular file", "FILE: file too large" or "FILE: cannot read". Never waits
// on a FIFO.
bool readRegularFile(const std::filesystem::path& file, std::string& text, std::string& error);

// nullptr when refused; every fault found is appended to `errors`. The files
// it names are found through `files` (the content root when not given).
SceneFilePtr parseScene(std::string_view text, std::string_view fileName, std::vector<std::string>& errors,
                        const ContentReader* files = nullptr);
SceneFilePtr readSceneFile(const std::filesystem::path& file, std::vector<std::string>& errors);

// The scene's name: its "name" entry, else the file's stem.
const std::string& sceneName(const SceneFile& file);

// Builds the scene's objects in `engine` without running any lifecycle hook;
// returns them in file order. The caller activates them.
std::vector<SceneObject*> instantiate(const SceneFile& file, Engine& engine);

}  // namespace engine
