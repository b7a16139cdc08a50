// The heart and liver controller: its marker lists, the tool that moves only
// while the primary button is held, completion through the current level's
// follow-up object (again on every later organ event), and scene data that
// lacks what it needs.
#include <string>
#include <vector>

#include "OperationScene.h"
#include "core/GameManager.h"
#include "engine/scene/SceneFile.h"
#include "surgery/SyrgicalMovingTools.h"

namespace {

using surgerytest::boolArg;
using surgerytest::hit;
using surgerytest::HitProbe;
using surgerytest::intArg;

// Knobs for heartScene. The two numbers set how many marker objects each list gets. type is placed
// between quotes in the scene text, while clips and tools are pasted in as they stand, so they
// must already be valid JSON arrays.
struct HeartOptions {
    int heart = 4;
    int liver = 2;
    const char* type = "HeartT";
    std::string clips = R"(["marker_appear", "organ_event"])";
    std::string tools = R"(["#tool0", "#tool1"])";
};

// Level 1's first child fires the probe with 200; level 2's first child has no
// trigger; level 3 has no children.
std::string heartScene(const HeartOptions& o) {
    // The argument to operatingRoom starts with a comma because it is further component text, not
    // an object of its own. The four Activity objects under "levels" are what the stored level
    // number selects from.
    std::string s =
        R"({ "name": "Test", "objects": [ )" + std::string(surgerytest::kProbeObject) + "," +
        surgerytest::operatingRoom(R"(, "ActivityManager": { "Activities": "#levels", "LoadingParent": "#cover" })") +
        R"(,
  { "id": "cover", "name": "StartCover" },
  { "id": "levels", "name": "Levels" },
  { "id": "level0", "name": "Level0", "parent": "levels", "components": { "Activity": {} } },
  { "id": "level1", "name": "Level1", "parent": "levels", "components": { "Activity": {} } },
  { "id": "followUp", "name": "FollowUp", "parent": "level1", "components": {
      "DelayTriggerEvent": { "Events": )" +
        hit(200) + R"( } } },
  { "id": "level2", "name": "Level2", "parent": "levels", "components": { "Activity": {} } },
  { "id": "noTrigger", "name": "NoTrigger", "parent": "level2" },
  { "id": "level3", "name": "Level3", "parent": "levels", "components": { "Activity": {} } },
  { "id": "tool0", "name": "Tool0", "position": [2, 0.5, 2] },
  { "id": "tool1", "name": "Tool1", "position": [-2, 0.5, -2] })";
    // Does two jobs: it appends n inactive marker objects to s and returns the reference list
    // naming them. With "Liver" and 2 it adds Liver0 and Liver1; with 0 it adds no object. The
    // markers start inactive, so one that turns up in shown() was switched on during the test.
    auto markers = [&](const char* prefix, int n) {
        std::vector<std::string> ids;
        for (int i = 0; i < n; ++i) {
            const std::string id = prefix + std::to_string(i);
            s += ",\n  { \"id\": \"" + id + "\", \"name\": \"" + id + "\", \"active\": false }";
            ids.push_back(id);
        }
        return surgerytest::refList(ids);
    };
    // Both calls must finish before the surgery object is appended, because they write into s
    // themselves and their objects have to stand beside it, not inside it.
    const std::string heart = markers("Heart", o.heart);
    const std::string liver = markers("Liver", o.liver);
    s += R"(,
  { "id": "surgery", "name": "HeartSurgery", "components": { "AudioSource": {},
      "SyrgicalMovingTools": { "orgarType": ")" +
         std::string(o.type) + R"(", "MovingTools": )" + o.tools + R"(, "HeartSprites": )" + heart +
         R"(, "LiverSprites": )" + liver + R"(, "audioClips": )" + o.clips +
         R"( } } }
] })";
    return s;
}

// Loads the generated scene into the engine and drives the controller through its bound methods,
// then looks at markers, sounds, errors and probe hits.
class HeartAndLiver : public EngineTest {
protected:
    // The scene text contains the probe object, so its type has to be registered before the first
    // load.
    HeartAndLiver() { surgerytest::registerProbe(); }

    // The level is stored before loading so that it is in place when the scene starts. The
    // default, 1, is the level whose follow-up object hits the probe with 200. Messages from
    // loading and the first two frames are dropped, so later checks see just what the operation
    // itself reports.
    void scene(const HeartOptions& o = {}, int level = 1) {
        prefs.setInt("Level", level);
        // Throws instead of asserting: a fatal assertion here would leave this helper but let the
        // calling test run on without a scene.
        if (!load(heartScene(o))) throw std::runtime_error("test scene refused");
        frames(2);  // the first frame, then the stored level is switched on
        lines.clear();
        errors.clear();
    }
    SyrgicalMovingTools& tools() { return component<SyrgicalMovingTools>("HeartSurgery"); }
    HitProbe& probe() { return component<HitProbe>("Probe"); }
    void op(const char* name, Value arg = {}) { callBound(tools(), name, std::move(arg)); }
    // Names of the active markers, in the engine's object order. HeartSurgery shares the "Heart"
    // prefix and is active, so it is left out by name.
    std::vector<std::string> shown() {
        std::vector<std::string> names;
        for (SceneObject* o : e.objects()) {
            const std::string& n = o->name();
            if ((n.rfind("Heart", 0) == 0 || n.rfind("Liver", 0) == 0) && n != "HeartSurgery" && o->activeSelf())
                names.push_back(n);
        }
        return names;
    }
    // Stands in for a finished cut: the marker goes away first, then the organ event moves the
    // controller on.
    void cut(const std::string& marker) {
        object(marker).setActive(false);
        op("OrganEvents");
    }
    bool vignette() { return component<GameManager>("GameManager").isVignetOn; }
};

// Follows whole operations round by round: organ event, wait, marker, cut. The follow-up may fire
// after the last cut and not before.
TEST_F(HeartAndLiver, MarkersOfTheTypeInUseAppearASecondApartAndTheLastCutCompletesAtOnce) {
    struct Case {
        const char* what;
        HeartOptions options;
        int typeIndex;
        const char* prefix;  // whose markers appear
        int n;
    };
    auto opts = [](int heart, int liver, const char* type) {
        HeartOptions o;
        o.heart = heart;
        o.liver = liver;
        o.type = type;
        return o;
    };
    // Most rows start from the opposite type in the scene, so SetOrganType has to override it: 0
    // picks the heart, 1 the liver. The liver rows have a heart list of another length, which
    // would show up if the end were judged by the wrong list: with 1 heart and 3 liver markers, it
    // would come after the first cut.
    const std::vector<Case> cases = {
        {"heart, 4 markers", opts(4, 2, "LiverT"), 0, "Heart", 4},
        {"liver, 2 markers, heart list longer", opts(4, 2, "HeartT"), 1, "Liver", 2},
        {"liver, 3 markers, heart list shorter", opts(1, 3, "HeartT"), 1, "Liver", 3},
        {"one marker: the first cut completes", opts(1, 2, "HeartT"), 0, "Heart", 1},
        {"5 keeps the type from the scene", opts(4, 2, "LiverT"), 5, "Liver", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(c.options);
        EXPECT_TRUE(vignette());
        op("SetOrganType", intArg(c.typeIndex));
        EXPECT_EQ(tools().currentMovingTool.get(), &object("Tool0")) << "the first tool, whatever the type";
        EXPECT_TRUE(tools().useTool);
        for (int i = 0; i < c.n; ++i) {
            SCOPED_TRACE("marker " + std::to_string(i));
            EXPECT_EQ(tools().curentCollider, i);
            EXPECT_EQ(component<AudioSource>("HeartSurgery").clip, "organ_event");
            // The delay ends between frame 55 and frame 65 of the round. useTool is cleared in
            // between, so finding it true afterwards proves that the marker's appearance set it
            // again.
            frames(55);
            EXPECT_TRUE(shown().empty());
            tools().useTool = false;
            frames(10);
            EXPECT_EQ(shown(), std::vector<std::string>{c.prefix + std::to_string(i)});
            EXPECT_EQ(component<AudioSource>("HeartSurgery").clip, "marker_appear");
            EXPECT_TRUE(tools().useTool);
            EXPECT_EQ(count("index " + std::to_string(i)), 1);
            EXPECT_TRUE(probe().order.empty());
            cut(c.prefix + std::to_string(i));
        }
        EXPECT_FALSE(vignette()) << "completed on the last cut";
        // With 4 markers the counter stays at 3, the index of the last one.
        EXPECT_EQ(tools().curentCollider, c.n - 1) << "the counter is not reset";
        // The vignette is already off right after the cut, but the follow-up's trigger needs a
        // frame to reach the probe.
        frames(1);
        EXPECT_EQ(probe().order, std::vector<int>{200});
        // Longer than the wait for a marker, so a sequence left pending by the last cut would have
        // shown itself.
        frames(90);
        EXPECT_TRUE(shown().empty());
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

// With no liver markers there is nothing to wait for: SetOrganType completes at once and the
// counter stays at -1.
TEST_F(HeartAndLiver, AnEmptyListCompletesOnStartAndEveryLaterOrganEventCompletesAgain) {
    HeartOptions o;
    o.liver = 0;
    scene(o);
    op("SetOrganType", intArg(1));
    EXPECT_EQ(tools().curentCollider, -1);
    frames(1);
    EXPECT_EQ(probe().order, std::vector<int>{200});
    // Done stays done: false or true, the follow-up fires again.
    component<GameManager>("GameManager").isVignetOn = true;
    op("useThisTool", boolArg(false));
    EXPECT_FALSE(tools().useTool);
    EXPECT_FALSE(vignette());
    op("useThisTool", boolArg(true));
    frames(1);
    // One hit from the start and one from each of the two useThisTool calls, which share the
    // single frame run after them.
    EXPECT_EQ(probe().order, (std::vector<int>{200, 200, 200}));
    EXPECT_EQ(tools().curentCollider, -1);
    frames(90);
    EXPECT_TRUE(shown().empty());
}

// The start has marker 0 pending at index 0; the call with false moves the index to 1 and queues a
// second sequence without cancelling the first. The tool is off until a marker appears and turns
// it on again.
TEST_F(HeartAndLiver, UseThisToolWithFalseStillAdvancesOneEvent) {
    scene();
    op("SetOrganType", intArg(0));
    op("useThisTool", boolArg(false));
    EXPECT_EQ(tools().curentCollider, 1);
    EXPECT_FALSE(tools().useTool);
    frames(65);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Heart0", "Heart1"})) << "each pending sequence shows its marker";
    EXPECT_TRUE(tools().useTool);
}

TEST_F(HeartAndLiver, TheToolMovesOnlyWhileThePrimaryButtonIsHeldButThePointIsAlwaysTaken) {
    struct Step {
        const char* what;
        Vec2 pointer;
        bool fire1;
        bool mouse0;
        bool moves;
    };
    // The rows run in order on one scene, so the tool's position carries over. The third row moves
    // the pointer with nothing held: mousePosition must follow while the tool stays where the
    // second row left it.
    const std::vector<Step> steps = {
        {"nothing held", {768, 432}, false, false, false},
        {"Fire1 held", {768, 432}, true, false, true},
        {"released, pointer moved", {100, 600}, false, false, false},
        {"pointer button 0 held", {100, 600}, false, true, true},
        {"both held", {1100, 80}, true, true, true},
    };
    scene();
    op("SetOrganType", intArg(0));
    SceneObject& tool = object("Tool0");
    Camera& camera = component<Camera>("MainCamera");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const Vec3 before = tool.position();
        e.input().pointer = s.pointer;
        e.input().setButton("Fire1", s.fire1);
        e.input().mouse[0] = s.mouse0;
        frames(1);
        const Vec3 p = camera.screenToWorldPoint(Vec3{s.pointer.x, s.pointer.y, 0.5f});
        EXPECT_FLOAT_EQ(tools().mousePosition.x, p.x);
        EXPECT_FLOAT_EQ(tools().mousePosition.z, p.z);
        if (s.moves) {
            // Projecting the tool back to the screen shows that it lies under the pointer, while
            // its height remains the 0.5 given in the scene.
            const Vec3 onScreen = camera.worldToScreenPoint(tool.position());
            EXPECT_NEAR(onScreen.x, s.pointer.x, 0.01);
            EXPECT_NEAR(onScreen.y, s.pointer.y, 0.01);
            EXPECT_FLOAT_EQ(tool.position().y, 0.5f);
        } else {
            EXPECT_EQ(tool.position(), before);
        }
    }
    // Cleared by the scissors: held or not, the tool stays.
    tools().useTool = false;
    // Both buttons are still down from the last row, so useTool alone keeps the tool from
    // following the new pointer.
    const Vec3 held = tool.position();
    e.input().pointer = {640, 360};
    frames(3);
    EXPECT_EQ(tool.position(), held);
}

// Each row breaks one thing completion or tool choice depends on, and expects exactly one error
// naming it.
TEST_F(HeartAndLiver, AMissingFollowUpOrToolIsOneLineNamingItAndTheOperationCanGoOn) {
    struct Case {
        const char* what;
        int level;
        bool dropTools;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"level object without a DelayTriggerEvent on its first child", 2, false,
         "\"Levels/Level2/NoTrigger\" has no DelayTriggerEvent"},
        {"level object without children", 3, false, "child index 0"},
        {"stored level past the level list", 7, false,
         "level 7 is not in the Activity list of the ActivityManager on \"GameManager\" (4 entries)"},
        {"no tools", 1, true, "field \"MovingTools\": index 0 is out of range (0 entries)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeartOptions o;
        // An empty heart list makes SetOrganType go straight to completion, so the error is raised
        // within that one call.
        o.heart = 0;
        scene(o, c.level);
        // Emptied after loading, since the loader refuses a scene whose tool list is empty.
        if (c.dropTools) tools().MovingTools.clear();
        op("SetOrganType", intArg(0));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.line), std::string::npos) << errors[0];
        // Gives a follow-up that was started after all the time to reach the probe.
        frames(5);
        EXPECT_TRUE(probe().order.empty());
        EXPECT_TRUE(vignette()) << "the step stopped before the fade-out";
    }
}

// Runs without the fixture, so it registers the game types and the probe itself before parsing.
// Each scene has a single fault, and one error is expected, starting with the file name and naming
// object and field.
TEST(HeartAndLiverSceneData, TheLoaderRefusesTooFewClipsOrNoTool) {
    engine::registerTypes(&registerGameBehaviours);
    surgerytest::registerProbe();
    struct Case {
        const char* what;
        HeartOptions options;
        const char* fault;
    };
    HeartOptions oneClip, noTool;
    oneClip.clips = R"(["marker_appear"])";
    noTool.tools = "[]";
    const std::vector<Case> cases = {
        {"one clip", oneClip, "SyrgicalMovingTools.audioClips: expected at least 2 entries, got 1"},
        {"no tool", noTool, "SyrgicalMovingTools.MovingTools: expected at least 1 entry, got 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> errors;
        EXPECT_FALSE(engine::parseScene(heartScene(c.options), "heart.jsonc", errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("heart.jsonc:", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find("object \"surgery\": " + std::string(c.fault)), std::string::npos) << errors[0];
    }
}

}  // namespace
