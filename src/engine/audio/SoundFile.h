// What a clip's sound file holds, read from its bytes before the mixer decodes
// it: an Ogg Vorbis stream (the clips the game ships) or a RIFF WAVE file. The
// window refuses a file that is cut short, damaged, not what its name says (an
// Ogg stream of Opus, a WAV file named .ogg) or not as long as the table of
// clip lengths says, so the sound never stops short of the game's clock or
// runs past it. Needs no window and no audio library: tests and the fuzzer
// call it on bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine::audio {

struct SoundFileInfo {
    std::string why;           // empty when the bytes are a whole sound of their kind; one line otherwise
    unsigned channels = 0;
    std::uint32_t rate = 0;    // sample frames a second
    std::uint64_t frames = 0;  // the length in sample frames

    bool ok() const { return why.empty(); }
    double seconds() const { return rate ? static_cast<double>(frames) / rate : 0.0; }
};

// One logical Vorbis stream from its first page to its last; the length is
// the last page's granule position.
SoundFileInfo readOggVorbis(std::string_view bytes);
// A RIFF WAVE file of PCM or floating-point samples.
SoundFileInfo readWave(std::string_view bytes);
// By the extension of `fileName`: ".ogg" or ".wav"; any other is refused.
SoundFileInfo readSoundBytes(std::string_view bytes, std::string_view fileName);

// How far a file's length may stray from its table entry, in seconds: the
// table rounds to milliseconds, and a few milliseconds are not heard.
inline constexpr double kLengthTolerance = 0.02;
// Files bigger than this are no clip.
inline constexpr std::uintmax_t kMaxSoundFileBytes = 32u << 20;

// What is wrong with `file` as the sound of a clip that `tableName` gives
// `tableSeconds` (negative for a clip the table does not know, whose length is
// then not checked); empty when nothing is. One line, without the file's name.
std::string checkSoundFile(const std::filesystem::path& file, double tableSeconds, std::string_view tableName);

}  // namespace engine::audio
