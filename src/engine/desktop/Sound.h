// The window's sound: SDL2_mixer plays what the audio sources play. Each frame
// the back-end follows every source's state (playing from the start, going on,
// paused, stopped), its loop, volume and mute, times the listener's volume
// (which the settings' sound button sets), without allocating. The clips are
// sound files named after the clips, beside the table of clip lengths
// (audio/NAME.wav under the content root, or .ogg). Without an audio device SDL's dummy
// driver takes the sound, so a window never fails for want of one.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Handle.h"

namespace engine::desktop {

class Sound {
public:
    static constexpr int kChannels = 32;

    Sound() = default;
    ~Sound() { close(); }
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Opens the device (the dummy one when there is none) and reads the
    // sound files of `clips` from `folder`. False, with one line said, when
    // there is no sound at all: the game then stays silent.
    bool open(const std::filesystem::path& folder, const std::vector<std::string>& clips);
    void close();
    bool isOpen() const { return open_; }
    // The name of the audio driver in use ("dummy" without a device).
    const char* driver() const;

    // Reads the sound file of a clip not read yet (a source's clip the table
    // does not name), so its first play reads nothing. A fault is kept for the
    // line its first play writes.
    void preload(std::string_view clip);

    // After each frame: makes the mixer's channels play what the sources do.
    void follow();

    // What a channel does, for tests: its source, whether it plays (paused
    // or not), whether paused, and its volume (0..128).
    struct ChannelView {
        Handle source;
        bool playing = false, paused = false;
        int volume = 0;
    };
    ChannelView channel(int i) const;
    // The channel of a source, or -1.
    int channelOf(Handle source) const;

private:
    struct Clip {
        void* chunk = nullptr;  // Mix_Chunk
        std::string file, why;  // why it could not be read, when it could not
        bool said = false;
    };
    struct Slot {
        Handle source;
        const Clip* clip = nullptr;
        std::uint32_t starts = 0;
        bool paused = false, seen = false;
    };
    const Clip* clipFor(std::string_view name, std::string_view object);
    Clip& load(const std::string& name);

    bool open_ = false;
    std::filesystem::path folder_;
    std::map<std::string, Clip, std::less<>> clips_;
    std::array<Slot, kChannels> slots_{};
};

}  // namespace engine::desktop
