// The shipped sound files: one whole Ogg Vorbis stream for every clip the
// table of lengths names, each as long as its entry (read from the file's own
// last position and rate), and no file the table does not know, so the
// window's sound ends when the game's clock says the clip has.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "TestSupport.h"
#include "engine/Audio.h"
#include "engine/audio/SoundFile.h"

namespace {

namespace fs = std::filesystem;
const fs::path kAudio = fs::path(SURGEON_SOURCE_DIR) / "content" / "audio";

using SoundFiles = EngineTest;

TEST_F(SoundFiles, EveryClipOfTheTableIsAWholeVorbisStreamOfItsLength) {
    ASSERT_TRUE(engine::audio::loadClipLengths(kAudio / "clips.jsonc"));
    const auto names = engine::audio::clipNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        std::ifstream in(kAudio / (name + ".ogg"), std::ios::binary);
        ASSERT_TRUE(in) << name << ".ogg is missing";
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const engine::audio::SoundFileInfo info = engine::audio::readOggVorbis(bytes);
        ASSERT_TRUE(info.ok()) << name << ".ogg: " << info.why;
        // The table gives each length rounded up to the millisecond.
        const double table = engine::audio::clipLength(name);
        EXPECT_GE(table - info.seconds(), -1e-6) << name;
        EXPECT_LT(table - info.seconds(), 0.001 + 1e-6) << name;
        EXPECT_EQ(engine::audio::checkSoundFile(kAudio / (name + ".ogg"), table, "clips.jsonc"), "") << name;
    }
    engine::audio::setClipLengths("{}", "clips.jsonc");
}

TEST_F(SoundFiles, EverySoundFileIsAClipOfTheTableAndTheFolderStaysSmall) {
    ASSERT_TRUE(engine::audio::loadClipLengths(kAudio / "clips.jsonc"));
    const auto names = engine::audio::clipNames();
    const std::set<std::string> known(names.begin(), names.end());
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(kAudio)) {
        bytes += entry.file_size();
        const std::string ext = entry.path().extension().string();
        if (ext == ".ogg" || ext == ".wav") {
            EXPECT_TRUE(known.count(entry.path().stem().string()) && ext == ".ogg")
                << entry.path().filename().string() << " is no clip of the table: tools/audio/build removes it";
        }
    }
    EXPECT_LT(bytes, 5u << 20) << "content/audio/ holds " << bytes << " bytes";
    engine::audio::setClipLengths("{}", "clips.jsonc");
}

}  // namespace
