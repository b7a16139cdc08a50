// Opening the chest step by step: each touch opens one blend shape and brings
// up the next collider, the last fires the completion once, and later
// touches of a used collider do nothing.
#include "surgery/Chest.h"

#include <string>

#include "SurgeryScene.h"
#include "platform/Blend.h"

namespace {

using surgerytest::hit;
using surgerytest::kProbeObject;

// A chest of `colliders` steps, collider 0 on; the mesh has `shapes` shapes.
std::string chestScene(int colliders, int shapes) {
    std::string list, objects, names;
    for (int i = 0; i < shapes; ++i) names += (i ? ", \"cut" : "\"cut") + std::to_string(i) + "\"";
    for (int i = 0; i < colliders; ++i) {
        const std::string n = std::to_string(i);
        list += (i ? ", \"#c" : "\"#c") + n + "\"";
        objects +=
            R"(,
  { "id": "c)" +
            n + R"(", "name": "Collider)" + n + R"(", "tag": "chest", "active": )" + (i == 0 ? "true" : "false") +
            R"(, "components": { "ChestOpenEvents": { "chestCaster": "#caster", "PlayerskinnedMeshRenderer": "#mesh" } } })";
    }
    return R"({ "objects": [ )" + std::string(kProbeObject) + R"(,
  { "id": "mesh", "name": "ChestSkin", "components": { "SkinnedMeshRenderer": { "blendShapes": [)" +
           names + R"(] } } },
  { "id": "caster", "name": "Chest", "components": { "ChestCaster": { "chestcollider": [)" +
           list + R"(], "chestOpenEventComplete": )" + hit(1) + R"( } } })" + objects + " ] }";
}

class Chest : public EngineTest {
protected:
    void SetUp() override { surgerytest::registerProbe(); }
    ChestCaster& caster() { return component<ChestCaster>("Chest"); }
    SkinnedMeshRenderer& mesh() { return component<SkinnedMeshRenderer>("ChestSkin"); }
    int completions() { return component<surgerytest::HitProbe>("Probe").count(1); }
    // What a ray does when it hits collider i: one call, then the frame ends.
    void touch(int i) {
        callBound(component<ChestOpenEvents>("Collider" + std::to_string(i)), "Destroy");
        e.frame(kDt);
    }
    bool exists(const std::string& name) {
        for (SceneObject* o : e.objects())
            if (o->name() == name && !o->destroyQueued()) return true;
        return false;
    }
};

TEST_F(Chest, EachTouchOpensOneStepAndTheLastCompletesOnce) {
    for (int n : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(n) + " colliders");
        ASSERT_TRUE(load(chestScene(n, n)));
        e.frame(kDt);
        for (int k = 0; k < n; ++k) {
            SCOPED_TRACE("step " + std::to_string(k));
            touch(k);
            EXPECT_EQ(mesh().getBlendShapeWeight(k), 100);
            for (int j = k + 1; j < n; ++j) EXPECT_EQ(mesh().getBlendShapeWeight(j), 0) << "shape " << j;
            if (k < n - 1) {
                EXPECT_EQ(caster().colliderIndex, k + 1);
                EXPECT_FALSE(exists("Collider" + std::to_string(k))) << "a used collider goes";
                EXPECT_TRUE(object("Collider" + std::to_string(k + 1)).activeSelf()) << "the next comes up";
                EXPECT_EQ(completions(), 0);
            } else {
                EXPECT_EQ(caster().colliderIndex, k) << "the last step moves no further";
                EXPECT_TRUE(exists("Collider" + std::to_string(k))) << "the last collider stays";
                EXPECT_EQ(completions(), 1);
            }
        }
        // The rays go on touching the last collider every frame.
        for (int i = 0; i < 5; ++i) touch(n - 1);
        EXPECT_EQ(completions(), 1);
        EXPECT_TRUE(caster().completed());
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

TEST_F(Chest, RepeatedTouchesInOneFrameOpenOneStep) {
    ASSERT_TRUE(load(chestScene(3, 3)));
    e.frame(kDt);
    // Collider 0 lives until the end of the frame: both rays may hit it.
    ChestOpenEvents& first = component<ChestOpenEvents>("Collider0");
    callBound(first, "Destroy");
    callBound(first, "Destroy");
    EXPECT_EQ(caster().colliderIndex, 1);
    EXPECT_EQ(mesh().getBlendShapeWeight(1), 0);
    EXPECT_FALSE(object("Collider1").destroyQueued());
}

TEST_F(Chest, TheCompletionFiresOnceWhoeverCallsIt) {
    ASSERT_TRUE(load(chestScene(1, 1)));
    e.frame(kDt);
    callBound(caster(), "Cheastcomplete");
    callBound(caster(), "Cheastcomplete");
    touch(0);
    EXPECT_EQ(completions(), 1);
}

TEST_F(Chest, AStepPastTheMeshsShapesIsOneFaultLineAndTheChestStaysWhole) {
    // Three colliders but two shapes: the third step has no shape to open.
    ASSERT_TRUE(load(chestScene(3, 2)));
    e.frame(kDt);
    touch(0);
    touch(1);
    touch(2);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("blend shape index 2"), std::string::npos) << errors[0];
    EXPECT_EQ(completions(), 0);
    EXPECT_TRUE(exists("Collider2"));
    frames(3);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(Chest, AColliderWithoutItsCasterIsOneFaultLineAndStaysUsable) {
    std::string s = chestScene(2, 2);
    s.replace(s.find(R"("chestCaster": "#caster")"), 24, R"("chestCaster": null)");
    ASSERT_TRUE(load(s));
    e.frame(kDt);
    touch(0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("ChestOpenEvents on \"Collider0\": field \"chestCaster\""), std::string::npos)
        << errors[0];
    EXPECT_TRUE(component<ChestOpenEvents>("Collider0").calledOnce) << "stopped before the step was used";
    EXPECT_EQ(mesh().getBlendShapeWeight(0), 0);
}

}  // namespace
