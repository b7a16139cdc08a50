// Templates placed in scene files, level files listed by the game scene,
// per-level parents and sparse lists: what the built scene holds, and the one
// line each bad file gets, naming the file and line of the fault and where
// the template is placed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SceneFiles.h"
#include "TestSupport.h"
#include "platform/Animation.h"
#include "platform/Render.h"
#include "player/EventWiring.h"
#include "surgery/OperationHandlerScript.h"
#include "surgery/Scissor.h"

namespace {

// A cut marker: a mark with its cutter under it, whose button switches the
// cutter off again. "#cut" is the marker's own cutter; "#/button" the scene's.
constexpr const char* kMarker = R"({
  "objects": [
    { "id": "mark", "name": "Mark", "position": [1, 0, 0] },
    { "id": "cut", "name": "Cutter", "parent": "mark", "active": false, "components": {
        "BoxCollider": { "size": [0.5, 0.2, 0.5] },
        "ButtonEventsAssign": { "Button": "#/button", "OnButtonClick": [
          { "target": "#cut", "type": "SceneObject", "op": "SetActive", "arg": false } ] } } }
  ]
})";

// The tests put the files a scene places into files, then build() parses the scene against them
// and fills built, which at() searches. So a template has to be put before build() is called.
// References inside the JSON go by id, while at() goes by the objects' names.
class Templates : public EngineTest {
protected:
    // The marker is there without being put by the test. A scene that places it must have an
    // object with the id button and a Button component, since the cutter refers to "#/button".
    Templates() { files.put("templates/marker.jsonc", kMarker); }

    // Builds the scene with the files put so far; false (with a failure per
    // fault) when it is refused.
    bool build(std::string_view scene) {
        std::vector<std::string> errs;
        engine::SceneFilePtr file = files.parse(scene, errs);
        // Each message becomes a failure of its own even if a file came back, so a scene that
        // loads with complaints does not count as good.
        for (const auto& line : errs) ADD_FAILURE() << line;
        if (!file) return false;
        // built is replaced, not extended, so after a second build() in one test at() would no
        // longer find the objects of the first.
        built = engine::instantiate(*file, e);
        return true;
    }
    std::vector<std::string> faults(std::string_view scene) {
        std::vector<std::string> errs;
        EXPECT_FALSE(files.parse(scene, errs)) << "accepted";
        return errs;
    }
    // The built object at a path of names from a root.
    SceneObject& at(std::string_view path) {
        SceneObject* found = nullptr;
        // One name is taken per step. For "Table/Mark0/Cutter" the slash is at 5, so the root is
        // looked up as "Table"; then 6 characters are dropped and "Mark0" is searched under it;
        // after the next drop "Cutter" is left without a slash, which ends the loop. A slash of
        // npos makes substr() take the whole rest, so a single name works too.
        std::size_t slash = path.find('/');
        // Objects with a parent are passed over, since a path starts at a root. The loop does not
        // stop at a match: of two roots with one name the last is taken, so roots that a test
        // looks up need different names.
        for (SceneObject* o : built)
            if (!o->parent() && o->name() == path.substr(0, slash)) found = o;
        while (found && slash != std::string_view::npos) {
            path.remove_prefix(slash + 1);
            slash = path.find('/');
            found = found->findChild(path.substr(0, slash));
        }
        // Throws so that callers can use the reference without a check; gtest reports the
        // exception as a failure. The names already passed have been cut off, so the message
        // starts at the step that failed: with no Mark9 under the table, "Table/Mark9/Cutter" is
        // reported as "Mark9/Cutter".
        if (!found) throw std::runtime_error("nothing at " + std::string(path));
        return *found;
    }
    // Keeps the children in their order under the parent, because the tests compare the order as
    // well as the names.
    static std::vector<std::string> names(const SceneObject& parent) {
        std::vector<std::string> out;
        for (SceneObject* c : parent.children()) out.push_back(c->name());
        return out;
    }

    scenetest::Files files;
    // Plain pointers, set by build() and not deleted by the fixture.
    std::vector<SceneObject*> built;
};

TEST_F(Templates, AnInstanceIsItsTemplatesRootAtItsPlaceAndOverridesChangeOnlyIt) {
    // m0 gives only a parent and a name, m1 a position and overrides as well. With both in one
    // scene, the checks can show that what m1 changes stays out of the template and out of m0. The
    // button is there for "#/button" to resolve.
    ASSERT_TRUE(build(R"({ "objects": [
      { "id": "button", "name": "Button", "components": { "Button": {} } },
      { "id": "table", "name": "Table" },
      { "id": "m0", "template": "templates/marker.jsonc", "parent": "table", "name": "Mark0" },
      { "id": "m1", "template": "templates/marker.jsonc", "parent": "table", "name": "Mark1", "position": [0, 0, 2],
        "overrides": { "cut": { "active": true, "position": [0, 1, 0],
                                "components": { "BoxCollider": { "isTrigger": true } },
                                "addComponents": { "Text": { "text": "second" } } } } },
      { "id": "after", "name": "After", "parent": "table" }
    ] })"));
    // No wrapper: the instances are children of the table, in the written order.
    EXPECT_EQ(names(at("Table")), (std::vector<std::string>{"Mark0", "Mark1", "After"}));
    EXPECT_EQ(at("Table/Mark0").localPosition(), (Vec3{1, 0, 0})) << "the template's own position";
    // The instance's position replaces the root's [1, 0, 0] and is not added to it; a sum would
    // give (1, 0, 2).
    EXPECT_EQ(at("Table/Mark1").localPosition(), (Vec3{0, 0, 2})) << "the instance's";

    // The instance's name wins at the root, and the objects below keep the names the template
    // writes: so the path has Mark0 in place of Mark, but Cutter unchanged.
    SceneObject& plain = at("Table/Mark0/Cutter");
    SceneObject& changed = at("Table/Mark1/Cutter");
    EXPECT_FALSE(plain.activeSelf());
    EXPECT_TRUE(changed.activeSelf());
    EXPECT_EQ(plain.localPosition(), (Vec3{0, 0, 0}));
    EXPECT_EQ(changed.localPosition(), (Vec3{0, 1, 0}));
    // The marker does not write isTrigger, so this is the default. The override on m1 thus sets a
    // field that the template left out of a component it has.
    EXPECT_FALSE(plain.getComponent<BoxCollider>()->isTrigger);
    EXPECT_TRUE(changed.getComponent<BoxCollider>()->isTrigger);
    EXPECT_EQ(changed.getComponent<BoxCollider>()->size, (Vec3{0.5f, 0.2f, 0.5f})) << "fields not overridden stay";
    // A component the template's object lacks has to come through addComponents, as this Text
    // does. Written under components it would be a fault, as the case with Light further down
    // shows.
    EXPECT_FALSE(plain.getComponent<Text>());
    ASSERT_TRUE(changed.getComponent<Text>());
    EXPECT_EQ(changed.getComponent<Text>()->text(), "second");

    // "#cut" is each instance's own cutter; "#/button" the scene's button.
    for (SceneObject* cutter : {&plain, &changed}) {
        // "Button" in the file is the class ButtonWidget here. The reference starts with "#/", so
        // both cutters share the scene's one button, although the template holds no such id.
        auto& assign = *cutter->getComponent<ButtonEventsAssign>();
        EXPECT_EQ(assign.Button.get(), at("Button").getComponent<ButtonWidget>().get());
        ASSERT_EQ(assign.OnButtonClick.bindings().size(), 1u);
        // A binding with the type SceneObject targets the object itself, so the object's handle is
        // compared. A binding to a component type, such as Text, has the component's handle as its
        // target.
        EXPECT_EQ(assign.OnButtonClick.bindings()[0].target, cutter->handle());
    }
}

TEST_F(Templates, IdsAreScopedByInstanceAndResolveInwardThenOutward) {
    // The scissors reach "#ops": their own when they hold one, else the
    // placing file's, else the scene's; "#/ops" is always the scene's.
    files.put("templates/scissors.jsonc", R"({ "objects": [
      { "id": "scissors", "name": "Scissors", "components": { "DelayTriggerEvent": { "FocusPoint": "#ops" } } },
      { "id": "aim", "name": "Aim", "parent": "scissors", "components": { "DelayTriggerEvent": { "FocusPoint": "#/ops" } } }
    ] })");
    // The tray is the middle scope: it has an ops of its own and places the scissors, which hold
    // none. So "#ops" inside them finds this one before the scene's.
    files.put("templates/tray.jsonc", R"({ "objects": [
      { "id": "tray", "name": "Tray" },
      { "id": "ops", "name": "TrayOps", "parent": "tray" },
      { "id": "s", "template": "templates/scissors.jsonc", "parent": "tray" }
    ] })");
    // loose and the scissors in the tray come from the same template and differ in who places
    // them. The probe's references go the other way, from the scene down into instances, with one
    // id per step: "#tray/s/aim" is the instance tray, in it the instance s, in that the object
    // aim.
    ASSERT_TRUE(build(R"({ "objects": [
      { "id": "ops", "name": "SceneOps" },
      { "id": "loose", "template": "templates/scissors.jsonc" },
      { "id": "tray", "template": "templates/tray.jsonc" },
      { "id": "probe", "name": "Probe", "components": { "DelayTriggerEvent": [
          { "FocusPoint": "#tray/s/aim" }, { "FocusPoint": "#tray/ops" }, { "FocusPoint": "#loose" } ] } }
    ] })"));
    // The probe holds three DelayTriggerEvents, so they are gathered in the order the object lists
    // them and picked by index. An index past the end throws from at() and fails the test.
    auto focus = [&](std::string_view path, std::size_t i = 0) {
        std::vector<DelayTriggerEvent*> all;
        for (Behaviour* b : at(path).behaviours())
            if (auto* d = dynamic_cast<DelayTriggerEvent*>(b)) all.push_back(d);
        return all.at(i)->FocusPoint.get();
    };
    EXPECT_EQ(focus("Scissors"), &at("SceneOps")) << "placed by the scene: the scene's";
    EXPECT_EQ(focus("Tray/Scissors"), &at("Tray/TrayOps")) << "placed by the tray: the tray's";
    EXPECT_EQ(focus("Tray/Scissors/Aim"), &at("SceneOps")) << "#/ops";
    EXPECT_EQ(focus("Probe", 0), &at("Tray/Scissors/Aim"));
    EXPECT_EQ(focus("Probe", 1), &at("Tray/TrayOps"));
    EXPECT_EQ(focus("Probe", 2), &at("Scissors")) << "an instance's id names its root";
}

TEST_F(Templates, OverridesReachIntoNestedTemplatesAndTheOutermostWins) {
    // Left overrides its cutter's name and tag inside this template, and the scene below overrides
    // the tag once more, so two layers meet on one object. Right has no overrides here.
    files.put("templates/pair.jsonc", R"({ "objects": [
      { "id": "pair", "name": "Pair" },
      { "id": "left", "template": "templates/marker.jsonc", "parent": "pair", "name": "Left",
        "overrides": { "cut": { "name": "LeftCutter", "tag": "inner" } } },
      { "id": "right", "template": "templates/marker.jsonc", "parent": "pair", "name": "Right" }
    ] })");
    // An override key is a path of ids starting inside the instance: "left/cut" is the cutter in
    // the nested instance left, and "right" alone is the root of the other nested instance, whose
    // position it sets.
    ASSERT_TRUE(build(R"({ "objects": [
      { "id": "button", "components": { "Button": {} } },
      { "id": "p", "template": "templates/pair.jsonc",
        "overrides": { "left/cut": { "tag": "outer" }, "right": { "position": [5, 0, 0] } } }
    ] })"));
    EXPECT_EQ(at("Pair/Left/LeftCutter").tag(), "outer") << "the pair's name stays, the scene's tag wins";
    EXPECT_EQ(at("Pair/Right").localPosition(), (Vec3{5, 0, 0}));
    // The tags set for the left cutter must not show up on the right one, which comes from the
    // same template file and keeps the default.
    EXPECT_EQ(at("Pair/Right/Cutter").tag(), "Untagged");
}

// One value deep inside a field, by the path the loader's messages give it:
// the organ number the scissors' clip passes, a binding's target.
TEST_F(Templates, AnOverrideReplacesOneValueInsideAFieldByItsPath) {
    // The binding's type is Text and its target "#tool", so the tool needs the Text component
    // written beside the Animator. The values that the overrides reach are written out here,
    // because a path can replace a value the template writes but cannot add one.
    files.put("templates/clip.jsonc", R"({ "objects": [
      { "id": "tool", "name": "Tool", "components": { "Animator": { "clips": [
          { "state": "Open", "length": 0.6, "events": [
              { "time": 0.3, "call": [ { "target": "#tool", "type": "Text", "op": "SetText", "arg": "0" } ] } ] } ] },
          "Text": {}, "MeshSize": { "size": [1, 2, 3] } } } ] })");
    // The first instance has no overrides and serves for comparison. The path is a single key with
    // dots and indexes, not nested objects: "clips[0].events[0].call[0].arg" goes through the
    // first clip, its first event and that event's first binding, and replaces the argument alone.
    ASSERT_TRUE(build(R"({ "objects": [
      { "id": "other", "name": "Other", "components": { "Text": {} } },
      { "id": "plain", "template": "templates/clip.jsonc", "name": "Plain" },
      { "id": "one", "template": "templates/clip.jsonc", "name": "One", "overrides": { "tool": { "components": {
          "Animator": { "clips[0].events[0].call[0].arg": "1", "clips[0].length": 2 },
          "MeshSize": { "size[1]": 5 } } } } },
      { "id": "two", "template": "templates/clip.jsonc", "name": "Two", "overrides": { "tool": { "components": {
          "Animator": { "clips[0].events[0].call[0].target": "#other" } } } } }
    ] })"));
    // The template has one clip with one event and one binding, so index 0 is the sole entry at
    // each step. at() throws if an override has emptied one of the lists on the way.
    auto call = [&](std::string_view name) -> const EventBinding& {
        return at(name).getComponent<Animator>()->clips.at(0).events.at(0).call.bindings().at(0);
    };
    EXPECT_EQ(call("Plain").arg.s, "0");
    // "#tool" is written once in the template but resolved for each instance, so here it is the
    // Text on this instance's own root.
    EXPECT_EQ(call("Plain").target, at("Plain").getComponent<Text>()->handle());
    EXPECT_EQ(call("One").arg.s, "1");
    EXPECT_EQ(call("One").target, at("One").getComponent<Text>()->handle()) << "the rest of the binding stays";
    EXPECT_EQ(at("One").getComponent<Animator>()->clips.at(0).length, 2.f);
    EXPECT_EQ(at("One").getComponent<Animator>()->clips.at(0).state, "Open");
    // The index in "size[1]" counts from 0, so the template's [1, 2, 3] becomes [1, 5, 3].
    EXPECT_EQ(at("One").getComponent<MeshSize>()->size, (Vec3{1, 5, 3}));
    EXPECT_EQ(call("Two").target, at("Other").getComponent<Text>()->handle()) << "resolved where the override is";
    EXPECT_EQ(call("Two").arg.s, "0");
}

TEST_F(Templates, ACopyOfAnInstanceAtRunTimeIsAnyCopy) {
    ASSERT_TRUE(build(R"({ "objects": [
      { "id": "button", "name": "Button", "components": { "Button": {} } },
      { "id": "m", "template": "templates/marker.jsonc" } ] })"));
    // The roots are activated before the spawn, so the copy is taken from a scene that is already
    // running.
    e.activateRoots(built);
    // The instance gives no name, so its root keeps the template's "Mark". The copy is searched
    // through findChild() and not through at(), because built holds what build() returned and the
    // copy is not added to it.
    SceneObject& copy = World::spawn(at("Mark"), Vec3{0, 0, 9}, Quat{});
    SceneObject& cutter = *copy.findChild("Cutter");
    auto& assign = *cutter.getComponent<ButtonEventsAssign>();
    EXPECT_EQ(assign.OnButtonClick.bindings().at(0).target, cutter.handle()) << "inside the copy: into the copy";
    EXPECT_EQ(assign.Button.get(), at("Button").getComponent<ButtonWidget>().get()) << "outside: unchanged";
}

// Level files: child i of the level parent is level i; a per-level parent
// has one child per level, the level's own or an empty "LevelN".
TEST_F(Templates, LevelFilesGoUnderTheLevelParentAndFillThePerLevelParents) {
    // Makes the text of a level file. The number goes into the root's name, and extra is put at
    // the end of the objects array, so it has to start with a comma when it adds entries and may
    // be empty. The ids level and step repeat in each file made here, which the scoping checks
    // below rely on.
    auto level = [](int n, const std::string& extra) {
        return R"({ "objects": [
          { "id": "level", "name": "Level)" + std::to_string(n) + R"(", "components": { "Activity": {} } },
          { "id": "step", "name": "Step", "parent": "level", "components": { "DelayTriggerEvent": { "FocusPoint": "#level" } } })" +
               extra + " ] }";
    };
    // sawEvents is not an id of this file, so the parent is looked up outward, in the scene. The
    // third file writes "/sawEvents", which starts at the scene at once; both ways hang the object
    // under the per-level parent.
    files.put("levels/a.jsonc", level(0, R"(,
          { "id": "saw", "name": "SawA", "parent": "sawEvents", "components": { "DelayTriggerEvent": { "FocusPoint": "#step" } } })"));
    // This level adds nothing to either per-level parent, so both must get an empty object named
    // Level1 at position 1.
    files.put("levels/b.jsonc", level(1, ""));
    files.put("levels/c.jsonc", level(2, R"(,
          { "id": "push", "name": "PushC", "parent": "syringeEvents" },
          { "id": "saw", "name": "SawC", "parent": "/sawEvents" })"));
    // The order of the files gives the level numbers, and with them the ids level0 to level2 that
    // the probe uses. The scene's object first already takes position 0 of syringeEvents; that is
    // allowed because the file for level 0 places nothing there.
    ASSERT_TRUE(build(R"({ "objects": [
      { "id": "levels", "name": "Levels" },
      { "id": "sawEvents", "name": "SawEvents" },
      { "id": "syringeEvents", "name": "SyringeEvents" },
      { "id": "first", "name": "Fixed", "parent": "syringeEvents" },
      { "id": "probe", "name": "Probe", "components": { "DelayTriggerEvent": [
          { "FocusPoint": "#level2/step" }, { "FocusPoint": "#level0/saw" }, { "FocusPoint": "#level1" } ] } }
    ], "levels": { "parent": "levels", "perLevel": ["sawEvents", "syringeEvents"],
                   "files": ["levels/a.jsonc", "levels/b.jsonc", "levels/c.jsonc"] } })"));
    EXPECT_EQ(names(at("Levels")), (std::vector<std::string>{"Level0", "Level1", "Level2"}));
    // Read by position: SawA from level 0, the filler for level 1, SawC from level 2. Without the
    // filler SawC would move up to position 1 and no longer match its level number.
    EXPECT_EQ(names(at("SawEvents")), (std::vector<std::string>{"SawA", "Level1", "SawC"}));
    EXPECT_EQ(names(at("SyringeEvents")), (std::vector<std::string>{"Fixed", "Level1", "PushC"}))
        << "the scene's own child first";
    // The filler keeps the position and does nothing else, so it must carry no behaviours.
    EXPECT_EQ(at("SawEvents/Level1").behaviours().size(), 0u);

    // Two level files may use the same ids: each resolves in its own level.
    EXPECT_EQ(at("Levels/Level0/Step").getComponent<DelayTriggerEvent>()->FocusPoint.get(), &at("Levels/Level0"));
    EXPECT_EQ(at("Levels/Level2/Step").getComponent<DelayTriggerEvent>()->FocusPoint.get(), &at("Levels/Level2"));
    // SawA hangs under an object of the scene, yet its "#step" means the step of the level file it
    // was written in: the scope follows the file, not the place in the tree.
    EXPECT_EQ(at("SawEvents/SawA").getComponent<DelayTriggerEvent>()->FocusPoint.get(), &at("Levels/Level0/Step"));
    std::vector<DelayTriggerEvent*> probes;
    // The probe's three components have one type, so they are read from its list of behaviours;
    // index i below is the i-th entry written in the scene.
    for (Behaviour* b : at("Probe").behaviours()) probes.push_back(dynamic_cast<DelayTriggerEvent*>(b));
    EXPECT_EQ(probes.at(0)->FocusPoint.get(), &at("Levels/Level2/Step"));
    // The id goes by the level file as well: SawA is "level0/saw" although it hangs under
    // SawEvents and not under Level0.
    EXPECT_EQ(probes.at(1)->FocusPoint.get(), &at("SawEvents/SawA"));
    EXPECT_EQ(probes.at(2)->FocusPoint.get(), &at("Levels/Level1"));
}

TEST_F(Templates, ASparseListHasItsLengthWithTheUnwrittenEntriesEmpty) {
    // The scene must also meet the component's own checks: organType needs 7 entries, audioClips
    // at least 2, and an entry of afterCuttingDelayEventObject must name an object with a
    // DelayTriggerEvent, which is why done has one. Sparse lists can nest, as organSprites does
    // inside entry 2 of organType.
    ASSERT_TRUE(build(R"({ "objects": [
      { "id": "cut", "name": "Cut" },
      { "id": "tool", "name": "Tool" },
      { "id": "done", "name": "Done", "components": { "DelayTriggerEvent": {} } },
      { "id": "ops", "name": "Ops", "components": { "OperationHandlerScript": {
          "organType": { "length": 7, "at": { "2": { "organSprites": { "length": 3, "at": { "1": "#cut" } } } } },
          "MovingTools": { "length": 4, "at": { "3": "#tool" } },
          "afterCuttingDelayEventObject": { "length": 1, "at": { "0": "#done" } },
          "audioClips": { "length": 2, "at": { "0": "a", "1": "b" } } } } }
    ] })"));
    const auto& ops = *at("Ops").getComponent<OperationHandlerScript>();
    ASSERT_EQ(ops.organType.size(), 7u);
    // An unwritten record has its defaults, so the list inside it is empty, while an unwritten
    // reference, such as organSprites[0] below, is null.
    EXPECT_TRUE(ops.organType[0].organSprites.empty());
    ASSERT_EQ(ops.organType[2].organSprites.size(), 3u);
    EXPECT_EQ(ops.organType[2].organSprites[0].get(), nullptr);
    EXPECT_EQ(ops.organType[2].organSprites[1].get(), &at("Cut"));
    ASSERT_EQ(ops.MovingTools.size(), 4u);
    EXPECT_EQ(ops.MovingTools[0].get(), nullptr);
    EXPECT_EQ(ops.MovingTools[3].get(), &at("Tool"));
    // With both of its indexes written, the sparse form gives the same list as the plain array
    // ["a", "b"].
    EXPECT_EQ(ops.audioClips, (List<std::string>{"a", "b"}));
}

// Through the content root on disk, as the game reads a scene: the files it
// names are read under the root, and named by their path there.
TEST_F(Templates, TheFilesAScenePlacesAreReadUnderTheContentRoot) {
    // The process id in the name keeps two test runs at the same time out of each other's folder.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("surgeon-content-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left. A folder that does not
    // exist is no error here.
    std::filesystem::remove_all(root);
    // Makes the templates folder and in it a directory named folder.jsonc: a path that exists but
    // is not a file, for the second fault below.
    std::filesystem::create_directories(root / "templates" / "folder.jsonc");
    // The stream is a temporary, so it is closed at the end of the statement and the file is
    // complete before a scene places it.
    std::ofstream(root / "templates" / "box.jsonc") << R"({ "objects": [ { "id": "box", "name": "Box" } ] })";
    // The content root outlives this test, so it is saved here and put back after the two parses.
    // The checks in between are EXPECT and not ASSERT: an ASSERT would return early and leave the
    // root changed for the tests that run later.
    const std::filesystem::path before = engine::content::root();
    engine::content::setRoot(root);
    std::vector<std::string> errs;
    auto good = engine::parseScene(R"({ "objects": [ { "id": "b", "template": "templates/box.jsonc" } ] })", "s.jsonc",
                                   errs);
    EXPECT_TRUE(good) << ::testing::PrintToString(errs);
    // errs is still empty after a good first parse, so the same vector then holds the faults of
    // this scene alone.
    EXPECT_FALSE(engine::parseScene(R"({ "objects": [
  { "id": "m", "template": "templates/missing.jsonc" },
  { "id": "f", "template": "templates/folder.jsonc" } ] })",
                                    "s.jsonc", errs));
    engine::content::setRoot(before);
    std::filesystem::remove_all(root);
    // Files read from disk are named with the root in front, while those held by scenetest::Files
    // are named by their content path alone, as in "templates/nope.jsonc: cannot open" further
    // down. Only the string is needed here, so it does not matter that the folder is already
    // removed.
    const std::string shown = (root / "templates").string();
    EXPECT_EQ(errs, (std::vector<std::string>{
                        "s.jsonc:2: object \"m\": template \"templates/missing.jsonc\": " + shown +
                            "/missing.jsonc: cannot open",
                        "s.jsonc:3: object \"f\": template \"templates/folder.jsonc\": " + shown +
                            "/folder.jsonc: not a regular file"}));
}

// The guide's example of a template placed twice is a scene that builds as it says.
TEST_F(Templates, TheGuidesExampleBuildsAsItSays) {
    std::ifstream in(std::string(SURGEON_SOURCE_DIR) + "/docs/scene-format.md");
    // A guide that cannot be opened reads as empty text. Both searches for headings then give
    // npos, the loop below does not run, and the check for two blocks fails the test.
    const std::string guide{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The two code blocks after the templates' "A complete example": the template, then the scene.
    std::size_t from = guide.find("### A complete example", guide.find("## Templates"));
    std::vector<std::string> blocks;
    for (int i = 0; i < 2 && from != std::string::npos; ++i) {
        const std::size_t open = guide.find("```jsonc\n", from);
        // The opening fence with its language and line break is 9 characters long, so open + 9 is
        // where the block's text starts, and the search from there cannot find the opening fence
        // again. If open is npos the sum wraps round to a small number, and the check on the next
        // line drops the result.
        const std::size_t close = guide.find("```", open + 9);
        if (open == std::string::npos || close == std::string::npos) break;
        blocks.push_back(guide.substr(open + 9, close - open - 9));
        // Goes on behind the closing fence, so the second pass finds the next block marked jsonc
        // and skips other text between the two.
        from = close + 3;
    }
    ASSERT_EQ(blocks.size(), 2u) << "the guide's example changed";
    // This is the path the constructor filled with kMarker. The checks below look for names that
    // kMarker does not have, such as MaskCutterSprite, so they hold only if the guide's template
    // is the one that was placed.
    files.put("templates/marker.jsonc", blocks[0]);
    ASSERT_TRUE(build(blocks[1]));
    EXPECT_EQ(names(at("Table")), (std::vector<std::string>{"MaskMark0", "MaskMark1"}));
    SceneObject& first = at("Table/MaskMark0/MaskCutterSprite");
    SceneObject& second = at("Table/MaskMark1/MaskCutterSprite");
    EXPECT_FALSE(first.getComponent<BoxCollider>()->isTrigger);
    EXPECT_TRUE(second.getComponent<BoxCollider>()->isTrigger);
    EXPECT_EQ(second.getComponent<BoxCollider>()->size, (Vec3{0.8f, 0.2f, 0.5f}));
    EXPECT_EQ(second.localPosition(), (Vec3{0, 0.1f, 0}));
    EXPECT_TRUE(second.getComponent<Text>());
    EXPECT_FALSE(first.getComponent<Text>());
    // Both bindings lead out of the instances to one component in the scene, the NewScissor on
    // Scissors, unlike those of kMarker, whose target is the cutter itself.
    for (SceneObject* cutter : {&first, &second})
        EXPECT_EQ(cutter->getComponent<ButtonEventsAssign>()->OnButtonClick.bindings().at(0).target,
                  at("Scissors").getComponent<NewScissor>()->handle());
    // Here a list in the scene refers into an instance: sprite 1 of entry 0 is the cutter of the
    // second marker, not of the first.
    const auto& ops = *at("Operation").getComponent<OperationHandlerScript>();
    ASSERT_EQ(ops.organType.size(), 7u);
    EXPECT_EQ(ops.organType[0].organSprites.at(1).get(), &second);
}

// ---- Faults ----------------------------------------------------------------

struct FaultCase {
    // Labels the case in the test output, through PrintTo() below.
    const char* what;
    // These are put after marker.jsonc, which the test adds by itself and a case can place without
    // listing it.
    std::vector<std::pair<std::string, std::string>> files;  // path, text
    std::string scene;
    // The messages expected, complete and in order, without line breaks at their ends.
    std::vector<std::string> faults;
};

// gtest finds this function through the type of its argument, so it has to stay in the same
// namespace as FaultCase.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

// One parameterised test serves both lists of cases: faultCases(), which is about templates and
// sparse lists, and levelCases(), which is about the level list.
class TemplateFaults : public EngineTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(TemplateFaults, OneLineEachNamingTheFileTheLineAndThePlacement) {
    // The files are local to the run of one case, so a template put for one case is not there for
    // the next.
    scenetest::Files files;
    files.put("templates/marker.jsonc", kMarker);
    for (const auto& [path, text] : GetParam().files) files.put(path, text);
    std::vector<std::string> errs;
    EXPECT_FALSE(files.parse(GetParam().scene, errs));
    // Compares the whole vector, so an extra message, a missing one or another order fails the
    // case. This is also how a case shows that a fault brings no follow-up messages with it.
    EXPECT_EQ(errs, GetParam().faults);
}

// A template whose root's position is a string, and whose cutter names an id
// nothing holds.
constexpr const char* kBroken = R"({
  "objects": [
    { "id": "root", "name": "Root",
      "position": "up" },
    { "id": "inner", "parent": "root", "components": { "DelayTriggerEvent": { "FocusPoint": "#nowhere" } } }
  ]
})";

// A chain of templates, each placing the next, `depth` deep.
std::vector<std::pair<std::string, std::string>> chain(int depth) {
    // A depth of 3 gives t0 placing t1, t1 placing t2, and t2 with a root alone. Each next entry
    // hangs under r, since a template may have one root only.
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < depth; ++i) {
        // The array and the outer object stay open here and are closed when the text is stored, so
        // that an entry for the next template can be added in between.
        std::string text = R"({ "objects": [ { "id": "r", "name": "R" })";
        if (i + 1 < depth)
            text += R"(, { "id": "next", "template": "templates/t)" + std::to_string(i + 1) +
                    R"(.jsonc", "parent": "r" })";
        out.emplace_back("templates/t" + std::to_string(i) + ".jsonc", text + " ] }");
    }
    return out;
}

// Templates each placing the next ten times, `levels` high: 10^levels objects.
std::vector<std::pair<std::string, std::string>> fanOut(int levels) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < levels; ++i) {
        std::string text = R"({ "objects": [ { "id": "r" })";
        // The test on i is part of the loop's condition, so the last file places nothing and the
        // expansion ends. With 6 levels, f0 to f5 come to 1 + 10 + 100 + 1,000 + 10,000 + 100,000
        // = 111,111 objects, past the limit of 100,000; with 5 levels it would be 11,111, and the
        // scene would be accepted.
        for (int k = 0; i + 1 < levels && k < 10; ++k)
            text += R"(, { "id": "c)" + std::to_string(k) + R"(", "parent": "r", "template": "templates/f)" +
                    std::to_string(i + 1) + R"(.jsonc" })";
        out.emplace_back("templates/f" + std::to_string(i) + ".jsonc", text + " ] }");
    }
    return out;
}

std::vector<FaultCase> faultCases() {
    // How often a fault is told depends on its kind. The text of kBroken can be read, so its
    // faults come once for each placement. A syntax error or a cycle is told once, at the first
    // placement, even though the template is placed twice, and the reference "#m/a" into the
    // template that could not be read adds no message about an unknown id.
    return {
        {"a template that does not exist",
         {},
         R"({ "objects": [
  { "id": "m", "template": "templates/nope.jsonc" } ] })",
         {"scene.jsonc:2: object \"m\": template \"templates/nope.jsonc\": templates/nope.jsonc: cannot open"}},
        {"a template path outside the content root",
         {},
         R"({ "objects": [
  { "id": "m", "template": "../secret.jsonc" },
  { "id": "n", "template": "/etc/passwd" } ] })",
         {"scene.jsonc:2: object \"m\": template: content path \"../secret.jsonc\" leaves the content root",
          "scene.jsonc:3: object \"n\": template: content path \"/etc/passwd\" is absolute; write it relative to the "
          "content root"}},
        {"faults inside a template, placed twice: the template's line, and each placement",
         {{"templates/broken.jsonc", kBroken}},
         R"({ "objects": [
  { "id": "a", "template": "templates/broken.jsonc" },
  { "id": "b",
    "template": "templates/broken.jsonc" } ] })",
         {"templates/broken.jsonc:4: object \"a\": position: expected [x, y, z], got a string (placed at "
          "scene.jsonc:2)",
          "templates/broken.jsonc:4: object \"b\": position: expected [x, y, z], got a string (placed at "
          "scene.jsonc:4)",
          "templates/broken.jsonc:5: object \"a/inner\": DelayTriggerEvent.FocusPoint: reference to unknown id "
          "\"nowhere\" (placed at scene.jsonc:2)",
          "templates/broken.jsonc:5: object \"b/inner\": DelayTriggerEvent.FocusPoint: reference to unknown id "
          "\"nowhere\" (placed at scene.jsonc:4)"}},
        {"a fault two templates deep names both placements",
         {{"templates/holder.jsonc", R"({ "objects": [ { "id": "h" },
  { "id": "in", "parent": "h", "template": "templates/broken.jsonc" } ] })"},
          {"templates/broken.jsonc", kBroken}},
         R"({ "objects": [ { "id": "x", "template": "templates/holder.jsonc" } ] })",
         {"templates/broken.jsonc:4: object \"x/in\": position: expected [x, y, z], got a string (placed at "
          "templates/holder.jsonc:2 from scene.jsonc:1)",
          "templates/broken.jsonc:5: object \"x/in/inner\": DelayTriggerEvent.FocusPoint: reference to unknown id "
          "\"nowhere\" (placed at templates/holder.jsonc:2 from scene.jsonc:1)"}},
        {"a syntax error in a template",
         {{"templates/cut.jsonc", "{ \"objects\": [\n  { \"id\": \"a\" \n] }"}},
         R"({ "objects": [ { "id": "m", "template": "templates/cut.jsonc" },
  { "id": "n", "template": "templates/cut.jsonc" },
  { "id": "refers", "components": { "DelayTriggerEvent": { "FocusPoint": "#m/a" } } } ] })",
         {"templates/cut.jsonc:3: syntax error: unexpected ']'; expected '}' (placed at scene.jsonc:1)"}},
        {"a cycle of templates, placed twice: one fault naming the chain",
         {{"templates/a.jsonc", R"({ "objects": [ { "id": "a" },
  { "id": "b", "parent": "a", "template": "templates/b.jsonc" } ] })"},
          {"templates/b.jsonc", R"({ "objects": [ { "id": "b" },
  { "id": "a", "parent": "b", "template": "templates/a.jsonc" } ] })"}},
         R"({ "objects": [ { "id": "one", "template": "templates/a.jsonc" },
  { "id": "two", "template": "templates/a.jsonc" } ] })",
         {"templates/b.jsonc:2: object \"one/b/a\": template cycle templates/a.jsonc -> templates/b.jsonc -> "
          "templates/a.jsonc (placed at templates/a.jsonc:2 from scene.jsonc:1)"}},
        {"a template placing itself",
         {{"templates/self.jsonc", R"({ "objects": [ { "id": "r" }, { "id": "again", "parent": "r", "template": "templates/self.jsonc" } ] })"}},
         R"({ "objects": [ { "id": "s", "template": "templates/self.jsonc" } ] })",
         {"templates/self.jsonc:1: object \"s/again\": template cycle templates/self.jsonc -> templates/self.jsonc "
          "(placed at scene.jsonc:1)"}},
        {"a template chain deeper than 32", chain(33), R"({ "objects": [ { "id": "t", "template": "templates/t0.jsonc" } ] })",
         {[] {
             // The chain has the files t0 to t32. The scene places t0 at the first level, so t31
             // is at the 32nd and still allowed, and t32 would be at the 33rd. The fault therefore
             // lies in the entry in t31, and the list of placements starts with t30, which placed
             // t31.
             std::string placed = " (placed at templates/t30.jsonc:1";
             // Goes back from t29 to t0. The scene is added at the end of the message, since it
             // placed t0.
             for (int i = 29; i >= 0; --i) placed += " from templates/t" + std::to_string(i) + ".jsonc:1";
             std::string id = "t";
             // The id t alone is the instance of t0, and each "/next" goes one template deeper, so
             // 32 of them name the instance of t32, whose entry stands in t31.
             for (int i = 0; i < 32; ++i) id += "/next";
             return "templates/t31.jsonc:1: object \"" + id +
                    "\": template \"templates/t32.jsonc\": templates placed more than 32 deep" + placed +
                    " from scene.jsonc:1)";
         }()}},
        {"templates expanding past 100,000 objects", fanOut(6),
         R"({ "objects": [
  { "id": "f", "template": "templates/f0.jsonc" } ] })",
         {"scene.jsonc:2: templates and level files place more than 100000 objects"}},
        {"two instances with one id",
         {},
         R"({ "objects": [ { "id": "button", "components": { "Button": {} } },
  { "id": "m", "template": "templates/marker.jsonc" },
  { "id": "m", "template": "templates/marker.jsonc" } ] })",
         {"scene.jsonc:3: object \"m\": duplicate id (first at line 2)"}},
        {"overrides of what the template does not have, or of the wrong type",
         {},
         R"({ "objects": [ { "id": "button", "components": { "Button": {} } },
  { "id": "m", "template": "templates/marker.jsonc", "overrides": {
      "handle": { "active": false },
      "cut": { "positon": [0, 0, 0],
               "components": { "Light": { "intensity": 1 },
                               "BoxCollider": { "sise": [1, 1, 1], "isTrigger": "yes" } } },
      "mark": { "name": "Renamed", "active": 1 } },
    "name": "Instance" } ] })",
         {"scene.jsonc:3: object \"m\": overrides.handle: no object \"handle\" in templates/marker.jsonc",
          "scene.jsonc:4: object \"m/cut\": override: unknown key \"positon\"",
          "scene.jsonc:5: object \"m/cut\": override.components: the object has no Light to override (add it "
          "under \"addComponents\")",
          "scene.jsonc:6: object \"m/cut\": BoxCollider: unknown field \"sise\"",
          "scene.jsonc:6: object \"m/cut\": BoxCollider.isTrigger: expected a bool, got a string",
          "scene.jsonc:7: object \"m\": overrides.mark: \"name\" is given on the instance already"}},
        {"a path override naming nothing the template writes, and one of the wrong type",
         {{"templates/clip.jsonc", R"({ "objects": [ { "id": "tool", "components": { "Animator": { "clips": [
  { "state": "Open", "events": [ { "time": 0.3, "call": [] } ] } ] } } } ] })"}},
         R"({ "objects": [ { "id": "t", "template": "templates/clip.jsonc", "overrides": { "tool": { "components": {
  "Animator": { "clips[1].state": "x",
                "clips[0].events[0].time": "late",
                "clips[0].speed": 2, "speedz[0]": 1 } } } } } ] })",
         {"scene.jsonc:2: object \"t\": Animator.clips: \"clips[1].state\" names no value the template writes "
          "(override the field whole)",
          "scene.jsonc:3: object \"t\": Animator.clips[0].events[0].time: expected a number, got a string",
          "scene.jsonc:4: object \"t\": Animator: unknown field \"speedz[0]\"",
          "scene.jsonc:4: object \"t\": Animator.clips: \"clips[0].speed\" names no value the template writes "
          "(override the field whole)"}},
        {"an id holding '/', which parts the ids of placed templates",
         {{"templates/slash.jsonc", R"({ "objects": [ { "id": "r" },
  { "id": "a/b", "parent": "r" } ] })"}},
         R"({ "objects": [ { "id": "x/y" },
  { "id": "s", "template": "templates/slash.jsonc" },
  { "id": "i/j", "template": "templates/slash.jsonc" } ] })",
         {"scene.jsonc:1: object \"x/y\": id: must not hold '/' (it parts the ids of placed templates)",
          "scene.jsonc:3: object \"i/j\": id: must not hold '/' (it parts the ids of placed templates)",
          "templates/slash.jsonc:2: object \"s/a/b\": id: must not hold '/' (it parts the ids of placed templates) "
          "(placed at scene.jsonc:2)"}},
        {"a template with no root and one with two",
         {{"templates/none.jsonc", R"({ "objects": [ { "id": "a", "parent": "b" }, { "id": "b", "parent": "a" } ] })"},
          {"templates/two.jsonc", R"({ "objects": [
  { "id": "a" },
  { "id": "b" } ] })"}},
         R"({ "objects": [ { "id": "n", "template": "templates/none.jsonc" },
  { "id": "t", "template": "templates/two.jsonc" } ] })",
         {"templates/none.jsonc:1: no root: a template or level file holds one object without a \"parent\" (placed "
          "at scene.jsonc:1)",
          "templates/none.jsonc:1: object \"n/a\": parent cycle n/a -> n/b -> n/a (placed at scene.jsonc:1)",
          "templates/two.jsonc:3: object \"t/b\": a second root: a template or level file holds one object without "
          "a \"parent\" (the first is object \"t/a\" at line 2) (placed at scene.jsonc:2)"}},
        {"a template's object hung outside it",
         {{"templates/out.jsonc", R"({ "objects": [ { "id": "r" },
  { "id": "x", "parent": "/hud" } ] })"}},
         R"({ "objects": [ { "id": "hud" }, { "id": "o", "template": "templates/out.jsonc" } ] })",
         {"templates/out.jsonc:2: object \"o/x\": parent object \"hud\" is outside the template: its objects hang "
          "under its root (placed at scene.jsonc:1)"}},
        {"an instance entry with keys only plain entries have",
         {},
         R"({ "objects": [ { "id": "button", "components": { "Button": {} } },
  { "id": "m", "template": "templates/marker.jsonc",
    "components": { "Text": {} }, "tag": "x" },
  { "id": "plain", "overrides": {} } ] })",
         {"scene.jsonc:3: object \"m\": unknown key \"components\" (an instance sets it on the template's objects "
          "under \"overrides\")",
          "scene.jsonc:3: object \"m\": unknown key \"tag\" (an instance sets it on the template's objects under "
          "\"overrides\")",
          "scene.jsonc:4: object \"plain\": unknown key \"overrides\" (only an entry with a \"template\" has it)"}},
        {"a sparse list written wrong",
         {},
         R"({ "objects": [ { "id": "ops", "components": { "OperationHandlerScript": {
  "organType": { "length": 6 },
  "audioClips": { "length": 2, "at": { "2": "a", "01": "b", "x": "c" } },
  "MovingTools": { "length": -1 },
  "afterCuttingDelayEventObject": { "length": 2, "at": { "1": null }, "extra": 1 } } } } ] })",
         {"scene.jsonc:2: object \"ops\": OperationHandlerScript.organType: expected 7 entries, got 6",
          "scene.jsonc:3: object \"ops\": OperationHandlerScript.audioClips: at: expected an index from 0 to 1, got "
          "\"2\"",
          "scene.jsonc:3: object \"ops\": OperationHandlerScript.audioClips: at: expected an index from 0 to 1, got "
          "\"01\"",
          "scene.jsonc:3: object \"ops\": OperationHandlerScript.audioClips: at: expected an index from 0 to 1, got "
          "\"x\"",
          "scene.jsonc:4: object \"ops\": OperationHandlerScript.MovingTools: length: expected an entry count from 0 "
          "to 100000, got -1",
          "scene.jsonc:5: object \"ops\": OperationHandlerScript.afterCuttingDelayEventObject: unknown key \"extra\" "
          "(a sparse list is { \"length\": N, \"at\": { \"INDEX\": value } })"}},
        {"the checks of a list apply to its loaded entries",
         {},
         R"({ "objects": [ { "id": "plain" }, { "id": "ops", "components": { "OperationHandlerScript": {
  "organType": { "length": 7 },
  "audioClips": { "length": 1, "at": { "0": "a" } },
  "afterCuttingDelayEventObject": { "length": 2,
    "at": { "1": "#plain" } } } } } ] })",
         {"scene.jsonc:3: object \"ops\": OperationHandlerScript.audioClips: expected at least 2 entries, got 1",
          "scene.jsonc:4: object \"ops\": OperationHandlerScript.afterCuttingDelayEventObject[0]: expected an object "
          "with a DelayTriggerEvent, got an empty entry",
          "scene.jsonc:5: object \"ops\": OperationHandlerScript.afterCuttingDelayEventObject[1]: object \"plain\" "
          "has no DelayTriggerEvent"}},
    };
}

// gtest calls faultCases() while it registers the tests, before the first one runs, so the
// function must not need the engine that a fixture sets up.
INSTANTIATE_TEST_SUITE_P(Cases, TemplateFaults, ::testing::ValuesIn(faultCases()));

// Level files and per-level parents: what the level list refuses.
std::vector<FaultCase> levelCases() {
    // A valid level file with nothing but its root, so it places no object under a per-level
    // parent.
    const std::string level = R"({ "objects": [ { "id": "level", "name": "L" } ] })";
    // saws is an object of the scene, and a and b both want to hang there. In the case that lists
    // this file twice, the scene's fixed holds position 0, so both objects of level 0 are refused;
    // in level 1, a gets position 1 and b is refused as the second one. Four objects thus give
    // three faults.
    const std::string twoSaws = R"({ "objects": [ { "id": "level", "name": "L" },
  { "id": "a", "parent": "saws" },
  { "id": "b", "parent": "saws" } ] })";
    // hud is an object of the scene that the case does not name in perLevel, so a may not hang
    // there although the id is found.
    const std::string underHud = R"({ "objects": [ { "id": "level", "name": "L" },
  { "id": "a", "parent": "hud" } ] })";
    // A fault in the list itself is named by its place, such as levels.files[1], counted from 0;
    // one inside a level file by an id that starts with level0 for the first file. The last case
    // checks the tool numbers of bindings at load time: ops has 3 tools with index 2 alone
    // written, so 1 picks an empty entry, 2 is good and gives no message, and 3 is past the end.
    // heart has one tool, so index 1 is past its end too.
    return {
        {"a listed level file that is missing, and one outside the content root",
         {{"levels/a.jsonc", level}},
         R"({ "objects": [ { "id": "levels" } ],
  "levels": { "parent": "levels", "files": [ "levels/a.jsonc",
    "levels/missing.jsonc", "../x.jsonc" ] } })",
         {"scene.jsonc:3: levels.files[1]: level file \"levels/missing.jsonc\": levels/missing.jsonc: cannot open",
          "scene.jsonc:3: levels.files[2]: level file: content path \"../x.jsonc\" leaves the content root"}},
        {"two objects for one per-level position",
         {{"levels/a.jsonc", level}, {"levels/two.jsonc", twoSaws}},
         R"({ "objects": [ { "id": "levels" }, { "id": "saws" },
  { "id": "fixed", "parent": "saws" } ],
  "levels": { "parent": "levels", "perLevel": ["saws"], "files": [ "levels/two.jsonc", "levels/two.jsonc" ] } })",
         {"levels/two.jsonc:2: object \"level0/a\": position 0 of per-level parent object \"saws\" is taken by object "
          "\"fixed\" (placed at scene.jsonc:3)",
          "levels/two.jsonc:3: object \"level0/b\": position 0 of per-level parent object \"saws\" is taken by object "
          "\"fixed\" (placed at scene.jsonc:3)",
          "levels/two.jsonc:3: object \"level1/b\": level 1 places a second object under per-level parent object "
          "\"saws\" (the first is object \"level1/a\") (placed at scene.jsonc:3)"}},
        {"a per-level parent with more children than there are levels",
         {{"levels/a.jsonc", level}},
         R"({ "objects": [ { "id": "levels" }, { "id": "saws" },
  { "id": "x", "parent": "saws" }, { "id": "y", "parent": "saws" } ],
  "levels": { "parent": "levels", "perLevel": [
    "saws", "nothing", "levels" ], "files": [ "levels/a.jsonc" ] } })",
         {"scene.jsonc:4: levels.perLevel[1]: unknown id \"nothing\"",
          "scene.jsonc:4: levels.perLevel[2]: object \"levels\" is the level parent",
          "scene.jsonc:4: per-level parent object \"saws\" has 2 children for 1 levels"}},
        {"a level's object under a parent that is not per-level, and the level parent's own child",
         {{"levels/hud.jsonc", underHud}},
         R"({ "objects": [ { "id": "levels" }, { "id": "hud" },
  { "id": "stray", "parent": "levels" } ],
  "levels": { "parent": "levels", "files": [ "levels/hud.jsonc" ] } })",
         {"scene.jsonc:2: object \"stray\": the level parent object \"levels\" takes its children from the level "
          "list only",
          "levels/hud.jsonc:2: object \"level0/a\": parent object \"hud\" is outside the level: a level file's "
          "objects hang under its root or under a per-level parent (placed at scene.jsonc:3)"}},
        {"a level id taken by the scene",
         {{"levels/a.jsonc", level}},
         R"({ "objects": [ { "id": "levels" }, { "id": "level0" } ],
  "levels": { "parent": "levels", "files": [ "levels/a.jsonc" ] } })",
         {"scene.jsonc:2: object \"level0\": duplicate id (first at line 1)"}},
        {"a level list that is not one",
         {},
         R"({ "objects": [ { "id": "levels" } ],
  "levels": { "parent": 3, "files": "levels/a.jsonc", "order": [] } })",
         {"scene.jsonc:2: levels: unknown key \"order\"",
          "scene.jsonc:2: levels: parent: expected the id of the level parent, got a number",
          "scene.jsonc:2: levels: files: expected an array of content paths, got a string"}},
        {"the picked tool of a constant SetOrganType or SelectTool is empty or missing",
         {},
         R"({ "objects": [ { "id": "tool" }, { "id": "ops", "components": {
  "OperationHandlerScript": { "organType": { "length": 7 }, "audioClips": ["a", "b"],
                              "MovingTools": { "length": 3, "at": { "2": "#tool" } } } } },
  { "id": "heart", "components": { "SyrgicalMovingTools": { "MovingTools": ["#tool"], "audioClips": ["a", "b"] } } },
  { "id": "go", "components": { "DelayTriggerEvent": { "Events": [
    { "target": "#ops", "type": "OperationHandlerScript", "op": "SetOrganType", "arg": 1 },
    { "target": "#ops", "type": "OperationHandlerScript", "op": "SelectTool", "arg": 2 },
    { "target": "#ops", "type": "OperationHandlerScript", "op": "SelectTool", "arg": 3 },
    { "target": "#heart", "type": "SyrgicalMovingTools", "op": "SelectTool", "arg": 1 } ] } } } ] })",
         {"scene.jsonc:6: object \"go\": DelayTriggerEvent.Events[0]: SetOrganType 1: "
          "OperationHandlerScript.MovingTools[1] of object \"ops\" is empty",
          "scene.jsonc:8: object \"go\": DelayTriggerEvent.Events[2]: SelectTool 3: "
          "OperationHandlerScript.MovingTools of object \"ops\" has 3 entries",
          "scene.jsonc:9: object \"go\": DelayTriggerEvent.Events[3]: SelectTool 1: "
          "SyrgicalMovingTools.MovingTools of object \"heart\" has 1 entry"}},
    };
}

// Both lists run through the same test, so this one needs a prefix of its own: Levels and Cases
// are what keep the names of the two sets apart.
INSTANTIATE_TEST_SUITE_P(Levels, TemplateFaults, ::testing::ValuesIn(levelCases()));

}  // namespace
