// The operating-theatre demo scene through `surgeon validate`: the shipped
// file passes, and a copy breaking what a cutting controller needs is refused
// with the file, the line and the behaviour's field.
#include <algorithm>
#include <string>
#include <vector>

#include "app/RunnerSupport.h"

namespace {

using SurgeryScene = ScratchDir;

TEST_F(SurgeryScene, ValidateRefusesACopyBreakingWhatTheControllersNeed) {
    const std::filesystem::path shipped = kContent / "scenes/Surgery.jsonc";
    RunResult ok = runSurgeon("validate " + shipped.string());
    ASSERT_EQ(ok.status, 0) << ok.out;
    const std::string scene = readAll(shipped);

    struct Case {
        const char* what;
        std::string from, to;  // the first `from` in the file becomes `to`
        std::string key;       // where in `to` the fault's line is
        std::string fault;     // after "Surgery.jsonc:LINE: "
    };
    const std::vector<Case> cases = {
        {"six organs",
         R"("organType": [ { "organSprites": ["#mask_cut0", "#mask_cut1", "#mask_cut2"] }, { "organSprites": [] },)",
         R"("organType": [ { "organSprites": ["#mask_cut0", "#mask_cut1", "#mask_cut2"] },)", R"("organType")",
         "object \"ops0\": OperationHandlerScript.organType: expected 7 entries, got 6"},
        {"one clip on the handler", R"("audioClips": [ "marker_appear", "organ_event" ])",
         R"("audioClips": [ "marker_appear" ])", R"("audioClips")",
         "object \"ops0\": OperationHandlerScript.audioClips: expected at least 2 entries, got 1"},
        {"a follow-up object without its delayed trigger", R"([ "#eyeDone", "#lungDone" ])",
         R"([ "#eyeDone", "#level1Table" ])", R"("#level1Table")",
         "object \"ops1\": OperationHandlerScript.afterCuttingDelayEventObject[1]: object \"level1Table\" has no "
         "DelayTriggerEvent"},
        {"no tool for the heart", R"("MovingTools": [ "#scalpel2" ])", R"("MovingTools": [])", R"("MovingTools")",
         "object \"heartOps\": SyrgicalMovingTools.MovingTools: expected at least 1 entry, got 0"},
        {"one clip on the liver", R"("#liver_cut1" ],
          "audioClips": [ "marker_appear", "organ_event" ])",
         R"("#liver_cut1" ],
          "audioClips": [ "organ_event" ])",
         R"("audioClips")", "object \"liverOps\": SyrgicalMovingTools.audioClips: expected at least 2 entries, got 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t at = scene.find(c.from);
        ASSERT_NE(at, std::string::npos) << "the shipped scene changed";
        std::string broken = scene;
        broken.replace(at, c.from.size(), c.to);
        // Reported at the line of the field's key, or of the faulty element.
        const std::size_t keyAt = broken.find(c.key, at);
        ASSERT_NE(keyAt, std::string::npos);
        const std::string file = write("Surgery.jsonc", broken);
        RunResult run = runSurgeon("validate " + file);
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_EQ(run.out, file + ":" + std::to_string(lineAt(broken, keyAt)) + ": " + c.fault + "\n");
    }
}

}  // namespace
