// The developer overlay: reflected values as it shows them, read through the
// type registry; and in a real window, shown from the start by --overlay, it
// covers its own corner of the frame, leaves the rest and the run as they are.
#ifdef SURGEON_DESKTOP
#include <cstdlib>
#include <cstring>

#include "TestSupport.h"
#include "engine/desktop/WindowTest.h"
#include "engine/desktop/Overlay.h"

namespace {

using engine::desktop::formatValue;

class OverlayValues : public EngineTest {};

TEST_F(OverlayValues, EachKindOfFieldReadsAsTheOverlayShowsIt) {
    ASSERT_TRUE(load(R"({ "name": "Fields", "objects": [
  { "id": "hud", "name": "Hud" },
  { "id": "label", "name": "Label", "parent": "hud", "components": { "Text": { "text": "hello" } } },
  { "id": "lamp", "name": "Lamp", "components": {
      "Light": { "type": "Point", "intensity": 0.5, "color": [1, 0.5, 0.25, 1] },
      "MeshSize": { "size": [2, 0.5, 3] } } },
  { "id": "bar", "name": "Bar", "components": { "Image": { "fillAmount": 0.25 }, "Button": {
      "onClick": [ { "target": "#label", "type": "Text", "op": "SetText", "arg": "a" },
                   { "target": "#label", "type": "Text", "op": "SetText", "arg": "b" } ] } } },
  { "id": "subs", "name": "Subs", "components": { "SubtitleManager": { "subtitleText": "#label",
      "ButtonEeventsParent": "#hud", "activeChildIndex": 3 } } },
  { "id": "chest", "name": "Chest", "components": { "ChestCaster": { "chestcollider": ["#hud", "#lamp"] } } }
] })"));
    struct Row {
        const char* object;
        const char* type;
        const char* field;
        const char* shown;
    } rows[] = {
        {"Label", "Text", "text", "\"hello\""},
        {"Lamp", "Light", "type", "Point"},
        {"Lamp", "Light", "intensity", "0.5"},
        {"Lamp", "Light", "color", "(1, 0.5, 0.25, 1)"},
        {"Lamp", "MeshSize", "size", "(2, 0.5, 3)"},
        {"Bar", "Image", "fillAmount", "0.25"},
        {"Bar", "Button", "onClick", "2 bindings"},
        {"Bar", "Button", "interactable", "true"},
        {"Subs", "SubtitleManager", "activeChildIndex", "3"},
        {"Subs", "SubtitleManager", "ButtonEeventsParent", "Hud"},
        {"Subs", "SubtitleManager", "subtitleText", "(reference)"},
        {"Chest", "ChestCaster", "chestcollider", "2 entries"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.type) + "." + r.field);
        Behaviour* b = nullptr;
        for (Behaviour* c : object(r.object).behaviours())
            if (c->type() && c->type()->name == r.type) b = c;
        ASSERT_NE(b, nullptr);
        const FieldInfo* f = b->type()->field(r.field);
        ASSERT_NE(f, nullptr);
        char text[64];
        formatValue(f->kind, f->value, f->address(*b), text, sizeof text);
        EXPECT_STREQ(text, r.shown);
    }
    // The field that referred to an object shows none once it is gone.
    Behaviour* subs = object("Subs").behaviours()[0];
    World::destroy(object("Hud"));
    frames(1);
    char text[64];
    const FieldInfo* parent = subs->type()->field("ButtonEeventsParent");
    formatValue(parent->kind, parent->value, parent->address(*subs), text, sizeof text);
    EXPECT_STREQ(text, "(none)");
}

TEST_F(OverlayValues, ALongValueIsCutToTheSpaceGiven) {
    ASSERT_TRUE(load(R"({ "name": "Long", "objects": [
  { "id": "label", "name": "Label", "components": { "Text": { "text": "a rather long line of text" } } }
] })"));
    Behaviour* b = object("Label").behaviours()[0];
    const FieldInfo* f = b->type()->field("text");
    char text[8];
    std::memset(text, 'x', sizeof text);
    formatValue(f->kind, f->value, f->address(*b), text, sizeof text);
    EXPECT_STREQ(text, "\"a rath");
}

class OverlayWindow : public desktop_test::WindowRunTest {
protected:
    void SetUp() override {
        WindowRunTest::SetUp();
        if (IsSkipped()) return;
        if (!engine::desktop::Overlay::available()) GTEST_SKIP() << "a build without the developer overlay";
    }
};

TEST_F(OverlayWindow, ShownItCoversItsCornerAndLeavesTheRunAndTheRestOfTheFrame) {
    // Frame 97 of the mask: the marker and the scissors on it, the action
    // button live; the file's later checks never run (status 3).
    auto shoot = [&](const std::string& name, const std::string& extra) {
        const std::string shot = (dir / (name + ".png")).string();
        RunResult r = runSurgeon("--window --input content/input/surgery-mask.txt --frames 97 --screenshot " + shot +
                                 " --prefs " + (dir / (name + ".txt")).string() + extra);
        EXPECT_EQ(r.status, 3) << r.out;
        return std::make_pair(r, desktop_test::readPng(shot));
    };
    auto [offRun, off] = shoot("off", "");
    auto [onRun, on] = shoot("on", " --overlay");
    ASSERT_EQ(off.w, 1280);
    ASSERT_EQ(on.w, 1280);
    const auto differs = [&](int x, int y) {
        const unsigned char *a = off.at(x, y), *b = on.at(x, y);
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24;
    };
    auto shareDiffering = [&](int x0, int y0, int x1, int y1) {
        int hits = 0, all = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = x0; x < x1; x += 2) ++all, hits += differs(x, y) ? 1 : 0;
        return static_cast<double>(hits) / all;
    };
    // Its window sits at the top left; the table, the marker and the
    // buttons at the right are untouched.
    EXPECT_GT(shareDiffering(20, 20, 380, 500), 0.5);
    EXPECT_LT(shareDiffering(420, 100, 1270, 710), 0.01);
    // The same lines but for the store's own file name.
    std::string seen = onRun.out;
    for (std::size_t at; (at = seen.find("on.txt")) != std::string::npos;) seen.replace(at, 6, "off.txt");
    EXPECT_EQ(seen, offRun.out);
}

}  // namespace
#endif
