// Adverts in a real window (under Xvfb on CI): a shown full-screen advert
// covers the game with its creative and a close button that the mouse
// reaches once its delay has passed; banners and medium rectangles sit at
// their positions in their colours. Without a display these skip themselves.
#ifdef SURGEON_DESKTOP
#include <cstdlib>
#include <regex>

#include "engine/desktop/AdOverlay.h"
#include "engine/desktop/WindowTest.h"

namespace {

using engine::desktop::ScreenRect;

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
        // Unpaced, so an advert asked for is shown (the shipped settings hold them back at first).
        const std::string input = write("adverts.txt", "scene " + name +
                                                           "\nsetting adsGraceSeconds 0\nsetting adsFullscreenInterval 0\n" + lines);
        return runSurgeon("--window --log-frames --input " + input + contentRoot() + prefsArg() + " --state " +
                          (dir / "state").string() + extra);
    }
    static Picture creative(const char* file) { return readPng(kContent / "ads" / file); }
};

// A 1280x720 window's rectangle (origin bottom-left) as screenshot pixels.
struct Box {
    int x0, y0, x1, y1;  // from the top-left, x1 and y1 past the end
};
Box onShot(const ScreenRect& r) {
    return {static_cast<int>(r.x0), static_cast<int>(720 - r.y1), static_cast<int>(r.x1), static_cast<int>(720 - r.y0)};
}

// The share of a grid of points over `drawn` that show `art` scaled to it,
// leaving out the "Ad" mark's corner: 1 when the creative is drawn there
// whole, low for anything else.
double creativeShare(const Picture& shot, const ScreenRect& drawn, const Picture& art) {
    const Box b = onShot(drawn), mark = onShot(engine::desktop::adMarkRect(drawn, {}));
    int hits = 0, all = 0;
    for (int j = 1; j < 12; ++j)
        for (int i = 1; i < 16; ++i) {
            const int x = b.x0 + (b.x1 - b.x0) * i / 16, y = b.y0 + (b.y1 - b.y0) * j / 12;
            if (x >= mark.x0 - 2 && x < mark.x1 + 2 && y >= mark.y0 - 2 && y < mark.y1 + 2) continue;
            const int u = (x - b.x0) * art.w / (b.x1 - b.x0), v = (y - b.y0) * art.h / (b.y1 - b.y0);
            ++all;
            hits += near(shot.at(x, y), art.at(u, v), 40) ? 1 : 0;
        }
    return all ? static_cast<double>(hits) / all : 0;
}

bool amber(const unsigned char* c) { return c[0] > 200 && c[1] > 150 && c[1] < 230 && c[2] < 90; }

// The "Ad" mark at the top-left corner of the creative drawn at `drawn`:
// mostly amber, with its dark letters.
::testing::AssertionResult carriesTheMark(const Picture& shot, const ScreenRect& drawn) {
    const Box m = onShot(engine::desktop::adMarkRect(drawn, {}));
    int amberPixels = 0, ink = 0, all = 0;
    for (int y = m.y0 + 1; y < m.y1 - 1; ++y)
        for (int x = m.x0 + 1; x < m.x1 - 1; ++x, ++all) {
            const unsigned char* c = shot.at(x, y);
            amberPixels += amber(c) ? 1 : 0;
            ink += c[0] + c[1] + c[2] < 150 ? 1 : 0;
        }
    if (all > 0 && amberPixels * 2 > all && ink > 4) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << amberPixels << " amber and " << ink << " dark pixels of " << all
                                         << " in the mark's corner";
}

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
    // The creative fills the box it is fitted into, whole, with the mark in its corner.
    const ScreenRect drawn = engine::desktop::fitInside(engine::desktop::adCoverBox({}), heart.w, heart.h);
    EXPECT_GT(drawn.y1 - drawn.y0, 500) << "the creative fills most of the height";
    EXPECT_GT(creativeShare(p, drawn, heart), 0.9);
    EXPECT_TRUE(carriesTheMark(p, drawn));
    // Beside the creative the game is hidden under the dark cover.
    const unsigned char* side = p.at(120, 360);
    EXPECT_LT(side[0] + side[1] + side[2], 60);
    // The close button, top right, is a grey square before its delay: light, not the cover, not the creative.
    const unsigned char* close = p.at(1280 - 16 - 8, 16 + 8);
    EXPECT_GT(close[0], 60);
    EXPECT_LT(std::abs(close[0] - close[2]), 30) << "grey, not the creative's colour";
    const unsigned char* outside = p.at(1280 - 16 - 72 - 20, 16 + 8);
    EXPECT_LT(outside[0] + outside[1] + outside[2], 60) << "left of the close button is the cover";
    // On it, the seconds left in light figures: half a second after the
    // advert showed, a "5", whose strokes cross the button's middle column.
    const Box button = onShot(engine::desktop::adCloseRect({}));
    EXPECT_GT(p.count(float(button.x0) / 1280, float(button.y0) / 720, float(button.x1) / 1280, float(button.y1) / 720,
                      [](const unsigned char* c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }),
              40)
        << "figures on the waiting button";
}

TEST(AdCloseCountdown, SaysTheWholeSecondsLeftUntilTheButtonWorks) {
    struct Row {
        double now;
        const char* says;
    } rows[] = {{10, "5"}, {10.01, "5"}, {10.99, "5"}, {11, "4"}, {13.5, "2"}, {14.2, "1"}, {14.999, "1"},
                {15, ""},  {20, ""},     {9, "5"}};
    for (const Row& r : rows) {
        char out[12];
        EXPECT_EQ(engine::desktop::closeCountdown(10, 15, r.now, out), r.says) << "at " << r.now;
    }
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
    EXPECT_NE(r.out.find("input line 8: button \"Go\" is not live"), std::string::npos) << r.out;
    EXPECT_EQ(frameOf(r.out, "ads sdk: interstitial clicked"), 121) << r.out;
    EXPECT_NE(r.out.find("link opened: market://details?id=com.vantrell.heartclinic"), std::string::npos);
    const std::size_t firstClick = r.out.find("interstitial clicked");
    EXPECT_EQ(r.out.find("interstitial clicked", firstClick + 1), std::string::npos)
        << "the click beside the creative opened nothing";
}

TEST_F(AdOverlayTest, ViewsSitAtTheirPositionsInTheirBackgroundWithTheirCreativeAtTheirSize) {
    // The banner is 728x90, the medium rectangle 300x250, flush with the
    // window's edges; each draws the creative made for its shape over the
    // whole view, and before it has loaded one, its background colour.
    struct Case {
        const char* name;
        const char* fields;  // more manager fields
        const char* show;    // input lines that show the view
        Ads::Format format;
        Ads::Position position;
        bool blueBackground;
    } cases[] = {
        {"banner at the top", R"(, "selectBannerPosition": "TopCenter", "bannerColor": [0, 0, 1, 1])", "",
         Ads::Format::Banner, Ads::Position::TopCenter, true},
        {"banner at the bottom left", R"(, "selectBannerPosition": "BottomLeft", "bannerColor": [0, 0, 1, 1])", "",
         Ads::Format::Banner, Ads::Position::BottomLeft, true},
        {"medium rectangle at the bottom right", R"(, "selectMRectBannerPosition": "BottomRight")",
         "3 call Ads AdMediationManager ToggleMRecVisibility\n", Ads::Format::MRec, Ads::Position::BottomRight, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool mrec = c.format == Ads::Format::MRec;
        // Only this view loads, so it has the first creative.
        const Picture art = creative(mrec ? "heart-clinic-mrec.png" : "heart-clinic-banner.png");
        ASSERT_GT(art.w, 0);
        const ScreenRect view = engine::desktop::adViewRect(c.format, c.position, {});
        const Box b = onShot(view);
        const std::string s = scene(mrec ? "MRec" : "Banner", c.fields);
        const std::string shot = (dir / "view.png").string();
        const Vec2 mid = view.centre();
        const std::string click = "70 pointer " + std::to_string(int(mid.x)) + " " + std::to_string(int(mid.y)) +
                                  "\n71 pointer-down 0\n72 pointer-up 0\n";
        RunResult r = play(s, std::string(c.show) + click, " --frames 70 --screenshot " + shot);
        ASSERT_EQ(r.status, 0) << r.out;
        const Picture p = readPng(shot);
        ASSERT_EQ(p.w, 1280);
        EXPECT_GT(creativeShare(p, view, art), 0.9) << "the view's own creative over the whole view";
        EXPECT_TRUE(carriesTheMark(p, view));
        // Outside the view, neither the creative nor its background.
        const int outX = mrec ? b.x0 - 40 : (b.x0 + b.x1) / 2, outY = mrec ? (b.y0 + b.y1) / 2 : (b.y0 > 0 ? b.y0 - 40 : b.y1 + 40);
        const unsigned char* out = p.at(outX, outY);
        EXPECT_LT(out[0] + out[1] + out[2], 120) << "outside the view is the game's dark";

        if (c.blueBackground) {
            // Before the load comes back (half a second), the background shows alone.
            const std::string early = (dir / "early.png").string();
            RunResult first = play(s, std::string(c.show), " --frames 20 --screenshot " + early);
            ASSERT_EQ(first.status, 0) << first.out;
            const Picture e = readPng(early);
            const unsigned char* bg = e.at((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
            EXPECT_TRUE(bg[2] > 200 && bg[0] < 40 && bg[1] < 40) << "the banner's colour";
        }
        // The click at frame 71 lands on the view: its link opens.
        RunResult clicked = play(s, std::string(c.show) + click, " --frames 75");
        EXPECT_EQ(frameOf(clicked.out, std::string("ads sdk: ") + (mrec ? "mrec" : "banner") + " clicked"), 71)
            << clicked.out;
    }
}

}  // namespace
#endif
