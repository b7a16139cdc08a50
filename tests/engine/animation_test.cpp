// Animator states that play clips: the clip's clock, the events it fires on
// the frames it passes them, loops and ends, and the checks on clip data.
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "platform/Animation.h"
#include "platform/Time.h"

namespace {

// Records each Hit with the frame it came in.
class ClipProbe : public Behaviour {
public:
    // Hits are kept in the order they came, so comparing the whole list checks both the frame and
    // the order of events that fire in one frame.
    std::vector<std::pair<int, int>> hits;  // frame, which
    // Raised by Clips::run alone; frames run through the base class's frames() do not count here.
    int frame = 0;
    void Hit(int which) { hits.emplace_back(frame, which); }
    // Makes Hit callable by name from scene data; the integer parameter is what lets a binding
    // with a text argument be refused.
    static void reflect(Reflect<ClipProbe>& r) { r.op("Hit", &ClipProbe::Hit); }
};

std::string hitAt(float time, int which) {
    return R"({ "time": )" + std::to_string(time) + R"(, "call": [ { "target": "#probe", "type": "ClipProbe", "op": "Hit", "arg": )" +
           std::to_string(which) + " } ] }";
}

class Clips : public EngineTest {
protected:
    Clips() {
        // gtest builds a new Clips for every test, but a static's initialiser runs once in the
        // process, so the type is added a single time. It has to be there before a scene naming
        // ClipProbe is loaded.
        static bool done = [] {
            typeRegistry().add<ClipProbe>("ClipProbe");
            return true;
        }();
        (void)done;
    }
    // An animator "Hands" with the given clips, and the probe.
    void scene(const std::string& clips, const std::string& animatorExtra = "") {
        // Tests that go through a table call this once a case; without the clearing, one case's
        // messages would count against the next.
        errors.clear();
        lines.clear();
        // animatorExtra is pasted in front of "clips", so it must be empty or end in a comma, as
        // in "speed": 4, with the comma. A refused scene throws because an ASSERT here would only
        // leave this helper, and the test would go on without its objects.
        if (!load(R"({ "objects": [ { "id": "probe", "name": "Probe", "components": { "ClipProbe": {} } },
          { "id": "hands", "name": "Hands", "components": { "Animator": { )" +
                  animatorExtra + R"("clips": [ )" + clips + R"( ] } } } ] })"))
            throw std::runtime_error("test scene refused");
    }
    Animator& animator() { return component<Animator>("Hands"); }
    ClipProbe& probe() { return component<ClipProbe>("Probe"); }
    // Goes through the bound operation with a text argument, the way a scene's own bindings call
    // Play, and not through Animator::play directly.
    void play(const char* state) {
        Value v;
        v.kind = Value::Kind::String;
        v.s = state;
        callBound(animator(), "Play", v);
    }
    // Runs frames, telling the probe which one it is (from 1).
    void run(int n, float dt) {
        for (int i = 0; i < n; ++i) {
            // Counted before the frame runs, because the events call Hit from inside e.frame. The
            // count goes on over several calls of run: after run(1) and run(5), the next frame is
            // 7.
            ++probe().frame;
            e.frame(dt);
        }
    }
};

using Hits = std::vector<std::pair<int, int>>;

TEST_F(Clips, EventsFireOnceOnTheFrameThatPassesTheirTime) {
    struct Case {
        const char* what;
        std::string clip;
        std::string animator;  // extra animator fields
        // Seconds a frame, before the speeds are applied: with a clip speed of 0.5 and an animator
        // speed of 4, a dt of 0.125 moves the clip 0.25 s, so an event at 1 s fires on frame 4.
        float dt;
        int frames;
        // In a loop the end of one pass is also the start of the next: with a length of 1 and a dt
        // of 0.5, frame 2 lands on 1 s and already fires the event at 0 again.
        Hits hits;
        // False once a clip that does not loop has reached its end, which at a negative speed is
        // 0: from 1 s, four frames of 0.25 s get there, and the fifth fires nothing more.
        bool playingAfter;
    };
    // Times and steps are exact binary fractions, so the frames that reach an
    // event's time are not left to rounding.
    const std::string fourEvents = hitAt(0.5f, 3) + "," + hitAt(0, 1) + "," + hitAt(1, 4) + "," + hitAt(0.25f, 2);
    // fourEvents lists its times as 0.5, 0, 1, 0.25, so the expected hits also show that events
    // fire by time and not in the order written. At a dt of 0 the clip never leaves 0, yet the
    // event there fires on the first frame only.
    const std::vector<Case> cases = {
        {"eighth-second frames: each event on the frame that reaches it, the one at 0 on the first",
         R"({ "state": "Cut", "length": 1, "events": [ )" + fourEvents + " ] }", "", 0.125f, 10,
         {{1, 1}, {2, 2}, {4, 3}, {8, 4}}, false},
        {"one long frame fires them all, in time order, and ends the clip",
         R"({ "state": "Cut", "length": 1, "events": [ )" + fourEvents + " ] }", "", 2, 2,
         {{1, 1}, {1, 2}, {1, 3}, {1, 4}}, false},
        {"a loop fires again on every pass",
         R"({ "state": "Cut", "length": 1, "loop": true, "events": [ )" + hitAt(0.25f, 2) + "," + hitAt(0, 1) + " ] }",
         "", 0.5f, 4, {{1, 1}, {1, 2}, {2, 1}, {3, 2}, {4, 1}}, true},
        {"a frame spanning several passes of a loop plays each",
         R"({ "state": "Cut", "length": 0.25, "loop": true, "events": [ )" + hitAt(0.125f, 7) + " ] }", "", 1, 1,
         {{1, 7}, {1, 7}, {1, 7}, {1, 7}}, true},
        {"the animator's and the clip's speeds multiply",
         R"({ "state": "Cut", "length": 1, "speed": 0.5, "events": [ )" + hitAt(0.25f, 2) + "," + hitAt(1, 4) + " ] }",
         R"("speed": 4, )", 0.125f, 5, {{1, 2}, {4, 4}}, false},
        {"a negative speed plays from the end backwards",
         R"({ "state": "Cut", "length": 1, "events": [ )" + fourEvents + " ] }", R"("speed": -1, )", 0.25f, 5,
         {{1, 4}, {2, 3}, {3, 2}, {4, 1}}, false},
        {"a paused game fires only what lies at the start",
         R"({ "state": "Cut", "length": 1, "events": [ )" + fourEvents + " ] }", "", 0, 5, {{1, 1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(c.clip, c.animator);
        play("Cut");
        run(c.frames, c.dt);
        EXPECT_EQ(probe().hits, c.hits);
        EXPECT_EQ(animator().isPlaying(), c.playingAfter);
        EXPECT_EQ(animator().currentState(), "Cut") << "the state stays after its clip";
        EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    }
}

TEST_F(Clips, AClipEndsAtItsLengthAndPlayStartsItAgain) {
    scene(R"({ "state": "Open", "length": 0.5, "events": [ )" + hitAt(0, 1) + " ] }");
    EXPECT_FALSE(animator().isPlaying()) << "nothing plays before it is asked to";
    play("Open");
    run(1, 0.125f);
    EXPECT_EQ(animator().clipTime(), 0.125f);
    EXPECT_EQ(animator().normalizedTime(), 0.25f);
    // Six frames of 0.125 s make 0.75 s, two frames more than the clip needs, so the checks below
    // show its time being held at 0.5 and not running on.
    run(5, 0.125f);
    EXPECT_FALSE(animator().isPlaying());
    EXPECT_EQ(animator().clipTime(), 0.5f) << "it rests at its end";
    EXPECT_EQ(animator().normalizedTime(), 1);
    EXPECT_EQ(probe().hits, (Hits{{1, 1}}));

    play("Open");
    EXPECT_TRUE(animator().isPlaying());
    run(1, 0.125f);
    EXPECT_EQ(probe().hits, (Hits{{1, 1}, {7, 1}})) << "a new play is a new pass";

    // No clip in the scene has the state "Idle". Playing it is no error, but currentClip() is then
    // null, so callers have to check for that.
    play("Idle");
    EXPECT_EQ(animator().currentState(), "Idle");
    EXPECT_FALSE(animator().isPlaying()) << "a state without a clip only names the state";
    EXPECT_EQ(animator().currentClip(), nullptr);
}

TEST_F(Clips, AStateWrittenInTheSceneIsPlayingFromTheStart) {
    scene(R"({ "state": "Breathe", "length": 1, "loop": true, "events": [ )" + hitAt(0.5f, 5) + " ] }",
          R"("state": "Breathe", )");
    EXPECT_TRUE(animator().isPlaying());
    // Four frames of 0.25 s are exactly one pass. Landing on the loop's end reads as a normalized
    // time of 1, not as 0.
    run(4, 0.25f);
    EXPECT_EQ(probe().hits, (Hits{{2, 5}}));
    EXPECT_EQ(animator().normalizedTime(), 1);
}

TEST_F(Clips, AnEventThatStartsAnotherStateEndsTheOldClipsFrame) {
    const std::string playOther =
        R"({ "time": 0.25, "call": [ { "target": "#hands", "type": "Animator", "op": "Play", "arg": "Close" } ] })";
    scene(R"({ "state": "Open", "length": 1, "events": [ )" + hitAt(0, 1) + "," + playOther + "," + hitAt(0.5f, 2) +
          R"( ] }, { "state": "Close", "length": 1, "events": [ )" + hitAt(0, 3) + " ] }");
    play("Open");
    // This one frame would reach the events at 0, 0.25 and 0.5. The one at 0.25 plays "Close", so
    // the one at 0.5 is dropped, and the new clip's event at 0 waits for the next frame.
    run(1, 0.75f);
    EXPECT_EQ(probe().hits, (Hits{{1, 1}})) << "what lay past the switch in the old clip does not fire";
    EXPECT_EQ(animator().currentState(), "Close");
    run(1, 0.125f);
    EXPECT_EQ(probe().hits, (Hits{{1, 1}, {2, 3}}));
}

TEST_F(Clips, EventsCallAnyBoundOperationAndAFaultStopsOnlyThatEvent) {
    // Loaded directly because scene() only makes the probe and the hands. In the event at 0.5 the
    // faulty call comes first, so a missing Hit(2) shows that the rest of that event's calls were
    // skipped.
    ASSERT_TRUE(load(R"({ "objects": [
      { "id": "probe", "name": "Probe", "components": { "ClipProbe": {} } },
      { "id": "marker", "name": "Marker" },
      { "id": "gone", "name": "Gone" },
      { "id": "hands", "name": "Hands", "components": { "Animator": { "clips": [
        { "state": "Cut", "length": 1, "events": [
          { "time": 0.25, "call": [ { "target": "#marker", "type": "SceneObject", "op": "SetActive", "arg": false },
                                    { "target": "#probe", "type": "ClipProbe", "op": "Hit", "arg": 1 } ] },
          { "time": 0.5, "call": [ { "target": "#gone", "type": "SceneObject", "op": "SetActive", "arg": true },
                                   { "target": "#probe", "type": "ClipProbe", "op": "Hit", "arg": 2 } ] },
          { "time": 0.75, "call": [ { "target": "#probe", "type": "ClipProbe", "op": "Hit", "arg": 3 } ] } ] } ] } } } ] })"));
    // Destroyed after loading, since a reference to an unknown id would have the scene refused
    // when it is read; here the target was valid and is lost later.
    World::destroy(object("Gone"));
    // Uses frames() and not run(), so the probe's count still starts at 1 with the clip's first
    // frame.
    frames(1);
    animator().play("Cut");
    run(4, 0.25f);
    EXPECT_FALSE(object("Marker").activeSelf());
    EXPECT_EQ(probe().hits, (Hits{{1, 1}, {3, 3}})) << "the faulty event stops; the clip goes on";
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(errors[0].find("is gone"), std::string::npos) << errors[0];
}

TEST_F(Clips, AnEventBeyondTheClipsLengthRefusesThePlayWithOneLine) {
    // The scene itself is accepted, or scene() would throw; an event past the length is only found
    // when the clip is played.
    scene(R"({ "state": "Cut", "length": 0.5, "events": [ )" + hitAt(0, 1) + "," + hitAt(0.75f, 2) + " ] }");
    play("Cut");
    EXPECT_FALSE(animator().isPlaying());
    run(3, 0.25f);
    // Not even the event at 0, which lies within the clip, fires: the clip is refused whole.
    EXPECT_TRUE(probe().hits.empty());
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(errors[0], "Animator on \"Hands\": field \"clips[0].events[1]\": clip \"Cut\": event at 0.75 s "
                         "lies beyond its length of 0.5 s");
}

TEST_F(Clips, ClipEventsAreCheckedWhenTheSceneIsRead) {
    struct Case {
        const char* what;
        const char* event;
        // The full text of the only fault expected; a second fault following from the first would
        // fail the comparison.
        const char* fault;
    };
    const std::vector<Case> cases = {
        {"unknown target", R"({ "time": 0.1, "call": [ { "target": "#nope", "type": "ClipProbe", "op": "Hit", "arg": 1 } ] })",
         "test.jsonc:4: object \"hands\": Animator.clips[0].events[0].call[0]: reference to unknown id \"nope\""},
        {"unknown operation", R"({ "time": 0.1, "call": [ { "target": "#probe", "type": "ClipProbe", "op": "Hitt" } ] })",
         "test.jsonc:4: object \"hands\": Animator.clips[0].events[0].call[0]: ClipProbe has no operation \"Hitt\""},
        {"wrong argument", R"({ "time": 0.1, "call": [ { "target": "#probe", "type": "ClipProbe", "op": "Hit", "arg": "x" } ] })",
         "test.jsonc:4: object \"hands\": Animator.clips[0].events[0].call[0]: Hit takes an integer, got a string"},
        {"negative time", R"({ "time": -1, "call": [] })",
         "test.jsonc:4: object \"hands\": Animator.clips[0].events[0].time: expected at least 0, got -1"},
        {"call not a list", R"({ "time": 1, "call": 3 })",
         "test.jsonc:4: object \"hands\": Animator.clips[0].events[0].call: expected an array of bindings, got a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The event is put on the fourth line of this text, which is where the "test.jsonc:4" in
        // every expected fault comes from. Adding or removing a line break here changes them all.
        const std::string text = std::string(R"({ "objects": [
          { "id": "probe", "components": { "ClipProbe": {} } },
          { "id": "hands", "components": { "Animator": { "clips": [ { "state": "Cut", "length": 1, "events": [
            )") + c.event + R"( ] } ] } } } ] })";
        std::vector<std::string> found;
        EXPECT_FALSE(e.loadSceneText(text, "test.jsonc", &found));
        EXPECT_EQ(found, (std::vector<std::string>{c.fault}));
    }
}

TEST_F(Clips, ASpawnedCopysClipEventsCallIntoTheCopy) {
    ASSERT_TRUE(load(R"({ "objects": [
      { "id": "tpl", "name": "Scissors", "components": { "Animator": { "clips": [
        { "state": "Open", "length": 0.5, "events": [
          { "time": 0.25, "call": [ { "target": "#blade", "type": "SceneObject", "op": "SetActive", "arg": false } ] } ] } ] } } },
      { "id": "blade", "name": "Blade", "parent": "tpl" } ] })"));
    SceneObject& tpl = object("Scissors");
    // The blade is a child of the template and so is copied with it; the copy's "#blade" has to
    // mean the copied child, not the one the scene text named.
    SceneObject& copy = World::spawn(tpl, {}, {});
    copy.getComponent<Animator>()->play("Open");
    // A single frame as long as the clip, so it passes the event at 0.25 s.
    frames(1, 0.5f);
    EXPECT_FALSE(copy.child(0).activeSelf());
    EXPECT_TRUE(tpl.child(0).activeSelf()) << "the template's blade is not the copy's";
}

}  // namespace
