// Scene events: bound callbacks before run-time listeners, re-binding during
// an invocation, and faults that end a chain.
#include "TestSupport.h"

namespace {

std::vector<std::string> g_order;

class Listener : public Behaviour {
public:
    SceneEvent evt;
    Ref<Text> missing;
    void A() { g_order.push_back("A"); }
    void B() { g_order.push_back("B"); }
    void Rebind() {
        g_order.push_back("rebind");
        evt.removeAllListeners();
        evt.addListener<&Listener::B>(this);
    }
    void Broken() { missing->setText("x"); }
    static void reflect(Reflect<Listener>& r) {
        r.field("evt", &Listener::evt).field("missing", &Listener::missing);
        r.op("A", &Listener::A).op("B", &Listener::B).op("Broken", &Listener::Broken);
    }
};

class Events : public EngineTest {
protected:
    Events() {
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
    void bind(const char* op) {
        EventBinding b;
        b.target = l->handle();
        b.op = l->type()->op(op);
        l->evt.bindings().push_back(b);
    }
    Listener* l;
};

TEST_F(Events, BoundCallbacksRunBeforeListenersAndSurviveRemoveAll) {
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
    l->evt.addListener<&Listener::Rebind>(l);
    l->evt.addListener<&Listener::A>(l);
    l->evt.invoke();
    EXPECT_EQ(g_order, (std::vector<std::string>{"rebind", "A"}));
    g_order.clear();
    l->evt.invoke();
    EXPECT_EQ(g_order, (std::vector<std::string>{"B"}));
}

TEST_F(Events, AFaultEndsTheChainAndNamesTheTarget) {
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
    b.line = 12;
    l->evt.bindings().push_back(b);
    World::destroy(other);
    e.frame(kDt);
    l->evt.invoke();
    EXPECT_TRUE(g_order.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("line 12"), std::string::npos);
}

}  // namespace
