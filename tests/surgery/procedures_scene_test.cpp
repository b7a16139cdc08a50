// The procedures demo scene (fill bars, the self-filling step bar, a dragged
// instrument, the face): a copy that breaks what those behaviours need from
// the scene or from one of its level files is refused, with the file, the
// line and the behaviour's field; what only the running game can find stops
// that one step with one error line naming the behaviour, its object and the
// field, and the frame loop goes on. What the levels' input files cannot read
// (sounds, particles, blend weights) is played in process.
#include <algorithm>
#include <string>
#include <vector>

#include "app/RunnerSupport.h"
#include "core/RegisterBehaviours.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "engine/scene/ShippedScenes.h"
#include "platform/Audio.h"
#include "platform/Blend.h"
#include "platform/Effects.h"
#include "surgery/FaceBlend.h"
#include "surgery/FillBar.h"
#include "surgery/SurgeryScene.h"

namespace {

const std::filesystem::path kShipped = kContent / "scenes/Procedures.jsonc";
const std::string kScene = "scenes/Procedures.jsonc";

class ProceduresScene : public ::testing::Test {
protected:
    ProceduresScene() { engine::registerTypes(&registerGameBehaviours); }
};

TEST_F(ProceduresScene, ValidateRefusesACopyBreakingWhatTheToolStepsNeed) {
    RunResult ok = runSurgeon("validate " + kShipped.string());
    ASSERT_EQ(ok.status, 0) << ok.out;

    struct Case {
        const char* what;
        std::string file;      // the content file edited: the scene, or one of its level files
        std::string from, to;  // the first `from` in it becomes `to`
        std::string key;       // where in `to` the fault's line is
        std::string fault;     // after "FILE:LINE: "
    };
    const std::string level0 = "levels/procedures/level0.jsonc", level2 = "levels/procedures/level2.jsonc",
                      level4 = "levels/procedures/level4.jsonc";
    const std::vector<Case> cases = {
        {"a follow-up binder naming something that is no fill bar", level0, R"("mainScript": "#/syringeBar")",
         R"("mainScript": "#/stepBar")", R"("mainScript")",
         "object \"level0/syringeDone\": assignEventsScript.mainScript: object \"stepBar\" has no FillBar"},
        {"the saw's sound on an object without an audio source", kScene, R"("sawAudioSource": "#sawSound")",
         R"("sawAudioSource": "#sawDust")", R"("sawAudioSource")",
         "object \"sawBar\": FillBar.sawAudioSource: object \"sawDust\" has no AudioSource"},
        {"the saw's dust on an object without particles", kScene, R"("SawparticleSystem": "#sawDust")",
         R"("SawparticleSystem": "#sawSound")", R"("SawparticleSystem")",
         "object \"sawBar\": FillBar.SawparticleSystem: object \"sawSound\" has no ParticleSystem"},
        {"a step whose action button is no button", level2, R"("Button": "#/hud/actionButton",
        "OnButtonClick": [
          { "target": "#/hud/subtitles", "type": "SubtitleManager", "op": "AddSubtitle", "arg": "Now the saw." })",
         R"("Button": "#/hud",
        "OnButtonClick": [
          { "target": "#/hud/subtitles", "type": "SubtitleManager", "op": "AddSubtitle", "arg": "Now the saw." })",
         R"("Button")", "object \"level2/injectStep\": ButtonEventsAssign.Button: object \"hud\" has no Button"},
        {"a syringe push whose increment is not a number", kScene, R"("op": "FilBar", "arg": 0.25)",
         R"("op": "FilBar", "arg": "a quarter")", R"("arg")",
         "object \"pushButton\": Button.onClick[0]: FilBar takes a number, got a string"},
        {"a saw stroke without its increment", kScene, R"("op": "FillBarForSaw", "arg": 0.5)", R"("op": "FillBarForSaw")",
         R"({ "target": "#sawBar")",
         "object \"sawButton\": Button.onClick[0]: FillBarForSaw takes a number, but \"arg\" is missing"},
        {"the eyelids started on the eyeball, which has no face handler", level4,
         R"({ "target": "#face", "type": "FaceBlendSHapHandeler", "op": "EyeBlendingDown")",
         R"({ "target": "#eyeBall", "type": "FaceBlendSHapHandeler", "op": "EyeBlendingDown")", R"("type")",
         "object \"level4\": Activity.OnStart[1]: object \"level4/eyeBall\" has no FaceBlendSHapHandeler"},
        {"a level's second object under the syringe bar's per-level parent", level0,
         R"("name": "Level0", "parent": "/syringeEvents")", R"("name": "Level0", "parent": "/syringeEvents" },
    { "id": "again", "parent": "/syringeEvents")",
         R"("id": "again")",
         "object \"level0/again\": level 0 places a second object under per-level parent object "
         "\"syringeEvents\" (the first is object \"level0/syringeDone\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenetest::Edited edited;
        ASSERT_TRUE(edited.make(kScene, c.file, c.from, c.to)) << "the shipped scene changed";
        std::vector<std::string> errs;
        EXPECT_FALSE(edited.parse(errs));
        const std::string placed =
            c.file == kScene ? "" : " (placed at " + kScene + ":" + std::to_string(edited.sceneLineOf(c.file)) + ")";
        // Reported at the line of the field's key, or of the faulty binding's `{`.
        EXPECT_EQ(errs, std::vector<std::string>{c.file + ":" + std::to_string(edited.lineOf(c.key)) + ": " + c.fault +
                                                 placed});
    }
}

// Each copy passes the check: only the level's play finds the fault. The
// input after `pref Level N` plays up to it and checks that the step stopped
// where it should and that the rest of the level still runs.
TEST_F(ProceduresScene, AFaultMetInPlayIsOneLineAndTheLevelGoesOn) {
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
        std::string file;      // the content file edited
        std::string from, to;  // the first `from` in it becomes `to`
        int level;
        std::string play;   // input lines after the level
        std::string fault;  // the one error line
    };
    const std::string level1 = "levels/procedures/level1.jsonc", level2 = "levels/procedures/level2.jsonc";
    const std::vector<Case> cases = {
        {"a saw pass without its binder", level1, R"({ "id": "pass2",)",
         R"({ "id": "gap", "name": "Gap", "parent": "pass0" },
    { "id": "pass2",)",
         1, thirdPassStops,
         R"(error: FillBar on "Hud/SawBar": field "parentForSawEvents": "SawEvents/Level1/Gap" has no assignEventsScript)"},
        {"one saw pass too few", level1, R"("name": "Pass2", "parent": "pass0")", R"("name": "Pass2", "parent": "pass1")",
         1, thirdPassStops,
         R"(error: FillBar on "Hud/SawBar": field "parentForSawEvents": child index 1 of "SawEvents/Level1" (1 children))"},
        {"a saw without its sound", kScene, R"("sawAudioSource": "#sawSound")", R"("sawAudioSource": null)", 1,
         "10 press Hud/SawButton\n10 expect value Hud/SawBar Image fillAmount 0.5\n"
         "20 press Hud/SawButton\n30 press Hud/SawButton\n30 expect value Hud/SawBar FillBar ActiveChildEvent 1\n",
         R"(error: FillBar on "Hud/SawBar": field "sawAudioSource": AudioSource reference is empty)"},
        {"the cutter's step object without its button binder", level2,
         R"({ "id": "cutStep", "name": "CutStep", "parent": "level")",
         R"({ "id": "spare", "name": "Spare", "parent": "level" },
    { "id": "cutStep", "name": "CutStep", "parent": "tray")",
         2, cutterStops,
         R"(error: InjectionFillerScript on "Hud/StepBar": field "activityParent": "Levels/Level2/Spare" has no ButtonEventsAssign)"},
        {"no cutter step object", level2, R"({ "id": "cutStep", "name": "CutStep", "parent": "level")",
         R"({ "id": "cutStep", "name": "CutStep", "parent": "tray")", 2, cutterStops,
         R"(error: InjectionFillerScript on "Hud/StepBar": field "activityParent": child index 3 of "Levels/Level2" (3 children))"},
        // The gauze carries the target's tag but no button: the forceps stop
        // on it; with the gauze taken away and started again, they go on to
        // the artery.
        {"a target without its action button", "levels/procedures/level3.jsonc", R"("tag": "Gauze", "layer": 8)",
         R"("tag": "Vessel", "layer": 8)", 3,
         "4 pointer 856 432\n20 expect value Levels/Level3/Forceps DragInstrumentsScript isAllowedToMove false\n"
         "20 expect inactive Hud/ActionButton\n25 call Levels/Level3/Gauze SceneObject SetActive false\n"
         "25 call Levels/Level3/Forceps DragInstrumentsScript inti true\n"
         "90 expect active Hud/ActionButton\n",
         R"(error: DragInstrumentsScript on "Levels/Level3/Forceps": field "tagNameOther": "Levels/Level3/Gauze" has no ButtonEventsAssign)"},
        // The face has no expression shape: that one call stops, the eyes
        // close and the scenario completes all the same.
        {"a face without its expression shape", "levels/procedures/level4.jsonc", R"("blendShapes": ["Lids", "Relaxed"])",
         R"("blendShapes": ["Lids"])", 4, "212 expect active LevelComplete\n",
         R"(error: FaceBlendSHapHandeler on "Levels/Level4/Patient/Face": blend shape index 1 of SkinnedMeshRenderer on "Levels/Level4/Patient/Face" is out of range (1 blend shape))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenetest::Edited edited;
        ASSERT_TRUE(edited.make(kScene, c.file, c.from, c.to)) << "the shipped scene changed";
        std::vector<std::string> errs;
        engine::SceneFilePtr plan = edited.parse(errs);
        ASSERT_TRUE(plan) << ::testing::PrintToString(errs);
        engine::Engine engine;
        engine::InMemoryPreferenceStore store;
        engine.setPreferences(&store);
        const scenetest::Played run =
            scenetest::playInput(engine, store, *plan, "pref Level " + std::to_string(c.level) + "\n" + c.play, 220);
        engine.setPreferences(nullptr);
        EXPECT_TRUE(run.failures.empty()) << ::testing::PrintToString(run.failures);
        EXPECT_EQ(run.count(c.fault), 1u) << ::testing::PrintToString(run.lines);
        EXPECT_EQ(run.errorCount(), 1u) << "nothing else goes wrong:\n" << ::testing::PrintToString(run.lines);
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
