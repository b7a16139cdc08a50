// Event wiring: one-shot buttons and their gate, delays with and without a
// countdown label, trigger volumes, lifecycle events, animation keys and the
// intro timeline.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Time.h"
#include "player/EventWiring.h"
#include "player/ObjectUtilities.h"

namespace {

// Counts what the scene data binds to it, per number.
class EventProbe : public Behaviour {
public:
    // Reading a number that never fired creates a zero entry, so tests can ask for any number
    // without checking first.
    std::map<int, int> hits;
    int pokes = 0;
    void Hit(int which) { ++hits[which]; }
    void Poke() { ++pokes; }
    // The name given here is the one that hit() writes as "op"; a binding in the scene text finds
    // the method by it.
    static void reflect(Reflect<EventProbe>& r) { r.op("Hit", &EventProbe::Hit); }
};

// Builds the JSON of an event with a single binding to the probe. The number tells events apart:
// hit(5) makes the event add one to hits[5].
std::string hit(int which) {
    return R"([ { "target": "#probe", "type": "PlayerEventProbe", "op": "Hit", "arg": )" + std::to_string(which) +
           " } ]";
}
// Surviving loads matters only to tests that read the counts after the game has changed scenes;
// elsewhere each scene brings a fresh probe.
std::string probe(bool survivesLoads) {
    return std::string(R"({ "id": "probe", "name": "Probe", "surviveLoads": )") + (survivesLoads ? "true" : "false") +
           R"(, "components": { "PlayerEventProbe": {} } })";
}

class EventScene : public EngineTest {
protected:
    // Because 1/64 has an exact binary form, sums of frames carry no rounding error, and a test
    // may name the very frame on which something fires: 3 seconds is frame 192, not 191 or 193.
    static constexpr float kFrame = 1.f / 64;  // binary-exact: one second is 64 frames

    EventScene() {
        // The fixture is constructed for every test, but the type registry outlives it. The static
        // initialiser runs once per process, so the probe's type is added a single time.
        static const bool registered = [] {
            typeRegistry().add<EventProbe>("PlayerEventProbe");
            return true;
        }();
        (void)registered;
    }
    ~EventScene() override {
        // The path stays empty unless installScene ran, so tests without scene files touch nothing
        // on disk.
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // A fresh scene of these objects and a probe; a probe that survives loads
    // still counts after the game moved on to another scene.
    void scene(const std::string& objects, bool probeSurvivesLoads = false) {
        // Throwing stops the test even when this is called from a fixture's constructor or a loop;
        // an ASSERT would only return from here and let the test go on with the wrong scene.
        if (!load(R"({ "name": "Test", "objects": [ )" + probe(probeSurvivesLoads) + ", " + objects + " ] }"))
            throw std::runtime_error("test scene refused");
    }
    void step(int n) { frames(n, kFrame); }
    static Value intArg(int i) {
        Value v;
        v.kind = Value::Kind::Int;
        v.i = i;
        return v;
    }
    // Objects travel as handles, so the argument is built from the live object at the time of the
    // call.
    static Value objectArg(const SceneObject& o) {
        Value v;
        v.kind = Value::Kind::Object;
        v.h = o.handle();
        return v;
    }
    // Looks the probe up on each call, because scene() may have replaced it since the last one.
    int hits(int which) { return component<EventProbe>("Probe").hits[which]; }

    // Writes scenes where Scenes::load finds them.
    void installScene(const std::string& fileName, const std::string& text) {
        if (dir_.empty()) {
            // The test's name is part of the folder name, so the scene files of one test are not
            // found by another.
            dir_ = std::filesystem::temp_directory_path() /
                   ("surgeon-events-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
            std::filesystem::create_directories(dir_);
            // The folder is registered with the engine once, on the first file; later files of the
            // same test land in the same folder.
            e.addSceneDirectory(dir_);
        }
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before any load can read it.
        std::ofstream(dir_ / fileName) << text;
    }

private:
    std::filesystem::path dir_;
};

// ---- One-shot buttons ----------------------------------------------------------------

// Two hand-out slots under one parent, each with a hidden button; the first
// button also has a press bound in the scene data.
const std::string kButtons = R"(
  { "id": "buttons", "name": "Buttons" },
  { "id": "slot0", "name": "Slot0", "parent": "buttons", "components": { "ButtonEventsAssign": {
      "Button": "#button0", "OnButtonClick": )" + hit(0) + R"( } } },
  { "id": "button0", "name": "Button0", "parent": "slot0", "active": false, "components": { "Button": {
      "onClick": )" + hit(9) + R"( } } },
  { "id": "slot1", "name": "Slot1", "parent": "buttons", "components": { "ButtonEventsAssign": {
      "Button": "#button1", "OnButtonClick": )" + hit(1) + R"( } } },
  { "id": "button1", "name": "Button1", "parent": "slot1", "active": false, "components": { "Button": {} } },
  { "id": "conditional", "name": "Conditional", "components": { "ConditionalTriggerEvents": {
      "OnTriggerEvent": )" + hit(5) + R"( } } },
  { "id": "manager", "name": "Manager", "components": { "ButtonEventManager": {
      "ButtonEeventsParent": "#buttons" } } })";

class EventButtons : public EventScene {
protected:
    EventButtons() { scene(kButtons); }
    // The slot numbers match the order of the children under Buttons, so slot(1) is also what the
    // manager finds at index 1.
    ButtonEventsAssign& slot(int i) { return component<ButtonEventsAssign>("Slot" + std::to_string(i)); }
    ButtonWidget& button(int i) { return component<ButtonWidget>("Button" + std::to_string(i)); }
    bool live(int i) { return object("Button" + std::to_string(i)).activeInHierarchy(); }
    ButtonEventManager& manager() { return component<ButtonEventManager>("Manager"); }
};

// The button starts hidden. Handing out shows it and adds the one-shot step; the press runs that
// step and hides the button again, which is why the second click is refused and both counts stay
// at 1.
TEST_F(EventButtons, ALiveButtonPressedTwiceFiresOnce) {
    slot(0).AssignEvents();
    ASSERT_TRUE(live(0));
    EXPECT_TRUE(button(0).click());
    EXPECT_FALSE(live(0));
    EXPECT_FALSE(button(0).click());
    EXPECT_EQ(hits(0), 1);
    EXPECT_EQ(hits(9), 1) << "the press bound in the scene data ran once too";
}

TEST_F(EventButtons, HandingOutTwiceLeavesOneStepAndKeepsTheSceneBinding) {
    slot(0).AssignEvents();
    slot(0).AssignEvents();
    // Only the run-time step is counted. The press bound in the scene data is kept apart from it,
    // as the single hit on 9 below shows.
    EXPECT_EQ(button(0).onClick.listenerCount(), 1u);
    button(0).click();
    EXPECT_EQ(hits(0), 1);
    EXPECT_EQ(hits(9), 1);

    // Handed out again after use: live again, still one step per press.
    slot(0).AssignEvents();
    // The total goes from 1 to 2. A leftover step from the first round would have made it 3.
    button(0).click();
    EXPECT_EQ(hits(0), 2);
}

TEST_F(EventButtons, TheConditionalStepRunsOnlyWhileAttachedAndAlive) {
    struct Case {
        const char* what;
        bool attach, detach, destroy;
        int conditional;
    };
    // The last column is the expected count on number 5, the conditional step; the slot's own
    // event must fire once in all four cases. A removed step and a destroyed one both end as "not
    // run", and neither may leave an error line.
    const std::vector<Case> cases = {
        {"none attached", false, false, false, 0},
        {"attached", true, false, false, 1},
        {"attached, then removed", true, true, false, 0},
        {"attached, then its object destroyed", true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(kButtons);
        if (c.attach) {
            auto& conditional = component<ConditionalTriggerEvents>("Conditional");
            slot(1).AddConditionalEvent(Ref<ConditionalTriggerEvents>(&conditional));
        }
        if (c.detach) slot(1).RemoveConditionalEvent();
        if (c.destroy) {
            World::destroy(object("Conditional"));
            // Destroying needs a frame to take effect; after it the slot still holds its
            // reference, now to a dead object.
            step(1);
        }
        // The conditional step is attached or taken away before the hand-out in each case, so the
        // press meets the final state.
        slot(1).AssignEvents();
        button(1).click();
        EXPECT_EQ(hits(1), 1);
        EXPECT_EQ(hits(5), c.conditional);
        EXPECT_FALSE(live(1));
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

// The gate starts closed and each opening is good for one hand-out. The log line tells which call
// got through: the index route writes the index, the object route writes the object's name.
TEST_F(EventButtons, TheGateLetsOneButtonOutPerOpening) {
    // A closed gate drops the request quietly: no button, no log line.
    manager().AssignEventToIndexObject(0);
    EXPECT_FALSE(live(0)) << "closed gate";
    EXPECT_TRUE(infos.empty());

    manager().ButtonEventsAllowed(true);
    manager().AssignEventToIndexObject(0);
    manager().AssignEventToIndexObject(1);
    EXPECT_TRUE(live(0));
    EXPECT_FALSE(live(1)) << "the gate closed behind the first";
    EXPECT_EQ(infos, std::vector<std::string>{"0AssignButtonEvent"});

    manager().ButtonEventsAllowed(true);
    manager().AssignEventToObject(Ref<SceneObject>(&object("Slot1")));
    // The opening went to Slot1, so this request is dropped. Button0 is still live from the first
    // round, so the proof is the missing third log line and not its state.
    manager().AssignEventToObject(Ref<SceneObject>(&object("Slot0")));
    EXPECT_TRUE(live(1));
    EXPECT_EQ(infos, (std::vector<std::string>{"0AssignButtonEvent", "Slot1AssignButtonEvent"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(EventButtons, ASlotWithoutItsPartsIsOneErrorLineAndTheGateStaysOpen) {
    manager().ButtonEventsAllowed(true);
    // The parent has two children, so index 7 has no slot. The call goes through callBound, which
    // puts the fault into errors instead of ending the test.
    callBound(manager(), "AssignEventToIndexObject", intArg(7));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("child index 7"), std::string::npos) << errors[0];
    callBound(manager(), "AssignEventToObject", objectArg(object("Probe")));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("has no ButtonEventsAssign"), std::string::npos) << errors[1];
    // No second opening is given here. This hand-out can work only because the two failures before
    // it left the gate open.
    manager().AssignEventToIndexObject(1);
    EXPECT_TRUE(live(1)) << "a failed hand-out did not use up the opening";
}

// ---- Delays ------------------------------------------------------------------------

const std::string kDelays = R"(
  { "id": "timer", "name": "TimerLabel", "active": false, "components": { "Text": {} } },
  { "id": "withLabel", "name": "WithLabel", "components": { "DelayTriggerEvent": {
      "TimerText": "#timer", "Events": )" + hit(0) + R"( } } },
  { "id": "noLabel", "name": "NoLabel", "components": { "DelayTriggerEvent": { "Events": )" + hit(1) + R"( } } })";

class EventDelay : public EventScene {
protected:
    EventDelay() { scene(kDelays); }
    // The flag picks the component and, in fired(), the number bound to it: 0 for the one with a
    // label, 1 for the one without.
    DelayTriggerEvent& delay(bool label) { return component<DelayTriggerEvent>(label ? "WithLabel" : "NoLabel"); }
    int fired(bool label) { return hits(label ? 0 : 1); }
    Text& timer() { return component<Text>("TimerLabel"); }
};

TEST_F(EventDelay, ItFiresWhenItsTimeIsUp) {
    struct Case {
        bool label;
        float time, timeScale;
        int framesToFire;  // after the call; 0: within it
    };
    // Frames are time × 64 / scale: 3 seconds take 192 frames at full speed and 384 at half speed,
    // 1.5 seconds take 96. The two kinds part only at zero: with a label the event fires inside
    // the call, without one it waits for the next frame.
    const std::vector<Case> cases = {
        {true, 3, 1, 192},   {false, 3, 1, 192},   {true, 3, 0.5f, 384}, {false, 3, 0.5f, 384},
        {true, 1.5f, 1, 96}, {false, 1.5f, 1, 96}, {true, 0, 1, 0},      {false, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label ? "label, " : "no label, ") + std::to_string(c.time) + " s at scale " +
                     std::to_string(c.timeScale));
        scene(kDelays);
        Time::setTimeScale(c.timeScale);
        step(1);  // the call comes from a running game, with a frame behind it
        delay(c.label).TriggerEvent(c.time);
        if (c.framesToFire > 0) {
            EXPECT_EQ(fired(c.label), 0) << "within the call";
            // Stopping one frame short and then taking the last one pins the exact frame, so a
            // delay that is early or late by one fails.
            step(c.framesToFire - 1);
            EXPECT_EQ(fired(c.label), 0) << "a frame early";
            step(1);
        }
        EXPECT_EQ(fired(c.label), 1);
        // A long run afterwards would show a countdown that starts over or fires again.
        step(300);
        EXPECT_EQ(fired(c.label), 1) << "once only";
        EXPECT_EQ(fired(!c.label), 0);
        EXPECT_FALSE(object("TimerLabel").activeSelf()) << "the label is hidden at the end";
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(EventDelay, TheLabelCountsDownThreeTwoOneZeroThenHidesAndFires) {
    step(1);
    delay(true).TriggerEvent(3);
    std::vector<std::string> shown;
    // The limit is about twice the 192 frames expected, so an event that never fires ends in a
    // failed check and not in an endless loop.
    for (int i = 0; i < 400 && fired(true) == 0; ++i) {
        ASSERT_TRUE(object("TimerLabel").activeSelf()) << "shown while counting, frame " << i;
        std::string now(timer().text());
        // Only changes are recorded, which folds the many frames showing the same second into one
        // entry.
        if (shown.empty() || shown.back() != now) shown.push_back(now);
        step(1);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "0"}));
    EXPECT_EQ(fired(true), 1);
    EXPECT_FALSE(object("TimerLabel").activeSelf());
}

TEST_F(EventDelay, TheLabelRoundsToTheNearestSecondWithHalvesAwayFromZero) {
    struct Case {
        float time, dt;
        std::vector<std::string> shown;  // frame by frame, until it fires
    };
    // Each frame shows what is left after that frame's step; the last shows
    // the 0 reached, and the next frame fires.
    const std::vector<Case> cases = {
        {3, 0.25f, {"3", "3", "2", "2", "2", "2", "1", "1", "1", "1", "0", "0"}},
        {1.5f, 0.5f, {"1", "1", "0"}},
        {-1.5f, 0.5f, {"-1", "-1", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.time) + " s at dt " + std::to_string(c.dt));
        scene(kDelays);
        // A frame of this length has to come first, because the countdown's first step happens
        // within the call.
        frames(1, c.dt);
        delay(true).TriggerEvent(c.time);
        std::vector<std::string> shown;
        for (int i = 0; i < 40 && fired(true) == 0; ++i) {
            // Read before the frame is run, so the first entry is what the call itself wrote.
            shown.emplace_back(timer().text());
            frames(1, c.dt);
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(fired(true), 1);
    }
}

// One second is counted, then 1000 frames pass at scale 0, then 127 and 1 more. The wait fires
// after 64 + 128 = 192 running frames, so the pause added nothing and lost nothing.
TEST_F(EventDelay, APausedGameHoldsBothKindsOfDelay) {
    for (bool label : {true, false}) {
        SCOPED_TRACE(label ? "label" : "no label");
        scene(kDelays);
        step(1);
        delay(label).TriggerEvent(3);
        step(64);
        Time::setTimeScale(0);
        // The text is copied, since the comparison comes after many frames in which the label
        // could be rewritten.
        std::string held(timer().text());
        step(1000);
        EXPECT_EQ(fired(label), 0);
        EXPECT_EQ(std::string(timer().text()), held) << "the number on screen stands still";
        Time::setTimeScale(1);
        step(127);
        EXPECT_EQ(fired(label), 0);
        step(1);
        EXPECT_EQ(fired(label), 1);
    }
}

TEST_F(EventDelay, TwoCallsRunTwoCountdownsAndSwitchingOffEndsThem) {
    step(1);
    // Both waits live on one component. A second call that restarted or replaced the first would
    // leave one hit, not one after 64 frames and another after 128.
    delay(false).TriggerEvent(1);
    delay(false).TriggerEvent(2);
    step(64);
    EXPECT_EQ(fired(false), 1);
    step(64);
    EXPECT_EQ(fired(false), 2);

    delay(true).TriggerEvent(1);
    delay(false).TriggerEvent(1);
    // Switching the object off drops its waits for good. Both were due after 64 frames, yet
    // neither 200 frames off nor 200 frames back on brings them out, so they are not resumed
    // either.
    object("WithLabel").setActive(false);
    object("NoLabel").setActive(false);
    step(200);
    object("WithLabel").setActive(true);
    object("NoLabel").setActive(true);
    step(200);
    EXPECT_EQ(fired(true), 0);
    EXPECT_EQ(fired(false), 2);
}

// ---- Trigger volumes ---------------------------------------------------------------

TEST_F(EventScene, ATriggerVolumeAnswersOnlyToItsTag) {
    struct Case {
        const char* ballTag;
        bool answers;
    };
    // The third case differs from the first in one capital letter: tags are compared exactly.
    for (const Case& c : {Case{"Scalpel", true}, Case{"Untagged", false}, Case{"scalpel", false}}) {
        SCOPED_TRACE(c.ballTag);
        // The box spans -1 to 1 in height and the ball starts at 3 with radius 0.25, so they do
        // not overlap at first and the enter event has to come from the fall.
        scene(R"(
  { "id": "volume", "name": "Volume", "components": {
      "BoxCollider": { "isTrigger": true, "size": [2, 2, 2] },
      "TriggerEvents": { "Tag": "Scalpel", "TriggerEnter": )" + hit(0) + R"(, "TriggerStay": )" + hit(1) + R"(,
                         "TriggerExit": )" + hit(2) + R"( } } },
  { "id": "ball", "name": "Ball", "tag": ")" + std::string(c.ballTag) + R"(", "position": [0, 3, 0], "components": {
      "SphereCollider": { "radius": 0.25 }, "Rigidbody": {} } })");
        frames(120);  // two seconds: the ball falls through the volume and out
        // Without this check, a ball that never arrived would pass as a volume that rightly
        // ignored it.
        ASSERT_LT(object("Ball").position().y, -2.f) << "the ball passed the volume";
        EXPECT_EQ(hits(0), c.answers ? 1 : 0);
        // How many stay events come depends on the number of physics steps inside the box, so only
        // their presence is tested.
        if (c.answers) EXPECT_GT(hits(1), 0);
        else EXPECT_EQ(hits(1), 0);
        EXPECT_EQ(hits(2), c.answers ? 1 : 0);
    }
    EXPECT_TRUE(errors.empty());
}

// ---- Lifecycle events --------------------------------------------------------------

TEST_F(EventScene, LifecycleEventsFireAtTheirMomentsAndDisableAndDestroyAreLogged) {
    scene(R"(
  { "id": "designer", "name": "Designer", "components": { "EventTriggers": {
      "OnAwakeEvent": )" + hit(0) + R"(, "OnEnableEvent": )" + hit(1) + R"(,
      "OnStartEvent": )" + hit(2) + R"(, "OnDisableEvents": )" + hit(3) + R"( } } })");
    // Awake and enable have already run when the load returns; no frame has passed yet.
    EXPECT_EQ(hits(0), 1);
    EXPECT_EQ(hits(1), 1);
    EXPECT_EQ(hits(2), 0) << "start waits for the first frame";
    step(1);
    EXPECT_EQ(hits(2), 1);

    object("Designer").setActive(false);
    EXPECT_EQ(hits(3), 1);
    // The disable line is logged as well as the bound event, so both are checked.
    EXPECT_EQ(count("Disable----------------------"), 1);
    object("Designer").setActive(true);
    step(1);
    EXPECT_EQ(hits(0), 1) << "awake is once in a life";
    EXPECT_EQ(hits(1), 2);
    EXPECT_EQ(hits(2), 1) << "start is once in a life";

    // Clearing the log lets the comparison below cover the whole of what the destroy writes, in
    // order.
    lines.clear();
    World::destroy(object("Designer"));
    step(1);
    // Destroying an active object runs its disable events first, which takes this count from 1 to
    // 2.
    EXPECT_EQ(hits(3), 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"Disable----------------------", "Destroy----------------------"}));
}

// ---- Animation keys ----------------------------------------------------------------

TEST_F(EventScene, TheAnimationKeyLetsThePatientGoLimpThenFires) {
    // Nothing in the scene data links the animation to the patient; the call has to find the
    // rag-doll by itself. The arm starts kinematic, held by the patient, and is let go by the
    // call.
    scene(R"(
  { "id": "patient", "name": "Patient", "components": { "GenerateRigidbody": {} } },
  { "id": "arm", "name": "Arm", "parent": "patient", "components": { "SphereCollider": {}, "Rigidbody": {} } },
  { "id": "animation", "name": "Animation", "components": { "AnimationEvents": {
      "ThisEvent": )" + hit(0) + R"( } } })");
    ASSERT_TRUE(component<Rigidbody>("Arm").isKinematic());
    // Loading logs lines of its own, which would spoil the exact comparison.
    lines.clear();
    component<AnimationEvents>("Animation").SetPlayerRifOn();
    EXPECT_FALSE(component<Rigidbody>("Arm").isKinematic());
    EXPECT_EQ(lines, std::vector<std::string>{"setRigidBodyEnabled======================False"});
    EXPECT_EQ(hits(0), 1);
}

TEST_F(EventScene, TheAnimationKeyWithoutARagDollIsOneErrorLineAndDoesNotFire) {
    scene(R"(
  { "id": "animation", "name": "Animation", "components": { "AnimationEvents": {
      "ThisEvent": )" + hit(0) + R"( } } })");
    // The rag-doll is needed before the event fires, so when it is absent the fault ends the call
    // and the bound number stays at 0.
    callBound(component<AnimationEvents>("Animation"), "SetPlayerRifOn");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("GenerateRigidbody"), std::string::npos) << errors[0];
    EXPECT_EQ(hits(0), 0);
}

// ---- The intro timeline --------------------------------------------------------------

class EventTimeline : public EventScene {
protected:
    // The file has to exist before the intro scene runs, since a finished or skipped intro loads
    // it by name. Counting the log line of its rag-doll gives the number of times that scene was
    // built.
    EventTimeline() {
        // Every build of the level selection logs its rag-doll's awake line.
        installScene("LevelSelection.jsonc", R"({ "name": "LevelSelection", "objects": [
  { "id": "marker", "name": "SelectionMarker", "components": { "GenerateRigidbody": {} } } ] })");
    }
    // The probe outlives the change of scene, so its counts can still be read in the level
    // selection. The timeline is its own director and lasts 1 second, 64 frames.
    void intro() {
        scene(R"(
  { "id": "intro", "name": "Intro", "components": {
      "TimelinePlayer": { "duration": 1, "deactivateOnEnd": true },
      "TimelineController": { "director": "#intro", "timeLineStart": )" + hit(0) + R"(,
                              "timeLineEnd": )" + hit(1) + R"( } } })",
              true);
    }
    int selectionBuilds() { return count("GenerateRigidbodyOnAwake"); }
};

TEST_F(EventTimeline, AFirstVisitPlaysTheIntroThenRemembersItAndGoesToTheLevelSelection) {
    intro();
    EXPECT_TRUE(component<TimelinePlayer>("Intro").isPlaying());
    EXPECT_EQ(hits(0), 1) << "timeLineStart on enable";
    // One frame short of the end, nothing has been remembered and the scene is unchanged; the 64th
    // frame does both.
    step(63);
    EXPECT_EQ(Scenes::activeName(), "Test");
    EXPECT_EQ(prefs.getInt("skipTimeline"), 0);
    step(1);
    EXPECT_EQ(prefs.getInt("skipTimeline"), 1);
    EXPECT_EQ(Scenes::activeName(), "LevelSelection");
    // The extra frames would bring out a second load if the end of the timeline were answered
    // twice.
    step(10);
    EXPECT_EQ(selectionBuilds(), 1);
    EXPECT_EQ(hits(1), 0) << "timeLineEnd is for the scene data only";
    EXPECT_TRUE(errors.empty());
}

TEST_F(EventTimeline, ALaterVisitSkipsTheIntroAndLoadsTheLevelSelectionOnce) {
    // Has to be set before the scene loads, because the choice is already made when the load
    // returns: the timeline is not playing even before the first frame.
    prefs.setInt("skipTimeline", 1);
    intro();
    EXPECT_FALSE(component<TimelinePlayer>("Intro").isPlaying());
    step(1);
    EXPECT_EQ(Scenes::activeName(), "LevelSelection");
    step(10);
    EXPECT_EQ(selectionBuilds(), 1);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
