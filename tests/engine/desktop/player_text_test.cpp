// The player's text settings as the window draws them: the text size scales
// a label's ink, and the subtitle speed decides how much of a line a frame
// shows.
#include <string>

#include "WindowTest.h"

namespace {

class PlayerTextWindowTest : public desktop_test::WindowRunTest {
protected:
    // A white label in the upper half and a subtitle line in the lower, on
    // black; frame 2 gives the subtitle its line, at 0.1 s (six frames) a letter.
    void SetUp() override {
        WindowRunTest::SetUp();
        if (IsSkipped()) return;
        write("Words.jsonc", R"({ "name": "Words", "objects": [
  { "id": "back", "name": "Back", "components": { "Image": {}, "Graphic": { "color": [0, 0, 0, 1] },
      "RectTransform": { "anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0] } } },
  { "id": "word", "name": "Word", "components": { "Text": { "text": "Scalpel" },
      "Graphic": { "color": [1, 1, 1, 1], "fontSize": 40 },
      "RectTransform": { "anchoredPosition": [0, 180, 0], "sizeDelta": [1200, 200, 0] } } },
  { "id": "line", "name": "Line", "components": { "Text": {},
      "Graphic": { "color": [1, 1, 1, 1], "fontSize": 40 },
      "RectTransform": { "anchoredPosition": [0, -180, 0], "sizeDelta": [1200, 200, 0] } } },
  { "id": "subs", "name": "Subtitles", "components": { "SubtitleManager": { "subtitleText": "#line", "wait": 0.1 } } }
] })");
        contentRoot_ = contentRoot();
    }
    // The frame after `frames` frames played with these player-setting lines.
    desktop_test::Picture shot(const std::string& settings, int frames) {
        const std::string input = write("words.txt", "scene Words.jsonc\n" + settings +
                                                         "2 call Subtitles SubtitleManager AddSubtitle \"Gauze and clamp\"\n");
        const std::string png = (dir / "words.png").string();
        const RunResult r = runSurgeon("--window --size 1280x720 --input " + input + contentRoot_ + " --prefs " +
                                       (dir / "prefs.txt").string() + " --config " + (dir / "config").string() +
                                       " --frames " + std::to_string(frames) + " --screenshot " + png);
        EXPECT_EQ(r.status, 0) << r.out;
        return desktop_test::readPng(png, r.out);
    }
    // The left and right edges of the ink in a band of rows, as fractions of
    // the width; both 0 for a band with no ink.
    static std::pair<float, float> inkSpan(const desktop_test::Picture& p, float y0, float y1) {
        int left = p.w, right = -1;
        for (int y = static_cast<int>(y0 * p.h); y < static_cast<int>(y1 * p.h); ++y)
            for (int x = 0; x < p.w; ++x)
                if (p.at(x, y)[0] > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        if (right < 0) return {0.f, 0.f};
        return {static_cast<float>(left) / p.w, static_cast<float>(right + 1) / p.w};
    }
    std::string contentRoot_;
};

// Small, normal and large: the same word drawn narrower and wider about the
// same middle, in proportion to the size.
TEST_F(PlayerTextWindowTest, TheTextSizeScalesWhatALabelDraws) {
    struct Case {
        const char* size;
        float width = 0;
    } cases[] = {{"small"}, {"normal"}, {"large"}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.size);
        const desktop_test::Picture p = shot(std::string("player-setting textSize ") + c.size + "\n", 4);
        const auto [left, right] = inkSpan(p, 0.1f, 0.4f);
        ASSERT_GT(right, left) << "the word is drawn";
        EXPECT_NEAR((left + right) / 2, 0.5f, 0.01f) << "centred as ever";
        c.width = right - left;
    }
    EXPECT_LT(cases[0].width, cases[1].width * 0.95f);
    EXPECT_GT(cases[2].width, cases[1].width * 1.1f);
}

// Twenty frames after the line came: at the scene's pace three letters,
// twice as fast twice as many, all at once the whole line, as wide as the
// scene's pace draws it once every letter is out.
TEST_F(PlayerTextWindowTest, TheSubtitleSpeedDecidesHowMuchOfTheLineAFrameShows) {
    struct Case {
        const char* speed;
        float width = 0;
    } cases[] = {{"normal"}, {"fast"}, {"instant"}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.speed);
        const desktop_test::Picture p = shot(std::string("player-setting subtitleSpeed ") + c.speed + "\n", 22);
        const auto [left, right] = inkSpan(p, 0.6f, 0.9f);
        c.width = right - left;
    }
    EXPECT_LT(cases[0].width, cases[1].width);
    EXPECT_LT(cases[1].width, cases[2].width);
    const desktop_test::Picture whole = shot("", 2 + 15 * 6 + 10);
    const auto [left, right] = inkSpan(whole, 0.6f, 0.9f);
    EXPECT_NEAR(cases[2].width, right - left, 0.002f);
}

}  // namespace
