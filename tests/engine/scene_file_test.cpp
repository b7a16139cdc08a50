// Scene files: every fault a designer can make is reported at its line with the
// object it belongs to, and a good file builds exactly what it says.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/scene/SceneFile.h"
#include "platform/Reflect.h"

namespace {

// Something to point at; the fancy one checks that a derived type answers for its base.
class SceneProbeLabel : public Behaviour {
public:
    std::string text;
    // Counts calls of Clear, so a test can tell that an event binding really reached this object
    // and did so once.
    int clears = 0;
    void Clear() { ++clears; }
    // Ties the strings used in scene text to members: "text" is the key written under the
    // behaviour, "Clear" the "op" of a binding. Renaming a string here makes the scenes below fail
    // as an unknown field or operation, while renaming the C++ member alone changes nothing in
    // them.
    static void reflect(Reflect<SceneProbeLabel>& r) {
        r.field("text", &SceneProbeLabel::text).op("Clear", &SceneProbeLabel::Clear);
    }
};

// Registers "size" but not "text" or "Clear", yet the good scene writes both "text" and "size" on
// it and binds "Clear" with this type's name. The inherited ones have to be found through the Base
// alias, so that alias must stay in step with the real base class.
class SceneProbeFancyLabel : public SceneProbeLabel {
public:
    using Base = SceneProbeLabel;
    int size = 0;
    static void reflect(Reflect<SceneProbeFancyLabel>& r) { r.field("size", &SceneProbeFancyLabel::size); }
};

// One field of every kind, and operations of every argument kind that remember what they got.
class SceneProbe : public Behaviour {
public:
    // The plain fields start at values that differ from those in the good scene (false against
    // true, 0 against -7), so a field the loader skips shows up as a failed check and cannot pass
    // by luck.
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string title;
    Vec3 offset{};
    Ref<SceneObject> other;
    // Points at a behaviour but is written as an object id: "#fancy" names the object, and the
    // loader picks the behaviour on it that fits SceneProbeLabel. An object without one is a
    // fault, reported when the scene is parsed.
    Ref<SceneProbeLabel> label;
    List<bool> flags;
    List<int> counts;
    List<float> weights;
    List<std::string> words;
    List<Vec3> points;
    List<Ref<SceneObject>> others;
    List<Ref<SceneProbeLabel>> labels;
    // Filled from an array of bindings, each with a target, a type, an op and, where the operation
    // takes one, an arg. An empty array is valid and binds nothing.
    SceneEvent fired;

    // awakes shows whether the awake hook has run: it must be 0 after instantiate and 1 after
    // activateRoots. hits does the same for Hit, the operation without an argument.
    int awakes = 0, hits = 0;
    // Starts true because the good scene passes false to TakeBool. With false as the start value
    // the check would pass even if the operation were never called.
    bool gotBool = true;
    int gotInt = 0;
    float gotFloat = 0;
    std::string gotString;
    Ref<SceneObject> gotObject;
    Ref<SceneProbeLabel> gotLabel;

    void Hit() { ++hits; }
    void TakeBool(bool v) { gotBool = v; }
    void TakeInt(int v) { gotInt = v; }
    void TakeFloat(float v) { gotFloat = v; }
    void TakeString(const std::string& v) { gotString = v; }
    void TakeObject(Ref<SceneObject> v) { gotObject = v; }
    void TakeLabel(Ref<SceneProbeLabel> v) { gotLabel = v; }

    // The names given here serve three purposes: keys in the scene text, "op" values in bindings,
    // and parts of the expected messages, as in "SceneProbe.count: expected an integer". Changing
    // one means changing the good scene and the rows of kBadScenes that use it. A new kind of
    // field or argument needs an entry here before a scene can use it.
    static void reflect(Reflect<SceneProbe>& r) {
        r.field("flag", &SceneProbe::flag)
            .field("count", &SceneProbe::count)
            .field("speed", &SceneProbe::speed)
            .field("title", &SceneProbe::title)
            .field("offset", &SceneProbe::offset)
            .field("other", &SceneProbe::other)
            .field("label", &SceneProbe::label)
            .field("flags", &SceneProbe::flags)
            .field("counts", &SceneProbe::counts)
            .field("weights", &SceneProbe::weights)
            .field("words", &SceneProbe::words)
            .field("points", &SceneProbe::points)
            .field("others", &SceneProbe::others)
            .field("labels", &SceneProbe::labels)
            .field("fired", &SceneProbe::fired)
            .op("Hit", &SceneProbe::Hit)
            .op("TakeBool", &SceneProbe::TakeBool)
            .op("TakeInt", &SceneProbe::TakeInt)
            .op("TakeFloat", &SceneProbe::TakeFloat)
            .op("TakeString", &SceneProbe::TakeString)
            .op("TakeObject", &SceneProbe::TakeObject)
            .op("TakeLabel", &SceneProbe::TakeLabel);
    }

protected:
    void awake() override { ++awakes; }
};

// Runs its body once per process, through the initialiser of a static local. GoogleTest builds a
// new fixture for each test and each one calls this, while the registry returned by typeRegistry()
// outlives them, so without the guard the same names would be added again for each test.
void registerProbes() {
    static bool done = [] {
        engine::registerTypes(nullptr);
        TypeRegistry& r = typeRegistry();
        // The string is the name that scenes use as a key under "components" and as the "type" of
        // a binding. SceneObject and Behaviour are also named as types in the scenes but are not
        // added here; this function adds just the probes.
        r.add<SceneProbeLabel>("SceneProbeLabel");
        r.add<SceneProbeFancyLabel>("SceneProbeFancyLabel");
        r.add<SceneProbe>("SceneProbe");
        return true;
    }();
    (void)done;
}

// GoogleTest creates one instance per test, so each test starts with its own engine and an empty
// error list. The type registry is the part that carries over from one test to the next.
class SceneFileTest : public ::testing::Test {
protected:
    // The constructor runs before the test body, so the probe types are known by the time a scene
    // that names them is parsed.
    SceneFileTest() { registerProbes(); }

    // Parses under the fixed name "t.jsonc", which is why the expected messages start with
    // "t.jsonc:" and a line number. Messages are added to the errors member and not cleared first,
    // so a test that parses repeatedly has to clear it between calls. A scene with a fault gives a
    // null result.
    engine::SceneFilePtr parse(std::string_view text) { return engine::parseScene(text, "t.jsonc", errors); }
    static SceneObject* byName(const std::vector<SceneObject*>& objects, std::string_view name) {
        for (SceneObject* o : objects)
            if (o->name() == name) return o;
        return nullptr;
    }

    engine::Engine engine;
    std::vector<std::string> errors;
};

// A scene using every part of the format.
constexpr std::string_view kGoodScene = R"(// Probing: the scene-file tests' own scene
{
  "name": "Probing",
  /* objects, in the order they are built */
  "objects": [
    { "id": "root", "name": "Root", "tag": "Player", "layer": 5,
      "position": [1, 2.5, -3], "rotation": [0, 90, 0], "scale": [2, 2, 2] },
    { "id": "plain", "parent": "root", "components": { "SceneProbeLabel": { "text": "hello" } } },
    { "id": "fancy", "parent": "root", "components": { "SceneProbeFancyLabel": { "text": "big", "size": 3 } } },
    { "id": "both", "components": { "SceneProbeLabel": {}, "SceneProbeFancyLabel": {} } },
    { "id": "hidden", "active": false, "parent": "plain" },
    { "id": "probe", "surviveLoads": true, "components": {
        "SceneProbe": [
          { "flag": true, "count": -7, "speed": 2, "title": "T", "offset": [0.5, 0, -1],
            "other": "#hidden", "label": "#fancy",
            "flags": [true, false], "counts": [1, 2, 3], "weights": [0.25, 4],
            "words": ["a", "\u00e9"], "points": [[1, 2, 3], [4, 5, 6]], "others": ["#root", null],
            "labels": ["#fancy", null, "#plain"],
            "fired": [
              { "target": "#probe", "type": "SceneProbe", "op": "Hit" },
              { "target": "#hidden", "type": "SceneObject", "op": "SetActive", "arg": true },
              { "target": "#probe", "type": "SceneProbe", "op": "TakeBool", "arg": false },
              { "target": "#probe", "type": "SceneProbe", "op": "TakeInt", "arg": 4 },
              { "target": "#probe", "type": "SceneProbe", "op": "TakeFloat", "arg": 3 },
              { "target": "#probe", "type": "SceneProbe", "op": "TakeString", "arg": "said" },
              { "target": "#probe", "type": "SceneProbe", "op": "TakeObject", "arg": "#root" },
              { "target": "#probe", "type": "SceneProbe", "op": "TakeLabel", "arg": "#both" },
              { "target": "#fancy", "type": "SceneProbeFancyLabel", "op": "Clear", "arg": null },
              { "target": "#plain", "type": "Behaviour", "op": "SetEnabled", "arg": false }
            ] },
          { "other": null, "label": null, "fired": [] }
        ] } }
  ]
}
)";

// The checks address objects by their place in the file: 0 root, 1 plain, 2 fancy, 3 both, 4
// hidden, 5 probe. Inserting an object into kGoodScene anywhere but at the end shifts these
// numbers here and in the two tests after this one.
TEST_F(SceneFileTest, GoodSceneBuildsObjectsInFileOrderWithoutRunningHooks) {
    auto file = parse(kGoodScene);
    // ASSERT, not EXPECT, because the lines after it dereference file. Printing the errors shows
    // why a scene meant to be good was refused.
    ASSERT_TRUE(file) << ::testing::PrintToString(errors);
    // The "name" key wins over the file name; without it the result would be "t", the stem of the
    // name that parse passes.
    EXPECT_EQ(engine::sceneName(*file), "Probing");

    std::vector<SceneObject*> objects = engine::instantiate(*file, engine);
    std::vector<std::string> names;
    for (SceneObject* o : objects) names.push_back(o->name());
    // Root is the one object with a "name" of its own. The others are called by their id, which
    // shows that the id is the default name.
    EXPECT_EQ(names, (std::vector<std::string>{"Root", "plain", "fancy", "both", "hidden", "probe"}));

    SceneObject& root = *objects[0];
    EXPECT_EQ(root.tag(), "Player");
    EXPECT_EQ(root.layer(), 5);
    EXPECT_EQ(root.localPosition(), (Vec3{1, 2.5f, -3}));
    EXPECT_EQ(root.localScale(), (Vec3{2, 2, 2}));
    // The angles take the same route through Quat::euler as an expected value, so no quaternion
    // numbers are fixed here. The components are compared within 1e-6 because they are computed
    // floats, whereas position and scale are copied values that can be compared exactly.
    Quat expected = Quat::euler({0, 90, 0});
    Quat got = root.localRotation();
    EXPECT_NEAR(got.w, expected.w, 1e-6f);
    EXPECT_NEAR(got.y, expected.y, 1e-6f);
    // An object without a "tag" key reports "Untagged", not an empty string.
    EXPECT_EQ(objects[1]->tag(), "Untagged");

    // Two children, not three: hidden names plain as its parent, so it sits one level lower.
    // Children keep the order they have in the file, and an object without "parent", such as both,
    // stays a root.
    ASSERT_EQ(root.childCount(), 2u);
    EXPECT_EQ(&root.child(0), objects[1]);
    EXPECT_EQ(&root.child(1), objects[2]);
    EXPECT_EQ(objects[4]->parent(), objects[1]);
    EXPECT_EQ(objects[3]->parent(), nullptr);
    EXPECT_FALSE(objects[4]->activeSelf());
    EXPECT_TRUE(objects[5]->survivesLoads());
    EXPECT_FALSE(objects[0]->survivesLoads());

    // An array under a type name adds one behaviour per element, in order. The size is asserted
    // first because both elements are indexed below.
    auto probes = objects[5]->behaviours();
    ASSERT_EQ(probes.size(), 2u);
    // Casting to a reference makes a wrong type throw std::bad_cast, which GoogleTest reports as a
    // failure of this test. A pointer cast would give null and crash on the next line.
    auto& p = dynamic_cast<SceneProbe&>(*probes[0]);
    // instantiate builds objects and fills in fields but must not call awake; that waits for
    // activateRoots.
    EXPECT_EQ(p.awakes, 0);
    EXPECT_TRUE(p.flag);
    EXPECT_EQ(p.count, -7);
    // The scene writes 2 without a decimal point, so a float field accepts an integer literal. The
    // reverse is refused: 1.5 for an int is one of the faults in kBadScenes.
    EXPECT_EQ(p.speed, 2.f);
    EXPECT_EQ(p.title, "T");
    EXPECT_EQ(p.offset, (Vec3{0.5f, 0, -1}));
    EXPECT_EQ(p.other.get(), objects[4]);
    EXPECT_EQ(p.label.get(), objects[2]->behaviours()[0]);  // a derived type answers for its base
    EXPECT_EQ(p.flags, (List<bool>{true, false}));
    EXPECT_EQ(p.counts, (List<int>{1, 2, 3}));
    EXPECT_EQ(p.weights, (List<float>{0.25f, 4}));
    EXPECT_EQ(p.words, (List<std::string>{"a", "\xc3\xa9"}));
    EXPECT_EQ(p.points, (List<Vec3>{{1, 2, 3}, {4, 5, 6}}));
    ASSERT_EQ(p.others.size(), 2u);
    EXPECT_EQ(p.others[0].get(), objects[0]);
    // A null in a list of references keeps its place as an empty Ref. Dropping it would shift
    // later elements: in labels, "#plain" must stay at index 2 behind the null at index 1.
    EXPECT_FALSE(p.others[1]);
    ASSERT_EQ(p.labels.size(), 3u);
    EXPECT_EQ(p.labels[0].get(), objects[2]->behaviours()[0]);
    EXPECT_FALSE(p.labels[1]);
    EXPECT_EQ(p.labels[2].get(), objects[1]->behaviours()[0]);
    // The scene writes ten bindings, and each must be bound although their targets are spread over
    // the objects probe, hidden, fancy and plain.
    EXPECT_EQ(p.fired.boundCount(), 10u);

    auto& second = dynamic_cast<SceneProbe&>(*probes[1]);
    EXPECT_FALSE(second.other);
    // Testing the Ref for false is not enough here: a written null must also leave the handle
    // equal to a default-constructed one.
    EXPECT_EQ(second.other.handle(), Handle{});
    EXPECT_FALSE(second.label);

    auto& plain = dynamic_cast<SceneProbeLabel&>(*objects[1]->behaviours()[0]);
    EXPECT_EQ(plain.text, "hello");
    auto& fancy = dynamic_cast<SceneProbeFancyLabel&>(*objects[2]->behaviours()[0]);
    // "text" belongs to the base and "size" to the derived type, so this pair shows that one set
    // of keys fills fields from both levels.
    EXPECT_EQ(fancy.text, "big");
    EXPECT_EQ(fancy.size, 3);
}

TEST_F(SceneFileTest, BoundEventsCallTheirOperationsWithTheWrittenArguments) {
    auto file = parse(kGoodScene);
    ASSERT_TRUE(file) << ::testing::PrintToString(errors);
    std::vector<SceneObject*> objects = engine::instantiate(*file, engine);
    // Has to come before invoke so the events run on live objects, as they would in a loaded
    // scene. It also runs awake, exactly once for the probe, which instantiate had left at zero.
    engine.activateRoots(objects);
    auto& p = dynamic_cast<SceneProbe&>(*objects[5]->behaviours()[0]);
    EXPECT_EQ(p.awakes, 1);
    // Guards the check after invoke. hidden must still be inactive once the roots are activated,
    // or finding it active later would not prove that the SetActive binding did it.
    ASSERT_FALSE(objects[4]->activeSelf());

    // One call runs all ten bindings. Each leaves a trace of its own, in the probe's hits and got
    // fields or in the state of hidden, fancy and plain, and the checks below go through them one
    // by one.
    p.fired.invoke();

    EXPECT_EQ(p.hits, 1);
    EXPECT_TRUE(objects[4]->activeSelf());  // a binding on the object itself
    EXPECT_FALSE(p.gotBool);
    EXPECT_EQ(p.gotInt, 4);
    // The argument is written as the integer 3 and must arrive as a float, the same widening that
    // float fields allow.
    EXPECT_EQ(p.gotFloat, 3.f);
    EXPECT_EQ(p.gotString, "said");
    EXPECT_EQ(p.gotObject.get(), objects[0]);
    // The object both carries a SceneProbeLabel and a SceneProbeFancyLabel, and either would fit
    // the argument type. The one listed first in the file is taken, so the order of keys under
    // "components" matters.
    EXPECT_EQ(p.gotLabel.get(), objects[3]->behaviours()[0]);                           // the first fitting behaviour
    EXPECT_EQ(dynamic_cast<SceneProbeLabel&>(*objects[2]->behaviours()[0]).clears, 1);  // an operation of the base
    // The binding names the type Behaviour, which no component in the scene is written as. The
    // label on plain answers for it as a derived type, just as the fancy label does for
    // SceneProbeLabel.
    EXPECT_FALSE(objects[1]->behaviours()[0]->enabled());
}

// A parsed file can be instantiated repeatedly, so it has to keep references as places within the
// scene, not as pointers to built objects. Otherwise the second copy's references would lead into
// the first, and second[5] would hold first[4] where it needs second[4].
TEST_F(SceneFileTest, OnePlanBuildsIndependentCopies) {
    auto file = parse(kGoodScene);
    ASSERT_TRUE(file) << ::testing::PrintToString(errors);
    std::vector<SceneObject*> first = engine::instantiate(*file, engine);
    std::vector<SceneObject*> second = engine::instantiate(*file, engine);
    auto& p = dynamic_cast<SceneProbe&>(*second[5]->behaviours()[0]);
    EXPECT_EQ(p.other.get(), second[4]);
    EXPECT_EQ(p.label.get(), second[2]->behaviours()[0]);
    EXPECT_EQ(&second[0]->child(0), second[1]);
    // The first root still has two children. Had the second build attached its objects to the
    // existing root, this would be four.
    EXPECT_EQ(first[0]->childCount(), 2u);
}

// Calls engine::parseScene directly because parse fixes the file name. "scenes/Menu.jsonc" becomes
// "Menu", so both the folder and the extension are dropped. An empty "objects" array gives a valid
// file that builds nothing, unlike a missing one, which is a fault.
TEST_F(SceneFileTest, NameDefaultsToTheFileStemAndAnEmptySceneIsFine) {
    auto file = engine::parseScene(R"({ "objects": [] })", "scenes/Menu.jsonc", errors);
    ASSERT_TRUE(file) << ::testing::PrintToString(errors);
    EXPECT_EQ(engine::sceneName(*file), "Menu");
    EXPECT_TRUE(engine::instantiate(*file, engine).empty());
}

// Line numbers in message count from the first character of text, so the line breaks inside the
// raw strings are part of the test and reformatting a row changes its expected line. Several rows
// sit just past a limit: layer 32 where 31 is the highest, 2147483648 where a 32-bit int ends at
// 2147483647, and 1e39 where float ends near 3.4e38.
struct BadScene {
    // Printed when a check fails, since the loop over the rows would otherwise not tell which one
    // went wrong.
    const char* fault;
    std::string_view text;
    std::string message;
};

// One fault per row, with the exact message a designer will read.
const std::vector<BadScene> kBadScenes = {
    {"missing comma", R"({ "objects": [
  { "id": "a" }
  { "id": "b" }
] })",
     "t.jsonc:3: syntax error: unexpected '{'; expected ']'"},
    {"trailing comma", R"({ "objects": [
  { "id": "a", },
] })",
     "t.jsonc:2: syntax error: unexpected '}'; expected string literal"},
    {"line break inside a string", "{ \"objects\": [\n  { \"id\": \"a\n\" } ] }",
     "t.jsonc:2: syntax error: invalid string: control character U+000A (LF) must be escaped to \\u000A or \\n; "
     "last read: '\"a'"},
    {"cut short", "{ \"objects\": [\n  { \"id\": \"a\" }\n",
     "t.jsonc:2: syntax error: unexpected end of input; expected ']'"},
    {"unclosed comment", "{ \"objects\": [] }\n/* trailing",
     "t.jsonc:2: syntax error: invalid comment; missing closing '*/'; last read: '/* trailing'; expected end of input"},
    {"misspelt literal", "{ \"objects\": [ { \"id\": \"a\",\n  \"active\": tru\n} ] }",
     "t.jsonc:2: syntax error: invalid literal; last read: '\"active\": tru'"},
    {"empty file", "", "t.jsonc:1: syntax error: unexpected end of input; expected '[', '{', or a literal"},
    {"top level not an object", "[]", "t.jsonc:1: expected an object at the top level, got an array"},
    {"no objects", R"({ "name": "x" })", "t.jsonc:1: missing \"objects\" array"},
    {"objects not an array", R"({ "objects": {} })", "t.jsonc:1: objects: expected an array, got an object"},
    {"unknown top-level key", R"({ "objects": [],
  "objcts": [] })",
     "t.jsonc:2: unknown key \"objcts\""},
    {"scene name not a string", R"({ "name": 3, "objects": [] })", "t.jsonc:1: name: expected a string, got a number"},
    {"entry not an object", R"({ "objects": [ "a" ] })", "t.jsonc:1: objects[0]: expected an object, got a string"},
    {"object without id", R"({ "objects": [
  { "name": "a" }
] })",
     "t.jsonc:2: object without an \"id\""},
    {"id not a string", R"({ "objects": [ { "id": 7 } ] })",
     "t.jsonc:1: objects[0]: id: expected a string, got a number"},
    {"duplicate id", R"({ "objects": [
  { "id": "a" },
  { "id": "a" }
] })",
     "t.jsonc:3: object \"a\": duplicate id (first at line 2)"},
    {"unknown key in an object", R"({ "objects": [
  { "id": "a",
    "positon": [0, 0, 0] }
] })",
     "t.jsonc:3: object \"a\": unknown key \"positon\""},
    {"key given twice", R"({ "objects": [ { "id": "a", "tag": "x", "tag": "y" } ] })",
     "t.jsonc:1: object \"a\": duplicate key \"tag\""},
    {"layer out of range", R"({ "objects": [ { "id": "a", "layer": 32 } ] })",
     "t.jsonc:1: object \"a\": layer: expected a layer from 0 to 31, got 32"},
    {"position not a vector", R"({ "objects": [ { "id": "a", "position": 1 } ] })",
     "t.jsonc:1: object \"a\": position: expected [x, y, z], got a number"},
    {"active not a bool", R"({ "objects": [ { "id": "a", "active": "yes" } ] })",
     "t.jsonc:1: object \"a\": active: expected a bool, got a string"},
    {"unknown behaviour type", R"({ "objects": [ { "id": "a",
  "components": {
    "Prob": {} } } ] })",
     "t.jsonc:3: object \"a\": unknown behaviour type \"Prob\""},
    {"type that cannot be created", R"({ "objects": [ { "id": "a", "components": { "SceneObject": {} } } ] })",
     "t.jsonc:1: object \"a\": type \"SceneObject\" cannot be created as a behaviour"},
    {"behaviour given twice",
     R"({ "objects": [ { "id": "a", "components": { "SceneProbe": {}, "SceneProbe": {} } } ] })",
     "t.jsonc:1: object \"a\": duplicate behaviour \"SceneProbe\" (use an array for several)"},
    {"behaviour not an object", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": 1 } } ] })",
     "t.jsonc:1: object \"a\": SceneProbe: expected an object of fields (or an array of them), got a number"},
    {"unknown field", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": {
  "cont": 1 } } } ] })",
     "t.jsonc:2: object \"a\": SceneProbe: unknown field \"cont\""},
    {"unknown field in one of several", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": [ {},
  { "nope": 1 } ] } } ] })",
     "t.jsonc:2: object \"a\": SceneProbe[1]: unknown field \"nope\""},
    {"float given a string", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "speed": "fast" } } } ] })",
     "t.jsonc:1: object \"a\": SceneProbe.speed: expected a number, got a string"},
    {"int given a fraction", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "count": 1.5 } } } ] })",
     "t.jsonc:1: object \"a\": SceneProbe.count: expected an integer, got 1.5"},
    {"int out of range", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "count": 2147483648 } } } ] })",
     "t.jsonc:1: object \"a\": SceneProbe.count: expected a 32-bit integer, got 2147483648"},
    {"float out of range", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "speed": 1e39 } } } ] })",
     "t.jsonc:1: object \"a\": SceneProbe.speed: expected a number in float range, got 1e39"},
    {"bool given a number", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "flag": 1 } } } ] })",
     "t.jsonc:1: object \"a\": SceneProbe.flag: expected a bool, got a number"},
    {"string given null", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "title": null } } } ] })",
     "t.jsonc:1: object \"a\": SceneProbe.title: expected a string, got null"},
    {"vector too short", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "offset": [1, 2] } } } ] })",
     "t.jsonc:1: object \"a\": SceneProbe.offset: expected [x, y, z], got 2 values"},
    {"vector element not a number", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "offset": [1, 2,
  "3"] } } } ] })",
     "t.jsonc:2: object \"a\": SceneProbe.offset[2]: expected a number, got a string"},
    {"list element of the wrong type, on its own line", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": {
  "counts": [1,
    2.5
  ] } } } ] })",
     "t.jsonc:3: object \"a\": SceneProbe.counts[1]: expected an integer, got 2.5"},
    {"list given a single value",
     R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "words": "a" } } } ] })",
     "t.jsonc:1: object \"a\": SceneProbe.words: expected an array, got a string"},
    {"list of behaviour references to an object lacking one", R"({ "objects": [ { "id": "a", "components": {
  "SceneProbeLabel": {}, "SceneProbe": { "labels": ["#a", "#b"] } } }, { "id": "b" } ] })",
     "t.jsonc:2: object \"a\": SceneProbe.labels[1]: object \"b\" has no SceneProbeLabel"},
    {"reference without '#'", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "other": "a" } } } ] })",
     "t.jsonc:1: object \"a\": SceneProbe.other: expected \"#id\" or null, got \"a\" (a reference starts with '#')"},
    {"reference to unknown id",
     R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "other": "#nobody" } } } ] })",
     "t.jsonc:1: object \"a\": SceneProbe.other: reference to unknown id \"nobody\""},
    {"reference to an object without the behaviour", R"({ "objects": [
  { "id": "b", "components": { "SceneProbe": {} } },
  { "id": "a", "components": { "SceneProbe": { "label": "#b" } } } ] })",
     "t.jsonc:3: object \"a\": SceneProbe.label: object \"b\" has no SceneProbeLabel"},
    {"unknown parent id", R"({ "objects": [ { "id": "a", "parent": "nobody" } ] })",
     "t.jsonc:1: object \"a\": unknown parent id \"nobody\""},
    {"parent cycle", R"({ "objects": [
  { "id": "c" },
  { "id": "a", "parent": "b" },
  { "id": "b", "parent": "a" },
  { "id": "d", "parent": "b" }
] })",
     "t.jsonc:3: object \"a\": parent cycle a -> b -> a"},
    {"own parent", R"({ "objects": [ { "id": "a", "parent": "a" } ] })",
     "t.jsonc:1: object \"a\": parent cycle a -> a"},
    {"event not an array", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "fired": {} } } } ] })",
     "t.jsonc:1: object \"a\": SceneProbe.fired: expected an array of bindings, got an object"},
    {"binding not an object",
     R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "fired": ["Hit"] } } } ] })",
     "t.jsonc:1: object \"a\": SceneProbe.fired[0]: expected a binding {target, type, op}, got a string"},
    {"binding without op", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "fired": [
  { "target": "#a", "type": "SceneProbe" } ] } } } ] })",
     "t.jsonc:2: object \"a\": SceneProbe.fired[0]: missing \"op\""},
    {"binding with unknown key", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "fired": [
  { "target": "#a", "type": "SceneProbe", "op": "Hit", "args": 1 } ] } } } ] })",
     "t.jsonc:2: object \"a\": SceneProbe.fired[0]: unknown key \"args\""},
    {"binding to unknown id", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "fired": [
  { "target": "#nobody", "type": "SceneProbe", "op": "Hit" } ] } } } ] })",
     "t.jsonc:2: object \"a\": SceneProbe.fired[0]: reference to unknown id \"nobody\""},
    {"binding target not a reference", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "fired": [
  { "target": null, "type": "SceneProbe", "op": "Hit" } ] } } } ] })",
     "t.jsonc:2: object \"a\": SceneProbe.fired[0]: target: expected \"#id\", got null"},
    {"binding to unknown type", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "fired": [
  { "target": "#a", "type": "Prob", "op": "Hit" } ] } } } ] })",
     "t.jsonc:2: object \"a\": SceneProbe.fired[0]: unknown behaviour type \"Prob\""},
    {"binding target lacks the type",
     R"({ "objects": [ { "id": "b" }, { "id": "a", "components": { "SceneProbe": { "fired": [
  { "target": "#b", "type": "SceneProbe", "op": "Hit" } ] } } } ] })",
     "t.jsonc:2: object \"a\": SceneProbe.fired[0]: object \"b\" has no SceneProbe"},
    {"unknown operation", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "fired": [
  { "target": "#a", "type": "SceneProbe",
    "op": "Hti" } ] } } } ] })",
     "t.jsonc:3: object \"a\": SceneProbe.fired[0]: SceneProbe has no operation \"Hti\""},
    {"argument of the wrong type", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "fired": [
  { "target": "#a", "type": "SceneObject", "op": "SetActive",
    "arg": "yes" } ] } } } ] })",
     "t.jsonc:3: object \"a\": SceneProbe.fired[0]: SetActive takes a bool, got a string"},
    {"fraction for an integer argument", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "fired": [
  { "target": "#a", "type": "SceneProbe", "op": "TakeInt", "arg": 1.5 } ] } } } ] })",
     "t.jsonc:2: object \"a\": SceneProbe.fired[0]: TakeInt takes an integer, got 1.5"},
    {"argument missing", R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "fired": [
  { "target": "#a", "type": "SceneProbe", "op": "TakeString" } ] } } } ] })",
     "t.jsonc:2: object \"a\": SceneProbe.fired[0]: TakeString takes a string, but \"arg\" is missing"},
    {"argument for an operation that takes none",
     R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "fired": [
  { "target": "#a", "type": "SceneProbe", "op": "Hit", "arg": 1 } ] } } } ] })",
     "t.jsonc:2: object \"a\": SceneProbe.fired[0]: Hit takes no argument, got a number"},
    {"behaviour argument on an object without it",
     R"({ "objects": [ { "id": "a", "components": { "SceneProbe": { "fired": [
  { "target": "#a", "type": "SceneProbe", "op": "TakeLabel", "arg": "#a" } ] } } } ] })",
     "t.jsonc:2: object \"a\": SceneProbe.fired[0]: arg: object \"a\" has no SceneProbeLabel"},
};

TEST_F(SceneFileTest, EachFaultIsReportedWithItsLineObjectAndCause) {
    for (const BadScene& row : kBadScenes) {
        // parse adds to errors, and all rows share one fixture, so without this each row would
        // also see the messages of the rows before it.
        errors.clear();
        EXPECT_FALSE(parse(row.text)) << row.fault;
        EXPECT_EQ(errors, std::vector<std::string>{row.message}) << row.fault;
    }
}

TEST_F(SceneFileTest, EveryFaultInAFileIsReportedInLineOrder) {
    // The reference on line 2 is only checked once every object is known, after
    // the faults of lines 3 to 5 were found; the report still reads top to bottom.
    auto file = parse(R"({ "objects": [
  { "id": "a", "components": { "SceneProbe": { "other": "#nobody", "count": "x" } } },
  { "id": "b", "colour": 1 },
  { "id": "c", "parent": "zz", "components": { "Nope": {} } },
  { "id": "a" }
] })");
    EXPECT_FALSE(file);
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "t.jsonc:2: object \"a\": SceneProbe.other: reference to unknown id \"nobody\"",
                          "t.jsonc:2: object \"a\": SceneProbe.count: expected an integer, got a string",
                          "t.jsonc:3: object \"b\": unknown key \"colour\"",
                          "t.jsonc:4: object \"c\": unknown behaviour type \"Nope\"",
                          "t.jsonc:4: object \"c\": unknown parent id \"zz\"",
                          "t.jsonc:5: object \"a\": duplicate id (first at line 2)",
                      }));
}

// The parser must neither clear the list nor move what is in it: "[]" adds one message, giving
// two, and the older entry stays at index 0 even though a file's own faults are put in line order.
TEST_F(SceneFileTest, ErrorsAreAppendedToWhatTheCallerAlreadyHas) {
    errors = {"earlier"};
    EXPECT_FALSE(parse("[]"));
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "earlier");
}

TEST_F(SceneFileTest, ReadsFilesAndNamesTheMissingOne) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "surgeon_scene_file_test";
    fs::create_directories(dir);
    fs::path missing = dir / "Nowhere.jsonc";
    EXPECT_FALSE(engine::readSceneFile(missing, errors));
    // Messages from readSceneFile start with the whole path, not just the file name. There is no
    // line number here because no text was read.
    EXPECT_EQ(errors, std::vector<std::string>{missing.string() + ": cannot open"});

    errors.clear();
    // The directory exists, so this is a different case from the missing file and has its own
    // message.
    EXPECT_FALSE(engine::readSceneFile(dir, errors));
    EXPECT_EQ(errors, std::vector<std::string>{dir.string() + ": not a regular file"});

    fs::path good = dir / "Level1.jsonc";
    // The stream is a temporary, destroyed at the end of the statement, which flushes and closes
    // the file before it is read back. A named stream would still be open at that point, and its
    // text might not have reached the disk. The text opens with a comment line, which the reader
    // has to accept.
    std::ofstream(good) << "// first level\n{ \"objects\": [ { \"id\": \"a\" } ] }\n";
    errors.clear();
    auto file = engine::readSceneFile(good, errors);
    ASSERT_TRUE(file) << ::testing::PrintToString(errors);
    EXPECT_EQ(engine::sceneName(*file), "Level1");

    fs::path bad = dir / "Broken.jsonc";
    std::ofstream(bad) << "{ \"objects\": [\n  { \"id\": \"a\", \"tag\": 1 } ] }\n";
    // errors is not cleared before this call. The exact comparison that follows therefore also
    // proves that the successful read of Level1.jsonc added nothing to the list.
    EXPECT_FALSE(engine::readSceneFile(bad, errors));
    EXPECT_EQ(errors,
              std::vector<std::string>{bad.string() + ":2: object \"a\": tag: expected a string, got a number"});
    // Comes last because the paths used above lie inside this directory; it removes the directory
    // together with both files written to it.
    fs::remove_all(dir);
}

}  // namespace
