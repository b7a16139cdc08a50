// The clip lengths audio sources play for, until the game has sound files:
// one table for the whole process, read once at start-up from a commented-JSON
// file of clip name to length in seconds (audio/clips.jsonc under the content root).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine::audio {

// Replaces the table with the file's. A file that cannot be read or is not a
// table of lengths is one error line naming the file (and line); the table is
// then empty, so every clip plays until stopped.
bool loadClipLengths(const std::filesystem::path& file);
// The same from text (`fileName` only names it in the error line).
bool setClipLengths(std::string_view text, std::string_view fileName);
// Seconds, or a negative number for a clip the table does not know.
float clipLength(std::string_view clip);
// The clips the table names, in name order.
std::vector<std::string> clipNames();
// The folder of the last table read from a file (its sound files lie beside
// it); empty before one was read.
const std::filesystem::path& clipFolder();
// The name of the table in force, as its error lines give it (empty while the
// table is empty for want of one), for lines that set a file against it.
const std::string& clipTableName();

}  // namespace engine::audio
