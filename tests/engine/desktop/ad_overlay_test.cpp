// Adverts in a real window (under Xvfb on CI): a shown full-screen advert
// covers the game with its creative and a close button that the mouse
// reaches once its delay has passed; banners and medium rectangles sit at
// their positions in their colours. Without a display these skip themselves.
#ifdef SURGEON_DESKTOP
#include <cstdlib>
#include <regex>

#include "engine/desktop/WindowTest.h"

namespace {

using desktop_test::Picture;
using desktop_test::readPng;

// Each channel within `tolerance` of the expected one.
::testing::AssertionResult near(const unsigned char* seen, const unsigned char* expected, int tolerance = 24) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(seen[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure() << "seen rgb " << int(seen[0]) << "," << int(seen[1]) << ","
                                                 << int(seen[2]) << ", expected " << int(expected[0]) << ","
                                                 << int(expected[1]) << "," << int(expected[2]);
    return ::testing::AssertionSuccess();
}

class AdOverlayTest : public desktop_test::WindowRunTest {
protected:
    // A manager on the house network with only the formats `units` names
    // kept, and a button "Go" in the middle that opens the mediation
    // debugger (a log line, so a press shows the game goes on).
    std::string scene(const std::string& units, const std::string& more = "") {
        std::string off;
        for (const char* f : {"Interstitial", "Rewarded", "Banner", "MRec", "AppOpen"})
            if (units.find(f) == std::string::npos) off += std::string(", \"") + f + "AdUnitId_Android\": \"\"";
        return write("Adverts.jsonc", R"({ "name": "Adverts", "objects": [
  { "id": "ads", "name": "Ads", "components": { "AdMediationManager": { "InitSdk": true, "mediationDebuggerButton": "#go")" +
                                          off + more + R"( } } },
  { "id": "go", "name": "Go", "components": { "RectTransform": { "sizeDelta": [200, 100, 0] }, "Button": {} } }
] })");
    }
    RunResult play(const std::string& sceneFile, const std::string& lines, const std::string& extra = "") {
        // The scene lies in the scratch folder, played as a content root.
        const std::string name = std::filesystem::path(sceneFile).filename().string();
        const std::string input = write("adverts.txt", "scene " + name + "\n" + lines);
        return runSurgeon("--window --log-frames --input " + input + contentRoot() + prefsArg() + " --state " +
                          (dir / "state").string() + extra);
    }
    static Picture creative(const char* file) { return readPng(kContent / "ads" / file); }
};

// The frame a line was logged on, -1 when it never was.
long frameOf(const std::string& out, const std::string& line) {
    std::smatch m;
    const std::regex re("\\[frame (\\d+)\\] " + std::regex_replace(line, std::regex(R"([\\^$.|?*+()\[\]{}])"), R"(\$&)"));
    return std::regex_search(out, m, re) ? std::stol(m[1]) : -1;
}

TEST_F(AdOverlayTest, AShownInterstitialCoversTheGameWithItsCreativeAndAWaitingCloseButton) {
    // The first interstitial load takes the catalogue's first creative.
    const std::string s = scene("Interstitial");
    const std::string shot = (dir / "cover.png").string();
    RunResult r = play(s, "60 call Ads AdMediationManager ShowInterstitial\n"
                          "62 expect log \"ads sdk: showing interstitial \\\"Heart Clinic\\\"\"\n",
                       " --frames 90 --screenshot " + shot);
    ASSERT_EQ(r.status, 0) << r.out;
    const Picture p = readPng(shot);
    ASSERT_EQ(p.w, 1280);
    const Picture heart = creative("heart-clinic.png");
    ASSERT_GT(heart.w, 0);
    EXPECT_TRUE(near(p.at(640, 360), heart.at(heart.w / 2, heart.h / 2))) << "the centre is the creative";
    EXPECT_TRUE(near(p.at(640, 120), heart.at(heart.w / 2, 2))) << "the creative fills most of the height";
    // Beside the creative the game is hidden under the dark cover.
    const unsigned char* side = p.at(120, 360);
    EXPECT_LT(side[0] + side[1] + side[2], 60);
    // The close button, top right, is a grey square before its delay: light, not the cover, not the creative.
    const unsigned char* close = p.at(1280 - 16 - 8, 16 + 8);
    EXPECT_GT(close[0], 60);
    EXPECT_LT(std::abs(close[0] - close[2]), 30) << "grey, not the creative's colour";
    const unsigned char* outside = p.at(1280 - 16 - 72 - 20, 16 + 8);
    EXPECT_LT(outside[0] + outside[1] + outside[2], 60) << "left of the close button is the cover";
}

TEST_F(AdOverlayTest, TheMouseClosesTheAdvertOnlyOnceTheCloseButtonIsLiveAndTheGameGoesOn) {
    // Shown on frame 60, the close delay of 5 s at 1/60 s a frame ends near frame 360.
    const std::string s = scene("Interstitial");
    RunResult r = play(s,
                       "60 call Ads AdMediationManager ShowInterstitial\n"
                       "100 pointer 1228 668\n"                // the close button's middle
                       "101 pointer-down 0\n102 pointer-up 0\n"  // too early: nothing
                       "103 press Go\n"                        // the game under the cover takes no press
                       "120 pointer 640 360\n"                 // the creative
                       "121 pointer-down 0\n122 pointer-up 0\n"
                       "130 pointer 40 40\n"                   // the cover beside the creative: nothing
                       "131 pointer-down 0\n132 pointer-up 0\n"
                       "400 pointer 1228 668\n"
                       "401 pointer-down 0\n402 pointer-up 0\n"
                       "404 expect log \"Interstitial dismissed\"\n"
                       "410 press Go\n"
                       "411 expect log \"ads debugger: interstitial\"\n");
    EXPECT_EQ(r.status, 0) << r.out;
    const long dismissed = frameOf(r.out, "Interstitial dismissed");
    EXPECT_GE(dismissed, 401) << r.out;
    EXPECT_NE(r.out.find("input line 6: button \"Go\" is not live"), std::string::npos) << r.out;
    EXPECT_EQ(frameOf(r.out, "ads sdk: interstitial clicked"), 121) << r.out;
    EXPECT_NE(r.out.find("link opened: market://details?id=com.vantrell.heartclinic"), std::string::npos);
    const std::size_t firstClick = r.out.find("interstitial clicked");
    EXPECT_EQ(r.out.find("interstitial clicked", firstClick + 1), std::string::npos)
        << "the click beside the creative opened nothing";
}

TEST_F(AdOverlayTest, ViewsSitAtTheirPositionsInTheirBackgroundWithTheirCreative) {
    // Pixels from the top-left of the 1280x720 window: a point of the
    // background beside the creative, the view's middle, and a point
    // outside the view. The banner is 728x90, the medium rectangle 300x250;
    // the creatives are square, fitted to the view's height.
    struct Case {
        const char* name;
        const char* fields;  // more manager fields
        const char* show;    // input lines that show the view
        int bgX, bgY, midX, midY, outX, outY;
        bool blueBackground;
    } cases[] = {
        {"banner at the top", R"(, "selectBannerPosition": "TopCenter", "bannerColor": [0, 0, 1, 1])", "", 300, 45,
         640, 45, 640, 150, true},
        {"banner at the bottom left", R"(, "selectBannerPosition": "BottomLeft", "bannerColor": [0, 0, 1, 1])", "",
         40, 675, 364, 675, 800, 675, true},
        {"medium rectangle at the bottom right", R"(, "selectMRectBannerPosition": "BottomRight")",
         "40 call Ads AdMediationManager ToggleMRecVisibility\n", 1280 - 150, 720 - 10, 1280 - 150, 720 - 125, 900,
         720 - 125, false},
    };
    const Picture first = creative("heart-clinic.png");
    ASSERT_GT(first.w, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool mrec = std::string(c.name).find("medium") != std::string::npos;
        const std::string s = scene(mrec ? "MRec" : "Banner", c.fields);
        const std::string shot = (dir / "view.png").string();
        const std::string click = "70 pointer " + std::to_string(c.midX) + " " + std::to_string(720 - c.midY) +
                                  "\n71 pointer-down 0\n72 pointer-up 0\n";
        RunResult r = play(s, std::string(c.show) + click, " --frames 70 --screenshot " + shot);
        ASSERT_EQ(r.status, 0) << r.out;
        const Picture p = readPng(shot);
        ASSERT_EQ(p.w, 1280);
        // Only this view loads, so it has the first creative.
        EXPECT_TRUE(near(p.at(c.midX, c.midY), first.at(first.w / 2, first.h / 2))) << "the creative";
        const unsigned char* bg = p.at(c.bgX, c.bgY);
        if (c.blueBackground) {
            EXPECT_TRUE(bg[2] > 200 && bg[0] < 40 && bg[1] < 40) << "the banner's colour";
        }
        const unsigned char* out = p.at(c.outX, c.outY);
        EXPECT_FALSE(near(out, first.at(first.w / 2, first.h / 2))) << "outside the view";
        if (c.blueBackground) {
            EXPECT_LT(out[2], 120) << "outside the view";
        }
        // The click at frame 71 lands on the view: its link opens.
        RunResult clicked = play(s, std::string(c.show) + click, " --frames 75");
        EXPECT_EQ(frameOf(clicked.out, std::string("ads sdk: ") + (mrec ? "mrec" : "banner") + " clicked"), 71)
            << clicked.out;
    }
}

}  // namespace
#endif
