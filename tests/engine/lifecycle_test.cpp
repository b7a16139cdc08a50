// The engine's lifecycle promises: hook order on load, self-hiding on
// creation, first-frame timing, switch-off, destruction at the end of the
// frame, and walks that survive changes made during them.
#include "TestSupport.h"
#include "engine/Internals.h"
#include "platform/Log.h"

namespace {

// Behaviours write each hook they receive into one shared vector as text, and the tests compare
// that trace with the exact order they expect. The fixture empties the trace before each test, and
// tests clear it again midway to look at a single step. Objects come from make(), which gathers
// them for activateRoots, or from scene JSON passed to load. The later tests add behaviours that
// fault or call back into the engine, and check the reported lines and errors as well.
std::vector<std::string> g_calls;

// Records every hook as "name:hook".
class Recorder : public Behaviour {
public:
    bool hideOnAwake = false;
    bool destroyOtherOnUpdate = false;
    Ref<SceneObject> other;
    int updates = 0;
    static void reflect(Reflect<Recorder>&) {}

protected:
    // Objects are told apart by name alone, so two objects sharing a name leave identical entries.
    void note(const char* hook) { g_calls.push_back(object().name() + ":" + hook); }
    void awake() override {
        note("awake");
        // The entry is written first, so the trace shows awake even for an object that hides
        // itself here.
        if (hideOnAwake) object().setActive(false);
    }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override {
        ++updates;
        note("update");
        // The reference is tested before it is followed: once the target is gone it is false, and
        // later updates destroy nothing.
        if (destroyOtherOnUpdate && other) World::destroy(*other);
    }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
};

void registerRecorder() {
    // The initialiser of a local static runs on the first call alone, so the type is added once
    // although each test constructs its own fixture.
    static bool done = [] {
        typeRegistry().add<Recorder>("Recorder");
        return true;
    }();
    (void)done;
}

class Lifecycle : public EngineTest {
protected:
    Lifecycle() {
        registerRecorder();
        // The trace is global and outlives a fixture, so entries from an earlier test would
        // otherwise show up in this one.
        g_calls.clear();
    }
    Recorder& make(const char* name, SceneObject* parent = nullptr, bool active = true) {
        SceneObject& o = e.createObject(name, active);
        if (parent) o.setParent(parent, false);
        // Children are gathered as well as roots, so activateRoots(built) also gets objects whose
        // parent is in the same list. The load test expects their hooks once all the same.
        built.push_back(&o);
        return o.addComponent<Recorder>();
    }
    std::vector<SceneObject*> built;
};

TEST_F(Lifecycle, LoadRunsAwakeThenEnablePerObjectParentFirstAndStartOnFirstFrame) {
    Recorder& root = make("root");
    make("child", &root.object());
    make("second");
    e.activateRoots(built);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"root:awake", "root:enable", "child:awake", "child:enable",
                                                 "second:awake", "second:enable"}));
    g_calls.clear();
    e.frame(kDt);
    // Starts and updates form two passes: every start comes before the first update, instead of
    // start and update object by object.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"root:start", "child:start", "second:start", "root:update",
                                                 "child:update", "second:update"}));
}

TEST_F(Lifecycle, HidingOnAwakeSkipsEnableAndChildrenUntilSwitchedOn) {
    Recorder& level = make("level");
    level.hideOnAwake = true;
    make("prop", &level.object());
    e.activateRoots(built);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"level:awake"}));
    frames(2);
    // Still the single awake entry: two frames brought no start or update to the hidden object or
    // its child.
    EXPECT_EQ(g_calls.size(), 1u);

    g_calls.clear();
    level.object().setActive(true);  // awake does not run again, so it stays on
    // The child was never reached while its parent was hidden, so its awake runs only now, inside
    // setActive.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"level:enable", "prop:awake", "prop:enable"}));
    EXPECT_TRUE(level.object().activeInHierarchy());
}

TEST_F(Lifecycle, SwitchedOnDuringAFrameStartsAtTheNextFrame) {
    Recorder& late = make("late", nullptr, false);
    e.activateRoots(built);
    e.frame(kDt);
    late.object().setActive(true);
    // Drops what setActive itself recorded, leaving only what the next frame adds.
    g_calls.clear();
    e.frame(kDt);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"late:start", "late:update"}));
}

TEST_F(Lifecycle, SwitchOffDisablesTheSubtreeAndSwitchOnNeverAwakesAgain) {
    Recorder& root = make("root");
    make("child", &root.object());
    e.activateRoots(built);
    e.frame(kDt);
    g_calls.clear();
    root.object().setActive(false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"root:disable", "child:disable"}));
    e.frame(kDt);
    // The two entries are the disables from the switch-off.
    EXPECT_EQ(g_calls.size(), 2u) << "no update while switched off";
    g_calls.clear();
    root.object().setActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"root:enable", "child:enable"}));
}

TEST_F(Lifecycle, DestroyHappensAtTheEndOfTheFrameAndReferencesThenEqualNoObject) {
    Recorder& killer = make("killer");
    Recorder& victim = make("victim");
    make("victimChild", &victim.object());
    killer.destroyOtherOnUpdate = true;
    // The killer comes first in the list, so its update requests the destruction before the
    // victim's own update has run.
    killer.other = Ref<SceneObject>(&victim.object());
    Ref<SceneObject> ref(&victim.object());
    Ref<Recorder> behaviourRef(&victim);
    e.activateRoots(built);
    g_calls.clear();
    e.frame(kDt);
    // The victim still updates in the frame it was destroyed in: destruction waits for the end.
    std::vector<std::string> expected{"killer:start", "victim:start", "victimChild:start", "killer:update",
                                      "victim:update", "victimChild:update", "victim:disable",
                                      "victimChild:disable", "victim:destroy", "victimChild:destroy"};
    // Teardown also goes in passes: the whole subtree is disabled, parent first, before any of it
    // gets destroy.
    EXPECT_EQ(g_calls, expected);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(ref == nullptr);
    EXPECT_FALSE(behaviourRef);
    // Three objects were made and the victim took its child along, which leaves the killer.
    EXPECT_EQ(e.liveObjectCount(), 1u);
}

TEST_F(Lifecycle, AStaleHandleNeverNamesAnObjectThatReusesItsSlot) {
    SceneObject& a = e.createObject("a");
    Ref<SceneObject> old(&a);
    World::destroy(a);
    // Destruction waits for the end of a frame, so without this one the slot would still be taken
    // when the next object is created.
    e.frame(kDt);
    SceneObject& b = e.createObject("b");  // takes the freed slot
    // Proves that the slot really was reused; otherwise the check below would say nothing about
    // stale handles.
    EXPECT_EQ(b.handle().index, old.handle().index);
    EXPECT_FALSE(old);
}

TEST_F(Lifecycle, RemoveComponentRunsItsHooksInsideTheCall) {
    Recorder& r = make("obj");
    e.activateRoots(built);
    e.frame(kDt);
    // Taken before the removal, because afterwards r no longer names a living component.
    Ref<Recorder> ref(&r);
    g_calls.clear();
    r.object().removeComponent(r);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"obj:disable", "obj:destroy"}));
    EXPECT_FALSE(ref);
    e.frame(kDt);
    EXPECT_EQ(g_calls.size(), 2u);
}

// ---- Faults ----------------------------------------------------------------------

class Faulty : public Behaviour {
public:
    Ref<Text> label;
    List<int> numbers;
    // Holds one empty reference, so index 0 is in range and the fault comes from the reference,
    // not from the list.
    List<Ref<Text>> labels{Ref<Text>()};
    // Picks the faulting access in update: 0 the empty reference, 1 the index past the end, 2 the
    // empty reference inside a list.
    int mode = 0;
    int reached = 0;
    static void reflect(Reflect<Faulty>& r) { 
        // These names are the ones the expected fault lines quote, with the index added for a list
        // entry, as in labels[0].
        r.field("label", &Faulty::label).field("numbers", &Faulty::numbers).field("labels", &Faulty::labels);
    }

protected:
    void update() override {
        if (mode == 0) label->setText("x");
        if (mode == 1) reached += numbers[3];
        if (mode == 2) labels[0]->setText("x");
        // Reached only if the access above did not stop the hook, so any value but 0 means that
        // execution carried on past a fault.
        ++reached;
    }
};

// Once per process: every test of one run shares the registry.
void registerFaulty() {
    static bool done = [] {
        typeRegistry().add<Faulty>("Faulty");
        return true;
    }();
    (void)done;
}

TEST_F(Lifecycle, AMissingReferenceStopsTheHookWithOneLineAndTheFrameGoesOn) {
    registerFaulty();
    struct Row {
        int mode;
        std::string line;
    };
    for (const Row& row : {Row{0, "error: Faulty on \"holder/faulty\": field \"label\": Text reference is empty"},
                           Row{1, "error: Faulty on \"holder/faulty\": field \"numbers\": index 3 is out of range (0 entries)"},
                           Row{2, "error: Faulty on \"holder/faulty\": field \"labels[0]\": Text reference is empty"}}) {
        lines.clear();
        // One fixture serves all three rows, and built still points to an object destroyed at the
        // end of the row before.
        built.clear();
        SceneObject& holder = e.createObject("holder");
        SceneObject& o = e.createObject("faulty");
        o.setParent(&holder, false);
        auto& f = o.addComponent<Faulty>();
        f.mode = row.mode;
        Recorder& after = make("after");
        // The roots are listed by hand because holder was not created through make(); the faulty
        // object is reached as its child.
        e.activateRoots({&holder, &after.object()});
        frames(3);
        EXPECT_EQ(f.reached, 0) << "the hook stops at the fault";
        EXPECT_EQ(after.updates, 3) << "other behaviours go on";
        EXPECT_EQ(count(row.line), 1) << "reported once, not every frame";
        World::destroy(holder);
        World::destroy(after.object());
        // Carries out both destructions, so the next row does not start with this row's objects
        // still updating.
        e.frame(kDt);
    }
}

// Switches its own object off as it is switched on, and back on as it goes
// off: without a limit, each hook calls the other for ever.
class SelfSwitcher : public Behaviour {
public:
    static void reflect(Reflect<SelfSwitcher>&) {}

protected:
    void onEnable() override { object().setActive(false); }
    void onDisable() override { object().setActive(true); }
};

TEST_F(Lifecycle, AnEnableHookThatSwitchesItsOwnObjectIsCutAndTheFrameGoesOn) {
    static bool done = [] {
        typeRegistry().add<SelfSwitcher>("SelfSwitcher");
        return true;
    }();
    (void)done;
    ASSERT_TRUE(load(R"({ "objects": [
        { "id": "h", "name": "Holder" }, { "id": "f", "name": "Flip", "parent": "h", "components": { "SelfSwitcher": {} } },
        { "id": "a", "name": "After", "components": { "Recorder": {} } } ] })"));
    // Asserted, not just expected, because the next line reads errors[0].
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("setActive of \"Holder/Flip\": calls re-entered 32 deep"), std::string::npos) << errors[0];
    frames(2);
    // This object comes after the switching one in the scene, so its two updates show that neither
    // the load nor the frames stopped there.
    EXPECT_EQ(component<Recorder>("After").updates, 2) << "the scene plays on";
    EXPECT_EQ(errors.size(), 1u);
}

// A parent chain far deeper than the call stack could follow by recursion.
TEST_F(Lifecycle, AHundredThousandDeepChainActivatesMovesAndGoesAway) {
    constexpr int kDepth = 100000;
    std::string scene = R"({ "objects": [ { "id": "n0", "name": "n", "components": { "Recorder": {} } })";
    scene.reserve(static_cast<std::size_t>(kDepth) * 64);
    // Each node names the one before it as parent and sits one unit above it, so heights add up
    // along the chain. Only the first node and the leaf carry a Recorder, which keeps the trace
    // short.
    for (int i = 1; i < kDepth; ++i)
        scene += R"(, { "id": "n)" + std::to_string(i) + R"(", "name": "n", "parent": "n)" + std::to_string(i - 1) +
                 R"(", "position": [0, 1, 0] })";
    scene += R"(, { "id": "leaf", "name": "leaf", "parent": "n)" + std::to_string(kDepth - 1) +
             R"(", "components": { "Recorder": {} } } ] })";
    ASSERT_TRUE(load(scene));
    // All kDepth nodes are called n; the checks below rely on this lookup giving the topmost one.
    SceneObject& root = object("n");
    SceneObject& leaf = object("leaf");
    EXPECT_TRUE(leaf.activeInHierarchy());
    EXPECT_EQ(g_calls.back(), "leaf:enable");
    // Each of the 100000 ancestors adds "n/" and the leaf adds its own 4 letters: 200004
    // characters.
    EXPECT_EQ(leaf.path().size(), static_cast<std::size_t>(kDepth) * 2 + 4);
    EXPECT_EQ(leaf.path().substr(0, 4), "n/n/");
    // The first node has no position and the other 99999 add 1 each, so the leaf ends up at 99999.
    EXPECT_FLOAT_EQ(leaf.position().y, kDepth - 1);
    root.setLocalPosition({0, 0, 5});
    EXPECT_FLOAT_EQ(leaf.position().z, 5);
    root.setActive(false);
    EXPECT_FALSE(leaf.activeInHierarchy());
    EXPECT_EQ(g_calls.back(), "leaf:disable");
    root.setActive(true);
    EXPECT_TRUE(leaf.activeInHierarchy());
    World::destroy(root);
    frames(1);
    EXPECT_EQ(e.liveObjectCount(), 0u);
    EXPECT_EQ(g_calls.back(), "leaf:destroy");
    EXPECT_TRUE(errors.empty());
}

TEST_F(Lifecycle, EachDistinctFaultIsReportedOncePerSceneAndForgottenWithIt) {
    registerFaulty();
    const std::string behaviourFault = "error: Faulty on \"F\": field \"label\": Text reference is empty";
    const std::string sceneFault = "error: scene: event target of \"SetActive\" (bound at line 7) is gone";
    constexpr int kLoads = 300;
    for (int i = 0; i < kLoads; ++i) {
        ASSERT_TRUE(load(R"({ "objects": [ { "id": "f", "name": "F", "components": { "Faulty": {} } } ] })"));
        frames(3);
        // A binding to a target that is gone, invoked outside any behaviour.
        SceneObject& gone = e.createObject("Gone");
        // Copied while the object is alive; the reference cannot be used after the frame below.
        const Handle goneHandle = gone.handle();
        World::destroy(gone);
        frames(1);
        SceneEvent stale;
        stale.bindings().push_back({goneHandle, typeRegistry().find("SceneObject")->op("SetActive"), {}, 7});
        stale.invoke();
        // The second call repeats the same fault in the same scene and must not add a line.
        stale.invoke();
    }
    EXPECT_EQ(count(behaviourFault), kLoads) << "once in each scene, not once in the process";
    EXPECT_EQ(count(sceneFault), kLoads);
    // Each scene raises two distinct faults, so a limit of 2 has room for those of the last scene
    // but not for 300 scenes' worth.
    EXPECT_LE(e.internals().reportedFaults.size(), 2u) << "faults of scenes that are gone are forgotten";
}

}  // namespace
