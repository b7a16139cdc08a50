// Drop-downs, button looks per state and the pointer over the widgets: first
// without a window (geometry, state and the pointer's clicks), then a few
// runs in a real window that check what is drawn and what a click does.
#ifdef SURGEON_DESKTOP
#include <cstdlib>

#include "TestSupport.h"
#include "engine/desktop/WindowTest.h"
#include "engine/desktop/Layout.h"
#include "engine/desktop/Looks.h"
#include "engine/desktop/Pointer.h"
#include "platform/Render.h"


using namespace engine::desktop;

namespace {

// Checks the widgets in two stages, with points in reference pixels from the bottom left, y
// upwards. The first calls the layout and look functions directly and steps a WidgetPointer over a
// small loaded scene, reading back widget values and which objects were switched on. The second
// writes a scene and mostly an input file to a scratch folder, runs the game as a program of its
// own, and judges it by exit status, printed lines and screenshot pixels. Both rely on a 1280x720
// reference screen whose centre is (640, 360), from which the scenes' positions and the clicked
// points follow.
TEST(DropdownList, OpensBelowOrAboveWhereTheRowsFit) {
    const Canvas c = canvasFor(1280, 720);
    struct Case {
        const char* name;
        // The field's lower and upper edge. The list hangs from y0 when it opens below and stands
        // on y1 when it opens above.
        float y0, y1;  // the field
        int options;
        float boxY0, boxY1;
    } cases[] = {
        {"room below", 340, 380, 3, 220, 340},
        {"near the bottom", 40, 80, 3, 80, 200},
        {"no room either side: the larger", 300, 340, 20, 340, 1140},
        {"exactly fits below", 120, 160, 3, 0, 120},
    };
    // Rows are 40 high here, so three options need 120. A field at 340 leaves room down to 220;
    // one at 40 does not, and the list goes up from 80 to 200. Twenty options need 800, more than
    // the 300 below or the 380 above, so the larger side is taken and the list runs past the
    // screen's top to 1140. At 120 the list ends exactly at 0 and still counts as fitting.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const DropdownList l = dropdownList({500, k.y0, 800, k.y1}, k.options, c);
        EXPECT_FLOAT_EQ(l.box.y0, k.boxY0);
        EXPECT_FLOAT_EQ(l.box.y1, k.boxY1);
        EXPECT_FLOAT_EQ(l.box.x0, 500);
        EXPECT_FLOAT_EQ(l.box.x1, 800);
        // The row count stays that of the options even when the list runs off the screen.
        EXPECT_EQ(l.rows, k.options);
        // Option 0 is the top row, whichever side the list opens.
        for (int i = 0; i < k.options; ++i) EXPECT_EQ(l.rowAt(l.row(i).centre()), i) << i;
        EXPECT_FLOAT_EQ(l.row(0).y1, k.boxY1);
    }
    // This list covers x 500 to 800 and y 220 to 340. The first point below is in the field just
    // above it, the second is left of it; both give -1.
    const DropdownList l = dropdownList({500, 340, 800, 380}, 3, c);
    EXPECT_EQ(l.rowAt({650, 350}), -1) << "the field itself is no row";
    EXPECT_EQ(l.rowAt({450, 300}), -1);
    // Without options there is no row to hit, even right under the field.
    EXPECT_EQ(dropdownList({500, 340, 800, 380}, 0, c).rowAt({650, 330}), -1);
}

TEST(ButtonLooks, StatesTakeTheirOwnColourElseTodaysShading) {
    const Color blue{0.25f, 0.45f, 0.75f, 1};
    // Scales the three colour channels with 1 as the ceiling and leaves alpha alone, so a shaded
    // button stays as opaque as it was.
    auto shaded = [](Color c, float f) { return Color{std::min(c.r * f, 1.f), std::min(c.g * f, 1.f), std::min(c.b * f, 1.f), c.a}; };
    const Color red{1, 0, 0, 1}, grey{0.3f, 0.3f, 0.3f, 1}, green{0, 0.8f, 0, 1};
    Graphic g;
    g.color = {0.5f, 0.5f, 0.5f, 1};
    struct Case {
        const char* name;
        bool graphic, interactable, hovered, held;
        // A colour with all channels 0 stands for a look that is not given, which sends the choice
        // on to the fallback.
        Color normal, hover, disabled;
        ButtonState state;
        Color fill;
    } cases[] = {
        {"plain at rest", false, true, false, false, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, ButtonState::Normal, blue},
        {"plain hovered", false, true, true, false, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, ButtonState::Hover, shaded(blue, 1.15f)},
        {"plain held", false, true, true, true, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, ButtonState::Pressed, shaded(blue, 0.7f)},
        {"plain disabled, even held", false, false, true, true, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, ButtonState::Disabled, shaded(blue, 0.45f)},
        {"graphic hovered", true, true, true, false, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, ButtonState::Hover, shaded(g.color, 1.15f)},
        {"own disabled colour", true, false, false, false, {0, 0, 0, 0}, {0, 0, 0, 0}, grey, ButtonState::Disabled, grey},
        {"own hover colour", true, true, true, false, {0, 0, 0, 0}, red, {0, 0, 0, 0}, ButtonState::Hover, red},
        {"own normal colour at rest", true, true, false, false, green, red, {0, 0, 0, 0}, ButtonState::Normal, green},
        {"normal colour shaded when held", true, true, true, true, green, red, {0, 0, 0, 0}, ButtonState::Pressed, shaded(green, 0.7f)},
    };
    // Disabled wins over held, and held over hovered. A state's own colour is used unshaded;
    // without one the normal colour, then the graphic's, then blue is shaded. In the last row the
    // button is held with no pressed colour, so green is darkened to 0.8 * 0.7 = 0.56 and the red
    // hover colour plays no part.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Button b;
        b.interactable = c.interactable;
        b.normalLook.color = c.normal;
        b.hoverLook.color = c.hover;
        b.disabledLook.color = c.disabled;
        const ButtonState s = buttonState(b, c.hovered, c.held);
        EXPECT_EQ(s, c.state);
        // The last argument says that no sprite is drawn; the next test passes true.
        const Color f = buttonFill(b, c.graphic ? &g : nullptr, s, false);
        EXPECT_NEAR(f.r, c.fill.r, 1e-5f);
        EXPECT_NEAR(f.g, c.fill.g, 1e-5f);
        EXPECT_NEAR(f.b, c.fill.b, 1e-5f);
        EXPECT_NEAR(f.a, c.fill.a, 1e-5f);
    }
}

TEST(ButtonLooks, ASpriteFallsBackToTheNormalOneAndIsNotTintedBlue) {
    Button b;
    b.normalLook.sprite = "rest.png";
    b.pressedLook.sprite = "down.png";
    EXPECT_EQ(buttonSprite(b, ButtonState::Pressed), "down.png");
    // Hover has no sprite of its own, so the normal one is used.
    EXPECT_EQ(buttonSprite(b, ButtonState::Hover), "rest.png");
    // With a sprite the fill is plain white, so that multiplying by it leaves the picture's
    // colours as they are.
    EXPECT_EQ(buttonFill(b, nullptr, ButtonState::Normal, true), (Color{1, 1, 1, 1}));
    EXPECT_EQ(buttonSprite(Button{}, ButtonState::Normal), "");
}

// A drop-down in the middle of the screen with a button right under where
// its list opens, and a counter of its change events.
constexpr const char* kScene = R"({ "objects": [
  { "id": "changed", "name": "Changed", "components": { "Text": {} } },
  { "id": "hit", "name": "Hit", "active": false },
  { "id": "under", "name": "Under", "components": {
      "RectTransform": { "anchoredPosition": [0, -80, 0], "sizeDelta": [300, 80, 0] },
      "Button": { "onClick": [ { "target": "#hit", "type": "SceneObject", "op": "SetActive", "arg": true } ] } } },
  { "id": "quality", "name": "Quality", "components": {
      "RectTransform": { "sizeDelta": [300, 40, 0] },
      "Dropdown": { "options": ["Low", "Medium", "High"], "value": 0,
        "onValueChanged": [ { "target": "#changed", "type": "Text", "op": "SetText", "arg": "yes" } ] } } },
  { "id": "volume", "name": "Volume", "components": { "Slider": {},
      "RectTransform": { "anchoredPosition": [0, 250, 0], "sizeDelta": [400, 40, 0] } } },
  { "id": "cover", "name": "Cover", "active": false, "components": { "Image": {},
      "RectTransform": { "anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "sizeDelta": [0, 0, 0] } } }
] })";

// Quality's field is centred on the screen, 340 to 380 high, and its three rows hang below it down
// to 220. Under is centred at 360 - 80 = 280 and spans 240 to 320, so kRow1 is a row while the
// list is open and the button once it is closed. The members are public because the lambdas in a
// test's table reach them through a PointerTest reference, which protected access would refuse.
class PointerTest : public EngineTest {
public:
    void SetUp() override { ASSERT_TRUE(load(kScene)); }
    // A press and its release are two steps, as they would come in two frames. The flags are
    // whether the button is down and whether it went down in this step; without the second step
    // the button would still count as held at the next click.
    void click(Vec2 p) {
        pointer.step(p, true, true, canvas);
        pointer.step(p, false, false, canvas);
    }
    Dropdown& quality() { return component<Dropdown>("Quality"); }
    void setQualityActive(bool on) { object("Quality").setActive(on); }
    bool changed() { return component<Text>("Changed").text() == "yes"; }
    const Canvas canvas = canvasFor(1280, 720);
    WidgetPointer pointer;
    // Rows of the open list: 300..340, 260..300, 220..260.
    static constexpr Vec2 kField{640, 360}, kRow1{640, 280}, kRow2{640, 240}, kAway{100, 100};
};

TEST_F(PointerTest, AClickOpensTheListAndAClickOnARowChoosesIt) {
    click(kField);
    ASSERT_EQ(pointer.openDropdown(), &quality());
    EXPECT_FALSE(changed()) << "opening changes nothing";
    // Moving without a press only marks a row: y 280 lies in 260 to 300, which is row 1.
    pointer.step(kRow1, false, false, canvas);
    EXPECT_EQ(pointer.hoveredRow(), 1);
    // y 240 lies in the lowest row, 220 to 260, so option 2 is chosen and the list closes by
    // itself.
    click(kRow2);
    EXPECT_EQ(quality().value(), 2);
    EXPECT_TRUE(changed());
    EXPECT_EQ(pointer.openDropdown(), nullptr);
    EXPECT_FALSE(object("Hit").activeSelf()) << "the list lies over the button under it";
}

TEST_F(PointerTest, TheListClosesUnchangedOnAClickElsewhereEscapeOrItsFieldGoing) {
    struct Case {
        // A plain function pointer will do, since the lambdas capture nothing and get the fixture
        // as an argument.
        const char* name;
        void (*close)(PointerTest&);
    } cases[] = {
        {"click away", [](PointerTest& t) { t.click(kAway); }},
        {"click on the field", [](PointerTest& t) { t.click(kField); }},
        {"Escape", [](PointerTest& t) { EXPECT_TRUE(t.pointer.closeList()); }},
        {"switched off", [](PointerTest& t) { t.setQualityActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes each row independent of the one that switches the drop-down off, wherever that
        // stands in the table.
        object("Quality").setActive(true);
        click(kField);
        ASSERT_NE(pointer.openDropdown(), nullptr);
        c.close(*this);
        // No step runs between switching the object off and this question, so openDropdown() has
        // to answer null for an inactive field by itself.
        EXPECT_EQ(pointer.openDropdown(), nullptr);
        EXPECT_EQ(quality().value(), 0);
        EXPECT_FALSE(changed());
        EXPECT_FALSE(object("Hit").activeSelf()) << "the closing click is the list's own";
    }
    // Switched on again, the drop-down must not come back open, or the next click would choose a
    // row instead of pressing Under.
    object("Quality").setActive(true);
    click(kRow1);
    EXPECT_TRUE(object("Hit").activeSelf()) << "with the list closed the button under it takes clicks";
    EXPECT_FALSE(pointer.closeList()) << "nothing was open";
}

// choose() does in one call what a click on the field and one on a row do by hand, and gives the
// reason in why when it refuses. A refusal must leave the value alone and fire no change event.
TEST_F(PointerTest, ChoosingGoesThroughTheSameHitTest) {
    std::string why;
    // Three options are numbered 0 to 2, so 3 is the first that does not exist.
    EXPECT_FALSE(pointer.choose(quality(), 3, canvas, why));
    EXPECT_EQ(why, "has no option 3");
    // Cover is anchored to all four corners and comes last in the scene, so it lies over the whole
    // screen and takes the hit meant for the field.
    object("Cover").setActive(true);
    EXPECT_FALSE(pointer.choose(quality(), 1, canvas, why));
    EXPECT_EQ(why, "is covered or off screen");
    object("Cover").setActive(false);
    EXPECT_FALSE(changed());
    ASSERT_TRUE(pointer.choose(quality(), 1, canvas, why)) << why;
    EXPECT_EQ(quality().value(), 1);
    EXPECT_TRUE(changed());
    EXPECT_EQ(pointer.openDropdown(), nullptr);
    // Option 1's row lies over Under, and choosing it must not press the button as well.
    EXPECT_FALSE(object("Hit").activeSelf());
}

// A recording is told of each act before it happens (so it can name the
// widget as it is then), and of a press whether it fired.
TEST_F(PointerTest, WhatThePointerDoesIsToldBeforeItHappens) {
    // Writes down each act with the state at that moment, so that the order of telling and doing
    // shows in the text. A call that came too late would read "after" on the first press, or name
    // the new value in place of the old.
    struct Told final : WidgetActs {
        SceneObject& hit;  // what the press switches on
        std::vector<std::string> acts;
        explicit Told(SceneObject& switched) : hit(switched) {}
        // Hit is still off at the first press and on at the second, because the first press
        // switched it on. That is why the expected list says before and then after.
        void pressing(Button& b) override {
            acts.push_back("pressing " + b.object().name() + (hit.activeSelf() ? " after" : " before"));
        }
        void pressed(bool fired) override { acts.push_back(fired ? "fired" : "not fired"); }
        // The second number is the value still in force: "2 of 0" means option 2 is about to
        // replace option 0.
        void choosing(Dropdown& d, int option) override {
            acts.push_back("choosing " + std::to_string(option) + " of " + std::to_string(d.value()));
        }
        void sliding(Slider& s, float v) override {
            acts.push_back("sliding to " + std::to_string(v) + " from " + std::to_string(s.value()));
        }
    } told(object("Hit"));
    pointer.acts = &told;
    click(kRow1);
    // A press on a disabled button is still told, followed by "not fired", so a recording can keep
    // the attempt.
    component<Button>("Under").interactable = false;
    click(kRow1);
    // Opening the list is no act of its own and leaves no entry in the expected list.
    click(kField);
    click(kRow2);
    // Volume is centred at y 360 + 250 = 610 and is 400 wide, from x 440 to 840. So 640 gives (640
    // - 440) / 400 = 0.5, and 840 gives 1.
    const Vec2 middle{640, 610}, right{840, 610};
    pointer.step(middle, true, true, canvas);
    pointer.step(middle, true, false, canvas);  // held still: nothing moves
    pointer.step(right, true, false, canvas);
    pointer.step(right, false, false, canvas);
    EXPECT_EQ(told.acts, (std::vector<std::string>{"pressing Under before", "fired", "pressing Under after", "not fired",
                                                   "choosing 2 of 0", "sliding to 0.500000 from 0.000000",
                                                   "sliding to 1.000000 from 0.500000"}));
    EXPECT_FLOAT_EQ(component<Slider>("Volume").value(), 1);
}

TEST_F(PointerTest, ADisabledButtonDoesNotFireAndShowsDisabled) {
    Button& under = component<Button>("Under");
    under.interactable = false;
    click(kRow1);
    EXPECT_FALSE(object("Hit").activeSelf());
    // Down but not newly pressed, as in a later frame of holding. Even with the pointer over it
    // the button must report Disabled, not Hover or Pressed.
    pointer.step(kRow1, true, false, canvas);
    EXPECT_EQ(buttonState(under, pointer.hovered() == &under.object(), pointer.held() == &under.object()),
              ButtonState::Disabled);
}

// ---- In a window -----------------------------------------------------------

class UiWindowTest : public desktop_test::WindowRunTest {
protected:
    // Read back; points are in reference pixels from the bottom-left, as input files give them.
    struct Picture : desktop_test::Picture {
        const unsigned char* at(float x, float y) const { return atReference(x, y); }
    };
    // Picture adds only a method to its base, so the braces fill the base part straight from the
    // file that was read.
    Picture shot(const std::string& file) { return {desktop_test::readPng(file)}; }
    // The preferences file lies in the scratch folder, so a run neither reads nor changes the
    // player's own. Further arguments go in extra with a leading space.
    RunResult window(const std::string& input, const std::string& extra = "") {
        return runSurgeon("--window --size 640x360 --input " + input + contentRoot() + " --prefs " +
                          (dir / "prefs.txt").string() + extra);
    }
    // A file of the scratch folder as its content root names it.
    static std::string name(const std::string& file) { return std::filesystem::path(file).filename().string(); }
    // The block is centred at y 280 and 200 high, from 180 to 380, and the open list covers 220 to
    // 340 of it. That leaves red showing below the list, at 205 for one. Off is centred at y 560
    // and spans 530 to 590.
    std::string scene() {
        // The drop-down's list opens over a red block.
        return write("Ui.jsonc", R"({ "name": "Ui", "objects": [
  { "id": "changed", "name": "Changed", "components": { "Text": {} } },
  { "id": "block", "name": "Block", "components": { "Image": {}, "Graphic": { "color": [1, 0, 0, 1] },
      "RectTransform": { "anchoredPosition": [0, -80, 0], "sizeDelta": [300, 200, 0] } } },
  { "id": "quality", "name": "Quality", "components": {
      "RectTransform": { "sizeDelta": [300, 40, 0] },
      "Dropdown": { "options": ["Low", "Medium", "High"], "value": 0,
        "onValueChanged": [ { "target": "#changed", "type": "Text", "op": "SetText", "arg": "changed" } ] } } },
  { "id": "hit", "name": "Hit", "active": false },
  { "id": "hidden", "name": "Hidden", "active": false, "components": { "RectTransform": {},
      "Dropdown": { "options": ["A", "B"] } } },
  { "id": "off", "name": "Off", "components": {
      "RectTransform": { "anchoredPosition": [0, 200, 0], "sizeDelta": [200, 60, 0] },
      "Button": { "interactable": false, "disabledLook": { "color": [0, 1, 0, 1] },
        "onClick": [ { "target": "#hit", "type": "SceneObject", "op": "SetActive", "arg": true } ] } } }
] })");
    }
};

// Loose bounds, so that rounding on the way to the screenshot does not matter while the widgets'
// blue and grey still fail.
auto red = [](const unsigned char* c) { return c[0] > 200 && c[1] < 60 && c[2] < 60; };
auto green = [](const unsigned char* c) { return c[1] > 200 && c[0] < 60 && c[2] < 60; };

TEST_F(UiWindowTest, ADropdownOpensOverWhatIsBelowAndAClickOnOptionTwoChoosesIt) {
    const std::string s = scene();
    // One input file serves two runs. The click in frames 4 and 5 opens the list, the pointer then
    // rests on the lowest row, and the click in frames 10 and 11 chooses it. The checks at frame 8
    // show that neither opening nor hovering has changed the value.
    const std::string input = write("open.txt", "scene " + name(s) + "\n"
                                                "3 pointer 640 360\n"
                                                "4 pointer-down 0\n"
                                                "5 pointer-up 0\n"
                                                "6 pointer 640 240\n"
                                                "8 expect value Quality Dropdown value 0\n"
                                                "8 expect text Changed \"\"\n"
                                                "10 pointer-down 0\n"
                                                "11 pointer-up 0\n"
                                                "12 expect value Quality Dropdown value 2\n"
                                                "12 expect text Changed \"changed\"\n");
    // Open, its list over the red block.
    const std::string open = (dir / "open.png").string();
    // Stopped after eight frames, the run ends with the list still open for the screenshot.
    RunResult r = window(input, " --frames 8 --screenshot " + open);
    EXPECT_EQ(r.status, 3) << r.out;  // the later checks never ran
    Picture p = shot(open);
    EXPECT_FALSE(red(p.at(640, 280))) << "the list covers the block";
    EXPECT_TRUE(red(p.at(640, 205))) << "below the list the block shows";
    // Chosen and closed: the block shows again.
    const std::string closed = (dir / "closed.png").string();
    // Without a frame limit the script runs to its end, and status 0 means that the checks at
    // frames 8 and 12 held.
    r = window(input, " --screenshot " + closed);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(red(shot(closed).at(640, 280)));
}

TEST_F(UiWindowTest, TheChooseCommandPicksAnOptionInTheWindowAsHeadless) {
    const std::string s = scene();
    struct Case {
        const char* line;
        const char* expect;
        const char* error;
    } cases[] = {
        {"4 choose Quality 1\n", "6 expect value Quality Dropdown value 1\n6 expect text Changed \"changed\"\n", nullptr},
        {"4 choose Quality 5\n", "6 expect value Quality Dropdown value 0\n", "drop-down \"Quality\" has no option 5"},
        {"4 choose Block 1\n", "6 expect value Quality Dropdown value 0\n", "no drop-down \"Block\""},
        {"4 choose Hidden 1\n", "6 expect value Hidden Dropdown value 0\n", "drop-down \"Hidden\" is not live"},
    };
    // The command runs at frame 4 and the check at frame 6. A choice that cannot be made prints a
    // line and leaves the value at 0, but does not fail the run, so status 0 is expected in every
    // row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string input = write("choose.txt", "scene " + name(s) + "\n" + c.line + c.expect);
        // The same file must do the same with a window and without one.
        for (const std::string mode : {"--window --size 640x360", "--headless"}) {
            SCOPED_TRACE(mode);
            RunResult r =
                runSurgeon(mode + " --input " + input + contentRoot() + " --prefs " + (dir / "p.txt").string());
            EXPECT_EQ(r.status, 0) << r.out;
            if (c.error) {
                EXPECT_NE(r.out.find(c.error), std::string::npos) << r.out;
            }
        }
    }
}

TEST_F(UiWindowTest, ADisabledButtonShowsItsDisabledColourAndDoesNotFire) {
    const std::string s = scene();
    // (640, 560) is the middle of the button Off, so the click does land on it, and Hit stays
    // inactive only because the button is disabled.
    const std::string input = write("off.txt", "scene " + name(s) + "\n"
                                               "3 pointer 640 560\n"
                                               "4 pointer-down 0\n"
                                               "5 pointer-up 0\n"
                                               "8 expect inactive Hit\n");
    const std::string file = (dir / "off.png").string();
    RunResult r = window(input, " --screenshot " + file);
    EXPECT_EQ(r.status, 0) << r.out;
    Picture p = shot(file);
    EXPECT_TRUE(green(p.at(640, 560)));
    // 480 lies below the button's lower edge at 530.
    EXPECT_FALSE(green(p.at(640, 480))) << "only inside the button";
}

TEST_F(UiWindowTest, AButtonShowsTheLookOfItsStateUnderThePointer) {
    const std::string s = write("Looks.jsonc", R"({ "name": "Looks", "objects": [
  { "id": "go", "name": "Go", "components": { "RectTransform": { "sizeDelta": [300, 120, 0] },
      "Button": { "normalLook": { "color": [0.5, 0.5, 0.5, 1] }, "hoverLook": { "color": [0, 1, 0, 1] },
                  "pressedLook": { "color": [0, 0, 1, 1] } } } }
] })");
    struct Case {
        const char* name;
        const char* lines;
        // The expected channels out of 255; the grey of 0.5 comes to 127.5, written as 128.
        int r, g, b;
    } cases[] = {
        {"at rest", "3 pointer 100 100\n", 128, 128, 128},
        {"under the pointer", "3 pointer 640 360\n", 0, 255, 0},
        {"held down", "3 pointer 640 360\n4 pointer-down 0\n", 0, 0, 255},
        {"let go", "3 pointer 640 360\n4 pointer-down 0\n5 pointer-up 0\n", 0, 255, 0},
    };
    // Each row gets a run of its own, since the screenshot shows the last state reached. After
    // letting go the pointer is still over the button, so the hover look returns and not the
    // resting one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = write("looks.txt", "scene " + name(s) + "\n" + c.lines);
        const std::string file = (dir / "looks.png").string();
        RunResult r = window(input, " --frames 8 --screenshot " + file);
        EXPECT_EQ(r.status, 0) << r.out;
        const Picture p = shot(file);
        // Inside the button, which spans 490 to 790 by 300 to 420, but away from its middle, where
        // the pointer stands.
        const unsigned char* px = p.at(700, 380);
        EXPECT_NEAR(px[0], c.r, 8);
        EXPECT_NEAR(px[1], c.g, 8);
        EXPECT_NEAR(px[2], c.b, 8);
    }
}

TEST_F(UiWindowTest, AButtonSpriteThatCannotBeReadIsOneLineAndTheCheck) {
    const std::string s = write("Sprite.jsonc", R"({ "name": "Sprite", "objects": [
  { "id": "go", "name": "Go", "components": { "RectTransform": { "sizeDelta": [300, 120, 0] },
      "Button": { "normalLook": { "sprite": "no/such/button.png" } } } }
] })");
    const std::string file = (dir / "sprite.png").string();
    RunResult r = runSurgeon("--window --size 640x360 --scene " + s + " --frames 5 --screenshot " + file + prefsArg());
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string line = "texture \"no/such/button.png\" of Go: no such file; drawn as a check";
    const std::size_t at = r.out.find(line);
    // Must stop the test when the line is missing: npos + 1 wraps round to 0, and the second
    // search would then start from the beginning.
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(line, at + 1), std::string::npos) << "said once, not every frame";
    // Magenta and black cells over the button's rectangle.
    Picture p = shot(file);
    int magenta = 0;
    // Takes 28 points, ten pixels apart, along the button's middle. Part of them fall on black
    // cells, so the test asks for more than five magenta ones and does not depend on the size of
    // the cells.
    for (float x = 500; x < 780; x += 10) {
        const unsigned char* c = p.at(x, 360);
        if (c[0] > 200 && c[2] > 200 && c[1] < 60) ++magenta;
    }
    EXPECT_GT(magenta, 5);
}

}  // namespace
#endif
