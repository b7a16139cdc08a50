// Scene events: bound callbacks before run-time listeners, re-binding during
// an invocation, and faults that end a chain.
#include "TestSupport.h"
#include "player/EventWiring.h"

namespace {

// Checks the order in which a SceneEvent makes its calls, what a fault does to the rest of them,
// and how events that fire each other without end are cut. Listener's operations write their names
// into g_order, which the Events constructor clears, so its entries show the calls of one test in
// order. The runaway tests load scenes whose bindings lead back to themselves, start the chain
// with callBound() or by running frames, and then read the collected error lines.
std::vector<std::string> g_order;

class Listener : public Behaviour {
public:
    SceneEvent evt;
    Ref<Text> missing;
    void A() { g_order.push_back("A"); }
    void B() { g_order.push_back("B"); }
    // Changes the listener list from inside a call made by that same list. The invocation under
    // way still finishes with the listeners it began with; only the next one sees B alone.
    void Rebind() {
        g_order.push_back("rebind");
        evt.removeAllListeners();
        evt.addListener<&Listener::B>(this);
    }
    // No test sets missing, so following the reference faults before anything is written to
    // g_order.
    void Broken() { missing->setText("x"); }
    // The names given here are the ones bind() looks up and the ones error lines print. Rebind has
    // no entry, so it is reached through addListener and not through a binding.
    static void reflect(Reflect<Listener>& r) {
        r.field("evt", &Listener::evt).field("missing", &Listener::missing);
        r.op("A", &Listener::A).op("B", &Listener::B).op("Broken", &Listener::Broken);
    }
};

class Events : public EngineTest {
protected:
    Events() {
        // The registry outlives a single test, so the static makes the registration happen once
        // per process, however many fixtures are built.
        static bool done = [] {
            typeRegistry().add<Listener>("Listener");
            return true;
        }();
        (void)done;
        g_order.clear();
        SceneObject& o = e.createObject("obj");
        l = &o.addComponent<Listener>();
        e.activateRoots({&o});
    }
    // Builds by hand the kind of binding that scene data gives: a handle to the target and an
    // operation found by name in its type. The name must be one that reflect() registers. Bindings
    // run in the order they are pushed.
    void bind(const char* op) {
        EventBinding b;
        b.target = l->handle();
        b.op = l->type()->op(op);
        l->evt.bindings().push_back(b);
    }
    Listener* l;
};

TEST_F(Events, BoundCallbacksRunBeforeListenersAndSurviveRemoveAll) {
    // A is added before B is bound, yet B runs first: the order comes from the kind of callback,
    // not from the time it was added.
    l->evt.addListener<&Listener::A>(l);
    bind("B");
    l->evt.invoke();
    EXPECT_EQ(g_order, (std::vector<std::string>{"B", "A"}));
    l->evt.removeAllListeners();
    g_order.clear();
    l->evt.invoke();
    EXPECT_EQ(g_order, (std::vector<std::string>{"B"}));
    SceneEvent empty;
    empty.invoke();  // nothing bound: nothing happens
}

TEST_F(Events, ReBindingDuringAnInvocationTakesEffectNextTime) {
    // The first invocation gives "rebind" and then A, although Rebind has already removed A from
    // the list. The second finds only the B that Rebind added.
    l->evt.addListener<&Listener::Rebind>(l);
    l->evt.addListener<&Listener::A>(l);
    l->evt.invoke();
    EXPECT_EQ(g_order, (std::vector<std::string>{"rebind", "A"}));
    g_order.clear();
    l->evt.invoke();
    EXPECT_EQ(g_order, (std::vector<std::string>{"B"}));
}

TEST_F(Events, AFaultEndsTheChainAndNamesTheTarget) {
    // A is recorded, Broken faults without recording anything, and B is never reached, so a single
    // A remains.
    bind("A");
    bind("Broken");
    bind("B");
    l->evt.invoke();
    EXPECT_EQ(g_order, (std::vector<std::string>{"A"}));
    EXPECT_EQ(errors, (std::vector<std::string>{"Listener on \"obj\": field \"missing\": Text reference is empty"}));
}

TEST_F(Events, ATargetDestroyedSinceBindingIsAFaultNotACrash) {
    SceneObject& other = e.createObject("other");
    auto& target = other.addComponent<Listener>();
    e.activateRoots({&other});
    EventBinding b;
    b.target = target.handle();
    b.op = target.type()->op("A");
    // The line number is carried by the binding, so the error can point to its place in the scene
    // data even when the target is gone.
    b.line = 12;
    l->evt.bindings().push_back(b);
    // The binding still holds its handle after the target is destroyed and a frame has passed. The
    // invocation has to notice this from the handle and report it.
    World::destroy(other);
    e.frame(kDt);
    l->evt.invoke();
    EXPECT_TRUE(g_order.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("line 12"), std::string::npos);
}

// ---- Events that call each other without end --------------------------------

class RunawayEvents : public EngineTest {
protected:
    // The kind says which member of the Value holds the number, so the two must be set together.
    // The sliders take this Float form, the dropdown an Int.
    static Value number(float v) {
        Value a;
        a.kind = Value::Kind::Float;
        a.f = v;
        return a;
    }
};

TEST_F(RunawayEvents, AreCutWithOneLineNamingTheChainAndTheFrameGoesOn) {
    struct Case {
        const char* name;
        std::string scene;
        const char* startObject;
        const char* startType;
        const char* startOp;
        Value arg;
        std::vector<std::string> named;  // parts the error line must hold
    };
    Value one = number(1);
    Value zero = number(0);
    Value intOne;
    intOne.kind = Value::Kind::Int;
    intOne.i = 1;
    // Each control in the first two scenes is set to 0 and then to 1. Whatever value it holds, one
    // of the two is a change, so the chain cannot settle as it would with a single value.
    const std::vector<Case> cases = {
        {"an event whose operation fires the same event",
         R"({ "objects": [ { "id": "d", "name": "Choice", "components": { "Dropdown": { "onValueChanged": [
              { "target": "#d", "type": "Dropdown", "op": "SetValue", "arg": 0 },
              { "target": "#d", "type": "Dropdown", "op": "SetValue", "arg": 1 } ] } } } ] })",
         "Choice", "Dropdown", "SetValue", intOne,
         {"event \"onValueChanged\" of Dropdown on \"Choice\"", "re-entered 32 deep"}},
        {"two sliders setting each other",
         R"({ "objects": [
              { "id": "a", "name": "Left", "components": { "Slider": { "onValueChanged": [
                  { "target": "#b", "type": "Slider", "op": "SetValue", "arg": 0 },
                  { "target": "#b", "type": "Slider", "op": "SetValue", "arg": 1 } ] } } },
              { "id": "b", "name": "Right", "components": { "Slider": { "onValueChanged": [
                  { "target": "#a", "type": "Slider", "op": "SetValue", "arg": 0 },
                  { "target": "#a", "type": "Slider", "op": "SetValue", "arg": 1 } ] } } } ] })",
         "Left", "Slider", "SetValue", one,
         {"Slider on \"Left\"", "Slider on \"Right\"", "event \"onValueChanged\"", " > ..."}},
        {"a zero delay whose event triggers the delay again",
         R"({ "objects": [
              { "id": "t", "name": "Label", "components": { "Text": {} } },
              { "id": "d", "name": "Again", "components": { "DelayTriggerEvent": { "TimerText": "#t", "Events": [
                  { "target": "#d", "type": "DelayTriggerEvent", "op": "TriggerEvent", "arg": 0 } ] } } } ] })",
         "Again", "DelayTriggerEvent", "TriggerEvent", zero,
         {"event \"Events\" of DelayTriggerEvent on \"Again\"", "a sequence of DelayTriggerEvent on \"Again\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(c.scene));
        // Errors are collected in one list for the whole test, so it is emptied here to let the
        // count below cover this case alone.
        errors.clear();
        frames(1);
        Behaviour* start = object(c.startObject).findBehaviour(typeRegistry().find(c.startType));
        ASSERT_NE(start, nullptr);
        callBound(*start, c.startOp, c.arg);
        ASSERT_EQ(errors.size(), 1u);
        for (const std::string& part : c.named) EXPECT_NE(errors[0].find(part), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("the innermost call is dropped"), std::string::npos) << errors[0];
        frames(3);
        // The limit is per chain, not spent: the next run away is cut the
        // same way (and, being the same fault, not reported again).
        callBound(*start, c.startOp, c.arg);
        EXPECT_EQ(errors.size(), 1u);
    }
}

TEST_F(RunawayEvents, AChainJustUnderTheLimitRunsWholeEvenAfterARunawayWasCut) {
    // Thirty sliders, each setting the next: one chain, 30 events deep; and a
    // slider that sets itself back and forth.
    std::string scene = R"({ "objects": [ { "id": "r", "name": "Runaway", "components": { "Slider": {
        "onValueChanged": [ { "target": "#r", "type": "Slider", "op": "SetValue", "arg": 0 },
                            { "target": "#r", "type": "Slider", "op": "SetValue", "arg": 1 } ] } } },)";
    // Two fewer than the 32 levels named in the runaway errors, so this chain must pass uncut.
    const int kSliders = 30;
    for (int i = 0; i < kSliders; ++i) {
        // The runaway object already ends with a comma, so the first slider adds none and each
        // later one puts its own in front.
        scene += std::string(i ? "," : "") + R"({ "id": "s)" + std::to_string(i) + R"(", "name": "S)" +
                 std::to_string(i) + R"(", "components": { "Slider": { "onValueChanged": [)";
        // The last slider is bound to nothing, which ends the chain by itself after 30 events.
        if (i + 1 < kSliders)
            scene += R"({ "target": "#s)" + std::to_string(i + 1) + R"(", "type": "Slider", "op": "SetValue", "arg": 1 })";
        scene += "] } } }";
    }
    scene += "] }";
    ASSERT_TRUE(load(scene));
    // The runaway goes first on purpose. If cutting it left any depth counted, the 30 sliders
    // would start part of the way to the limit and be cut too.
    callBound(component<Slider>("Runaway"), "SetValue", number(1));
    ASSERT_EQ(errors.size(), 1u);
    callBound(component<Slider>("S0"), "SetValue", number(1));
    EXPECT_EQ(errors.size(), 1u) << errors.back();
    // Each slider must have reached 1, which shows that the call went through to the end of the
    // chain and was not dropped half way.
    for (int i = 0; i < kSliders; ++i) EXPECT_EQ(component<Slider>("S" + std::to_string(i)).value(), 1) << i;
}

// The first frame starts the level chain; the level's start event, bound to
// the manager's "activate the current level", starts it again.
TEST_F(RunawayEvents, ALevelWhoseStartRestartsTheLevelChainIsCutOnTheFirstFrames) {
    ASSERT_TRUE(load(R"({ "objects": [
      { "id": "env", "name": "Environment" }, { "id": "post", "name": "Post", "components": { "PostProcessVolume": {} } },
      { "id": "m", "name": "GameManager", "components": {
          "GameManager": { "Enviorment": "#env", "PostVolume": "#post" }, "SaveManager": {},
          "ActivityManager": { "Activities": "#levels", "LoadingParent": "#cover" } } },
      { "id": "cover", "name": "Cover" },
      { "id": "levels", "name": "Levels" },
      { "id": "l0", "name": "Level0", "parent": "levels", "components": { "Activity": {
          "OnStart": [ { "target": "#m", "type": "ActivityManager", "op": "ActivateCurentLevel" } ] } } } ] })"));
    frames(3);
    ASSERT_EQ(errors.size(), 1u) << errors.back();
    EXPECT_NE(errors[0].find("event \"OnStart\" of Activity on \"Levels/Level0\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("re-entered 32 deep"), std::string::npos) << errors[0];
    EXPECT_GE(count("level 0"), 1);
    EXPECT_TRUE(object("Level0").activeInHierarchy()) << "the level is on and the game goes on";
    // The later frames must neither start the chain again with a new report nor add another fault.
    frames(3);
    EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
