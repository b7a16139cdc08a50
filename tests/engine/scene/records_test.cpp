// Records, colours, enumerations and bounds in scene files: written as JSON,
// checked with the field path of every fault, built into the behaviour, and
// resolved and copied like any top-level field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Color.h"
#include "platform/Reflect.h"

namespace {

// Puts nested values through the scene loader: records inside records, lists of lists, colours and
// enumerations. Organs holds Markers and RecordProbe holds Organs, so one component exercises each
// level of nesting; the Records fixture registers RecordProbe before a test loads a scene. Some
// tests compare built fields with the JSON, others the exact text of a refusal, and others what
// happens once the object is built and something is destroyed or copied. The last part checks type
// registration itself, mostly on separate registries.
enum class Organ { Mouth = 0, Eye = 1, Lung = 2 };

struct Marker {
    int stateNumber = 0;
    Ref<SceneObject> go;
    static void reflect(Reflect<Marker>& r) { r.field("stateNumber", &Marker::stateNumber).field("go", &Marker::go); }
};

// The initialisers matter to the tests: a record that leaves fields out is expected to show these
// values, such as an opaque white tint and a wait of 1.
struct Organs {
    List<Ref<SceneObject>> organSprites;
    List<Marker> markers;
    List<bool> seen;
    Ref<Text> label;
    Color tint{1, 1, 1, 1};
    Organ organ = Organ::Mouth;
    float wait = 1;
    static void reflect(Reflect<Organs>& r) {
        // A limit such as atLeast belongs to the field named just before it in the chain, so here
        // it bounds wait and none of the others. Inserting a field between the two would move the
        // limit to that field.
        r.field("organSprites", &Organs::organSprites)
            .field("markers", &Organs::markers)
            .field("seen", &Organs::seen)
            .field("label", &Organs::label)
            .field("tint", &Organs::tint)
            .field("organ", &Organs::organ)
            .field("wait", &Organs::wait)
            .atLeast(0);
    }
};

class RecordProbe : public Behaviour {
public:
    List<Organs> organType;
    Organs main;
    List<List<int>> grid;
    List<Color> tints;
    Color tint;
    // Starts as Eye so that the scene's "Mouth" is a visible change; with Mouth as the default, a
    // value that was never stored would go unnoticed.
    Organ organName = Organ::Eye;
    List<Organ> order;
    float delay = 0;
    int index = -1;
    List<float> delays;

    // Reaches a marker through the records, as game code would.
    int shown = 0;
    // The references are followed before the counter is raised, so shown stays 0 if the first
    // statement stops the call. The counter is not in the table below, which keeps it out of the
    // scene file's fields.
    void Show() {
        organType[0].organSprites[1]->setActive(true);
        ++shown;
    }

    static void reflect(Reflect<RecordProbe>& r) {
        // These names and numbers are what a scene may write for an Organ, and the refusal
        // messages list them in this order.
        reflectEnum<Organ>("Organ", {{"Mouth", 0}, {"Eye", 1}, {"Lung", 2}});
        r.field("organType", &RecordProbe::organType)
            .field("main", &RecordProbe::main)
            .field("grid", &RecordProbe::grid)
            .field("tints", &RecordProbe::tints)
            .field("tint", &RecordProbe::tint)
            .field("organName", &RecordProbe::organName)
            .field("order", &RecordProbe::order)
            .field("delay", &RecordProbe::delay)
            .atLeast(0)
            .field("index", &RecordProbe::index)
            .atLeast(-1)
            .field("delays", &RecordProbe::delays)
            .atLeast(0)
            .op("Show", &RecordProbe::Show);
    }
};

class Records : public EngineTest {
protected:
    Records() {
        // GoogleTest constructs the fixture anew for each test, while a function-local static is
        // initialised once per process. The type is therefore added by the first test that runs
        // and not again by the later ones.
        static bool done = [] {
            typeRegistry().add<RecordProbe>("RecordProbe");
            return true;
        }();
        (void)done;
    }
    // Goes through the engine's load and not just the parser, expects failure, and hands back the
    // messages for the caller to compare in full.
    std::vector<std::string> refused(std::string_view text) {
        std::vector<std::string> errs;
        EXPECT_FALSE(e.loadSceneText(text, "r.jsonc", &errs));
        return errs;
    }
};

// The id "c" is referred to in two ways: as a SceneObject by the marker's go, and as its Text
// component by label. The second record gives only organ, to show defaults, and main points back
// at the object that owns it.
constexpr std::string_view kScene = R"({ "objects": [
  { "id": "a" }, { "id": "b" }, { "id": "c", "components": { "Text": {} } },
  { "id": "op", "components": { "RecordProbe": {
      "organType": [
        { "organSprites": ["#a", "#b"], "markers": [{ "stateNumber": 3, "go": "#c" }, {}],
          "seen": [true, false, true], "label": "#c", "tint": "#FF000080", "organ": "Lung", "wait": 0 },
        { "organ": 1 }
      ],
      "main": { "organSprites": [null, "#op"] },
      "grid": [[1, 2], [], [3]],
      "tints": [[0, 0.5, 1], "#00ff00"],
      "tint": [0.25, 0.5, 0.75, 0.5],
      "organName": "Mouth",
      "order": ["Lung", 0, "Eye"],
      "delay": 0, "index": -1, "delays": [0, 2.5]
  } } }
] })";

TEST_F(Records, RecordsListsOfListsColoursAndEnumerationsBuildAsWritten) {
    ASSERT_TRUE(load(kScene));
    auto& p = component<RecordProbe>("op");
    ASSERT_EQ(p.organType.size(), 2u);
    const Organs& first = p.organType[0];
    ASSERT_EQ(first.organSprites.size(), 2u);
    EXPECT_EQ(first.organSprites[0].get(), &object("a"));
    EXPECT_EQ(first.organSprites[1].get(), &object("b"));
    ASSERT_EQ(first.markers.size(), 2u);
    EXPECT_EQ(first.markers[0].stateNumber, 3);
    EXPECT_EQ(first.markers[0].go.get(), &object("c"));
    EXPECT_EQ(first.markers[1].stateNumber, 0) << "a field not written keeps the record's own default";
    EXPECT_EQ(first.seen, (List<bool>{true, false, true}));
    EXPECT_EQ(first.label.get(), object("c").getComponent<Text>().get());
    // The digits of "#FF000080" are read in pairs: FF is 1, the two 00 pairs are 0, and the last
    // pair, hexadecimal 80, is 128, giving an alpha of 128 / 255, about 0.5.
    EXPECT_EQ(first.tint, (Color{1, 0, 0, 128 / 255.f}));
    EXPECT_EQ(first.organ, Organ::Lung);
    // Zero is exactly the field's lower limit, so this also shows that the limit itself is
    // allowed.
    EXPECT_EQ(first.wait, 0.f);

    const Organs& second = p.organType[1];
    // Written as the number 1, which selects the same value as the name "Eye" would.
    EXPECT_EQ(second.organ, Organ::Eye);
    EXPECT_EQ(second.tint, (Color{1, 1, 1, 1})) << "a record given in part keeps its defaults";
    EXPECT_EQ(second.wait, 1.f);

    ASSERT_EQ(p.main.organSprites.size(), 2u);
    // A null in a list stays as an empty reference and keeps its place, so "#op" is still found at
    // index 1.
    EXPECT_FALSE(p.main.organSprites[0]);
    EXPECT_EQ(p.main.organSprites[1].get(), &object("op"));
    EXPECT_EQ(p.grid, (List<List<int>>{{1, 2}, {}, {3}}));
    ASSERT_EQ(p.tints.size(), 2u);
    EXPECT_EQ(p.tints[0], (Color{0, 0.5f, 1, 1})) << "three channels: opaque";
    EXPECT_EQ(p.tints[1], (Color{0, 1, 0, 1}));
    EXPECT_EQ(p.tint, (Color{0.25f, 0.5f, 0.75f, 0.5f}));
    EXPECT_EQ(p.organName, Organ::Mouth);
    // Names and numbers may be mixed within one list: "Lung", 0, "Eye" becomes Lung, Mouth, Eye.
    EXPECT_EQ(p.order, (List<Organ>{Organ::Lung, Organ::Mouth, Organ::Eye}));
    EXPECT_EQ(p.delays, (List<float>{0, 2.5f}));
}

// Each fault names the file, the line, the object and the path inside the field.
TEST_F(Records, FaultsInsideValuesNameTheirLineAndFieldPath) {
    struct Case {
        const char* fields;
        const char* error;
    };
    // Indices in a path count from 0, so the third record's second sprite is
    // organType[2].organSprites[1]. The number's spelling matters as well: 1.0 is refused for an
    // enumeration although kScene writes 1 and is accepted.
    const Case cases[] = {
        {R"("organType": [{}, {},
  { "organSprites": ["#a", "#nope"] }])",
         "r.jsonc:3: object \"op\": RecordProbe.organType[2].organSprites[1]: reference to unknown id \"nope\""},
        {R"("organType": [{ "markers": [{},
  { "go": "a" }] }])",
         "r.jsonc:3: object \"op\": RecordProbe.organType[0].markers[1].go: expected \"#id\" or null, got \"a\" "
         "(a reference starts with '#')"},
        {R"("organType": [{ "label": "#a" }])",
         "r.jsonc:2: object \"op\": RecordProbe.organType[0].label: object \"a\" has no Text"},
        {R"("main": { "organSprite": [] })",
         "r.jsonc:2: object \"op\": RecordProbe.main: unknown field \"organSprite\""},
        {R"("main": [])",
         "r.jsonc:2: object \"op\": RecordProbe.main: expected an object of Organs fields, got an array"},
        {R"("main": { "wait": 1, "wait": 2 })", "r.jsonc:2: object \"op\": RecordProbe.main: duplicate field \"wait\""},
        {R"("grid": [[1],
  [2, 2.5]])",
         "r.jsonc:3: object \"op\": RecordProbe.grid[1][1]: expected an integer, got 2.5"},
        {R"("grid": [1])", "r.jsonc:2: object \"op\": RecordProbe.grid[0]: expected an array, got a number"},
        {R"("tint": [0, 1.5, 0])",
         "r.jsonc:2: object \"op\": RecordProbe.tint[1]: expected a colour channel from 0 to 1, got 1.5"},
        {R"("tint": [0, -0.1, 0, 1])",
         "r.jsonc:2: object \"op\": RecordProbe.tint[1]: expected a colour channel from 0 to 1, got -0.1"},
        {R"("tint": [0, 0])",
         "r.jsonc:2: object \"op\": RecordProbe.tint: expected a colour [r, g, b] or [r, g, b, a], got 2 values"},
        {R"("tint": "#12345G")",
         "r.jsonc:2: object \"op\": RecordProbe.tint: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"#12345G\""},
        {R"("tints": ["#1234567"])",
         "r.jsonc:2: object \"op\": RecordProbe.tints[0]: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got "
         "\"#1234567\""},
        {R"("organName": "Lungs")",
         "r.jsonc:2: object \"op\": RecordProbe.organName: expected Organ: one of \"Mouth\" (0), \"Eye\" (1), \"Lung\" "
         "(2), by name or number, got \"Lungs\""},
        {R"("order": [0, 3])",
         "r.jsonc:2: object \"op\": RecordProbe.order[1]: expected Organ: one of \"Mouth\" (0), \"Eye\" (1), \"Lung\" "
         "(2), by name or number, got 3"},
        {R"("organType": [{ "organ": 1.0 }])",
         "r.jsonc:2: object \"op\": RecordProbe.organType[0].organ: expected Organ: one of \"Mouth\" (0), \"Eye\" (1), "
         "\"Lung\" (2), by name or number, got 1.0"},
        {R"("delay": -0.5)", "r.jsonc:2: object \"op\": RecordProbe.delay: expected at least 0, got -0.5"},
        {R"("index": -2)", "r.jsonc:2: object \"op\": RecordProbe.index: expected at least -1, got -2"},
        {R"("delays": [1,
  -3])",
         "r.jsonc:3: object \"op\": RecordProbe.delays[1]: expected at least 0, got -3"},
        {R"("organType": [{ "wait": -1 }])",
         "r.jsonc:2: object \"op\": RecordProbe.organType[0].wait: expected at least 0, got -1"},
    };
    for (const Case& c : cases) {
        std::string text = std::string(R"({ "objects": [ { "id": "a" }, { "id": "op", "components": { "RecordProbe": {
)") + c.fields + "\n} } } ] }";
        EXPECT_EQ(refused(text), std::vector<std::string>{c.error}) << c.fields;
    }
}

TEST_F(Records, AStaleReferenceInsideARecordNamesItsPathAtRunTime) {
    ASSERT_TRUE(load(kScene));
    auto& p = component<RecordProbe>("op");
    // In kScene the id "b" is the second sprite of the first record, the very reference that Show
    // follows.
    World::destroy(object("b"));
    frames(1);
    callBound(p, "Show");
    EXPECT_EQ(p.shown, 0) << "the step stops at the fault";
    // The message has to give the full path through the list and the record, not just the
    // top-level field organType, and it has to be logged exactly once.
    EXPECT_EQ(
        count("error: RecordProbe on \"op\": field \"organType[0].organSprites[1]\": SceneObject reference points "
              "to a destroyed object"),
        1)
        << ::testing::PrintToString(lines);
}

TEST_F(Records, ACopiedObjectCopiesItsRecordsWithReferencesIntoTheCopy) {
    ASSERT_TRUE(load(R"({ "objects": [
      { "id": "outside" },
      { "id": "tpl", "components": { "RecordProbe": {
          "organType": [{ "organSprites": ["#inside", "#outside"], "markers": [{ "stateNumber": 4, "go": "#inside" }] }],
          "grid": [[5]] } } },
      { "id": "inside", "parent": "tpl" }
    ] })"));
    // The template refers to its own child "inside" and to "outside", which is not below it. In
    // the copy, the first kind of reference must lead to the copy's child, while the second must
    // keep pointing to the same shared object.
    SceneObject& copy = World::spawn(object("tpl"), {}, {});
    auto& p = *copy.getComponent<RecordProbe>();
    ASSERT_EQ(p.organType.size(), 1u);
    // The template has a single child, so the copy's child at index 0 is the copy of "inside".
    SceneObject* copiedInside = &copy.child(0);
    EXPECT_EQ(p.organType[0].organSprites[0].get(), copiedInside);
    EXPECT_EQ(p.organType[0].organSprites[1].get(), &object("outside"));
    EXPECT_EQ(p.organType[0].markers[0].go.get(), copiedInside);
    EXPECT_EQ(p.organType[0].markers[0].stateNumber, 4);
    EXPECT_EQ(p.grid, (List<List<int>>{{5}}));
    EXPECT_EQ(component<RecordProbe>("tpl").organType[0].markers[0].go.get(), &object("inside"))
        << "the original is untouched";
}

// ---- Registration ----------------------------------------------------------------

class TakenName : public Behaviour {
public:
    // An empty table is enough here, since a type must declare a reflect of its own even when it
    // has no fields.
    static void reflect(Reflect<TakenName>&) {}
};
class OtherTakenName : public Behaviour {
public:
    static void reflect(Reflect<OtherTakenName>&) {}
};

// A derived type that does not declare its own table would silently register
// its base's fields under its name; registration asks for T's own.
class InheritsTable : public TakenName {
public:
    using Base = TakenName;
};
static_assert(detail::HasReflect<TakenName>);
static_assert(!detail::HasReflect<InheritsTable>, "a base's reflect() does not count as the type's own");
// Where a class declares Base, that alias is the answer; the next line shows the fallback to
// Behaviour for a class that declares none.
static_assert(std::is_same_v<detail::BaseOf<InheritsTable>::type, TakenName>);
static_assert(std::is_same_v<detail::BaseOf<TakenName>::type, Behaviour>);

TEST_F(Records, ANameRegisteredTwiceIsRefusedWithOneLineNamingBoth) {
    static TypeRegistry r;  // outlives the test: type slots point into it
    // Uses a separate registry so that the deliberate clash does not add an error to the one the
    // scenes load from.
    r.add<TakenName>("Taken");
    r.add<OtherTakenName>("Taken");
    EXPECT_EQ(r.errors(), std::vector<std::string>{"type name \"Taken\" registered twice: TakenName and "
                                                   "OtherTakenName"});
    EXPECT_EQ(errors, r.errors()) << "logged as it happens";
    EXPECT_EQ(r.find("Taken")->cppName, "TakenName") << "the first one keeps the name";
    // The refused type must not be left with type information, otherwise code asking by C++ type
    // would find one that the registry does not know by name.
    EXPECT_EQ(TypeSlot<OtherTakenName>::info, nullptr);
}

// Names its direct base correctly, so it registers without complaint and can stand between
// TakenName and LeafName.
class MiddleName : public TakenName {
public:
    using Base = TakenName;
    int middle = 0;
    static void reflect(Reflect<MiddleName>& r) { r.field("middle", &MiddleName::middle); }
};
// Inherits MiddleName's `using Base = TakenName;`.
class LeafName : public MiddleName {
public:
    // LeafName has its own table, which leaves the inherited Base alias as its one fault.
    static void reflect(Reflect<LeafName>&) {}
};
class Unregistered : public Behaviour {
public:
    static void reflect(Reflect<Unregistered>&) {}
};
// The declared base is the right one here; the refusal comes only from Unregistered not having
// been added.
class ChildOfUnregistered : public Unregistered {
public:
    using Base = Unregistered;
    static void reflect(Reflect<ChildOfUnregistered>&) {}
};

TEST_F(Records, ABaseDeclaredAtTheWrongLevelOrUnregisteredIsRefused) {
    static TypeRegistry r;
    // Bases go in before the types derived from them: Middle needs Top to be there already, just
    // as Child is refused for want of its base.
    r.add<TakenName>("Top");
    r.add<MiddleName>("Middle");
    r.add<LeafName>("Leaf");
    r.add<ChildOfUnregistered>("Child");
    EXPECT_EQ(r.errors(), (std::vector<std::string>{
                              "type name \"Leaf\" (LeafName) refused: it derives from MiddleName but declares "
                              "TakenName as its base (add `using Base = MiddleName;`)",
                              "type name \"Child\" (ChildOfUnregistered) refused: its base Unregistered is "
                              "not registered"}));
    // Being refused keeps Leaf out of the lookup, but does not disturb Middle, which was added
    // before it.
    EXPECT_FALSE(r.find("Leaf"));
    EXPECT_TRUE(r.find("Middle"));
}

TEST_F(Records, FieldsAreFoundThroughTheDeclaredBase) {
    const TypeInfo* box = typeRegistry().find("BoxCollider");
    ASSERT_TRUE(box);
    // Compares pointers: the base must be the very entry the registry returns for "Collider", not
    // an equal description.
    EXPECT_EQ(box->base, typeRegistry().find("Collider"));
    EXPECT_TRUE(box->field("isTrigger")) << "declared on the base";
    EXPECT_TRUE(box->field("size"));
    // BoxCollider declares size itself, so a lookup that climbs from SphereCollider to its base
    // must not come across it.
    EXPECT_FALSE(typeRegistry().find("SphereCollider")->field("size"));
}

}  // namespace
