// A window run recorded replays exactly: played by hand (xdotool's mouse and
// keys on a display of the test's own, real frame times, the system's clock),
// its recording plays headless and in the window with the same log, the same
// store and the same reminders' schedule, the state folder keeps it as the
// last run, and with --record-expect it becomes a self-checking file; a run
// from an input file records the same way.
#ifdef SURGEON_DESKTOP
#include <unistd.h>

#include <string>

#include "app/RunnerSupport.h"
#include "engine/desktop/OwnDisplay.h"
#include "engine/desktop/Picture.h"
#include "engine/desktop/WindowTest.h"

namespace {

using desktop_test::Background;
using desktop_test::haveTool;
using desktop_test::OwnDisplay;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PlayedRecording : public ScratchDir {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!haveTool(tool)) GTEST_SKIP() << tool << " is not installed (tools/setup.sh installs it)";
        desktop_test::noLeakReportInWindows();
        if (display_.name().empty()) GTEST_SKIP() << "Xvfb did not start a display";
    }
    std::string files(const std::string& who) const {
        return " --prefs " + (dir / who / "prefs.txt").string() + " --state " + (dir / who / "state").string();
    }
    void xdotool(const std::string& args) const { std::system(display_.on("xdotool " + args + " 2>/dev/null").c_str()); }
    OwnDisplay display_;
};

TEST_F(PlayedRecording, APlayedRunReplaysWithTheSameLogStoreAndSchedule) {
    const std::string rec = (dir / "rec.txt").string();
    // The tests' own game scene, whose level 0 is a subtitle and the action button.
    const std::string scene = " --scene '" + (kSourceDir / "tests/core/fixtures/Gameplay.jsonc").string() + "'";
    Background game(display_.on("exec " + std::string(SURGEON_BINARY) + " --window" + scene + " --level 0 --log-frames" +
                                files("played") +
                                " --record '" + rec + "' >'" + (dir / "out.txt").string() + "' 2>&1"));
    const std::string window = display_.output("timeout 30 xdotool search --sync --pid " + std::to_string(game.pid()) +
                                               " 2>/dev/null | head -n 1");
    ASSERT_FALSE(window.empty()) << "no window came up\n" << read("out.txt");
    // Every line has its frame (--log-frames), so a replay that drifts in time shows.
    for (int i = 0; i < 1500 && !has(read("out.txt"), "level 0"); ++i) usleep(20000);
    ASSERT_TRUE(has(read("out.txt"), "level 0")) << read("out.txt");
    // The level's subtitle is written out in about a second of game time; its
    // end makes the action button live (at 640,545 of the 1280x720 window),
    // pressing it brings the completion panel and its next button (780,470),
    // which starts level 1.
    xdotool("mousemove --window " + window + " 600 300");
    usleep(2500000);
    for (int i = 0; i < 80 && !has(read("out.txt"), "level 1"); ++i) {
        xdotool("mousemove --window " + window + " 640 545 click 1");
        usleep(250000);
        xdotool("mousemove --window " + window + " 780 470 click 1");
        usleep(250000);
    }
    ASSERT_TRUE(has(read("out.txt"), "level 1")) << "the clicks never finished the level\n" << read("out.txt");
    xdotool("keydown w");
    usleep(300000);
    xdotool("keyup w");
    xdotool("mousemove --window " + window + " 700 320");
    usleep(300000);
    kill(game.pid(), SIGTERM);
    ASSERT_EQ(game.wait(60), 0) << read("out.txt");

    const std::string recording = read("rec.txt"), played = read("out.txt");
    for (const char* line : {"\nclock-start ", "\npointer-clicks off\n", " press ActionButton\n", " press NextButton\n",
                             " key-down W\n", " axis \"Mouse X\" ", " dt ", " quit\n"})
        EXPECT_TRUE(has(recording, line)) << line << " in\n" << recording;
    EXPECT_EQ(readAll(dir / "played/state/recordings/last.txt"), recording) << "the state folder keeps the last run";

    struct Replay {
        const char* who;
        std::string how;
    };
    const Replay replays[] = {{"headless", "--headless"}, {"window", "--window"}};
    for (const Replay& r : replays) {
        SCOPED_TRACE(r.who);
        const RunResult run = runSurgeon(r.how + scene + " --input " + rec + " --log-frames" + files(r.who));
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out, played);
        EXPECT_EQ(readAll(dir / r.who / "prefs.txt"), readAll(dir / "played/prefs.txt"));
        EXPECT_EQ(readAll(dir / r.who / "state/notifications.json"), readAll(dir / "played/state/notifications.json"));
    }
    EXPECT_TRUE(has(readAll(dir / "played/prefs.txt"), "Level=1")) << readAll(dir / "played/prefs.txt");

    // Written back with checks, the recording checks itself.
    const std::string checked = (dir / "checked.txt").string();
    const RunResult expect =
        runSurgeon("--headless" + scene + " --input " + rec + " --record-expect " + checked + files("expect"));
    ASSERT_EQ(expect.status, 0) << expect.out;
    EXPECT_TRUE(has(read("checked.txt"), " expect active LevelComplete\n")) << read("checked.txt");
    const RunResult check = runSurgeon("--headless" + scene + " --input " + checked + files("check"));
    EXPECT_EQ(check.status, 0) << check.out;
}

using FileRecording = desktop_test::WindowRunTest;

TEST_F(FileRecording, ARunFromAnInputFileRecordsToo) {
    const std::string rec = (dir / "rec.txt").string();
    auto files = [&](const std::string& who) {
        return " --prefs " + (dir / who / "prefs.txt").string() + " --state " + (dir / who / "state").string();
    };
    const RunResult window =
        runSurgeon("--window --size 320x180 --input content/input/level0.txt --record " + rec + files("window"));
    ASSERT_EQ(window.status, 0) << window.out;
    EXPECT_FALSE(std::filesystem::exists(dir / "window/state/recordings")) << "the input file is that run's own record";
    const RunResult headless = runSurgeon("--headless --input " + rec + files("headless"));
    EXPECT_EQ(headless.status, 0) << headless.out;
    EXPECT_EQ(headless.out, window.out);
    EXPECT_EQ(readAll(dir / "headless/prefs.txt"), readAll(dir / "window/prefs.txt"));
    // The pointer is in the window's pixels, so the screen is the window's.
    EXPECT_TRUE(has(read("rec.txt"), "\nscreen 320 180\n")) << read("rec.txt");
}

// The player's settings are part of the run: a recording starts with those in
// force (here from the config folder), and a key the controls panel took is
// written so that the replay binds it too. Replayed on an empty config folder
// it prints the same and leaves the same settings file.
TEST_F(FileRecording, ARunOnThePlayersOwnSettingsAndKeysReplaysOnAnyConfigFolder) {
    const std::string rec = (dir / "rec.txt").string();
    auto files = [&](const std::string& who) {
        return " --prefs " + (dir / who / "prefs.txt").string() + " --state " + (dir / who / "state").string() +
               " --config " + (dir / who / "config").string();
    };
    std::filesystem::create_directories(dir / "window/config");
    std::ofstream(dir / "window/config/settings.json")
        << R"({ "subtitleSpeed": "instant", "textSize": "small", "bindings": { "jump": ["J"] } })";
    // Paused, the controls panel takes P for the pause; P then resumes.
    const std::string input = write("keys.txt", "scene scenes/Surgery.jsonc\npref Level 0\n"
                                                "10 key-down Escape\n11 key-up Escape\n"
                                                "12 press Pause/ControlsButton\n13 press Pause/ControlsPanel/Pause1\n"
                                                "14 key-down P\n15 key-up P\n"
                                                "16 press Pause/ControlsPanel/BackButton\n"
                                                "18 key-down P\n19 key-up P\n20 expect inactive Pause\n");
    const RunResult window = runSurgeon("--window --size 320x180 --input " + input + " --record " + rec + files("window"));
    ASSERT_EQ(window.status, 0) << window.out;
    const std::string recording = read("rec.txt");
    for (const char* line : {"\nkey-actions off\n", "\nplayer-setting subtitleSpeed instant\n",
                             "\nplayer-setting textSize small\n", "\nbinding jump J\n", "\nbinding pause Escape\n",
                             " key-down P\n"})
        EXPECT_TRUE(has(recording, line)) << line << " in\n" << recording;
    const std::string written = readAll(dir / "window/config/settings.json");
    ASSERT_TRUE(has(written, "\"P\"")) << "the panel's key is kept\n" << written;
    const RunResult headless = runSurgeon("--headless --input " + rec + files("headless"));
    EXPECT_EQ(headless.status, 0) << headless.out;
    EXPECT_EQ(headless.out, window.out);
    EXPECT_EQ(readAll(dir / "headless/config/settings.json"), written);
}

// The window's clicks on adverts reach the game through the advert layer, not
// the widgets: the recording writes each as the command that does the same.
TEST_F(FileRecording, ClicksOnAdvertsAreRecordedAsTheCommandsThatDoThem) {
    write("Adverts.jsonc", R"({ "name": "Adverts", "objects": [
  { "id": "ads", "name": "Ads", "components": { "AdMediationManager": { "InitSdk": true,
      "RewardedAdUnitId_Android": "", "BannerAdUnitId_Android": "", "AppOpenAdUnitId_Android": "",
      "selectMRectBannerPosition": "BottomRight" } } } ] })");
    // Shown on frame 60, the interstitial's close button works from about
    // frame 360; the medium rectangle sits at the bottom right.
    // The shipped settings pace full-screen adverts; this run shows them all.
    const std::string input = write("adverts.txt", R"(scene Adverts.jsonc
setting adsGraceSeconds 0
setting adsFullscreenInterval 0
40 call Ads AdMediationManager ToggleMRecVisibility
60 call Ads AdMediationManager ShowInterstitial
120 pointer 640 360
121 pointer-down 0
122 pointer-up 0
400 pointer 1228 668
401 pointer-down 0
402 pointer-up 0
430 pointer 1130 125
431 pointer-down 0
432 pointer-up 0
440 quit
)");
    const std::string rec = (dir / "rec.txt").string();
    auto files = [&](const std::string& who) {
        return " --log-frames --prefs " + (dir / who / "prefs.txt").string() + " --state " + (dir / who / "state").string();
    };
    const RunResult window = runSurgeon("--window --input " + input + " --record " + rec + contentRoot() + files("window"));
    ASSERT_EQ(window.status, 0) << window.out;
    for (const char* line : {"121 ads click\n", "401 ads close\n", "431 ads click mrec\n"})
        EXPECT_TRUE(has(read("rec.txt"), line)) << line << " in\n" << read("rec.txt");
    EXPECT_TRUE(has(window.out, "[frame 431] ads sdk: mrec clicked")) << window.out;
    const RunResult headless = runSurgeon("--headless --input " + rec + contentRoot() + files("headless"));
    EXPECT_EQ(headless.status, 0) << headless.out;
    EXPECT_EQ(headless.out, window.out);
}

}  // namespace
#endif
