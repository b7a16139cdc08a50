// The draw list without a window: what the camera's view keeps and leaves
// out, how copies of a mesh become one instanced draw (and what keeps them
// apart), the detail of round meshes by their size on screen, a deformed
// model's box following its bones, and the shadow map fitted to what the
// camera sees while still taking in the casters above it.
#ifdef SURGEON_DESKTOP
#include "engine/desktop/DrawList.h"

#include <algorithm>
#include <array>

#include "TestSupport.h"
#include "engine/desktop/Shadows.h"
#include "platform/Render.h"

namespace {

using namespace engine::desktop;

// The built-in meshes as the renderer has them, one stand-in model, and a
// texture id per file name.
class Sources final : public DrawSources {
public:
    Sources() {
        std::vector<MeshVertex> vertices;
        std::vector<std::uint32_t> indices;
        builtinMeshes(vertices, indices, meshes);
        triangles = static_cast<int>(indices.size()) / 3;
    }
    const BuiltinMesh* builtin(std::string_view name) const override {
        for (const BuiltinMesh& m : meshes)
            if (name == m.name) return &m;
        return nullptr;
    }
    const ModelCache::Model* model(std::string_view name, const std::string*& why) override {
        if (name == "Strip") return &strip;
        why = &missing;
        return nullptr;
    }
    unsigned texture(const std::string& file, const SceneObject&) override {
        return file == "a.png" ? 7 : 9;
    }
    std::vector<BuiltinMesh> meshes;
    int triangles = 0;
    // A strip 1 wide from z=0 to z=2 whose far half follows the joint "Tip".
    ModelCache::Model strip = [] {
        ModelCache::Model m;
        ModelCache::Part whole;
        whole.count = 6;
        m.parts.push_back(whole);
        m.bounds.add({-0.5f, 0, 0});
        m.bounds.add({0.5f, 0, 2});
        m.joints.push_back({"Tip", Mat4::identity(), {}});
        return m;
    }();
    std::string missing = "no such mesh";
};

class DrawListTest : public EngineTest {
protected:
    // The camera at the origin looking along +z, 60 degrees high, 16:9, 720 pixels high.
    DrawView camera(Vec3 eye = {}, Quat rotation = Quat::identity()) const {
        Camera cam;
        return {viewProjection(cam, eye, rotation, 16.f / 9), 0.5f * 720 / std::tan(30 * kPi / 180), true, eye};
    }
    Sources sources;
    DrawList list;
    std::vector<DrawBatch> batches;
    PassStats stats;
    void gather() { list.gather(sources, {}, {}); }
    const DrawObject& drawn(std::string_view name) const {
        for (const DrawObject& o : list.objects())
            if (o.object && o.object->name() == name) return o;
        throw std::runtime_error("not drawn: " + std::string(name));
    }
};

std::string cube(const std::string& name, Vec3 at, const std::string& extra = "") {
    return R"({ "id": ")" + name + R"(", "position": [)" + std::to_string(at.x) + "," + std::to_string(at.y) + "," +
           std::to_string(at.z) + R"(], "components": { "MeshRenderer": { "mesh": "Cube" })" + extra + " } }";
}

TEST_F(DrawListTest, TheViewKeepsWhatItsFrustumHoldsAndCountsTheRest) {
    struct Case {
        const char* name;
        Vec3 at;
        bool kept;
    } cases[] = {
        {"ahead", {0, 0, 5}, true},
        {"behind", {0, 0, -5}, false},
        {"far off to the left", {-40, 0, 5}, false},
        {"above", {0, 30, 5}, false},
        {"past the far plane", {0, 0, 1100}, false},
        {"round the camera", {0, 0, 0}, true},  // its box reaches past the near plane
        // At z 5.5 the view's left side is at x -5.64.
        {"its edge just inside the view's side", {-6, 0, 5}, true},
        {"its edge just outside it", {-6.3f, 0, 5}, false},
    };
    std::string objects;
    for (const Case& c : cases) objects += (objects.empty() ? "" : ",\n") + cube(c.name, c.at);
    ASSERT_TRUE(load(R"({ "objects": [)" + objects + "] }"));
    gather();
    list.build(camera(), false, true, batches, stats);
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawn(c.name).seen, c.kept);
        kept += c.kept;
    }
    EXPECT_EQ(stats.objects, static_cast<int>(std::size(cases)));
    EXPECT_EQ(stats.culled, stats.objects - kept);
    ASSERT_EQ(batches.size(), 1u) << "the kept cubes are one draw";
    EXPECT_EQ(batches[0].instances, kept);
    EXPECT_EQ(stats.triangles, 12 * kept);
}

TEST_F(DrawListTest, CopiesOfOneMeshAndMaterialAreOneDrawNearestFirstAndWhatDiffersIsApart) {
    ASSERT_TRUE(load(R"({ "objects": [
  { "id": "far", "position": [0, 0, 14], "components": { "MeshRenderer": { "mesh": "Cube" }, "Material": { "baseColor": [1, 0, 0, 1] } } },
  { "id": "near", "position": [0, 0, 9], "components": { "MeshRenderer": { "mesh": "Cube" }, "Material": { "baseColor": [0, 1, 0, 1] } } },
  { "id": "middle", "position": [1, 0, 11], "components": { "MeshRenderer": { "mesh": "Cube" } } },
  { "id": "mirrored", "position": [0, 1, 11], "scale": [-1, 1, 1], "components": { "MeshRenderer": { "mesh": "Cube" } } },
  { "id": "textured", "position": [0, -1, 11], "components": { "MeshRenderer": { "mesh": "Cube" }, "Material": { "texture": "a.png" } } },
  { "id": "floor", "position": [0, -2, 11], "scale": [2, 1, 2], "components": { "MeshRenderer": { "mesh": "Plane" } } },
  { "id": "hidden", "active": false, "position": [0, 0, 10], "components": { "MeshRenderer": { "mesh": "Cube" } } }
] })"));
    gather();
    ASSERT_EQ(list.objects().size(), 6u) << "an inactive object draws nothing";
    list.build(camera(), false, true, batches, stats);
    ASSERT_EQ(batches.size(), 4u);
    auto batchOf = [&](Facing f, unsigned texture) -> const DrawBatch* {
        for (const DrawBatch& b : batches)
            if (b.facing == f && b.texture == texture) return &b;
        return nullptr;
    };
    const DrawBatch* plain = batchOf(Facing::Clockwise, 0);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->instances, 3);
    // Nearest first: green, the grey default, then red; each copy keeps its own colour.
    const auto instances = list.instances();
    const InstanceData& first = instances[static_cast<std::size_t>(plain->firstInstance)];
    const InstanceData& last = instances[static_cast<std::size_t>(plain->firstInstance + 2)];
    EXPECT_EQ(first.color[1], 1.f);
    EXPECT_EQ(first.model[11], 9.f) << "its place along z";
    EXPECT_EQ(last.color[0], 1.f);
    EXPECT_FLOAT_EQ(instances[static_cast<std::size_t>(plain->firstInstance + 1)].color[0], 0.8f);
    ASSERT_NE(batchOf(Facing::CounterClockwise, 0), nullptr) << "a mirrored cube turns its faces the other way";
    ASSERT_NE(batchOf(Facing::Clockwise, 7), nullptr) << "a textured cube is drawn with its texture";
    const DrawBatch* floor = batchOf(Facing::Both, 0);
    ASSERT_NE(floor, nullptr) << "the plane is seen from both sides";
    EXPECT_EQ(floor->instances, 1);
    EXPECT_EQ(&batches.back(), floor) << "what spans much of the view comes after what stands in front of it";
    EXPECT_EQ(stats.draws, 4);
    // Near things of any mesh are drawn before things several times as far.
    ASSERT_TRUE(load(R"({ "objects": [
  { "id": "farCube", "position": [0, 0, 40], "components": { "MeshRenderer": { "mesh": "Cube" } } },
  { "id": "farBall", "position": [2, 0, 40], "components": { "MeshRenderer": { "mesh": "Sphere" } } },
  { "id": "nearCube", "position": [0, 0, 3], "components": { "MeshRenderer": { "mesh": "Cube" } } },
  { "id": "nearBall", "position": [1, 0, 3], "components": { "MeshRenderer": { "mesh": "Sphere" } } }
] })"));
    gather();
    list.build(camera(), false, false, batches, stats);
    ASSERT_EQ(batches.size(), 4u);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(list.instances()[static_cast<std::size_t>(batches[static_cast<std::size_t>(b)].firstInstance)].model[11],
                  b < 2 ? 3.f : 40.f)
            << "draw " << b;
}

TEST_F(DrawListTest, ARoundMeshFarAwayIsDrawnWithFewerTrianglesThanOneNearby) {
    ASSERT_TRUE(load(R"({ "objects": [
  { "id": "near", "position": [0, 0, 2], "components": { "MeshRenderer": { "mesh": "Sphere" } } },
  { "id": "middle", "position": [0, 0, 20], "components": { "MeshRenderer": { "mesh": "Sphere" } } },
  { "id": "far", "position": [0, 0, 200], "components": { "MeshRenderer": { "mesh": "Sphere" } } }
] })"));
    gather();
    list.build(camera(), false, false, batches, stats);
    ASSERT_EQ(batches.size(), 3u) << "each at its own detail";
    // Nearest first, so the counts fall batch by batch.
    const BuiltinMesh& sphere = *sources.builtin("Sphere");
    EXPECT_EQ(batches[0].range.count, sphere.detail[0].count) << "at 2 units it fills much of the view";
    EXPECT_LT(batches[1].range.count, batches[0].range.count);
    EXPECT_LT(batches[2].range.count, batches[1].range.count);
    EXPECT_EQ(batches[2].range.count, sphere.detail[static_cast<std::size_t>(sphere.levels - 1)].count);
    // Off the view's axis a perspective stretches what it shows: at the same
    // depth, a sphere near the view's side is drawn finer than one ahead.
    ASSERT_TRUE(load(R"({ "objects": [
  { "id": "ahead", "position": [0, 0, 8], "components": { "MeshRenderer": { "mesh": "Sphere" } } },
  { "id": "aside", "position": [8, 0, 8], "components": { "MeshRenderer": { "mesh": "Sphere" } } }
] })"));
    gather();
    list.build(camera(), false, false, batches, stats);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_GT(list.instances()[static_cast<std::size_t>(batches[0].firstInstance)].model[3], 7.f)
        << "the finer draw is the sphere aside";
    EXPECT_GT(batches[0].range.count, batches[1].range.count);
    // Without a size on screen (pixelsPerUnit 0) every sphere is drawn at its finest.
    DrawView flat = camera();
    flat.pixelsPerUnit = 0;
    list.build(flat, false, false, batches, stats);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].instances, 2);
}

TEST_F(DrawListTest, EachDetailLevelIsUsedSmallerOnScreenThanTheFinerOnesAndHasFewerTriangles) {
    for (const BuiltinMesh& m : sources.meshes) {
        SCOPED_TRACE(m.name);
        for (int k = 1; k < m.levels; ++k) {
            // The coarser a level, the smaller on screen it is used, and the fewer its triangles.
            EXPECT_LT(m.coarseUpTo[static_cast<std::size_t>(k)], m.coarseUpTo[static_cast<std::size_t>(k - 1)]);
            EXPECT_LT(m.detail[static_cast<std::size_t>(k)].count, m.detail[static_cast<std::size_t>(k - 1)].count);
            EXPECT_EQ(m.levelFor(m.coarseUpTo[static_cast<std::size_t>(k)]), k);
        }
        EXPECT_EQ(m.levelFor(1e6f), 0);
        EXPECT_EQ(m.detail[0].count % 3, 0);
    }
    // The finest sphere shares its vertices: 24 segments, 12 rings, no folded triangle at the poles.
    const BuiltinMesh& sphere = *sources.builtin("Sphere");
    EXPECT_EQ(sphere.detail[0].count, (24 * 12 * 2 - 2 * 24) * 3);
    EXPECT_EQ(sphere.bounds.max.y, 0.5f);
    EXPECT_EQ(sources.builtin("Plane")->bounds.max.x, 5.f);
}

TEST_F(DrawListTest, ADeformedModelIsDrawnAloneAndItsBoxFollowsItsBones) {
    // The camera looks along +z from the origin; the strip lies at x -7, just
    // out of sight beyond the view's left side unless its tip is carried
    // into view (the joint rests at the model's origin).
    struct Case {
        const char* name;
        const char* tip;  // the bone's place below the strip
        bool seen;
    } cases[] = {
        {"at rest", "[0, 0, 0]", false},
        {"its tip carried into view", "[6, 0, 0]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(std::string(R"({ "objects": [
  { "id": "strip", "position": [-7, 0, 4], "components": { "SkinnedMeshRenderer": { "mesh": "Strip" } } },
  { "id": "tip", "name": "Tip", "parent": "strip", "position": )") +
                         c.tip + R"( },
  { "id": "copy1", "position": [0, 0, 8], "components": { "MeshRenderer": { "mesh": "Strip" } } },
  { "id": "copy2", "position": [1, 0, 8], "components": { "MeshRenderer": { "mesh": "Strip" } } }
] })"));
        gather();
        EXPECT_EQ(drawn("strip").deformation, 0);
        list.build(camera(), false, true, batches, stats);
        EXPECT_EQ(drawn("strip").seen, c.seen);
        // The two copies at rest carry a skin too, so each is drawn on its own.
        EXPECT_EQ(static_cast<int>(batches.size()), c.seen ? 3 : 2);
        for (const DrawBatch& b : batches) EXPECT_EQ(b.instances, 1);
    }
}

TEST_F(DrawListTest, AMeshThatCannotBeUsedIsOneLineAndAMagentaBoxThatCasts) {
    ASSERT_TRUE(load(R"({ "objects": [
  { "id": "pot", "name": "Pot", "position": [0, 0, 5], "components": { "MeshRenderer": { "mesh": "Teapot" } } }
] })"));
    for (int frame = 0; frame < 3; ++frame) gather();
    EXPECT_EQ(count("error: mesh \"Teapot\" of Pot: no such mesh; drawn as a magenta box"), 1);
    const DrawObject& pot = drawn("Pot");
    EXPECT_EQ(pot.builtin, sources.builtin("Cube"));
    EXPECT_EQ(pot.instance.color[0], 1.f);
    EXPECT_EQ(pot.instance.color[1], 0.f);
    EXPECT_TRUE(pot.casts);
}

// Looking straight down from 5 up at a floor; a board above the camera, out
// of its sight, and another over the floor far off to the side.
const char* kUnderTheSun = R"({ "objects": [
  { "id": "sun", "name": "Sun", "rotation": [90, 0, 0], "components": { "Light": { "shadows": true } } },
  { "id": "floor", "name": "Floor", "scale": [10, 1, 10], "components": { "MeshRenderer": { "mesh": "Plane" } } },
  { "id": "board", "name": "Board", "position": [1, 8, 0], "components": { "MeshRenderer": { "mesh": "Cube" } } },
  { "id": "aside", "name": "Aside", "position": [40, 8, 0], "components": { "MeshRenderer": { "mesh": "Cube" } } }
] })";

TEST_F(DrawListTest, TheShadowIsFittedToWhatTheCameraSeesAndTakesInTheCastersOverIt) {
    const Quat down = Quat::euler({90, 0, 0});
    struct Case {
        const char* name;
        const char* light;  // the sun's fields
    } cases[] = {
        {"a sun overhead", R"("shadows": true)"},
        {"a lamp overhead", R"("type": "Point", "range": 30, "shadows": true)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string scene = kUnderTheSun;
        scene.replace(scene.find(R"("shadows": true)"), 16, c.light);
        ASSERT_TRUE(load(scene));
        if (std::string(c.light).find("Point") != std::string::npos) object("Sun").setPosition({0, 20, 0});
        gather();
        list.build(camera({0, 5, 0}, down), false, true, batches, stats);
        EXPECT_TRUE(drawn("Floor").seen);
        EXPECT_FALSE(drawn("Board").seen) << "above the camera";
        const CameraShape shape{{0, 5, 0}, down, false, 60, 5, 16.f / 9, 0.3f, 1000};
        ShadowFit fit;
        ASSERT_TRUE(fitShadow(*object("Sun").getComponent<Light>(), object("Sun"), shape, list.objects(), 1024, fit));
        const Frustum light(fit.viewProj);
        EXPECT_TRUE(light.holds(drawn("Board").bounds)) << "it casts into the view";
        EXPECT_FALSE(light.holds(drawn("Aside").bounds)) << "its shadow falls out of sight";
        // The view takes in about 5.8 by 10.3 units of the 100 by 100 floor:
        // the map spends its texels there, some 90 a unit rather than 10.
        if (std::string(c.light).find("Point") == std::string::npos) {
            EXPECT_GT(fit.pixelsPerUnit, 80.f);
            EXPECT_LT(fit.pixelsPerUnit, 512.f / 5.1f);
        }
    }
}

TEST_F(DrawListTest, NothingSeenMeansNoShadowToFit) {
    ASSERT_TRUE(load(kUnderTheSun));
    gather();
    // Looking up, away from everything.
    const Quat up = Quat::euler({-90, 0, 0});
    list.build(camera({0, 20, 0}, up), false, true, batches, stats);
    EXPECT_TRUE(batches.empty());
    ShadowFit fit;
    const CameraShape shape{{0, 20, 0}, up, false, 60, 5, 16.f / 9, 0.3f, 1000};
    EXPECT_FALSE(fitShadow(*object("Sun").getComponent<Light>(), object("Sun"), shape, list.objects(), 1024, fit));
}

}  // namespace
#endif
