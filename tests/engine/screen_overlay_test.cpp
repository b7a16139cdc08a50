// The layers that platform services lay over the game: pumped once a frame
// while registered, offered every press from the top down, and holding every
// button while one covers the game.
#include <functional>

#include "TestSupport.h"
#include "platform/ScreenOverlay.h"

namespace {

// Stands in for a platform service: it counts what it is asked and answers with flags the test
// sets between calls. presses goes up before the answer, so a press that is refused still counts
// as asked, and onPump lets a test change the registrations from inside the pump itself.
struct Layer : ScreenOverlay {
    int pumps = 0, presses = 0;
    bool covers = false, takes = false;
    std::function<void()> onPump;
    void pump() override {
        ++pumps;
        if (onPump) onPump();
    }
    bool coversGame() const override { return covers; }
    bool takePress(Vec2) override {
        ++presses;
        return takes;
    }
};

class ScreenOverlayTest : public EngineTest {};

TEST_F(ScreenOverlayTest, EachRegisteredLayerIsPumpedOnceAFrameAndOneAddedMeanwhileWaitsAFrame) {
    Layer a, late;
    ScreenOverlays::add(a);
    ScreenOverlays::add(a);  // once is enough
    a.onPump = [&] { ScreenOverlays::add(late); };
    // Frame 1 pumps a, whose hook adds late too late to be pumped in that frame. Frame 2 pumps
    // both, and the hook adds late again, which must change nothing. That gives two pumps for a
    // and one for late.
    frames(2);
    EXPECT_EQ(a.pumps, 2);
    EXPECT_EQ(late.pumps, 1);
    ScreenOverlays::remove(a);
    frames(1);
    EXPECT_EQ(a.pumps, 2);
    EXPECT_EQ(late.pumps, 2);
    ScreenOverlays::remove(late);
}

TEST_F(ScreenOverlayTest, APressGoesToTheTopmostLayerFirstAndStopsWhereOneTakesIt) {
    Layer bottom, top;
    ScreenOverlays::add(bottom);
    ScreenOverlays::add(top);
    struct Row {
        bool bottomTakes, topTakes, taken;
        int bottomAsked, topAsked;
    };
    for (const Row& r : {Row{false, false, false, 1, 1}, Row{true, false, true, 1, 1}, Row{false, true, true, 0, 1},
                         Row{true, true, true, 0, 1}}) {
        bottom.takes = r.bottomTakes;
        top.takes = r.topTakes;
        // The layers stay registered from row to row, so the counts have to start again from zero
        // for each press.
        bottom.presses = top.presses = 0;
        EXPECT_EQ(ScreenOverlays::takePress({10, 10}), r.taken);
        EXPECT_EQ(bottom.presses, r.bottomAsked);
        EXPECT_EQ(top.presses, r.topAsked);
    }
    ScreenOverlays::remove(top);
    ScreenOverlays::remove(bottom);
}

TEST_F(ScreenOverlayTest, NoButtonFiresWhileALayerCoversTheGame) {
    ASSERT_TRUE(load(R"({ "name": "Press", "objects": [
  { "id": "marker", "name": "Marker", "active": false },
  { "id": "go", "name": "Go", "components": {
      "Button": { "onClick": [ { "target": "#marker", "type": "SceneObject", "op": "SetActive", "arg": true } ] } } }
] })"));
    frames(1);
    // The sheet is added only after the scene has loaded, so a failed ASSERT above cannot leave a
    // dead local registered.
    Layer sheet;
    sheet.covers = true;
    ScreenOverlays::add(sheet);
    EXPECT_FALSE(component<Button>("Go").click());
    EXPECT_FALSE(object("Marker").activeSelf());
    // The sheet stays registered and only its answer changes, so the next click shows that being
    // registered does not block buttons; covering does.
    sheet.covers = false;
    EXPECT_TRUE(component<Button>("Go").click());
    EXPECT_TRUE(object("Marker").activeSelf());
    ScreenOverlays::remove(sheet);
}

}  // namespace
