// The hands' model without a window: which objects are the IK hands, the
// left hand mirroring the right, and the matrix that carries the parts'
// normals.
#ifdef SURGEON_DESKTOP
#include "engine/desktop/Hands.h"

#include <array>

#include "TestSupport.h"

using engine::desktop::handModel;
using engine::desktop::ikHands;
using engine::desktop::Mat4;
using engine::desktop::normalMatrix;
using engine::desktop::pose;

namespace {

class HandModel : public EngineTest {};

Vec3 origin(const Mat4& m) { return {m.at(0, 3), m.at(1, 3), m.at(2, 3)}; }

TEST_F(HandModel, TheHandsAreThoseOfActiveRigsWithTheirSides) {
    ASSERT_TRUE(load(R"({ "objects": [
  { "id": "rig", "name": "Rig", "components": { "FullBodyIK": { "leftHand": "#l", "rightHand": "#r" } } },
  { "id": "l", "name": "L", "parent": "rig" },
  { "id": "r", "name": "R", "parent": "rig" },
  { "id": "one", "name": "OneHanded", "components": { "FullBodyIK": { "rightHand": "#hidden" } } },
  { "id": "hidden", "name": "Hidden", "parent": "one", "active": false },
  { "id": "off", "name": "OffRig", "active": false, "components": { "FullBodyIK": { "leftHand": "#x" } } },
  { "id": "x", "name": "X" }
] })"));
    std::array<const SceneObject*, 8> hands{};
    std::array<bool, 8> left{};
    ASSERT_EQ(ikHands(hands, left), 2u) << "an inactive hand and an inactive rig's hand are not drawn";
    EXPECT_EQ(hands[0], &object("L"));
    EXPECT_TRUE(left[0]);
    EXPECT_EQ(hands[1], &object("R"));
    EXPECT_FALSE(left[1]);
    std::array<const SceneObject*, 1> one{};
    std::array<bool, 1> oneSide{};
    EXPECT_EQ(ikHands(one, oneSide), 1u) << "a full output is cut";
}

TEST_F(HandModel, TheLeftHandMirrorsTheRightAcrossItsOwnSide) {
    const Mat4 at = pose({1, 2, 3}, Quat::euler({0, 90, 0}), {2, 2, 2});
    const auto right = handModel(at, false), left = handModel(at, true);
    const Vec3 side = Quat::euler({0, 90, 0}) * Vec3{1, 0, 0};  // the hand's own x in the world
    for (std::size_t i = 0; i < right.size(); ++i) {
        SCOPED_TRACE(right[i].mesh);
        const Vec3 r = origin(right[i].model) - Vec3{1, 2, 3}, l = origin(left[i].model) - Vec3{1, 2, 3};
        EXPECT_NEAR(dot(r, side), -dot(l, side), 1e-5f);
        EXPECT_NEAR(length(r), length(l), 1e-5f);
    }
    // Fingers point along the hand's forward (the world's +x here) and the
    // thumb sits on the inner side: -x of a right hand, +x of a left one.
    const Vec3 forward = Quat::euler({0, 90, 0}) * Vec3{0, 0, 1};
    EXPECT_GT(dot(origin(right[2].model) - Vec3{1, 2, 3}, forward), 0.1f);
    EXPECT_LT(dot(origin(right[5].model) - Vec3{1, 2, 3}, side), -0.05f);
    EXPECT_GT(dot(origin(left[5].model) - Vec3{1, 2, 3}, side), 0.05f);
}

TEST_F(HandModel, NormalsStayAtRightAnglesToTheSurfaceUnderAnyScale) {
    struct Case {
        Quat q;
        Vec3 s;
    } cases[] = {
        {Quat::identity(), {1, 1, 1}},
        {Quat::euler({30, 40, 50}), {1, 3, 0.5f}},
        {Quat::euler({-70, 10, 0}), {0.02f, 0.5f, 4}},
    };
    for (const Case& c : cases) {
        const Mat4 m = pose({5, -1, 2}, c.q, c.s);
        float n[9];
        normalMatrix(m, n);
        // A surface spanned by two tangents; its normal must stay square to both once carried.
        const Vec3 t1{1, 2, 0}, t2{0, -1, 3}, normal = cross(t1, t2);
        auto carry = [&](Vec3 v) {
            return Vec3{m.at(0, 0) * v.x + m.at(0, 1) * v.y + m.at(0, 2) * v.z,
                        m.at(1, 0) * v.x + m.at(1, 1) * v.y + m.at(1, 2) * v.z,
                        m.at(2, 0) * v.x + m.at(2, 1) * v.y + m.at(2, 2) * v.z};
        };
        const Vec3 carried{n[0] * normal.x + n[3] * normal.y + n[6] * normal.z,
                           n[1] * normal.x + n[4] * normal.y + n[7] * normal.z,
                           n[2] * normal.x + n[5] * normal.y + n[8] * normal.z};
        ASSERT_GT(length(carried), 1e-3f);
        EXPECT_NEAR(dot(normalize(carried), normalize(carry(t1))), 0, 1e-4f);
        EXPECT_NEAR(dot(normalize(carried), normalize(carry(t2))), 0, 1e-4f);
    }
    float n[9];
    normalMatrix(pose({}, Quat::identity(), {1, 0, 1}), n);
    for (float v : n) EXPECT_EQ(v, 0) << "a flattened part has no normals rather than infinite ones";
}

}  // namespace
#endif
