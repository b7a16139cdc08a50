// The headless model of skinned meshes: blend-shape names and weights from
// scene data, weights kept as given, and indices outside the mesh as faults.
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Internals.h"
#include "platform/Blend.h"

namespace {

// Loads small JSON scenes holding one skinned mesh and checks its blend-shape lookups and weights
// through the component, with no drawing involved. Each test calls load first and fetches the
// renderer by object name afterwards; names turn into indices, and the weights are then read and
// set by index. Faults are compared as whole lines in the fixture's errors list, except where a
// scene is refused outright and the caller's own list takes the message.
class Blend : public EngineTest {};

TEST_F(Blend, ShapesAreFoundByNameAndStartAtTheirSceneWeights) {
    ASSERT_TRUE(load(R"({ "objects": [ { "id": "m", "name": "Chest", "components": { "SkinnedMeshRenderer": {
        "blendShapes": ["Open0", "Open1", "Open2", "Open1"], "weights": [10, -4.5] } } } ] })"));
    SkinnedMeshRenderer& m = component<SkinnedMeshRenderer>("Chest");
    EXPECT_EQ(m.blendShapeCount(), 4);
    struct Row {
        const char* name;
        int index;
        float weight;
    };
    // The scene gives two weights for four shapes, so Open2 at index 2 has none and reads 0. Open1
    // is listed at 1 and 3, and the lookup must return the first, 1.
    for (const Row& r : {Row{"Open0", 0, 10}, Row{"Open1", 1, -4.5f}, Row{"Open2", 2, 0}}) {
        EXPECT_EQ(m.blendShapeIndex(r.name), r.index) << r.name;
        EXPECT_EQ(m.getBlendShapeWeight(r.index), r.weight) << r.name;
    }
    // Index 3 is the second Open1, which a lookup by name does not return, so its weight is read
    // by number.
    EXPECT_EQ(m.getBlendShapeWeight(3), 0.f) << "past the given weights, a shape starts at 0";
    EXPECT_EQ(m.blendShapeIndex("open0"), -1) << "names match exactly";
    EXPECT_EQ(m.blendShapeIndex(""), -1);
}

TEST_F(Blend, WeightsAreKeptExactlyAsGiven) {
    ASSERT_TRUE(load(R"({ "objects": [ { "id": "m", "name": "Face", "components": { "SkinnedMeshRenderer": {
        "blendShapes": ["Lids", "Smile"] } } } ] })"));
    SkinnedMeshRenderer& m = component<SkinnedMeshRenderer>("Face");
    // The values go below 0 and above 100 on purpose: a clamp to that range would turn 100.9 into
    // 100, and rounding would lose the fraction. The comparison is exact for the same reason.
    for (float w : {0.f, 100.f, 100.9f, 1e6f, -30.5f, -1e30f}) {
        m.setBlendShapeWeight(1, w);
        EXPECT_EQ(m.getBlendShapeWeight(1), w);
        EXPECT_EQ(m.getBlendShapeWeight(0), 0.f) << "each shape keeps its own";
    }
}

TEST_F(Blend, AnIndexOutsideTheMeshStopsTheStepWithOneLine) {
    ASSERT_TRUE(load(R"({ "objects": [ { "id": "m", "name": "Face", "components": { "SkinnedMeshRenderer": {
        "blendShapes": ["Lids", "Smile"], "weights": [7, 8] } } } ] })"));
    SkinnedMeshRenderer& m = component<SkinnedMeshRenderer>("Face");
    // With two shapes the valid indices are 0 and 1, so -1 and 2 are the nearest wrong ones on
    // each side.
    for (int index : {-1, 2, 3, 1 << 30}) {
        SCOPED_TRACE(index);
        // Without this, the line left by the previous index would make the count below 2.
        errors.clear();
        bool after = false;
        engine::guardedStep(&m, [&] {
            m.setBlendShapeWeight(index, 50);
            after = true;
        });
        // The setter and the getter fail with the same text for the same component, so two faulty
        // steps must leave one line. Both share the flag, which stays false only if neither got
        // past its call.
        engine::guardedStep(&m, [&] {
            (void)m.getBlendShapeWeight(index);
            after = true;
        });
        EXPECT_FALSE(after) << "the step stops there";
        ASSERT_EQ(errors.size(), 1u) << "the same fault is told once";
        EXPECT_EQ(errors[0], "SkinnedMeshRenderer on \"Face\": blend shape index " + std::to_string(index) +
                                 " of SkinnedMeshRenderer on \"Face\" is out of range (2 blend shapes)");
    }
    // The refused writes of 50 must leave the scene's weights 7 and 8 untouched.
    EXPECT_EQ(m.getBlendShapeWeight(0), 7.f);
    EXPECT_EQ(m.getBlendShapeWeight(1), 8.f);
}

TEST_F(Blend, MoreWeightsThanShapesIsAFaultOfTheSceneData) {
    ASSERT_TRUE(load(R"({ "objects": [ { "id": "m", "name": "Eye", "components": { "SkinnedMeshRenderer": {
        "blendShapes": ["Look"], "weights": [1, 2, 3] } } } ] })"));
    // The load above still succeeds: a surplus of weights is reported, but the scene stays usable
    // with the first weight kept and 2 and 3 dropped.
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "SkinnedMeshRenderer on \"Eye\": field \"weights\": 3 weights for 1 blend shape; the extra "
                          "ones are dropped"}));
    SkinnedMeshRenderer& m = component<SkinnedMeshRenderer>("Eye");
    EXPECT_EQ(m.getBlendShapeWeight(0), 1.f);
    EXPECT_EQ(m.weights.size(), 1u);
}

TEST_F(Blend, AShapeListOfTheWrongKindIsRefusedWithItsLine) {
    std::vector<std::string> errs;
    // The line breaks inside the text matter: the wrong entry, a number among names, stands on its
    // third line, which the message must name.
    EXPECT_FALSE(e.loadSceneText(R"({ "objects": [ { "id": "m", "name": "Eye", "components": {
        "SkinnedMeshRenderer": { "blendShapes": ["Look",
                                                3] } } } ] })",
                                 "eye.jsonc", &errs));
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_NE(errs[0].find("eye.jsonc:3: object \"m\": SkinnedMeshRenderer.blendShapes"), std::string::npos) << errs[0];
}

TEST_F(Blend, ACopyKeepsItsWeights) {
    ASSERT_TRUE(load(R"({ "objects": [ { "id": "m", "name": "Face", "components": { "SkinnedMeshRenderer": {
        "blendShapes": ["Lids", "Smile"] } } } ] })"));
    SkinnedMeshRenderer& m = component<SkinnedMeshRenderer>("Face");
    // Set after loading, since the scene gives no weights: a copy built from the scene data alone
    // would read 0 instead of 33.
    m.setBlendShapeWeight(1, 33);
    SceneObject& copy = World::spawn(m.object(), {}, {});
    SkinnedMeshRenderer& c = *copy.getComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(c.getBlendShapeWeight(1), 33.f);
    // Writing to the copy and reading the original shows that the two do not share one weight
    // list.
    c.setBlendShapeWeight(1, 1);
    EXPECT_EQ(m.getBlendShapeWeight(1), 33.f);
}

}  // namespace
