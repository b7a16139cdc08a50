// The cutting operations: markers one at a time a second apart, the stage
// flags, completion through the follow-up object the stage starter chose,
// the tool on the pointer, organ numbers out of range, and scene data that
// breaks what the controller needs (refused by the loader, or met at run
// time as one error line).
#include <functional>
#include <string>
#include <vector>

#include "OperationScene.h"
#include "core/GameManager.h"
#include "engine/scene/SceneFile.h"
#include "platform/Input.h"
#include "surgery/OperationHandlerScript.h"

namespace {

using surgerytest::boolArg;
using surgerytest::hit;
using surgerytest::HitProbe;
using surgerytest::intArg;

// Describes the operation scene that opsScene() turns into text. The defaults form a valid scene;
// a test changes one member to get other list lengths or a broken reference. The operation tests
// then drive the controller in a fixed order: a stage starter sets the flag and the follow-up
// index, SetOrganType picks tool and organ, and each cut moves the marker counter until completion
// fires the follow-up.
struct OpsOptions {
    std::vector<int> markers = {3, 1, 2, 0, 1, 2, 1};  // per organ; one organType entry each
    // One tool for each organ number, because SetOrganType uses the same index for the tool list
    // and the organ list.
    int tools = 7;
    // The order matters: entry 0 plays when a marker appears, entry 1 on an organ event.
    std::string clips = R"(["marker_appear", "organ_event"])";
    std::string followUps = R"(["#follow0", "#follow1"])";
};

std::string opsScene(const OpsOptions& o) {
    std::string s = R"({ "name": "Test", "objects": [ )" + std::string(surgerytest::kProbeObject) + "," +
                    surgerytest::operatingRoom() + R"(,
  { "id": "follow0", "name": "FollowUp0", "components": { "DelayTriggerEvent": { "Events": )" +
                    hit(100) + R"( } } },
  { "id": "follow1", "name": "FollowUp1", "components": { "DelayTriggerEvent": { "Events": )" +
                    hit(101) + R"( } } },
  { "id": "plain", "name": "Plain" })";
    std::string tools = "[";
    for (int k = 0; k < o.tools; ++k) {
        const std::string id = "tool" + std::to_string(k);
        // The height 0.5 is what the pointer test later expects the tool to keep.
        s += ",\n  { \"id\": \"" + id + "\", \"name\": \"Tool" + std::to_string(k) + "\", \"position\": [2, 0.5, 2] }";
        // Builds the reference list next to the objects, with a comma before each entry but the
        // first: two tools give ["#tool0", "#tool1"].
        tools += (k ? ", \"#" : "\"#") + id + "\"";
    }
    tools += "]";
    std::string organs = "[";
    // Organ k gets markers named Marker<k>_<i>, which start inactive so that shown() lists only
    // those the controller switched on.
    for (std::size_t k = 0; k < o.markers.size(); ++k) {
        std::vector<std::string> ids;
        for (int i = 0; i < o.markers[k]; ++i) {
            const std::string id = "m" + std::to_string(k) + "_" + std::to_string(i);
            s += ",\n  { \"id\": \"" + id + "\", \"name\": \"Marker" + std::to_string(k) + "_" + std::to_string(i) +
                 "\", \"active\": false }";
            ids.push_back(id);
        }
        // An organ with no markers still gets an entry with an empty list; leaving it out would
        // shift the organs behind it to wrong numbers.
        organs += (k ? ", " : "") + std::string("{ \"organSprites\": ") + surgerytest::refList(ids) + " }";
    }
    organs += "]";
    s += R"(,
  { "id": "ops", "name": "Operation", "components": { "AudioSource": {},
      "OperationHandlerScript": {
        "organType": )" +
         organs + R"(,
        "MovingTools": )" +
         tools + R"(,
        "afterCuttingDelayEventObject": )" +
         o.followUps + R"(,
        "audioClips": )" +
         o.clips + R"( } } }
] })";
    return s;
}

// Drives the controller by method name, as scene events do, and plays the part of the scissors
// itself through cut(). What happened is read from the active markers, the logged lines, the probe
// and the controller's public fields.
class OperationHandler : public EngineTest {
protected:
    OperationHandler() { surgerytest::registerProbe(); }

    void scene(const OpsOptions& o = {}) {
        if (!load(opsScene(o))) throw std::runtime_error("test scene refused");
        frames(1);  // first frames: the controller takes its camera and audio source
        // Cleared after the first frame, so that later counts hold only what the test itself
        // caused.
        lines.clear();
        errors.clear();
    }
    OperationHandlerScript& ops() { return component<OperationHandlerScript>("Operation"); }
    HitProbe& probe() { return component<HitProbe>("Probe"); }
    void op(const char* name, Value arg = {}) { callBound(ops(), name, std::move(arg)); }
    // The markers switched on, by name.
    std::vector<std::string> shown() {
        std::vector<std::string> names;
        // Names come back in the engine's object order; the comparison with two markers relies on
        // that matching the scene text.
        for (SceneObject* o : e.objects())
            if (o->name().rfind("Marker", 0) == 0 && o->activeSelf()) names.push_back(o->name());
        return names;
    }
    // A cut as the scissors make it: the touched marker is hidden, then the
    // organ event is reported with the scissors' organ number.
    void cut(const std::string& marker, int organ) {
        object(marker).setActive(false);
        op("OrganEvents", intArg(organ));
    }
    bool vignette() { return component<GameManager>("GameManager").isVignetOn; }
    std::string audioClip() { return component<AudioSource>("Operation").clip; }
    static std::string markerName(int organ, int i) {
        return "Marker" + std::to_string(organ) + "_" + std::to_string(i);
    }
};

TEST_F(OperationHandler, MarkersAppearOneAtATimeASecondApartAndTheLastCutCompletesAtOnce) {
    struct Case {
        const char* what;
        const char* starter;
        int organ;
        int eventIndex;  // which follow-up object fires: 100 + index on the probe
        // Null where the test expects no completion line for the organ.
        const char* completeLine;
    };
    const std::vector<Case> cases = {
        {"mask, 3 markers, follow-up 1", "MaskCutting", 0, 1, nullptr},
        {"eye, 1 marker", "CuttingStart", 1, 0, "Eye Cutting Complete with is cutting true"},
        {"lung, 2 markers", "LungCuttingStart", 2, 1, "Lung CuttingComplete with is cutting true"},
        {"large intestine, no markers: completes on SetOrganType", "LargeIntastineCuttingStart", 3, 0,
         "LargeIntastine CuttingComplete with is cutting true"},
        {"heart walls, 2 markers", "HeartWallsCutting", 5, 0, nullptr},
        {"pancreas, 1 marker", "PancreasCutting", 6, 1, nullptr},
    };
    const OpsOptions options;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(options);
        const int n = options.markers[static_cast<std::size_t>(c.organ)];
        // The starter has to come before SetOrganType: that call already counts and schedules the
        // first marker, and without a stage flag no marker would appear.
        op(c.starter, intArg(c.eventIndex));
        EXPECT_TRUE(vignette()) << "faded in when the controller was switched on";
        op("SetOrganType", intArg(c.organ));
        EXPECT_EQ(count("OrganNumber-------" + std::to_string(c.organ)), 1);
        EXPECT_EQ(ops().currentMovingTool.get(), &object("Tool" + std::to_string(c.organ)));
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE("marker " + std::to_string(i));
            // The counter rests at -1 and SetOrganType raises it to 0, so it holds the index of
            // the marker that is due. With three markers the cuts take it to 1, 2 and 3, and 3
            // completes.
            EXPECT_EQ(ops().curentCollider, i);
            EXPECT_EQ(count("CurrentColliderNo" + std::to_string(i)), 1);
            EXPECT_TRUE(shown().empty()) << "nothing before the second is up";
            EXPECT_EQ(audioClip(), "organ_event");
            // The marker's second ends between frame 55 and frame 65, so the two checks bracket it
            // without depending on the exact frame.
            frames(55);
            EXPECT_TRUE(shown().empty());
            // Switched off during the wait, so that a true value afterwards can only come from the
            // marker's appearance.
            ops().useTool = false;  // as the scissors leave it after the previous cut
            frames(10);
            EXPECT_EQ(shown(), std::vector<std::string>{markerName(c.organ, i)});
            EXPECT_EQ(audioClip(), "marker_appear");
            EXPECT_TRUE(ops().useTool) << "the tool follows the pointer again";
            cut(markerName(c.organ, i), c.organ);
        }
        // The last cut (or, with no markers, SetOrganType itself) completed.
        EXPECT_EQ(ops().curentCollider, -1);
        // The final count is logged before the counter falls back to -1: the mask logs
        // CurrentColliderNo3, and the organ without markers logs CurrentColliderNo0 from
        // SetOrganType alone.
        EXPECT_EQ(count("CurrentColliderNo" + std::to_string(n)), 1);
        // Rows without a completion line look for the word "none", which is expected zero times.
        EXPECT_EQ(count(c.completeLine ? c.completeLine : "none"), c.completeLine ? 1 : 0);
        EXPECT_FALSE(vignette());
        for (int k = 0; k < OperationHandlerScript::kOrganCount; ++k)
            EXPECT_FALSE(ops().stageFlag(static_cast<OrgarName>(k))) << "flag " << k;
        EXPECT_TRUE(probe().order.empty()) << "the follow-up waits its zero delay";
        frames(1);
        EXPECT_EQ(probe().order, std::vector<int>{100 + c.eventIndex});
        // Longer than a marker's one-second wait, so a marker still scheduled at completion would
        // show up here, and so would a second run of the follow-up.
        frames(120);
        EXPECT_TRUE(shown().empty()) << "no marker after completion";
        EXPECT_EQ(probe().order.size(), 1u);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

TEST_F(OperationHandler, EachStageStarterSetsItsOwnFlagClearsTheOthersAndLeavesTheCounter) {
    const std::vector<std::pair<const char*, OrgarName>> starters = {
        {"MaskCutting", OrgarName::Mouth},
        {"CuttingStart", OrgarName::Eye},
        {"LungCuttingStart", OrgarName::lung},
        {"LargeIntastineCuttingStart", OrgarName::largeIntastine},
        {"smallIntastineCuttingStart", OrgarName::smallIntastine},
        {"HeartWallsCutting", OrgarName::heartWalls},
        {"PancreasCutting", OrgarName::pancreas},
    };
    scene();
    // Neither the resting -1 nor the 0 of a first marker, so a starter that reset the counter
    // would be noticed.
    ops().curentCollider = 1;
    // Runs from 3 to 9, past the two follow-ups in the scene: a starter stores the index
    // unchecked, and it is looked up only at completion.
    int eventIndex = 3;
    for (const auto& [starter, organ] : starters) {
        SCOPED_TRACE(starter);
        op(starter, intArg(eventIndex));
        // There is no reset between starters, so the flag of the previous one is still set when
        // the next is called; this checks that it is cleared.
        for (int k = 0; k < OperationHandlerScript::kOrganCount; ++k)
            EXPECT_EQ(ops().stageFlag(static_cast<OrgarName>(k)), static_cast<OrgarName>(k) == organ) << "flag " << k;
        EXPECT_EQ(ops().currentEventIndex, eventIndex);
        EXPECT_EQ(ops().curentCollider, 1);
        ++eventIndex;
    }
    // Unlike the starters, the reset clears the counter as well.
    op("CuttingReset");
    for (int k = 0; k < OperationHandlerScript::kOrganCount; ++k)
        EXPECT_FALSE(ops().stageFlag(static_cast<OrgarName>(k)));
    EXPECT_EQ(ops().curentCollider, -1);
}

TEST_F(OperationHandler, AnOrganNumberOutsideTheOrgansKeepsTheOrganNameAndStopsAtTheFirstListWithoutIt) {
    struct Case {
        const char* what;
        int tools;
        int typeIndex;
        const char* field;  // named by the one error line
    };
    // The tool list is read before the organ list. With seven tools, index 7 stops at the tools;
    // with ten tools, index 9 gets its tool and stops at the seven organs.
    const std::vector<Case> cases = {
        {"7: no tool 7", 7, 7, "field \"MovingTools\": index 7 is out of range (7 entries)"},
        {"-1: named as written", 7, -1, "field \"MovingTools\": index -1 is out of range (7 entries)"},
        {"9 with ten tools: the tool is taken, no organ 9", 10, 9,
         "field \"organType\": index 9 is out of range (7 entries)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpsOptions o;
        o.tools = c.tools;
        scene(o);
        // A value that no row asks for, so an overwritten name would be seen.
        ops().organName = OrgarName::lung;
        op("MaskCutting", intArg(0));
        op("SetOrganType", intArg(c.typeIndex));
        EXPECT_EQ(ops().organName, OrgarName::lung);
        // The number is stored as given, even when it is out of range; only the name keeps its old
        // value.
        EXPECT_EQ(ops().currentOrgan, c.typeIndex);
        EXPECT_EQ(count("OrganNumber-------" + std::to_string(c.typeIndex)), 1);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("OperationHandlerScript on \"Operation\": " + std::string(c.field)), std::string::npos)
            << errors[0];
        // True for the ten-tool row only, where the tool was taken before the organ lookup failed.
        if (c.tools > c.typeIndex && c.typeIndex >= 0) {
            EXPECT_EQ(ops().currentMovingTool.get(), &object("Tool" + std::to_string(c.typeIndex)));
        }
        EXPECT_EQ(ops().curentCollider, -1) << "the organ event stopped before counting";
        frames(90);
        EXPECT_TRUE(shown().empty());
        // The game goes on: a proper start works.
        op("SetOrganType", intArg(0));
        // The mask flag set before the failed call still holds and the counter is still -1, so a
        // valid SetOrganType is enough to bring up marker 0.
        frames(65);
        EXPECT_EQ(shown(), std::vector<std::string>{"Marker0_0"});
    }
}

TEST_F(OperationHandler, ASetOrganTypeBeforeAnyStarterCountsWithoutAMarkerSoTheNextStartShowsMarkerOne) {
    scene();
    // Moves the counter from -1 to 0 although no stage is active. Nothing takes that back, so the
    // later start counts from 0 to 1 and marker 0 is skipped.
    op("SetOrganType", intArg(0));
    EXPECT_EQ(ops().curentCollider, 0);
    frames(120);
    EXPECT_TRUE(shown().empty()) << "no stage flag: nothing appears";
    op("MaskCutting", intArg(0));
    op("SetOrganType", intArg(0));
    EXPECT_EQ(ops().curentCollider, 1);
    frames(65);
    EXPECT_EQ(shown(), std::vector<std::string>{"Marker0_1"});

    // With a single marker the second start completes at once.
    scene();
    op("SetOrganType", intArg(1));
    // The counter is already 0 here, and the starter leaves it so. The next SetOrganType makes it
    // 1, which is the eye's marker count, so the operation ends without a marker having appeared.
    op("CuttingStart", intArg(1));
    op("SetOrganType", intArg(1));
    EXPECT_EQ(ops().curentCollider, -1);
    EXPECT_EQ(count("Eye Cutting Complete with is cutting true"), 1);
    frames(1);
    EXPECT_EQ(probe().order, std::vector<int>{101});
}

TEST_F(OperationHandler, TheStageFlagChoosesWhoseMarkersAppearWhileTheOrganNumberBoundsTheCount) {
    scene();  // eye: 1 marker, lung: 2
    op("LungCuttingStart", intArg(0));
    // Flag and number disagree on purpose: the lung flag selects Marker2_0, while organ 1 supplies
    // the limit of one marker.
    op("OrganEvents", intArg(1));
    frames(65);
    EXPECT_EQ(shown(), std::vector<std::string>{"Marker2_0"});
    op("OrganEvents", intArg(1));  // 0 is below the eye's one marker: counts on
    EXPECT_EQ(ops().curentCollider, 1);
    frames(65);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Marker2_0", "Marker2_1"})) << "another caller: marker 0 stays";
    op("OrganEvents", intArg(1));  // 1 reached the eye's count: only the sound
    EXPECT_EQ(ops().curentCollider, 1);
    EXPECT_EQ(count("CurrentColliderNo2"), 0);
    // With the lung's own number the limit is 2, so the counter goes from 1 to 2, and now flag and
    // number agree and the operation completes.
    op("OrganEvents", intArg(2));
    EXPECT_EQ(count("Lung CuttingComplete with is cutting true"), 1);
    EXPECT_EQ(ops().curentCollider, -1);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(OperationHandler, TheToolJumpsUnderThePointerWhetherOrNotFireOneIsHeldAndStaysAfterCompletion) {
    scene();
    op("CuttingStart", intArg(0));
    op("SetOrganType", intArg(1));
    SceneObject& tool = object("Tool1");
    Camera& camera = component<Camera>("MainCamera");
    struct Step {
        Vec2 pointer;
        bool fire;
    };
    // The middle step holds the button and the others do not, yet the tool must move in all three;
    // the button only adds the log line.
    for (const Step& s : {Step{{768, 432}, false}, Step{{100, 650}, true}, Step{{1200, 30}, false}}) {
        e.input().pointer = s.pointer;
        e.input().setButton("Fire1", s.fire);
        frames(1);
        // Projects the tool back onto the screen and compares it with the pointer, so the check
        // does not repeat the controller's own calculation.
        const Vec3 onScreen = camera.worldToScreenPoint(tool.position());
        EXPECT_NEAR(onScreen.x, s.pointer.x, 0.01);
        EXPECT_NEAR(onScreen.y, s.pointer.y, 0.01);
        EXPECT_FLOAT_EQ(tool.position().y, 0.5f) << "its own height";
        // mousePosition holds the point in the world, not the screen pixels, so it must agree with
        // the tool's x and z.
        EXPECT_FLOAT_EQ(ops().mousePosition.x, tool.position().x);
        EXPECT_FLOAT_EQ(ops().mousePosition.z, tool.position().z);
        EXPECT_EQ(count("FireOne"), s.fire ? 1 : 0);
        // Cleared after each step so that FireOne is counted per frame. It also drops the
        // CurrentColliderNo0 line of the start, which a later count depends on.
        lines.clear();
    }
    // The cut: the scissors stop the tool, the controller completes.
    ops().useTool = false;
    frames(65);
    // Needed a second time: the marker appeared during the 65 frames and switched the tool back
    // on.
    ops().useTool = false;
    const Vec3 cutAt = tool.position();
    cut("Marker1_0", 1);
    // The pointer moves only after the cut, so a tool still following it would leave cutAt.
    e.input().pointer = {300, 300};
    frames(5);
    EXPECT_EQ(tool.position(), cutAt);
    // Completion keeps organ, number and tool, and useThisTool needs them below to go on with the
    // organ last started.
    EXPECT_EQ(ops().organName, OrgarName::Eye);
    EXPECT_EQ(ops().currentOrgan, 1);
    EXPECT_EQ(ops().currentMovingTool.get(), &tool);
    EXPECT_FALSE(ops().useTool);

    // useThisTool from a scene event: the organ last started, and the tool
    // follows again.
    op("useThisTool", boolArg(true));
    EXPECT_EQ(count("CurrentColliderNo0"), 1) << "counted on for the organ last started";
    // The pointer is still at 300, 300, so one frame is enough to pull the tool away from the
    // place of the cut.
    frames(1);
    EXPECT_NE(tool.position(), cutAt);
}

TEST_F(OperationHandler, BrokenSceneDataStopsTheStepWithOneLineNamingTheFieldAndTheGameGoesOn) {
    struct Case {
        const char* what;
        // Damages the loaded controller, since the loader would refuse some of these states in a
        // scene file. It runs after the starter, which would otherwise overwrite
        // currentEventIndex.
        std::function<void(OperationHandlerScript&)> breakIt;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"one audio clip", [](OperationHandlerScript& o) { o.audioClips.resize(1); },
         "field \"audioClips\": index 1 is out of range (1 entries)"},
        {"follow-up index past the list", [](OperationHandlerScript& o) { o.currentEventIndex = 2; },
         "field \"afterCuttingDelayEventObject\": index 2 is out of range (2 entries)"},
        {"follow-up without a DelayTriggerEvent",
         [](OperationHandlerScript& o) {
             o.afterCuttingDelayEventObject[1] = World::find("Plain");
             o.currentEventIndex = 1;
         },
         "field \"afterCuttingDelayEventObject[1]\": \"Plain\" has no DelayTriggerEvent"},
        {"a destroyed follow-up object",
         [this](OperationHandlerScript& o) {
             World::destroy(*o.afterCuttingDelayEventObject[0]);
             frames(1);
         },
         "field \"afterCuttingDelayEventObject[0]\": SceneObject reference points to a destroyed object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene();
        op("LargeIntastineCuttingStart", intArg(0));  // no markers: completes on start
        c.breakIt(ops());
        // Organ 3 has no markers, so this one call reaches the organ sound, the completion and the
        // follow-up lookup, and any of the four faults shows at once.
        op("SetOrganType", intArg(3));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("OperationHandlerScript on \"Operation\": " + std::string(c.line)), std::string::npos)
            << errors[0];
        frames(5);
        EXPECT_TRUE(probe().order.empty());
        // The controller is still there: another operation runs.
        errors.clear();
        // The damaged lists are put back and the counter is set to -1 by hand, so the next
        // SetOrganType counts to 0 and shows Marker1_0.
        ops().audioClips = {"marker_appear", "organ_event"};
        ops().afterCuttingDelayEventObject = {World::find("FollowUp0"), World::find("FollowUp1")};
        ops().curentCollider = -1;
        op("CuttingStart", intArg(1));
        op("SetOrganType", intArg(1));
        frames(65);
        cut("Marker1_0", 1);
        frames(1);
        // 101 alone: the new operation fires its own follow-up, and the stopped one does not fire
        // late.
        EXPECT_EQ(probe().order, std::vector<int>{101});
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

// Parses scene text without running a scene. There is no fixture here, so the game's types and the
// probe have to be registered by hand before the first parse.
TEST(OperationHandlerSceneData, TheLoaderRefusesScenesBreakingWhatTheControllerNeeds) {
    engine::registerTypes(&registerGameBehaviours);
    surgerytest::registerProbe();
    struct Case {
        const char* what;
        OpsOptions options;
        const char* fault;
    };
    // Returns the valid defaults with one change applied, so each row differs from an accepted
    // scene in a single point.
    auto with = [](auto change) {
        OpsOptions o;
        change(o);
        return o;
    };
    const std::vector<Case> cases = {
        {"six organs", with([](OpsOptions& o) { o.markers.pop_back(); }),
         "OperationHandlerScript.organType: expected 7 entries, got 6"},
        {"eight organs", with([](OpsOptions& o) { o.markers.push_back(1); }),
         "OperationHandlerScript.organType: expected 7 entries, got 8"},
        {"one clip", with([](OpsOptions& o) { o.clips = R"(["marker_appear"])"; }),
         "OperationHandlerScript.audioClips: expected at least 2 entries, got 1"},
        {"a follow-up without a DelayTriggerEvent",
         with([](OpsOptions& o) { o.followUps = R"(["#follow0", "#plain"])"; }),
         "OperationHandlerScript.afterCuttingDelayEventObject[1]: object \"plain\" has no DelayTriggerEvent"},
        {"an empty follow-up entry", with([](OpsOptions& o) { o.followUps = R"([null])"; }),
         "OperationHandlerScript.afterCuttingDelayEventObject[0]: expected an object with a DelayTriggerEvent, got "
         "null"},
    };
    {
        // The unchanged options have to parse; otherwise the refusals below could come from
        // something other than the row's change.
        std::vector<std::string> errors;
        EXPECT_TRUE(engine::parseScene(opsScene({}), "ops.jsonc", errors)) << (errors.empty() ? "" : errors[0]);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh list for each case, which the count of exactly one error needs.
        std::vector<std::string> errors;
        EXPECT_FALSE(engine::parseScene(opsScene(c.options), "ops.jsonc", errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("ops.jsonc:", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find("object \"ops\": " + std::string(c.fault)), std::string::npos) << errors[0];
    }
    // Lists left out keep the code's empty defaults, which are too short too.
    std::vector<std::string> errors;
    EXPECT_FALSE(engine::parseScene(
        R"({ "objects": [ { "id": "ops", "components": { "OperationHandlerScript": {} } } ] })", "bare.jsonc", errors));
    // Both missing lists are reported by one parse, so the loader does not stop at the first
    // fault. The follow-up list is left out too and brings no error: its entries are checked at
    // load, its length is not.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0],
              "bare.jsonc:1: object \"ops\": OperationHandlerScript.organType: expected 7 entries, got 0 (the field is "
              "not written)");
    EXPECT_EQ(
        errors[1],
        "bare.jsonc:1: object \"ops\": OperationHandlerScript.audioClips: expected at least 2 entries, got 0 (the "
        "field is not written)");
}

}  // namespace
