// Eyeball, eyelid and face-expression animation on the blend shapes of the
// character's own mesh: exponential growth to 100, the negative eyelid run
// that never stops, restarts, resets, and faults in the mesh's data.
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Blend.h"
#include "surgery/FaceBlend.h"

namespace {

// One frame at this rate multiplies a running weight by 1.02, the factor behind the frame counts
// below.
constexpr float k50Fps = 0.02f;

Value number(float f) {
    Value v;
    v.kind = Value::Kind::Float;
    v.f = f;
    return v;
}

class FaceScene : public EngineTest {
protected:
    // Shape 0 is the animated one on every mesh, and shape 1 of "Face" is the expression, starting
    // at 5 so that an unwanted write shows. "Bare" has no mesh and "Narrow" lacks the expression
    // shape; they serve the two fault tests.
    FaceScene() {
        EXPECT_TRUE(load(R"({ "objects": [
          { "id": "eye", "name": "Eye", "components": {
              "SkinnedMeshRenderer": { "blendShapes": ["Look"] }, "EyeBallBlendScript": {} } },
          { "id": "face", "name": "Face", "components": {
              "SkinnedMeshRenderer": { "blendShapes": ["Lids", "Smile"], "weights": [0, 5] },
              "FaceBlendSHapHandeler": {} } },
          { "id": "bare", "name": "Bare", "components": { "FaceBlendSHapHandeler": {} } },
          { "id": "narrow", "name": "Narrow", "components": {
              "SkinnedMeshRenderer": { "blendShapes": ["Lids"] }, "FaceBlendSHapHandeler": {} } },
          { "id": "button", "name": "Button", "components": { "Button": { "onClick": [
              { "target": "#face", "type": "FaceBlendSHapHandeler", "op": "EyeBlendingUp", "arg": 30 },
              { "target": "#face", "type": "FaceBlendSHapHandeler", "op": "FaceBlendShapControl", "arg": 55 },
              { "target": "#eye", "type": "EyeBallBlendScript", "op": "BlendEyeBalls", "arg": 10 } ] } } } ] })"));
        frames(1);  // past the first-frame hooks
    }
    SkinnedMeshRenderer& mesh(const char* name) { return component<SkinnedMeshRenderer>(name); }
    float weight(const char* name, int shape = 0) { return mesh(name).getBlendShapeWeight(shape); }
};

// The two animated shapes, each with its own start operation; both grow alike.
struct Animated {
    const char* object;
    const char* type;
    const char* start;
};
// The eyelids take part through EyeBlendingDown, which grows towards 100 as the eyeball does.
// EyeBlendingUp runs into the negative and has a test of its own.
const Animated kAnimated[] = {
    {"Eye", "EyeBallBlendScript", "BlendEyeBalls"},
    {"Face", "FaceBlendSHapHandeler", "EyeBlendingDown"},
};

// Finds the behaviour by its registered name, because the table holds types as text. The result is
// dereferenced unchecked, so the object must carry that type.
Behaviour& animator(SceneObject& o, const char* type) { return *o.findBehaviour(typeRegistry().find(type)); }

TEST_F(FaceScene, AtFiftyFramesASecondTheWeightPassesOneHundredOnTheFrameTheGrowthImplies) {
    struct Row {
        float start;
        int passesOnFrame;
    };
    // The frame is the smallest n for which start * 1.02^n reaches 100. From 10, 116 frames give
    // about 99.4 and the 117th about 101.4. A start of 100 still runs one frame, to 102, because
    // the limit is tested after the growth.
    for (const Animated& a : kAnimated)
        for (const Row& r : {Row{1, 233}, Row{10, 117}, Row{99.f, 1}, Row{100.f, 1}}) {
            SCOPED_TRACE(std::string(a.start) + " " + std::to_string(r.start));
            callBound(animator(object(a.object), a.type), a.start, number(r.start));
            // Begins with the start value and not the mesh's weight, which the start operation
            // leaves as it was until the first frame.
            float before = r.start;
            for (int frame = 1; frame < r.passesOnFrame; ++frame) {
                e.frame(k50Fps);
                ASSERT_LT(weight(a.object), 100.f) << "frame " << frame;
                ASSERT_GT(weight(a.object), before) << "frame " << frame;
                before = weight(a.object);
            }
            e.frame(k50Fps);
            // The frame that passes 100 still writes its full product: from 99 the weight ends at
            // 100.98, not at 100.
            const float last = weight(a.object);
            EXPECT_GE(last, 100.f) << "passes on frame " << r.passesOnFrame;
            EXPECT_FLOAT_EQ(last, before * 1.02f) << "set on the stopping frame too, unclamped";
            frames(20, k50Fps);
            EXPECT_EQ(weight(a.object), last) << "stopped after that frame";
        }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(FaceScene, EachFrameMultipliesTheWeightByOnePlusTheFrameTimeAndAStartOfZeroNeverMoves) {
    for (const Animated& a : kAnimated) {
        SCOPED_TRACE(a.start);
        callBound(animator(object(a.object), a.type), a.start, number(2));
        EXPECT_EQ(weight(a.object), 0.f) << "the weight is set by the frames, not by the start";
        // The growth is 1 + dt per frame, whatever the rate: 2 * 1.1 = 2.2, then 2.2 * 1.5 = 3.3.
        e.frame(0.1f);
        EXPECT_FLOAT_EQ(weight(a.object), 2.2f);
        e.frame(0.5f);
        EXPECT_FLOAT_EQ(weight(a.object), 3.3f);

        // Zero times any factor stays zero, so the first frame brings the weight from 3.3 to 0 and
        // the limit of 100 is never reached. That is why both animations still count as running
        // below.
        callBound(animator(object(a.object), a.type), a.start, number(0));
        for (int i = 0; i < 1000; ++i) e.frame(k50Fps);
        EXPECT_EQ(weight(a.object), 0.f);
    }
    EXPECT_TRUE(component<EyeBallBlendScript>("Eye").isRunning()) << "still running, for ever";
    EXPECT_TRUE(component<FaceBlendSHapHandeler>("Face").isRunning());
}

TEST_F(FaceScene, OpeningTheEyelidsFallsEverMoreNegativeUntilStoppedOrReset) {
    auto& face = component<FaceBlendSHapHandeler>("Face");
    struct Row {
        const char* end;
        bool weightKept;  // the stop keeps the weight; the reset sets it to 0
    };
    // The second round begins with the large negative weight that the first stop left behind. Its
    // first frame must again give -30 * (1 + kDt), so the start value replaces the old one.
    for (const Row& r : {Row{"EyeBlendingStop", true}, Row{"RestEyes", false}}) {
        SCOPED_TRACE(r.end);
        callBound(face, "EyeBlendingUp", number(30));
        e.frame(kDt);
        EXPECT_FLOAT_EQ(weight("Face"), -30 * (1 + kDt));
        float before = weight("Face");
        // The weight falls on every frame and so moves away from the limit of 100. Only a stop or
        // a reset ends this run.
        for (int i = 0; i < 600; ++i) {
            e.frame(kDt);
            ASSERT_LT(weight("Face"), before) << "frame " << i;
            before = weight("Face");
        }
        EXPECT_TRUE(face.isRunning()) << "ten seconds on, and no end by itself";
        callBound(face, r.end);
        EXPECT_FALSE(face.isRunning());
        const float held = r.weightKept ? before : 0.f;
        EXPECT_EQ(weight("Face"), held);
        // More frames after the end show that nothing goes on writing the weight in the
        // background.
        frames(30);
        EXPECT_EQ(weight("Face"), held);
    }
    EXPECT_EQ(weight("Face", 1), 5.f) << "the expression is left alone";
}

TEST_F(FaceScene, StartingAgainWhileRunningRestartsFromTheNewValue) {
    for (const Animated& a : kAnimated) {
        SCOPED_TRACE(a.start);
        Behaviour& b = animator(object(a.object), a.type);
        callBound(b, a.start, number(1));
        // 150 frames bring the weight from 1 to about 19.5. It is then above the new start of 10,
        // so a restart is plainly told from a run that carries on.
        frames(150, k50Fps);
        ASSERT_GT(weight(a.object), 10.f);
        callBound(b, a.start, number(10));
        e.frame(k50Fps);
        EXPECT_FLOAT_EQ(weight(a.object), 10.2f);
        // With the frame before, this makes 116 frames from 10, at about 99.4; the next is the
        // 117th and passes 100. An old run still going beside the new one would upset this count.
        frames(115, k50Fps);
        EXPECT_LT(weight(a.object), 100.f) << "a fresh 117-frame run from 10";
        e.frame(k50Fps);
        EXPECT_GE(weight(a.object), 100.f);
    }
}

TEST_F(FaceScene, ResettingTheEyeballStopsItAtZero) {
    auto& eye = component<EyeBallBlendScript>("Eye");
    callBound(eye, "BlendEyeBalls", number(5));
    frames(10, k50Fps);
    ASSERT_GT(weight("Eye"), 5.f);
    callBound(eye, "RestEyes");
    // Read before any frame has run: the reset writes the zero itself and does not leave it to the
    // next frame.
    EXPECT_EQ(weight("Eye"), 0.f);
    frames(10, k50Fps);
    EXPECT_EQ(weight("Eye"), 0.f);
    EXPECT_FALSE(eye.isRunning());
}

TEST_F(FaceScene, TheExpressionIsSetAtOnceAndLeavesTheEyelidsRunning) {
    auto& face = component<FaceBlendSHapHandeler>("Face");
    callBound(face, "EyeBlendingDown", number(1));
    frames(50, k50Fps);
    const float lids = weight("Face");
    // Two of the values lie outside 0 to 100, to show that the expression is not clamped. No frame
    // passes in this loop, so the eyelid weight must afterwards be exactly what it was.
    for (float faceWeight : {42.f, -20.f, 250.f}) {
        callBound(face, "FaceBlendShapControl", number(faceWeight));
        EXPECT_EQ(weight("Face", 1), faceWeight) << "at once, and passed on unchanged";
    }
    EXPECT_EQ(weight("Face"), lids);
    EXPECT_TRUE(face.isRunning());
    e.frame(k50Fps);
    EXPECT_FLOAT_EQ(weight("Face"), lids * 1.02f);
    EXPECT_EQ(weight("Face", 1), 250.f);
}

TEST_F(FaceScene, ScenarioEventsReachTheOperationsByName) {
    // One click runs all three bindings. Only the expression shows at once; the two animations
    // wait for the next frame, whose 0.5 s gives -30 * 1.5 = -45 and 10 * 1.5 = 15.
    ASSERT_TRUE(component<Button>("Button").click());
    EXPECT_EQ(weight("Face", 1), 55.f);
    e.frame(0.5f);
    EXPECT_FLOAT_EQ(weight("Face"), -45.f);
    EXPECT_FLOAT_EQ(weight("Eye"), 15.f);
}

TEST_F(FaceScene, AMissingMeshIsOneFaultAndTheAnimationStillRunsItsCourse) {
    auto& bare = component<FaceBlendSHapHandeler>("Bare");
    callBound(bare, "EyeBlendingDown", number(10));
    // The run counts on its own value and not on the mesh's, so without a mesh it still ends on
    // frame 117, as the start of 10 does above.
    frames(116, k50Fps);
    EXPECT_TRUE(bare.isRunning());
    e.frame(k50Fps);
    EXPECT_FALSE(bare.isRunning()) << "stops on the frame it would have";
    // Two more operations that need the mesh. The list compared next still holds one line, so the
    // fault is reported once and not per frame or per call.
    callBound(bare, "FaceBlendShapControl", number(3));
    callBound(bare, "RestEyes");
    EXPECT_EQ(
        errors,
        (std::vector<std::string>{"FaceBlendSHapHandeler on \"Bare\": no SkinnedMeshRenderer on its own object"}));

    // Found on the next use once it is there.
    object("Bare").addComponent<SkinnedMeshRenderer>([](SkinnedMeshRenderer& m) { m.blendShapes = {"Lids"}; });
    callBound(bare, "EyeBlendingDown", number(10));
    e.frame(k50Fps);
    EXPECT_FLOAT_EQ(weight("Bare"), 10.2f);
    // Still the single line from before: using the mesh that was added later reports nothing new.
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(FaceScene, AnExpressionShapeTheMeshLacksStopsThatStepOnly) {
    auto& narrow = component<FaceBlendSHapHandeler>("Narrow");
    callBound(narrow, "EyeBlendingDown", number(10));
    e.frame(k50Fps);
    // The mesh has shape 0 only, while the expression is shape 1. The fault comes from the call
    // itself, before another frame runs.
    callBound(narrow, "FaceBlendShapControl", number(70));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "FaceBlendSHapHandeler on \"Narrow\": blend shape index 1 of SkinnedMeshRenderer on \"Narrow\" is out of "
              "range (1 blend shape)");
    // The second frame of the eyelid run takes 10.2 to 10.404, so the failed expression call
    // neither stopped the run nor restarted it.
    e.frame(k50Fps);
    EXPECT_FLOAT_EQ(weight("Narrow"), 10.2f * 1.02f) << "the eyelids go on";
}

}  // namespace
