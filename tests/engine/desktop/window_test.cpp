// The game in a real window (under Xvfb on CI): the same input files play the
// same way as headless, the screen shows the panels where their layouts put
// them, and clicks reach buttons through the hit test. Without a display
// these skip themselves.
#ifdef SURGEON_DESKTOP
#include <cstdlib>
#include <regex>

#include "engine/desktop/WindowTest.h"

namespace {

const std::string kWindow = "--window ";

class WindowTest : public desktop_test::WindowRunTest {
protected:
    std::string store(const std::string& name) const { return " --prefs " + (dir / name).string(); }
};

using desktop_test::Picture;
using desktop_test::readPng;

TEST_F(WindowTest, LevelZeroPlaysInTheWindowExactlyAsHeadless) {
    RunResult headless = runSurgeon("--headless --input content/input/level0.txt" + store("headless.txt"));
    RunResult window = runSurgeon(kWindow + "--input content/input/level0.txt" + store("window.txt"));
    ASSERT_EQ(headless.status, 0) << headless.out;
    EXPECT_EQ(window.status, 0) << window.out;
    // The only difference allowed is the store's file name in its own lines.
    const std::string seen = std::regex_replace(window.out, std::regex("window\\.txt"), "headless.txt");
    EXPECT_EQ(seen, headless.out);
    EXPECT_NE(window.out.find("level 1"), std::string::npos);
    EXPECT_EQ(read("window.txt"), read("headless.txt"));
}

TEST_F(WindowTest, TheCompletePanelIsDrawnWhereItsLayoutPutsIt) {
    // At frame 270 the walk is over and the level complete: its panel
    // (640x400 reference units, centred) with Home on the left and Next on
    // the right, along its bottom.
    struct Case {
        int w, h;
    } sizes[] = {{1280, 720}, {640, 360}};
    for (const Case& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        const std::string shot = (dir / "shot.png").string();
        RunResult r = runSurgeon(kWindow + "--input content/input/level0.txt --frames 270 --size " +
                                 std::to_string(s.w) + "x" + std::to_string(s.h) + " --screenshot " + shot +
                                 store("prefs-" + std::to_string(s.w) + ".txt"));
        ASSERT_EQ(r.status, 3) << r.out;  // the file's later checks never ran
        Picture p = readPng(shot);
        ASSERT_EQ(p.w, s.w);
        ASSERT_EQ(p.h, s.h);
        const float k = static_cast<float>(s.w) / 1280;
        auto px = [&](float x, float yFromTop) { return p.at(static_cast<int>(x * k), static_cast<int>(yFromTop * k)); };
        auto green = [](const unsigned char* c) { return c[1] > c[0] + 40 && c[1] > c[2] + 40; };
        auto blue = [](const unsigned char* c) { return c[2] > c[0] + 60 && c[2] > c[1] + 30; };
        // Inside the panel, above its buttons; both panel edges just inside.
        EXPECT_TRUE(green(px(640, 250)));
        EXPECT_TRUE(green(px(330, 200)));
        EXPECT_TRUE(green(px(950, 550)));
        // Just outside its left and right edges there is no panel.
        EXPECT_FALSE(green(px(300, 250)));
        EXPECT_FALSE(green(px(980, 250)));
        // Next is blue, Home is not.
        EXPECT_TRUE(blue(px(690, 490)));  // clear of its label
        EXPECT_FALSE(blue(px(410, 490)));
    }
}

// A button in the middle of the screen; a second scene covers it with an image.
std::string clickScene(bool covered) {
    return std::string(R"({ "name": "Click", "objects": [
  { "id": "marker", "name": "Marker", "active": false },
  { "id": "go", "name": "Go", "components": {
      "RectTransform": { "sizeDelta": [200, 100, 0] },
      "Button": { "onClick": [ { "target": "#marker", "type": "SceneObject", "op": "SetActive", "arg": true } ] } } })") +
           (covered ? R"(,
  { "id": "cover", "name": "Cover", "components": { "Image": {},
      "RectTransform": { "anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "sizeDelta": [0, 0, 0] } } })"
                    : "") +
           "\n] }";
}

TEST_F(WindowTest, AClickAtAButtonsRectangleFiresItUnlessCovered) {
    struct Case {
        const char* name;
        bool covered;
        const char* actions;  // input lines from frame 3 on
        bool fires;
    } cases[] = {
        {"click on it", false, "3 pointer 640 360\n4 pointer-down 0\n5 pointer-up 0\n", true},
        {"click beside it", false, "3 pointer 300 360\n4 pointer-down 0\n5 pointer-up 0\n", false},
        {"click on the cover", true, "3 pointer 640 360\n4 pointer-down 0\n5 pointer-up 0\n", false},
        {"press", false, "4 press Go\n", true},
        {"press under the cover", true, "4 press Go\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("Click.jsonc", clickScene(c.covered));
        const std::string input = write("click.txt", std::string("scene Click.jsonc\n") + c.actions + "8 expect " +
                                                          (c.fires ? "active" : "inactive") + " Marker\n");
        // Half the reference size: the file's pointer is scaled to the window.
        RunResult r = runSurgeon(kWindow + "--size 640x360 --input " + input + contentRoot() + store("click.txt"));
        EXPECT_EQ(r.status, 0) << r.out;
        if (c.covered && std::string(c.actions).find("press") != std::string::npos) {
            EXPECT_NE(r.out.find("button \"Go\" is covered or off screen"), std::string::npos) << r.out;
        }
    }
}

TEST_F(WindowTest, ASliderHeldByThePointerFollowsIt) {
    // A 400-unit slider from 0 to 100 in the middle; its value shows in a label
    // through its change event. Held at 3/4 of its width, then dragged on
    // past its right end, then released and moved back: it stays full.
    write("Slide.jsonc", R"({ "name": "Slide", "objects": [
  { "id": "label", "name": "Label", "components": { "Text": {} } },
  { "id": "volume", "name": "Volume", "components": {
      "RectTransform": { "sizeDelta": [400, 40, 0] },
      "Slider": { "maxValue": 100, "onValueChanged": [ { "target": "#label", "type": "Text", "op": "SetText", "arg": "moved" } ] } } }
] })");
    const std::string input = write("slide.txt", "scene Slide.jsonc\n"
                                                 "3 pointer 740 360\n"
                                                 "4 pointer-down 0\n"
                                                 "6 expect value Volume Slider value 75\n"
                                                 "6 expect text Label \"moved\"\n"
                                                 "7 pointer 1200 360\n"
                                                 "9 expect value Volume Slider value 100\n"
                                                 "10 pointer-up 0\n"
                                                 "11 pointer 500 360\n"
                                                 "13 expect value Volume Slider value 100\n");
    RunResult r = runSurgeon(kWindow + "--size 640x360 --input " + input + contentRoot() + store("slide.txt"));
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(WindowTest, AnUnknownMeshIsOneLineAndAMagentaBoxAndTheGameGoesOn) {
    const std::string scene = write("Pot.jsonc", R"({ "name": "Pot", "objects": [
  { "id": "camera", "name": "Camera", "tag": "MainCamera", "position": [0, 0, -3], "components": { "Camera": {} } },
  { "id": "pot", "name": "Pot", "components": { "MeshRenderer": { "mesh": "Teapot" },
      "Material": { "baseColor": [0, 1, 0] } } }
] })");
    const std::string shot = (dir / "pot.png").string();
    RunResult r = runSurgeon(kWindow + "--scene " + scene + " --frames 30 --screenshot " + shot + store("pot.txt"));
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string line = "mesh \"Teapot\" of Pot: no such mesh; drawn as a magenta box";
    const std::size_t at = r.out.find(line);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(line, at + 1), std::string::npos) << "reported more than once";
    Picture p = readPng(shot);
    ASSERT_EQ(p.w, 1280);
    const unsigned char* c = p.at(640, 360);
    EXPECT_GT(c[0], c[1] + 60);
    EXPECT_GT(c[2], c[1] + 60);
}

}  // namespace
#endif
