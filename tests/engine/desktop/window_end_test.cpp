// A played window ended from outside ends the game as its own close does:
// the store is written, the status is 0 and the screenshot asked for is
// written (or a line says why not). Each case runs on a display of its own,
// so that what it does to its window reaches no other test's.
#ifdef SURGEON_DESKTOP
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <ostream>

#include "app/RunnerSupport.h"
#include "engine/desktop/OwnDisplay.h"
#include "engine/desktop/Picture.h"

namespace {

using desktop_test::Background;
using desktop_test::haveTool;
using desktop_test::OwnDisplay;

enum class End { Destroyed, WindowManagerClose, Terminated };

struct Ending {
    const char* name;
    End how;
    bool needsWindowManager;
    bool screenshotWritten;
    const char* line;  // a line of the run's output; nullptr: none asked for
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class WindowEnd : public ScratchDir, public ::testing::WithParamInterface<Ending> {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!haveTool(tool)) GTEST_SKIP() << tool << " is not installed (tools/setup.sh installs it)";
        if (GetParam().needsWindowManager && !haveTool("openbox"))
            GTEST_SKIP() << "openbox is not installed (tools/setup.sh installs it)";
        desktop_test::noLeakReportInWindows();
        if (display_.name().empty()) GTEST_SKIP() << "Xvfb did not start a display";
    }

    // Blocks until the program with that id has a window; its id, "" after 30 s.
    std::string windowOf(pid_t pid) const {
        return display_.output("timeout 30 xdotool search --sync --pid " + std::to_string(pid) + " 2>/dev/null | head -n 1");
    }
    // Under a window manager: waits until it has given `window` the focus.
    bool focused(const std::string& window) const {
        for (int i = 0; i < 1500; ++i) {
            if (display_.output("xdotool getactivewindow 2>/dev/null") == window) return true;
            usleep(20000);
        }
        return false;
    }

    mutable OwnDisplay display_;
};

TEST_P(WindowEnd, EndsAsACloseDoes) {
    const Ending& c = GetParam();
    std::unique_ptr<Background> manager;
    if (c.needsWindowManager)
        manager = std::make_unique<Background>(display_.on("exec openbox --sm-disable >/dev/null 2>&1"));
    const std::string shot = (dir / "shot.png").string();
    // The game scene on a fresh store: its SaveManager stores the completion
    // mark on loading, and nothing writes the store again before the end.
    Background game(display_.on("exec " + std::string(SURGEON_BINARY) + " --window --size 640x360 --scene '" +
                                (kContent / "scenes/Gameplay.jsonc").string() + "' --level 0 --prefs '" +
                                (dir / "prefs.txt").string() + "' --state '" + (dir / "state").string() +
                                "' --screenshot '" + shot + "' >'" + (dir / "out.txt").string() + "' 2>&1"));
    const std::string window = windowOf(game.pid());
    ASSERT_FALSE(window.empty()) << "no window came up on " << display_.name() << " (" << display_.state() << ")\n"
                                 << display_.output("xdotool search --pid " + std::to_string(game.pid()) + " 2>&1") << "\n"
                                 << read("out.txt");
    // The game has drawn its first frame once the level has started (frame 2).
    for (int i = 0; i < 1500 && read("out.txt").find("level 0") == std::string::npos; ++i) usleep(20000);
    ASSERT_NE(read("out.txt").find("level 0"), std::string::npos) << "the level never started\n" << read("out.txt");
    switch (c.how) {
        case End::Destroyed: ASSERT_EQ(std::system(display_.on("xdotool windowclose " + window).c_str()), 0); break;
        case End::WindowManagerClose:
            ASSERT_TRUE(focused(window)) << "openbox never focused the window";
            ASSERT_EQ(std::system(display_.on("xdotool key alt+F4").c_str()), 0);
            break;
        case End::Terminated: ASSERT_EQ(kill(game.pid(), SIGTERM), 0); break;
    }
    const int status = game.wait(60);
    const std::string out = read("out.txt");
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(read("prefs.txt").find("CompletedLevels=0"), std::string::npos) << "the store was not written\n" << out;
    if (c.line) {
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
    }
    if (c.screenshotWritten) {
        const desktop_test::Picture p = desktop_test::readPng(shot);
        ASSERT_EQ(p.w, 640) << out;
        ASSERT_EQ(p.h, 360);
        // The level's corridor as the last frame drew it (nobody walks): its
        // floor lit below, and the ceiling's light panel above standing out
        // from it, so the picture is the scene and not a cleared screen.
        int apart = 0;
        for (int k = 0; k < 3; ++k) {
            EXPECT_GT(p.at(320, 300)[k], 60) << "channel " << k;
            apart = std::max(apart, std::abs(p.at(320, 40)[k] - p.at(320, 300)[k]));
        }
        EXPECT_GT(apart, 40);
    } else {
        EXPECT_FALSE(std::filesystem::exists(shot));
    }
}

INSTANTIATE_TEST_SUITE_P(
    FromOutside, WindowEnd,
    ::testing::Values(
        Ending{"destroyed", End::Destroyed, false, false, "screenshot not written: the window is gone"},
        Ending{"closed by the window manager", End::WindowManagerClose, true, true, nullptr},
        Ending{"terminated", End::Terminated, false, true, nullptr}),
    [](const ::testing::TestParamInfo<Ending>& row) {
        std::string name = row.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace
#endif
