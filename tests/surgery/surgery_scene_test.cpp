// The operating-theatre demo scene as `surgeon validate` checks it: the
// shipped files pass, and a copy of one of its level files breaking what a
// cutting controller needs is refused with the file, the line, the
// behaviour's field and where the level file is placed.
#include <string>
#include <vector>

#include "app/RunnerSupport.h"
#include "core/RegisterBehaviours.h"
#include "engine/Engine.h"
#include "engine/scene/ShippedScenes.h"

namespace {

TEST(SurgeryScene, ValidateRefusesACopyBreakingWhatTheControllersNeed) {
    RunResult ok = runSurgeon("validate " + (kContent / "scenes/Surgery.jsonc").string());
    ASSERT_EQ(ok.status, 0) << ok.out;
    engine::registerTypes(&registerGameBehaviours);

    struct Case {
        const char* what;
        std::string file;      // the level file edited
        std::string from, to;  // the first `from` in it becomes `to`
        std::string key;       // where in `to` the fault's line is
        std::string fault;     // after "FILE:LINE: "
    };
    const std::string level0 = "levels/surgery/level0.jsonc", level1 = "levels/surgery/level1.jsonc";
    const std::vector<Case> cases = {
        {"six organs", level0, R"("organType": { "length": 7,)", R"("organType": { "length": 6,)", R"("organType")",
         "object \"level0/ops\": OperationHandlerScript.organType: expected 7 entries, got 6"},
        {"one clip on the handler", level0, R"("audioClips": [ "marker_appear", "organ_event" ])",
         R"("audioClips": [ "marker_appear" ])", R"("audioClips")",
         "object \"level0/ops\": OperationHandlerScript.audioClips: expected at least 2 entries, got 1"},
        {"a follow-up object without its delayed trigger", level1, R"([ "#eyeDone", "#lungDone" ])",
         R"([ "#eyeDone", "#table" ])", R"("#table")",
         "object \"level1/ops\": OperationHandlerScript.afterCuttingDelayEventObject[1]: object \"level1/table\" has "
         "no DelayTriggerEvent"},
        {"the eye's stage started without its tool", level1, R"({ "1": "#scissors", "2": "#scissors" })",
         R"({ "2": "#scissors" })", R"("arg": 1 } ] } } })",
         "object \"level1/begin\": DelayTriggerEvent.Events[1]: SetOrganType 1: "
         "OperationHandlerScript.MovingTools[1] of object \"level1/ops\" is empty"},
        {"the organ number of the scissors' clip that is no number", level1,
         R"("clips[0].events[0].call[0].arg": 1)", R"("clips[0].events[0].call[0].arg": "one")",
         R"("clips[0].events[0].call[0].arg")",
         "object \"level1/scissors\": Animator.clips[0].events[0].call[0]: CutOtherVain takes an integer, got a string"},
        {"a heart marker whose button plays the other kind of scissors", "levels/surgery/level2.jsonc",
         R"("OnButtonClick[0].type": "Scissor")", R"("OnButtonClick[0].type": "NewScissor")",
         R"("OnButtonClick[0].type")",
         "object \"level2/mark0/cutter\": ButtonEventsAssign.OnButtonClick[0]: object \"level2/scissors\" has no "
         "NewScissor"},
        {"no tool for the heart", "levels/surgery/level2.jsonc", R"("MovingTools": [ "#scissors" ])",
         R"("MovingTools": [])", R"("MovingTools")",
         "object \"level2/ops\": SyrgicalMovingTools.MovingTools: expected at least 1 entry, got 0"},
        {"one clip on the liver", "levels/surgery/level3.jsonc", R"("#mark1/cutter" ],
          "audioClips": [ "marker_appear", "organ_event" ])",
         R"("#mark1/cutter" ],
          "audioClips": [ "organ_event" ])",
         R"("audioClips")", "object \"level3/ops\": SyrgicalMovingTools.audioClips: expected at least 2 entries, got 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenetest::Edited edited;
        ASSERT_TRUE(edited.make("scenes/Surgery.jsonc", c.file, c.from, c.to)) << "the shipped level changed";
        std::vector<std::string> errs;
        EXPECT_FALSE(edited.parse(errs));
        // Reported at the line of the field's key, or of the faulty element.
        EXPECT_EQ(errs, std::vector<std::string>{c.file + ":" + std::to_string(edited.lineOf(c.key)) + ": " + c.fault +
                                                 " (placed at scenes/Surgery.jsonc:" +
                                                 std::to_string(edited.sceneLineOf(c.file)) + ")"});
    }
}

}  // namespace
