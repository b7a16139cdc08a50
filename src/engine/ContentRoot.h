// The content root: the one folder that scenes, level files, templates,
// models, sprites, sounds, fonts and the game's settings are read from.
//
// Paths written inside content (a scene's template or level file, a mesh, a
// sprite, a clip) are relative to the root; an absolute path, or one whose
// `..` steps leave the root, is refused with a message instead of being read.
// Paths typed on the command line are not content paths: they stay relative
// to the working directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine::content {

// The root in force; until one is set, "content" under the working directory.
const std::filesystem::path& root();

// Puts `dir` in force for every later lookup.
void setRoot(const std::filesystem::path& dir);

// `relative` (as written in a content file) under the root. False, with a
// message in `error` that quotes the path, when it is empty, absolute or
// leaves the root.
bool resolve(std::string_view relative, std::filesystem::path& out, std::string& error);

}  // namespace engine::content
