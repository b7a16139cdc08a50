// The dressed scenes in a real window (under Xvfb on CI): every shipped
// input file plays there exactly as headless, presses reaching the buttons
// where they are laid out, and a surgery frame shows the organ where the
// camera looks with its marker drawn while the marker is live.
#ifdef SURGEON_DESKTOP
#include <algorithm>
#include <regex>
#include <vector>

#include "engine/desktop/WindowTest.h"

namespace {

using desktop_test::Picture;
using desktop_test::readPng;

class DressingTest : public desktop_test::WindowRunTest {
protected:
    std::string store(const std::string& name) const { return " --prefs " + (dir / name).string(); }
};

// Every shipped input file, one test each so they run side by side.
std::vector<std::string> shippedInputs() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kContent / "input"))
        // The whole game's file is each level's file again, stitched; those
        // play here one by one, and it plays headless.
        if (entry.path().extension() == ".txt" && entry.path().stem() != "all-levels")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class InputInTheWindow : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!desktop_test::windowRunsPossible()) GTEST_SKIP() << "no display (the window tests run under xvfb-run)";
        dir = std::filesystem::temp_directory_path() / ("surgeon-window-" + GetParam() + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

TEST_P(InputInTheWindow, PlaysAsHeadless) {
    // A quarter of the reference size keeps the software renderer quick; the file's
    // pointer and presses are scaled to it. A press that a widget covers, or
    // on a button laid out nowhere, fails here and not headless.
    const std::string input = " --input content/input/" + GetParam() + ".txt";
    // Each run has a store and a state folder of its own, so neither sees the
    // other's reminders and neither touches the user's.
    auto files = [&](const std::string& who) {
        return " --prefs " + (dir / (who + ".txt")).string() + " --state " + (dir / (who + ".state")).string();
    };
    RunResult headless = runSurgeon("--headless" + input + files("headless"));
    RunResult window = runSurgeon("--window --size 320x180" + input + files("window"));
    ASSERT_EQ(headless.status, 0) << headless.out;
    EXPECT_EQ(window.status, 0) << window.out;
    EXPECT_EQ(std::regex_replace(window.out, std::regex("window\\.(txt|state)"), "headless.$1"), headless.out);
}

INSTANTIATE_TEST_SUITE_P(Shipped, InputInTheWindow, ::testing::ValuesIn(shippedInputs()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             std::string name = param.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

bool red(const unsigned char* c) { return c[0] > 150 && c[1] < 70 && c[2] < 70; }
bool liverBrown(const unsigned char* c) { return c[0] > 90 && c[0] < 190 && c[1] < 70 && c[2] < 60; }
bool eyeWhite(const unsigned char* c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }
bool markerYellow(const unsigned char* c) { return c[0] > 200 && c[1] > 180 && c[2] < 100; }

TEST_F(DressingTest, TheOrganIsWhereTheCameraLooksAndItsLiveMarkerOnIt) {
    // The table camera looks straight down at the origin with 72 pixels a
    // unit at 1280x720 (screen up is +z). The first marker of each organ is
    // at x -1, z 0: pixel (568, 360); it shows from frame 95 on.
    struct Case {
        const char* input;
        int frame;
        int organX, organY;  // within a unit of the centre, clear of marker and scissors
        bool (*organ)(const unsigned char*);
        bool markerLive;
    } cases[] = {
        {"surgery-heart", 95, 676, 300, red, true},
        {"surgery-heart", 90, 676, 300, red, false},
        {"surgery-liver", 95, 611, 338, liverBrown, true},
        {"surgery-eye-lung", 95, 608, 360, eyeWhite, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " frame " + std::to_string(c.frame));
        const std::string shot = (dir / "shot.png").string();
        RunResult r = runSurgeon("--window --input content/input/" + std::string(c.input) + ".txt --frames " +
                                 std::to_string(c.frame) + " --screenshot " + shot + store("shot.txt"));
        ASSERT_EQ(r.status, 3) << r.out;  // the file's later checks never ran
        Picture p = readPng(shot);
        ASSERT_EQ(p.w, 1280);
        EXPECT_GT(p.share(c.organX, c.organY, 12, c.organ), 0.9);
        const double marker = p.share(568, 360, 8, markerYellow);
        if (c.markerLive) EXPECT_GT(marker, 0.8);
        else EXPECT_LT(marker, 0.05);
        std::filesystem::remove(dir / "shot.txt");
    }
}

}  // namespace
#endif
