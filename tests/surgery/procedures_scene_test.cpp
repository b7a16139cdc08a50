// The procedures demo scene (fill bars, the self-filling step bar, a dragged
// instrument, the face): `surgeon validate` refuses a copy that breaks what
// those behaviours need from the scene, with the file, the line and the
// behaviour's field; what only the running game can find stops that one step
// with one error line naming the behaviour, its object and the field, and the
// frame loop goes on. What the levels' input files cannot read (sounds,
// particles, blend weights) is played in process.
#include <algorithm>
#include <string>
#include <vector>

#include "app/RunnerSupport.h"
#include "platform/Audio.h"
#include "platform/Blend.h"
#include "platform/Effects.h"
#include "surgery/FaceBlend.h"
#include "surgery/FillBar.h"
#include "surgery/SurgeryScene.h"

namespace {

const std::filesystem::path kShipped = kContent / "scenes/Procedures.jsonc";

std::size_t countOf(const std::string& text, const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++n;
    return n;
}

// The shipped scene with the first `from` replaced by `to`.
std::string broken(const std::string& scene, const std::string& from, const std::string& to) {
    const std::size_t at = scene.find(from);
    if (at == std::string::npos) return {};
    std::string copy = scene;
    copy.replace(at, from.size(), to);
    return copy;
}

using ProceduresScene = ScratchDir;

TEST_F(ProceduresScene, ValidateRefusesACopyBreakingWhatTheToolStepsNeed) {
    RunResult ok = runSurgeon("validate " + kShipped.string());
    ASSERT_EQ(ok.status, 0) << ok.out;
    const std::string scene = readAll(kShipped);

    struct Case {
        const char* what;
        std::string from, to;  // the first `from` in the file becomes `to`
        std::string key;       // where in `to` the fault's line is
        std::string fault;     // after "Procedures.jsonc:LINE: "
    };
    const std::vector<Case> cases = {
        {"a follow-up binder naming something that is no fill bar", R"("mainScript": "#syringeBar")",
         R"("mainScript": "#stepBar")", R"("mainScript")",
         "object \"syringeDone\": assignEventsScript.mainScript: object \"stepBar\" has no FillBar"},
        {"the saw's sound on an object without an audio source", R"("sawAudioSource": "#sawSound")",
         R"("sawAudioSource": "#sawDust")", R"("sawAudioSource")",
         "object \"sawBar\": FillBar.sawAudioSource: object \"sawDust\" has no AudioSource"},
        {"the saw's dust on an object without particles", R"("SawparticleSystem": "#sawDust")",
         R"("SawparticleSystem": "#sawSound")", R"("SawparticleSystem")",
         "object \"sawBar\": FillBar.SawparticleSystem: object \"sawSound\" has no ParticleSystem"},
        {"a step whose action button is no button", R"("Button": "#actionButton",
        "OnButtonClick": [
          { "target": "#subtitles", "type": "SubtitleManager", "op": "AddSubtitle", "arg": "Now the saw." })",
         R"("Button": "#hud",
        "OnButtonClick": [
          { "target": "#subtitles", "type": "SubtitleManager", "op": "AddSubtitle", "arg": "Now the saw." })",
         R"("Button")", "object \"injectStep\": ButtonEventsAssign.Button: object \"hud\" has no Button"},
        {"a syringe push whose increment is not a number", R"("op": "FilBar", "arg": 0.25)",
         R"("op": "FilBar", "arg": "a quarter")", R"({ "target": "#syringeBar")",
         "object \"pushButton\": Button.onClick[0]: FilBar takes a number, got a string"},
        {"a saw stroke without its increment", R"("op": "FillBarForSaw", "arg": 0.5)", R"("op": "FillBarForSaw")",
         R"({ "target": "#sawBar")",
         "object \"sawButton\": Button.onClick[0]: FillBarForSaw takes a number, but \"arg\" is missing"},
        {"the eyelids started on the eyeball, which has no face handler",
         R"({ "target": "#face", "type": "FaceBlendSHapHandeler", "op": "EyeBlendingDown")",
         R"({ "target": "#eyeBall", "type": "FaceBlendSHapHandeler", "op": "EyeBlendingDown")",
         R"({ "target": "#eyeBall")",
         "object \"level4\": Activity.OnStart[1]: object \"eyeBall\" has no FaceBlendSHapHandeler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t at = scene.find(c.from);
        ASSERT_NE(at, std::string::npos) << "the shipped scene changed";
        const std::string copy = broken(scene, c.from, c.to);
        // Reported at the line of the field's key, of the faulty binding's `{`.
        const std::size_t keyAt = copy.rfind(c.key, at + c.to.size());
        ASSERT_NE(keyAt, std::string::npos);
        const std::string file = write("Procedures.jsonc", copy);
        RunResult run = runSurgeon("validate " + file);
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_EQ(run.out, file + ":" + std::to_string(lineAt(copy, keyAt)) + ": " + c.fault + "\n");
    }
}

// Each copy passes validation: only the level's play finds the fault. The
// input after `pref Level N` plays up to it and checks that the step stopped
// where it should and that the rest of the level still runs.
TEST_F(ProceduresScene, AFaultMetInPlayIsOneLineAndTheLevelGoesOn) {
    const std::string scene = readAll(kShipped);
    const std::string sawStrokes =
        "10 press Hud/SawButton\n20 press Hud/SawButton\n30 press Hud/SawButton\n"
        "40 press Hud/SawButton\n50 press Hud/SawButton\n60 press Hud/SawButton\n"
        "70 press Hud/SawButton\n80 press Hud/SawButton\n90 press Hud/SawButton\n";
    // The third pass fails: the bar stays full and flagged, the count stays,
    // the next stroke empties it silently and the one after fills again.
    const std::string thirdPassStops = sawStrokes +
                                       "95 expect value Hud/SawBar Image fillAmount 1\n"
                                       "95 expect value Hud/SawBar FillBar isBarFilled true\n"
                                       "95 expect value Hud/SawBar FillBar ActiveChildEvent 2\n"
                                       "100 press Hud/SawButton\n"
                                       "100 expect value Hud/SawBar Image fillAmount 0\n"
                                       "110 press Hud/SawButton\n"
                                       "110 expect value Hud/SawBar Image fillAmount 0.5\n"
                                       "110 expect inactive LevelComplete\n";
    // The cutter's step object is wrong: the bar waits full, its button never
    // shows, and the frame loop runs on.
    const std::string cutterStops =
        "60 press Hud/ActionButton\n120 press Hud/ActionButton\n"
        "200 expect value Hud/StepBar Image fillAmount 1\n"
        "200 expect value Hud/StepBar InjectionFillerScript isBarFilled true\n"
        "200 expect inactive Hud/ActionButton\n";

    struct Case {
        const char* what;
        std::string from, to;  // the first `from` in the file becomes `to`
        int level;
        std::string play;   // input lines after the level
        std::string fault;  // the one error line
    };
    const std::vector<Case> cases = {
        {"a saw pass without its binder", R"({ "id": "sawPass2",)",
         R"({ "id": "sawGap", "name": "Gap", "parent": "sawPass0" },
    { "id": "sawPass2",)",
         1, thirdPassStops,
         R"(error: FillBar on "Hud/SawBar": field "parentForSawEvents": "SawEvents/Level1/Gap" has no assignEventsScript)"},
        {"one saw pass too few", R"("name": "Pass2", "parent": "sawPass0")", R"("name": "Pass2", "parent": "sawNone2")",
         1, thirdPassStops,
         R"(error: FillBar on "Hud/SawBar": field "parentForSawEvents": child index 1 of "SawEvents/Level1" (1 children))"},
        {"a saw without its sound", R"("sawAudioSource": "#sawSound")", R"("sawAudioSource": null)", 1,
         "10 press Hud/SawButton\n10 expect value Hud/SawBar Image fillAmount 0.5\n"
         "20 press Hud/SawButton\n30 press Hud/SawButton\n30 expect value Hud/SawBar FillBar ActiveChildEvent 1\n",
         R"(error: FillBar on "Hud/SawBar": field "sawAudioSource": AudioSource reference is empty)"},
        {"the cutter's step object without its button binder",
         R"({ "id": "cutStep", "name": "CutStep", "parent": "level2")",
         R"({ "id": "spare", "name": "Spare", "parent": "level2" },
    { "id": "cutStep", "name": "CutStep", "parent": "tray2")",
         2, cutterStops,
         R"(error: InjectionFillerScript on "Hud/StepBar": field "activityParent": "Levels/Level2/Spare" has no ButtonEventsAssign)"},
        {"no cutter step object", R"({ "id": "cutStep", "name": "CutStep", "parent": "level2")",
         R"({ "id": "cutStep", "name": "CutStep", "parent": "tray2")", 2, cutterStops,
         R"(error: InjectionFillerScript on "Hud/StepBar": field "activityParent": child index 3 of "Levels/Level2" (3 children))"},
        // The gauze carries the target's tag but no button: the forceps stop
        // on it; with the gauze taken away and started again, they go on to
        // the artery.
        {"a target without its action button", R"("tag": "Gauze", "layer": 8)", R"("tag": "Vessel", "layer": 8)", 3,
         "4 pointer 856 432\n20 expect value Levels/Level3/Forceps DragInstrumentsScript isAllowedToMove false\n"
         "20 expect inactive Hud/ActionButton\n25 call Levels/Level3/Gauze SceneObject SetActive false\n"
         "25 call Levels/Level3/Forceps DragInstrumentsScript inti true\n"
         "90 expect active Hud/ActionButton\n",
         R"(error: DragInstrumentsScript on "Levels/Level3/Forceps": field "tagNameOther": "Levels/Level3/Gauze" has no ButtonEventsAssign)"},
        // The face has no expression shape: that one call stops, the eyes
        // close and the scenario completes all the same.
        {"a face without its expression shape", R"("blendShapes": ["Lids", "Relaxed"])", R"("blendShapes": ["Lids"])",
         4, "212 expect active LevelComplete\n",
         R"(error: FaceBlendSHapHandeler on "Levels/Level4/Patient/Face": blend shape index 1 of SkinnedMeshRenderer on "Levels/Level4/Patient/Face" is out of range (1 blend shape))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string copy = broken(scene, c.from, c.to);
        ASSERT_FALSE(copy.empty()) << "the shipped scene changed";
        const std::string file = write("Procedures.jsonc", copy);
        ASSERT_EQ(runSurgeon("validate " + file).status, 0);
        const std::string input = write("play.txt", "pref Level " + std::to_string(c.level) + "\n" + c.play);
        RunResult run = runSurgeon("--headless --scene " + file + " --input " + input + " --frames 220" + prefsArg());
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(countOf(run.out, c.fault + "\n"), 1u) << run.out;
        EXPECT_EQ(countOf(run.out, "error: "), 1u) << "nothing else goes wrong:\n" << run.out;
    }
}

// What the input files cannot read, played in process on the shipped scene:
// the saw's sound and dust, and the blend weights of the face level.
class ProceduresPlay : public EngineTest {
protected:
    void start(int level) {
        prefs.setInt("Level", level);
        ASSERT_TRUE(load(readAll(kShipped)));
        frames(2);  // the level is switched on in frame 2
        ASSERT_EQ(count("level " + std::to_string(level)), 1);
    }
    void stroke() { callBound(component<FillBar>("SawBar"), "FillBarForSaw", surgerytest::floatArg(0.5f)); }
};

TEST_F(ProceduresPlay, TheSawRunsFromTheFirstStrokeUntilTheLastPassStopsIt) {
    start(1);
    auto& sound = component<AudioSource>("SawSound");
    auto& dust = component<ParticleSystem>("SawDust");
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_FALSE(dust.isPlaying());
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        for (int i = 0; i < 3; ++i) {
            stroke();
            frames(1);
            if (pass < 2 || i < 2) {
                EXPECT_TRUE(sound.isPlaying()) << "the bar never stops them itself";
                EXPECT_TRUE(dust.isPlaying());
            }
        }
        EXPECT_EQ(component<FillBar>("SawBar").ActiveChildEvent, pass + 1);
    }
    EXPECT_FALSE(sound.isPlaying()) << "the last pass's events stop the saw";
    EXPECT_FALSE(dust.isPlaying());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ProceduresPlay, TheEyesCloseFromTenByTheFrameTimeAndRestOnTheScenarioStep) {
    start(4);
    auto& lids = component<SkinnedMeshRenderer>("Face");
    auto& eyes = component<SkinnedMeshRenderer>("EyeBall");
    EXPECT_EQ(lids.getBlendShapeWeight(1), 40.f) << "the expression is set at once";
    // Each running frame multiplies the weight by 1 + dt in 32-bit floats; the
    // frame on which it reaches 100 is set too, and is the last.
    EXPECT_EQ(lids.getBlendShapeWeight(0), 0.f) << "started in frame 2, grown from frame 3";
    EXPECT_TRUE(component<FaceBlendSHapHandeler>("Face").isRunning());
    float expected = 10;
    int running = 0;
    while (component<FaceBlendSHapHandeler>("Face").isRunning()) {
        ASSERT_LT(running, 200) << "the lids never reached 100";
        expected = expected + kDt * expected;
        frames(1);
        ++running;
        EXPECT_EQ(lids.getBlendShapeWeight(0), expected);
        EXPECT_EQ(eyes.getBlendShapeWeight(0), expected) << "both started from 10 on the same frame";
    }
    EXPECT_GE(expected, 100.f);
    EXPECT_LT(expected / (1 + kDt), 100.f) << "it stopped on the first frame at 100 or more";
    // 10 * (61/60)^n passes 100 at n = 140 (ln 10 / ln(61/60) = 139.3).
    EXPECT_EQ(running, 140);
    EXPECT_EQ(lids.getBlendShapeWeight(1), 40.f) << "the lids leave the expression alone";

    // The scenario step, 3 s after the level began: the eyeballs rest, the
    // lids stay closed.
    frames(181 - 2 - running);
    EXPECT_EQ(eyes.getBlendShapeWeight(0), expected);
    frames(1);
    EXPECT_EQ(eyes.getBlendShapeWeight(0), 0.f);
    EXPECT_EQ(lids.getBlendShapeWeight(0), expected);
    frames(30);
    EXPECT_TRUE(object("LevelComplete").activeInHierarchy());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
