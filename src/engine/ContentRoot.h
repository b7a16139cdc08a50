// The content root: the one folder that scenes, level files, templates,
// models, sprites, sounds, fonts and the game's settings are read from.
//
// Paths written inside content (a scene's template or level file, a mesh, a
// sprite, a clip, an input file's scene line) are relative to the root; an
// absolute path, or one whose `..` steps leave the root, is refused with a
// message instead of being read. Paths typed on the command line are not
// content paths: they stay relative to the working directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine::content {

// The root in force. Until one is set: the source tree's content folder
// when this build knows it (so tests and tools built beside the sources read
// the shipped content from any working directory), else "content" under the
// working directory.
const std::filesystem::path& root();

// Puts `dir` in force for every later lookup.
void setRoot(const std::filesystem::path& dir);

// True when `relative` may name a file under the root: not empty, not
// absolute, and no `..` step climbs above where it starts. Otherwise false,
// with a message in `error` that quotes the path. Touches no file.
bool checkPath(std::string_view relative, std::string& error);

// `relative` (as written in a content file) under the root. False, with a
// message in `error` that quotes the path, when checkPath refuses it.
bool resolve(std::string_view relative, std::filesystem::path& out, std::string& error);

// Where a game finds its root, in order: the folder given on the command
// line; else `<the executable's folder>/../share/surgeon`, so an installed
// or relocated prefix finds its own; else the source tree's content, but
// only for an executable inside the build tree it was built in.
struct Places {
    std::filesystem::path given;          // --content DIR, relative to the working directory; empty: none
    std::filesystem::path executable;     // the running program's file
    std::filesystem::path sourceContent;  // the source tree's content; empty: not known
    std::filesystem::path buildTree;      // the build folder of that source tree; empty: not known
};
// The root those places give, as an absolute path. False with one line in
// `error` when the given folder does not exist or is no folder, or when no
// place answers.
bool find(const Places& places, std::filesystem::path& out, std::string& error);

// The places of this process: `given`, the running executable
// (/proc/self/exe) and the source and build folders this build was made in.
Places placesOfThisProgram(std::string_view given);

// find() over placesOfThisProgram(given), putting the root found in force.
bool discover(std::string_view given, std::string& error);

}  // namespace engine::content
