// The pointer's capture switch as scene events, Escape and scene loads move
// it, headless; and in the shipped game scene, where the doctor looks round.
#include "TestSupport.h"
#include "app/RunnerSupport.h"
#include "platform/Cursor.h"

namespace {

// A capture and a release button, as a level's events would be bound.
constexpr const char* kScene = R"({ "objects": [
  { "id": "manager", "name": "Manager", "components": { "Cursor": {} } },
  { "id": "look", "name": "Look", "components": { "Button": {
      "onClick": [ { "target": "#manager", "type": "Cursor", "op": "SetCaptured", "arg": true } ] } } },
  { "id": "panel", "name": "Panel", "components": { "Button": {
      "onClick": [ { "target": "#manager", "type": "Cursor", "op": "SetCaptured", "arg": false } ] } } }
] })";

class CursorTest : public EngineTest {
protected:
    void SetUp() override { ASSERT_TRUE(load(kScene)); }
    void escape(engine::InputSource& source) {
        source.keys[static_cast<int>(KeyCode::Escape)] = true;
        frames(1);
        source.keys[static_cast<int>(KeyCode::Escape)] = false;
        frames(1);
    }
};

TEST_F(CursorTest, SceneEventsCaptureAndFreeThePointer) {
    frames(1);
    EXPECT_FALSE(Cursor::isCaptured()) << "a scene starts with the pointer free";
    component<Button>("Look").click();
    EXPECT_TRUE(Cursor::isCaptured());
    frames(3);
    EXPECT_TRUE(Cursor::isCaptured()) << "it stays until something frees it";
    component<Button>("Panel").click();
    EXPECT_FALSE(Cursor::isCaptured());
}

TEST_F(CursorTest, EscapeFromEitherSourceFreesIt) {
    struct Case {
        const char* name;
        bool touch;
    } cases[] = {{"keyboard", false}, {"touch layer", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        component<Button>("Look").click();
        frames(1);
        ASSERT_TRUE(Cursor::isCaptured());
        escape(c.touch ? e.touchInput() : static_cast<engine::InputSource&>(e.input()));
        EXPECT_FALSE(Cursor::isCaptured());
    }
}

TEST_F(CursorTest, ASwitchOnAnInactiveObjectOrANewSceneCapturesNothing) {
    component<Button>("Look").click();
    object("Manager").setActive(false);
    EXPECT_FALSE(Cursor::isCaptured());
    object("Manager").setActive(true);
    EXPECT_TRUE(Cursor::isCaptured());
    ASSERT_TRUE(load(kScene));
    EXPECT_FALSE(Cursor::isCaptured());
}

class CursorRun : public ScratchDir {};

TEST_F(CursorRun, TheLeverLevelCapturesWhileTheDoctorLooksRound) {
    // Free before looking is allowed, captured once it is, free again when
    // the complete panel shows; and the pause frees it at once.
    const std::string input = write("look.txt", R"(scene scenes/Gameplay.jsonc
pref Level 13
5   expect value GameManager Cursor captured false
40  expect value GameManager Cursor captured true
41  touch-axis Mouse X 1
100 touch-axis Mouse X 0
120 touch-axis Vertical 1
240 expect active LevelComplete
240 expect value GameManager Cursor captured false
)");
    RunResult r = runSurgeon("--headless --input " + input + prefsArg());
    EXPECT_EQ(r.status, 0) << r.out;

    const std::string paused = write("pause.txt", R"(scene scenes/Gameplay.jsonc
pref Level 13
40  expect value GameManager Cursor captured true
41  press Hud/PauseButton
41  expect active Pause
41  expect value GameManager Cursor captured false
)");
    r = runSurgeon("--headless --input " + paused + prefsArg());
    EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
