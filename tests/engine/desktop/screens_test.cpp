// The screens a player meets first, drawn in a 1280x720 window from their
// input files: the settings' labels in their two columns and the first-visit panel's title, the
// loading panel over the menu with its bar, the hint line, the crosshair and
// the pause panel's controls. Each screenshot stays in the build folder's
// "screens/" for whoever reviews the look.
#ifdef SURGEON_DESKTOP
#include <functional>
#include <string>
#include <vector>

#include "engine/desktop/WindowTest.h"

namespace {

using desktop_test::Picture;
using desktop_test::readPng;

class Screens : public desktop_test::WindowRunTest {
protected:
    static std::filesystem::path shots() {
        const std::filesystem::path d = std::filesystem::path(SURGEON_BINARY).parent_path() / "screens";
        std::filesystem::create_directories(d);
        return d;
    }
};

bool bright(const unsigned char* c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }
bool white(const unsigned char* c) { return c[0] > 235 && c[1] > 235 && c[2] > 235; }
bool green(const unsigned char* c) { return c[1] > 130 && c[0] < 110 && c[2] < 120; }
bool barBlue(const unsigned char* c) { return c[2] > 200 && c[1] > 150 && c[0] < 120; }

// Pixels of a box given in pixels from the top-left corner (the window is
// the reference size, so these are reference units too).
int pixels(const Picture& p, int x0, int y0, int x1, int y1, bool (*is)(const unsigned char*)) {
    return p.count(static_cast<float>(x0) / static_cast<float>(p.w), static_cast<float>(y0) / static_cast<float>(p.h),
                   static_cast<float>(x1) / static_cast<float>(p.w), static_cast<float>(y1) / static_cast<float>(p.h), is);
}

TEST_F(Screens, EachScreenDrawsWhatItSays) {
    struct Box {
        const char* what;
        int x0, y0, x1, y1;
        bool (*is)(const unsigned char*);
        int atLeast, atMost;  // how many of its pixels pass
    };
    struct Case {
        const char* shot;
        const char* input;
        int frames;
        std::vector<Box> boxes;
    } cases[] = {
        {"first-visit", "settings", 1,
         {{"the title over the drop-down", 900, 124, 1240, 180, bright, 200, 1 << 30},
          {"the drop-down's High", 920, 215, 1040, 265, bright, 100, 1 << 30}}},
        {"settings", "settings", 2,
         {{"\"Graphics quality\" left of its drop-down", 120, 180, 300, 220, bright, 150, 1 << 30},
          {"\"Sound\" left of its button", 225, 260, 300, 300, bright, 100, 1 << 30},
          {"\"Personalised adverts\" left of the answer", 30, 340, 300, 380, bright, 300, 1 << 30},
          {"\"Text size\" left of its drop-down", 800, 180, 940, 220, bright, 100, 1 << 30},
          {"\"Subtitles\" left of its drop-down", 800, 260, 940, 300, bright, 100, 1 << 30},
          {"\"Invert mouse\" left of its button", 760, 340, 940, 380, bright, 150, 1 << 30},
          {"\"Mouse speed\" left of its slider", 760, 415, 940, 455, bright, 150, 1 << 30},
          {"\"Keys\" left of the controls button", 860, 495, 940, 535, bright, 50, 1 << 30},
          {"nothing between the two columns", 620, 180, 760, 540, bright, 0, 0},
          {"no first-visit panel's title beside them", 900, 124, 1240, 180, bright, 0, 0}}},
        {"loading", "settings", 27,
         {{"none of the play button under the backdrop", 480, 280, 800, 360, green, 0, 0},
          {"the bar's third filled", 345, 432, 535, 448, barBlue, 2500, 1 << 30},
          {"and its rest not", 745, 432, 935, 448, barBlue, 0, 0},
          {"the word", 520, 335, 760, 385, bright, 300, 1 << 30}}},
        {"hint-action-button", "level0", 56,
         {{"the hint line along the bottom", 480, 690, 800, 718, bright, 150, 1 << 30}}},
        {"crosshair", "level13", 40,
         {{"the cross at the centre", 630, 350, 650, 370, white, 20, 1 << 30}}},
        {"no-crosshair", "level13", 5, {{"nothing at the centre", 630, 350, 650, 370, white, 0, 0}}},
        {"pause", "pause-key", 10,
         {{"the controls list", 670, 290, 1000, 430, bright, 500, 1 << 30},
          {"the retry button's word", 380, 355, 480, 385, bright, 80, 1 << 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        const std::filesystem::path shot = shots() / (std::string(c.shot) + ".png");
        std::filesystem::remove(shot);
        std::filesystem::remove_all(dir / "state");
        std::filesystem::remove(dir / "prefs.txt");
        const RunResult r = runSurgeon("--window --input content/input/" + std::string(c.input) + ".txt --frames " +
                                       std::to_string(c.frames) + " --screenshot " + shot.string() + prefsArg() +
                                       " --state " + (dir / "state").string());
        EXPECT_TRUE(r.status == 0 || r.status == 3) << r.out;  // 3: the file goes on past the shot
        const Picture p = readPng(shot, r.out);
        ASSERT_EQ(p.w, 1280);
        for (const Box& b : c.boxes) {
            const int n = pixels(p, b.x0, b.y0, b.x1, b.y1, b.is);
            EXPECT_GE(n, b.atLeast) << b.what;
            EXPECT_LE(n, b.atMost) << b.what;
        }
    }
}

}  // namespace
#endif
