// The shipped sound files: one for every clip the table of lengths names, each
// a WAV file as long as its entry, so the window's sound ends when the game's
// clock says the clip has.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "engine/Audio.h"

namespace {

const std::filesystem::path kAudio = std::filesystem::path(SURGEON_SOURCE_DIR) / "content" / "audio";

struct WavInfo {
    bool ok = false;
    std::uint32_t rate = 0, dataBytes = 0;
    std::uint16_t channels = 0, bits = 0;
};

// Walks the RIFF chunks for "fmt " and "data".
WavInfo readWav(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    char riff[12];
    WavInfo w;
    if (!in.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return w;
    bool fmt = false;
    char head[8];
    while (in.read(head, 8)) {
        std::uint32_t size = 0;
        std::memcpy(&size, head + 4, 4);
        if (std::memcmp(head, "fmt ", 4) == 0 && size >= 16) {
            char f[16];
            in.read(f, 16);
            std::memcpy(&w.channels, f + 2, 2);
            std::memcpy(&w.rate, f + 4, 4);
            std::memcpy(&w.bits, f + 14, 2);
            in.seekg(size - 16 + (size & 1), std::ios::cur);
            fmt = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            w.dataBytes = size;
            w.ok = fmt;
            return w;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    return w;
}

using SoundFiles = EngineTest;

TEST_F(SoundFiles, EveryClipOfTheTableHasASoundFileOfItsLength) {
    ASSERT_TRUE(engine::audio::loadClipLengths(kAudio / "clips.jsonc"));
    const auto names = engine::audio::clipNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        const WavInfo w = readWav(kAudio / (name + ".wav"));
        ASSERT_TRUE(w.ok) << name << ".wav is missing or no WAV file";
        ASSERT_GT(w.rate, 0u);
        const double seconds = static_cast<double>(w.dataBytes) / (w.rate * w.channels * (w.bits / 8));
        EXPECT_NEAR(seconds, engine::audio::clipLength(name), 1.0 / w.rate + 1e-6) << name;
    }
    engine::audio::setClipLengths("{}", "clips.jsonc");
}

}  // namespace
