// The window's sound follows the audio sources: a channel per playing source,
// paused and resumed with it, halted when it stops, ends, is switched off or
// destroyed, at the source's volume times the listener's; a clip without a
// sound file is one line naming the file and the object, and plays silent.
#if defined(SURGEON_DESKTOP) && defined(SURGEON_SOUND)
#include "engine/desktop/Sound.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "engine/SoundBytes.h"
#include "TestSupport.h"
#include "engine/Audio.h"
#include "platform/Audio.h"

using engine::desktop::Sound;

#if defined(__SANITIZE_ADDRESS__)
// Opening SDL's audio on a display makes the system's D-Bus library allocate
// a buffer it keeps to the end of the process; that is its own, not a leak of
// the game's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace {

// Plays audio sources through the real mixer on SDL's dummy driver and compares its channels with
// the sources. The fixture reads the clip table, opens the sound with the table's folder and
// names, and loads a scene of three sources. A test changes a source, calls step() to run an
// engine frame and let the sound follow it, and then looks at the channel through heard().
// Complaints gather in errors, which the tests count to see that each is said once. The clip
// table, the listener's volume and the driver variable belong to the whole process, so tests that
// change them must put them back or have them set anew.
const std::filesystem::path kAudio = std::filesystem::path(SURGEON_SOURCE_DIR) / "content" / "audio";

class SoundTest : public EngineTest {
protected:
    // The driver variable must be set before open() for it to take effect, and the clip table read
    // before open() is handed its names. The checks are EXPECT because GoogleTest's ASSERT macros
    // return from the function, which a constructor does not allow.
    SoundTest() {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);  // the tests hear nothing, wherever they run
        EXPECT_TRUE(engine::audio::loadClipLengths(kAudio / "clips.jsonc"));
        EXPECT_TRUE(sound.open(engine::audio::clipFolder(), engine::audio::clipNames()));
        load(R"({ "name": "Sounds", "objects": [
            { "id": "m", "name": "Marker", "components": { "AudioSource": { "clip": "marker_appear", "volume": 0.5 } } },
            { "id": "s", "name": "Saw", "components": { "AudioSource": { "clip": "saw_loop", "loop": true } } },
            { "id": "x", "name": "Broken", "components": { "AudioSource": { "clip": "no_such_clip" } } } ] })");
        frames(1);
    }
    ~SoundTest() override {
        sound.close();
        // An empty table replaces the one read above, so that no later test in the process finds
        // these clips.
        engine::audio::setClipLengths("{}", "clips.jsonc");
    }
    AudioSource& source(const char* name) { return component<AudioSource>(name); }
    // A source without a channel gives a negative number, which must not be used as an index. An
    // empty view takes its place and reads as not playing.
    Sound::ChannelView heard(const char* name) {
        const int ch = sound.channelOf(source(name).handle());
        return ch < 0 ? Sound::ChannelView{} : sound.channel(ch);
    }
    // follow() comes after the frame so that it sees the state the sources were left in by that
    // frame. Without a step, a change to a source does not show in heard().
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            e.frame(kDt);
            sound.follow();
        }
    }
    Sound sound;
};

TEST_F(SoundTest, ADeviceThatCannotBeOpenedGivesWayToTheDummyDriver) {
    // The fixture has already opened the dummy driver, so it is closed to let open() choose again.
    // The next fixture's constructor overwrites the bad driver name.
    sound.close();
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_TRUE(sound.open(engine::audio::clipFolder(), engine::audio::clipNames()));
    EXPECT_STREQ(sound.driver(), "dummy");
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    source("Saw").play();
    step();
    EXPECT_TRUE(heard("Saw").playing);
}

TEST_F(SoundTest, AChannelFollowsPlayPauseResumeAndStop) {
    struct Step {
        const char* what;
        void (*act)(AudioSource&);
        bool playing, paused;
    };
    // The rows are one sequence on the same source, each starting where the last left off, so
    // their order matters. A paused source counts as playing and paused at once and keeps its
    // channel; a stopped one gives it up.
    const Step steps[] = {
        {"not started", [](AudioSource&) {}, false, false},
        {"played", [](AudioSource& s) { s.play(); }, true, false},
        {"paused", [](AudioSource& s) { s.pause(); }, true, true},
        {"played again", [](AudioSource& s) { s.play(); }, true, false},
        {"stopped", [](AudioSource& s) { s.stop(); }, false, false},
        {"played after the stop", [](AudioSource& s) { s.play(); }, true, false},
    };
    for (const Step& st : steps) {
        st.act(source("Saw"));
        step();
        const Sound::ChannelView v = heard("Saw");
        EXPECT_EQ(v.playing, st.playing) << st.what;
        EXPECT_EQ(v.paused, st.paused) << st.what;
        EXPECT_EQ(static_cast<bool>(v.source), st.playing) << st.what << ": a stopped source holds no channel";
    }
}

TEST_F(SoundTest, VolumeIsTheSourcesTimesTheListenersAndMuteSilences) {
    source("Marker").play();
    struct Case {
        float listener;
        bool mute;
        int volume;  // of 128
    };
    // Marker's own volume is 0.5, so full volume is 128 * 0.5 = 64, and a listener at 0.5 halves
    // that to 32. The last row repeats the first to show that the mute wears off.
    const Case cases[] = {{1, false, 64}, {0.5f, false, 32}, {0, false, 0}, {1, true, 0}, {1, false, 64}};
    for (const Case& c : cases) {
        AudioListener::setVolume(c.listener);
        source("Marker").mute = c.mute;
        step();
        EXPECT_EQ(heard("Marker").volume, c.volume) << "listener " << c.listener << " mute " << c.mute;
        EXPECT_TRUE(heard("Marker").playing) << "a silent channel goes on playing";
    }
    // The listener's volume is static and would carry over into later tests.
    AudioListener::setVolume(1);
}

TEST_F(SoundTest, AChannelEndsWithItsClipItsObjectOrItsSource) {
    enum class End { Length, SwitchedOff, Destroyed };
    struct Case {
        const char* what;
        End end;
    };
    const Case cases[] = {
        {"the clip's length passed", End::Length},
        {"its object switched off", End::SwitchedOff},
        {"its object destroyed", End::Destroyed},
    };
    for (const Case& c : cases) {
        // Loaded afresh for each case, because the one before may have switched off or destroyed
        // Marker.
        load(R"({ "name": "One", "objects": [
            { "id": "m", "name": "Marker", "components": { "AudioSource": { "clip": "marker_appear" } } } ] })");
        step();
        source("Marker").play();
        step();
        // The channel number is kept because a destroyed object can no longer be looked up by
        // name. The check below that it is not negative guards its use as an index.
        const int ch = sound.channelOf(source("Marker").handle());
        ASSERT_GE(ch, 0) << c.what;
        ASSERT_TRUE(sound.channel(ch).playing) << c.what;
        switch (c.end) {
            // Forty frames of a sixtieth of a second are about 0.67 s, and two more follow below.
            // The case relies on marker_appear being shorter than that.
            case End::Length: step(40); break;
            case End::SwitchedOff: object("Marker").setActive(false); break;
            case End::Destroyed: World::destroy(object("Marker")); break;
        }
        step(2);
        EXPECT_FALSE(sound.channel(ch).playing) << c.what;
        EXPECT_FALSE(static_cast<bool>(sound.channel(ch).source)) << c.what;
    }
}

TEST_F(SoundTest, AClipWithoutASoundFileIsOneLineAndTheOthersPlayOn) {
    source("Broken").play();
    source("Saw").play();
    step();
    // Stopped and played again to ask for the missing file a second time; the single error below
    // shows that the complaint is not repeated.
    source("Broken").stop();
    step();
    source("Broken").play();
    step();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "sound: " + (kAudio / "no_such_clip.wav").string() +
                             ": no such file (nor a .ogg); \"Broken\" plays silent");
    EXPECT_FALSE(heard("Broken").playing);
    EXPECT_TRUE(heard("Saw").playing);
}

TEST_F(SoundTest, AFileThatIsNoSoundIsOneLineNamingIt) {
    // The process id keeps test runs that go on side by side out of each other's folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("surgeon-sound-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the sound is opened.
    std::ofstream(dir / "bad.wav") << "RIFF but not really";
    sound.close();
    ASSERT_TRUE(sound.open(dir, {"bad"}));
    source("Marker").clip = "bad";
    source("Marker").play();
    step();
    ASSERT_EQ(errors.size(), 1u);
    // rfind() from position 0 can match only at the start, so this is a prefix check. The reason
    // that follows the prefix is left open.
    EXPECT_EQ(errors[0].rfind("sound: " + (dir / "bad.wav").string() + ": cannot be read as a sound", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("\"Marker\" plays silent"), std::string::npos) << errors[0];
    std::filesystem::remove_all(dir);
}

// What the window refuses before the mixer sees it: the mixer itself would
// play an Opus stream, or a stream cut short up to its cut, without a word.
TEST_F(SoundTest, AClipThatIsNotWholeVorbisOrNotItsTablesLengthIsOneLineAndPlaysSilent) {
    using namespace soundbytes;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("surgeon-sound-ogg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // 11025 samples at 22050 a second last 0.5 s, the length the table below gives every clip. The
    // cut case is this stream less its last 30 bytes, and the long one has 44100 samples, 2 s.
    const std::string whole = oggVorbis(22050, 11025);
    struct Case {
        const char* clip;
        std::string bytes;
        std::string line;  // after "sound: FILE: "
    };
    const Case cases[] = {
        {"opus", join(vorbisPages(opusHead(), {24000})), "cannot be read as a sound: an Ogg stream of Opus, not Vorbis"},
        {"cut", whole.substr(0, whole.size() - 30), "cannot be read as a sound: cut short inside the page at byte"},
        {"long", oggVorbis(22050, 44100), "lasts 2.000 s, but clips.jsonc gives it 0.500 s"},
        {"wave", wave(22050, 100), "cannot be read as a sound: a RIFF WAVE file, not an Ogg stream"},
    };
    std::string table = "{";
    for (const Case& c : cases) {
        std::ofstream(dir / (std::string(c.clip) + ".ogg"), std::ios::binary) << c.bytes;
        // A comma goes in once the text is longer than its opening brace, which gives {"opus":
        // 0.5, "cut": 0.5 and so on.
        table += std::string(table.size() > 1 ? ", " : "") + "\"" + c.clip + "\": 0.5";
    }
    // The table must be in place before the sound is opened again, as clipNames() comes from it.
    ASSERT_TRUE(engine::audio::setClipLengths(table + "}", "clips.jsonc"));
    sound.close();
    ASSERT_TRUE(sound.open(dir, engine::audio::clipNames()));
    for (const Case& c : cases) {
        errors.clear();
        source("Marker").clip = c.clip;
        source("Marker").play();
        step();
        ASSERT_EQ(errors.size(), 1u) << c.clip;
        const std::string file = (dir / (std::string(c.clip) + ".ogg")).string();
        EXPECT_EQ(errors[0].rfind("sound: " + file + ": " + c.line, 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find("; \"Marker\" plays silent"), std::string::npos) << errors[0];
        EXPECT_FALSE(heard("Marker").playing) << c.clip;
        // Marker serves every case, so it is stopped and followed once more before it gets the
        // next clip.
        source("Marker").stop();
        step();
    }
    // Once said, a clip plays silent without saying it again.
    errors.clear();
    source("Marker").play();
    step();
    EXPECT_TRUE(errors.empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
#endif
