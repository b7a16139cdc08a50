// Widget rectangles and the hit test the window's mouse and the input file's
// presses share.
#ifdef SURGEON_DESKTOP
#include "engine/desktop/Layout.h"

#include "TestSupport.h"
#include "platform/Render.h"

using engine::desktop::buttonAt;
using engine::desktop::Canvas;
using engine::desktop::canvasFor;
using engine::desktop::layoutRect;
using engine::desktop::ScreenRect;

namespace {

// A panel in the middle of the screen with a button in its bottom-left
// corner, a button stretched over its top edge, and a cover over the whole
// screen that starts off.
constexpr const char* kScene = R"({ "name": "Layout", "objects": [
  { "id": "marker", "name": "Marker", "active": false },
  { "id": "panel", "name": "Panel", "components": { "Image": {},
      "RectTransform": { "sizeDelta": [400, 200, 0] } } },
  { "id": "ok", "name": "Ok", "parent": "panel", "components": {
      "RectTransform": { "anchorMin": [0, 0, 0], "anchorMax": [0, 0, 0], "pivot": [0, 0, 0],
                         "sizeDelta": [100, 50, 0], "anchoredPosition": [10, 10, 0] },
      "Button": { "onClick": [ { "target": "#marker", "type": "SceneObject", "op": "SetActive", "arg": true } ] } } },
  { "id": "bar", "name": "Bar", "parent": "panel", "components": {
      "RectTransform": { "anchorMin": [0, 1, 0], "anchorMax": [1, 1, 0], "pivot": [0.5, 1, 0],
                         "sizeDelta": [-20, 30, 0] },
      "Button": {} } },
  { "id": "label", "name": "Label", "parent": "ok", "components": {
      "RectTransform": { "anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "sizeDelta": [0, 0, 0] },
      "Image": {} } },
  { "id": "far", "name": "Far", "components": {
      "RectTransform": { "anchoredPosition": [2000, 0, 0] }, "Button": {} } },
  { "id": "cover", "name": "Cover", "active": false, "components": { "Image": {},
      "RectTransform": { "anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "sizeDelta": [0, 0, 0] } } }
] })";

class LayoutTest : public EngineTest {
protected:
    void SetUp() override { ASSERT_TRUE(load(kScene)); }
    ScreenRect rectOf(std::string_view name, const Canvas& c) {
        ScreenRect r;
        EXPECT_TRUE(layoutRect(object(name), c, r)) << name;
        return r;
    }
};

void expectRect(const ScreenRect& r, float x0, float y0, float x1, float y1) {
    EXPECT_NEAR(r.x0, x0, 0.01f);
    EXPECT_NEAR(r.y0, y0, 0.01f);
    EXPECT_NEAR(r.x1, x1, 0.01f);
    EXPECT_NEAR(r.y1, y1, 0.01f);
}

TEST_F(LayoutTest, RectanglesFollowAnchorsPivotAndTheWindowScale) {
    struct Case {
        int w, h;
        const char* name;
        float x0, y0, x1, y1;
    } cases[] = {
        {1280, 720, "Panel", 440, 260, 840, 460},
        {1280, 720, "Ok", 450, 270, 550, 320},   // corner anchors, pivot at its own corner
        {1280, 720, "Bar", 450, 430, 830, 460},  // stretched across the top, inset 10 each side
        {1280, 720, "Label", 450, 270, 550, 320},
        {2560, 1440, "Panel", 880, 520, 1680, 920},  // twice the pixels: twice the reference units
        {2560, 1440, "Ok", 900, 540, 1100, 640},
        // A wider window: one unit is sqrt(2) pixels; the centre stays centred.
        {2560, 720, "Panel", 1280 - 200 * 1.41421f, 360 - 100 * 1.41421f, 1280 + 200 * 1.41421f,
         360 + 100 * 1.41421f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.w) + "x" + std::to_string(c.h));
        expectRect(rectOf(c.name, canvasFor(c.w, c.h)), c.x0, c.y0, c.x1, c.y1);
    }
}

TEST_F(LayoutTest, AnObjectWithoutALayoutHasNoRectangle) {
    ScreenRect r;
    EXPECT_FALSE(layoutRect(object("Marker"), canvasFor(1280, 720), r));
}

TEST_F(LayoutTest, TheTopmostWidgetTakesTheClickAndPassesItToItsButton) {
    const Canvas c = canvasFor(1280, 720);
    // The label over the button belongs to it: a click on it presses the button.
    Button* ok = buttonAt(rectOf("Ok", c).centre(), c);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok, object("Ok").getComponent<Button>().get());
    ok->click();
    EXPECT_TRUE(object("Marker").activeSelf());
    // The panel itself is no button, and outside everything is nothing.
    EXPECT_EQ(buttonAt({640, 360}, c), nullptr);
    EXPECT_EQ(buttonAt({5, 5}, c), nullptr);
}

TEST_F(LayoutTest, ACoveredOrOffScreenButtonIsNotReached) {
    const Canvas c = canvasFor(1280, 720);
    EXPECT_EQ(buttonAt(rectOf("Far", c).centre(), c), nullptr);
    object("Cover").setActive(true);
    EXPECT_EQ(buttonAt(rectOf("Ok", c).centre(), c), nullptr);
    object("Cover").setActive(false);
    object("Panel").setActive(false);
    EXPECT_EQ(buttonAt(rectOf("Ok", c).centre(), c), nullptr);
}

TEST(SliderValueAt, SpreadsTheRangeAcrossTheRectangleAndClampsOutside) {
    Slider s;
    s.minValue = 10;
    s.maxValue = 20;
    const ScreenRect r{100, 0, 300, 20};
    struct Case {
        float x, value;
    } cases[] = {{100, 10}, {200, 15}, {300, 20}, {50, 10}, {900, 20}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(engine::desktop::sliderValueAt(s, r, {c.x, 10}), c.value) << c.x;
}

}  // namespace
#endif
