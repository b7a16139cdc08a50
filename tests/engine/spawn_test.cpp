// Spawning a copy of a template: behaviours copied, references inside the
// template pointing into the copy, those outside it left alone.
#include "TestSupport.h"
#include "platform/Object.h"

namespace {

// Loads scenes from JSON text, spawns a copy of one object and compares the copy's references by
// address with the objects they should reach. Slot and Linker hold references at several depths:
// single, in a list, inside structs in a list, and as event targets. Their reflect functions tie
// the JSON keys to the members, and the Spawn fixture registers Linker so that a scene can name
// it. A second test spawns a very long parent chain.
struct Slot {
    Ref<SceneObject> go;
    List<Ref<SceneObject>> more;
    static void reflect(Reflect<Slot>& r) { r.field("go", &Slot::go).field("more", &Slot::more); }
};

class Linker : public Behaviour {
public:
    Ref<SceneObject> single;
    Ref<Linker> peer;
    List<Ref<SceneObject>> many;
    List<Slot> slots;
    SceneEvent onUse;
    static void reflect(Reflect<Linker>& r) {
        r.field("single", &Linker::single)
            .field("peer", &Linker::peer)
            .field("many", &Linker::many)
            .field("slots", &Linker::slots)
            .field("onUse", &Linker::onUse);
    }
};

class Spawn : public EngineTest {
protected:
    Spawn() {
        // The test framework builds a new fixture for each test, so the static initialiser keeps
        // the registration to once per process.
        static bool done = [] {
            typeRegistry().add<Linker>("Linker");
            return true;
        }();
        (void)done;
    }
};

TEST_F(Spawn, ReferencesIntoTheTemplateFollowTheCopyAndOthersStay) {
    // The tree is Tpl > Mid > Deep, with Out beside it. Tpl names #mid and #deep before they are
    // declared, so ids must resolve whatever their order in the file.
    ASSERT_TRUE(load(R"({ "objects": [
      { "id": "out", "name": "Out", "components": { "Linker": {} } },
      { "id": "tpl", "name": "Tpl", "components": { "Linker": {
          "single": "#deep", "peer": "#mid", "many": ["#mid", "#out", null, "#tpl"],
          "slots": [ { "go": "#deep", "more": ["#out", "#mid"] }, { "go": "#out" } ],
          "onUse": [ { "target": "#deep", "type": "SceneObject", "op": "SetActive", "arg": false },
                     { "target": "#out", "type": "Linker", "op": "SetEnabled", "arg": false } ] } } },
      { "id": "mid", "name": "Mid", "parent": "tpl", "components": { "Linker": { "single": "#tpl", "peer": "#out" } } },
      { "id": "deep", "name": "Deep", "parent": "mid" } ] })"));
    SceneObject& tpl = object("Tpl");
    SceneObject& out = object("Out");
    SceneObject& copy = World::spawn(tpl, {0, 5, 0}, {});
    ASSERT_NE(&copy, &tpl);
    SceneObject& mid = copy.child(0);
    SceneObject& deep = mid.child(0);
    Linker& top = *copy.getComponent<Linker>();
    Linker& inner = *mid.getComponent<Linker>();

    // Comparing addresses matters: the template's objects have the same shape, so a reference left
    // on the original would pass a looser check.
    EXPECT_EQ(top.single.get(), &deep);
    EXPECT_EQ(top.peer.get(), &inner);
    ASSERT_EQ(top.many.size(), 4u);
    EXPECT_EQ(top.many[0].get(), &mid);
    EXPECT_EQ(top.many[1].get(), &out);
    EXPECT_FALSE(top.many[2]) << "an empty reference stays empty";
    EXPECT_EQ(top.many[3].get(), &copy) << "the template's own root becomes the copy";
    ASSERT_EQ(top.slots.size(), 2u);
    EXPECT_EQ(top.slots[0].go.get(), &deep);
    EXPECT_EQ(top.slots[0].more[0].get(), &out);
    EXPECT_EQ(top.slots[0].more[1].get(), &mid);
    EXPECT_EQ(top.slots[1].go.get(), &out);
    EXPECT_EQ(inner.single.get(), &copy);
    EXPECT_EQ(inner.peer.get(), out.getComponent<Linker>());

    // The first binding switches off the copy's Deep, the second disables the Linker on Out, so
    // event targets are redirected by the same rule as plain references.
    top.onUse.invoke();
    EXPECT_FALSE(deep.activeSelf());
    EXPECT_TRUE(tpl.child(0).child(0).activeSelf()) << "the template is untouched";
    EXPECT_FALSE(out.getComponent<Linker>()->enabled()) << "a binding to an outside object still reaches it";

    Linker& original = *tpl.getComponent<Linker>();
    EXPECT_EQ(original.single.get(), &tpl.child(0).child(0));
    EXPECT_EQ(original.slots[0].more[1].get(), &tpl.child(0));
}

TEST_F(Spawn, ADeepTemplateCopiesWithoutRecursion) {
    // Copying with one nested call per level would risk running out of stack at this depth.
    constexpr int kDepth = 100000;
    std::string text = R"({ "objects": [ { "id": "o0", "name": "Chain" })";
    // Object o0 is the root, so the loop adds kDepth children in one line and the walk below must
    // count exactly kDepth steps to reach Tip.
    for (int i = 1; i <= kDepth; ++i)
        text += ",{\"id\":\"o" + std::to_string(i) + "\",\"parent\":\"o" + std::to_string(i - 1) + "\"" +
                (i == kDepth ? ",\"name\":\"Tip\"" : "") + "}";
    text += "] }";
    ASSERT_TRUE(load(text));
    SceneObject& root = object("Chain");
    SceneObject& copy = World::spawn(root, {}, {});
    int depth = 0;
    const SceneObject* walk = &copy;
    while (walk->childCount() > 0) {
        walk = &walk->child(0);
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(walk->name(), "Tip");
    EXPECT_TRUE(walk->activeInHierarchy());
}

}  // namespace
