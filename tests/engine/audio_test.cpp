// Audio sources playing clips for their lengths on the real-time clock, and
// the table of clip lengths read from content data.
#include "engine/Audio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestSupport.h"
#include "platform/Audio.h"
#include "platform/Time.h"

namespace {

namespace audio = engine::audio;

constexpr float kFrame = 0.1f;  // real seconds a frame

class AudioTest : public EngineTest {
protected:
    AudioTest() {
        // The three kinds of known length: two that run out, and a zero, which is a valid length
        // and not the same as a clip missing from the table.
        EXPECT_TRUE(audio::setClipLengths(R"({ "cut": 0.5, "long": 2, "silent": 0 })", "clips.jsonc"));
        EXPECT_TRUE(
            load(R"({ "objects": [ { "id": "s", "name": "Speaker", "components": { "AudioSource": {} } } ] })"));
    }
    // The clip table lives outside the fixture, so it is emptied here to keep these lengths from
    // reaching other tests.
    ~AudioTest() override { audio::setClipLengths("{}", "clips.jsonc"); }
    AudioSource& source() { return component<AudioSource>("Speaker"); }
    void run(int n) { frames(n, kFrame); }
};

TEST_F(AudioTest, AClipPlaysForItsLengthOfRealTime) {
    struct Case {
        const char* what;
        const char* clip;
        bool loop;
        float timeScale;
        // -1 skips this check, for a clip that is never playing at all.
        int stillPlayingAfter;  // frames of 0.1 s
        // 0 means not playing even right after play(), before a frame has run.
        int stoppedAfter;       // -1: never within the run
    } cases[] = {
        {"a clip of 0.5 s", "cut", false, 1, 4, 5},
        {"the same while the game is paused by time scale", "cut", false, 0, 4, 5},
        {"a clip of 2 s", "long", false, 1, 19, 20},
        {"a clip of no length", "silent", false, 1, -1, 0},
        {"a looping clip", "cut", true, 1, 60, -1},
        {"a clip the table does not know", "unknown", false, 1, 60, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene for each case, so that no clip, loop flag or play position is carried over
        // from the case before.
        load(R"({ "objects": [ { "id": "s", "name": "Speaker", "components": { "AudioSource": {} } } ] })");
        run(1);  // the new scene is in place
        Time::setTimeScale(c.timeScale);
        source().clip = c.clip;
        source().loop = c.loop;
        source().play();
        EXPECT_EQ(source().isPlaying(), c.stoppedAfter != 0) << "at once";
        int done = 0;
        if (c.stillPlayingAfter >= 0) {
            run(c.stillPlayingAfter);
            done = c.stillPlayingAfter;
            EXPECT_TRUE(source().isPlaying()) << "after " << done << " frames";
        }
        if (c.stoppedAfter > 0) {
            run(c.stoppedAfter - done);
            EXPECT_FALSE(source().isPlaying()) << "after " << c.stoppedAfter << " frames";
            run(10);
            EXPECT_FALSE(source().isPlaying()) << "stays stopped";
        }
        // The time scale is global. The checks above are EXPECTs, which do not leave the test, so
        // a failed one still gets here.
        Time::setTimeScale(1);
    }
}

TEST_F(AudioTest, PauseHoldsTheClipAndPlayGoesOnFromThere) {
    source().clip = "cut";
    source().play();
    run(2);
    source().pause();
    EXPECT_FALSE(source().isPlaying()) << "paused";
    // Two seconds, four times the clip's length: if paused time counted, the clip would be over
    // and the 0.2 s left to check below would be gone.
    run(20);
    EXPECT_FALSE(source().isPlaying()) << "a paused clip does not run out or come back";
    source().play();
    EXPECT_TRUE(source().isPlaying());
    run(2);
    EXPECT_TRUE(source().isPlaying()) << "0.4 s of 0.5 played";
    run(1);
    EXPECT_FALSE(source().isPlaying()) << "the rest of the clip played";
}

TEST_F(AudioTest, StopAndPlayAgainStartOver) {
    struct Case {
        const char* what;
        void (*between)(AudioSource&);
    } cases[] = {
        {"stopped and played",
         [](AudioSource& s) {
             s.stop();
             s.play();
         }},
        {"played again while playing", [](AudioSource& s) { s.play(); }},
        {"given another clip while playing", [](AudioSource& s) { s.clip = "long"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source().clip = "cut";
        source().play();
        // 0.4 s of 0.5 are played, so a source that did not start over would fall silent on the
        // next frame.
        run(4);
        c.between(source());
        EXPECT_TRUE(source().isPlaying());
        // Asked for after the change, since the last case swaps in "long". Adding 0.5 before the
        // cast rounds to the nearest frame, where the cast alone could turn 4.99 into 4: "cut"
        // gives 5 - 1 = 4 frames, "long" 20 - 1 = 19.
        const float length = audio::clipLength(source().clip);
        // The new start is the call, or for a new clip the next frame.
        run(static_cast<int>(length / kFrame + 0.5f) - 1);
        EXPECT_TRUE(source().isPlaying()) << "the whole clip plays again";
        // One frame for the rest of the clip and one more for the case whose new clip only starts
        // on the next frame.
        run(2);
        EXPECT_FALSE(source().isPlaying());
        // The scene is not reloaded between cases, so each one has to leave the source stopped.
        source().stop();
    }
}

TEST_F(AudioTest, SwitchingTheObjectOffStopsTheSound) {
    // A clip without a known length never runs out, so only switching the object off can have
    // ended it.
    source().clip = "unknown";
    source().play();
    object("Speaker").setActive(false);
    object("Speaker").setActive(true);
    EXPECT_FALSE(source().isPlaying());
}

TEST_F(AudioTest, ATableThatIsNotOneIsOneErrorLineAndNoClipHasALength) {
    struct Case {
        const char* text;
        // Only the start of the line; its common ending is checked separately below.
        const char* error;
    } cases[] = {
        {"{ \"cut\": 0.5,\n  \"bad\": }", "t.jsonc:2: syntax error"},
        {"[ 0.5 ]", "t.jsonc:1: expected an object of clip names to lengths in seconds"},
        {"{ \"cut\": 0.5,\n  \"bad\": -1 }", "t.jsonc:2: clip \"bad\": expected a length in seconds, at least 0"},
        {"{ \"bad\": \"long\" }", "t.jsonc:1: clip \"bad\": expected a length in seconds, at least 0"},
        {"{ \"bad\": 1e300 }", "t.jsonc:1: clip \"bad\": expected a length in seconds, at least 0"},
        {"{ \"cut\": 0.5,\n  \"cut\": 1 }", "t.jsonc:2: clip \"cut\" is given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        errors.clear();
        // A good table goes in first, so that the last check shows a refused table clearing the
        // old lengths. Entries read before the fault, such as "cut" in the first case, are not
        // kept either.
        ASSERT_TRUE(audio::setClipLengths(R"({ "cut": 0.5 })", "clips.jsonc"));
        EXPECT_FALSE(audio::setClipLengths(c.text, "t.jsonc"));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
        EXPECT_TRUE(errors[0].ends_with("; clips play until stopped")) << errors[0];
        // A negative length means the table has no entry for the clip.
        EXPECT_LT(audio::clipLength("cut"), 0) << "the table is empty";
    }
}

TEST_F(AudioTest, TheTableIsReadFromItsFile) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("surgeon-audio-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "clips.jsonc") << "// lengths\n{ \"cut\": 0.25 /* short */ }\n"; }
    // The stream above is a temporary, closed at the end of its statement, so the file is complete
    // before it is read. It holds both kinds of comment, which the loader has to skip.
    EXPECT_TRUE(audio::loadClipLengths(dir / "clips.jsonc"));
    EXPECT_FLOAT_EQ(audio::clipLength("cut"), 0.25f);

    errors.clear();
    EXPECT_FALSE(audio::loadClipLengths(dir / "missing.jsonc"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("missing.jsonc: cannot open"), std::string::npos) << errors[0];
    // A file that cannot be opened also empties the table: the 0.25 s loaded before is gone.
    EXPECT_LT(audio::clipLength("cut"), 0);

    errors.clear();
    EXPECT_FALSE(audio::loadClipLengths(dir));
    EXPECT_EQ(errors.size(), 1u) << "a folder is no table";
    std::filesystem::remove_all(dir);

    errors.clear();
    EXPECT_TRUE(
        audio::loadClipLengths(std::filesystem::path(SURGEON_SOURCE_DIR) / "content" / "audio" / "clips.jsonc"));
    EXPECT_TRUE(errors.empty());
    // An unknown clip gives a negative length and a silent one 0, so this asks for a real length
    // for both names in the project's own table.
    for (const char* clip : {"marker_appear", "organ_event"}) EXPECT_GT(audio::clipLength(clip), 0) << clip;
}

}  // namespace
