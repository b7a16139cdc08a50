// The character controller's steps, slopes and ground test, in scenes of a
// floor and one obstacle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Physics.h"

namespace {

// Walks a capsule character over a floor, a step or a tilted slab and checks where it ends up and
// whether it counts as grounded. The scene text is put together from the controller's fields and
// one obstacle, whose position is computed so that its edge lies at a known x. Tests then call
// move directly, without running engine frames, and compare the foot height and x with values
// worked out from the geometry. The last test checks which field values a scene file may hold.
constexpr float kPi = 3.14159265f;

class CharacterScene : public EngineTest {
protected:
    // A floor with its top at y 0, the character (capsule 2 high, radius 0.5)
    // standing on it at the origin, and `extra` objects.
    void scene(const std::string& controller, const std::string& extra, float y = 1.02f) {
        char at[64];
        // The position is the capsule's centre, 1 above its foot, so the default 1.02 starts the
        // foot 0.02 above the floor. The tests push down once before they walk to close that gap.
        std::snprintf(at, sizeof at, "[0, %g, 0]", y);
        const std::string text = R"({ "objects": [
  { "id": "floor", "name": "Floor", "position": [0, -0.5, 0], "components": { "BoxCollider": { "size": [40, 1, 40] } } },
  { "id": "walker", "name": "Walker", "position": )" +
                                 std::string(at) + R"(, "components": { "CharacterController": { )" + controller +
                                 R"( } } })" + (extra.empty() ? "" : ",\n" + extra) + " ] }";
        // Thrown, not asserted: a failed ASSERT would only leave this helper, and the test would
        // go on without its objects.
        if (!load(text)) throw std::runtime_error("test scene refused");
    }
    CharacterController& walker() { return component<CharacterController>("Walker"); }
    float foot() { return object("Walker").position().y - 1; }
    float x() { return object("Walker").position().x; }
    // Walks along +x the way the player's body does each frame: a step along
    // the ground, then a small push down that keeps it on the ground.
    void walk(int frames, float stride = 0.1f) {
        // The push down comes after the stride, so every frame ends on a downward move. It also
        // brings the character back to a surface that falls away. 30 frames at the default stride
        // ask for 3 units along x.
        for (int i = 0; i < frames; ++i) {
            walker().move({stride, 0, 0});
            walker().move({0, -0.05f, 0});
        }
    }
};

// A box with its front face at x 1 and its top `height` above the floor.
std::string stepBox(float height) {
    char text[200];
    // The box is 4 long and centred at x 3, which puts its front face at 3 - 2 = 1. Centring it at
    // half its height rests its underside on the floor: a 0.2 step has its centre at y 0.1.
    std::snprintf(text, sizeof text,
                  R"({ "id": "step", "name": "Step", "position": [3, %g, 0], "components": {
                       "BoxCollider": { "size": [4, %g, 4] } } })",
                  height / 2, height);
    return text;
}

// A slab tilted `degrees` about z whose top face rises with x from the floor
// line at x 1.5.
std::string ramp(float degrees) {
    // The top face lies 0.5 from the slab's centre, measured square to the tilt. Along the floor
    // line that distance becomes 0.5 / sin, so the centre is moved right by this much to make the
    // face meet y 0 at x 1.5. At 30 degrees the sine is 0.5 and the centre goes to x 2.5. An angle
    // of 0 would divide by zero.
    const float s = std::sin(degrees * kPi / 180);
    char text[240];
    std::snprintf(text, sizeof text,
                  R"({ "id": "ramp", "name": "Ramp", "position": [%g, 0, 0], "rotation": [0, 0, %g],
                       "components": { "BoxCollider": { "size": [10, 1, 4] } } })",
                  1.5f + 0.5f / s, degrees);
    return text;
}

TEST_F(CharacterScene, ObstaclesNoHigherThanTheStepOffsetAreSteppedOnto) {
    struct Case {
        const char* what;
        float stepOffset;
        float height;
        bool climbs;
    } cases[] = {
        {"a 0.2 step at offset 0.3", 0.3f, 0.2f, true},
        {"a 0.5 step at offset 0.3", 0.3f, 0.5f, false},
        {"a 0.2 step with no offset", 0.f, 0.2f, false},
        {"a 0.2 step crept up to slowly", 0.3f, 0.2f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(R"("stepOffset": )" + std::to_string(c.stepOffset), stepBox(c.height));
        walker().move({0, -0.1f, 0});
        ASSERT_TRUE(walker().isGrounded());
        // The slow case is picked by its label, so rewording that label changes the test. Both
        // walks ask for the same 3 units, 300 * 0.01 or 30 * 0.1, and differ only in stride.
        if (std::string(c.what).find("slowly") != std::string::npos)
            walk(300, 0.01f);
        else
            walk(30);
        if (c.climbs) {
            EXPECT_GT(x(), 2.f) << "walked on over the step";
            EXPECT_NEAR(foot(), c.height, 0.03f) << "standing on its top";
            EXPECT_TRUE(walker().isGrounded());
        } else {
            // The face is at x 1 and the radius is 0.5, so a blocked capsule stops with its centre
            // near 0.5; the rest is slack.
            EXPECT_LT(x(), 0.65f) << "held at the step's face";
            EXPECT_NEAR(foot(), 0.f, 0.03f) << "still on the floor";
        }
    }
}

TEST_F(CharacterScene, SlopesWithinTheLimitAreGroundAndSteeperOnesWalls) {
    struct Case {
        float degrees;
        float slopeLimit;
        bool walkable;
    } cases[] = {{30, 45, true}, {60, 45, false}, {60, 70, true}, {30, 20, false}};
    // 60 degrees is tried under limits of 45 and 70, and 30 under 45 and 20, so the outcome must
    // follow the limit and not the angle alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + " degrees at a limit of " + std::to_string(c.slopeLimit));
        scene(R"("slopeLimit": )" + std::to_string(c.slopeLimit), ramp(c.degrees));
        // Two rays straight down check the obstacle itself before the walk: at x 1.4 the floor is
        // still on top, at x 2.5 the slab is. A wrong ramp formula fails here and not as a
        // puzzling walk.
        ASSERT_FALSE(Physics::raycast(Vec3{1.4f, 5, 0}, Vec3{0, -1, 0}, 10)->object->name() == "Ramp");
        ASSERT_EQ(Physics::raycast(Vec3{2.5f, 5, 0}, Vec3{0, -1, 0}, 10)->object->name(), "Ramp");
        walker().move({0, -0.1f, 0});
        walk(40);
        if (c.walkable) {
            // On a slope the capsule's round bottom touches uphill of its
            // lowest point, which hangs over the surface.
            const float rad = c.degrees * kPi / 180;
            // The surface is at (x - 1.5) * tan above the floor. The round bottom's centre sits
            // 0.5 / cos above it, measured straight up, and the foot 0.5 lower, which leaves a gap
            // of 0.5 * (1 / cos - 1): about 0.077 at 30 degrees and 0.5 at 60.
            EXPECT_GT(foot(), 0.3f) << "walked up the slope";
            EXPECT_NEAR(foot(), (x() - 1.5f) * std::tan(rad) + 0.5f * (1 / std::cos(rad) - 1), 0.05f)
                << "on its surface";
            EXPECT_TRUE(walker().isGrounded());
        } else {
            EXPECT_LT(x(), 1.7f) << "held at the foot of the slope";
            EXPECT_LT(foot(), 0.1f) << "did not climb it";
        }
    }
}

TEST_F(CharacterScene, StandingOnASlopeHoldsOnGroundAndSlidesDownAWall) {
    struct Case {
        float degrees;
        bool grounded;
    } cases[] = {{30, true}, {60, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + " degrees");
        // At x 3 the surface is 1.5 * tan high; adding 1 for the half height and 1.5 more starts
        // the foot 1.5 above it, about y 3.37 for the centre at 30 degrees.
        scene("", ramp(c.degrees), 1.5f + 1.5f * std::tan(c.degrees * kPi / 180) + 1);
        // The scene helper places the walker at x 0, in front of the ramp, so it is moved over the
        // slope here with its height kept.
        object("Walker").setPosition({3, object("Walker").position().y, 0});
        // Twenty moves ask for a drop of 2, enough to cover the 1.5 and land. Only the five moves
        // after that are measured, so the landing itself does not count as sliding.
        for (int i = 0; i < 20; ++i) walker().move({0, -0.1f, 0});
        const float settledX = x();
        for (int i = 0; i < 5; ++i) walker().move({0, -0.1f, 0});
        EXPECT_EQ(walker().isGrounded(), c.grounded);
        if (c.grounded)
            EXPECT_NEAR(x(), settledX, 1e-3f) << "stays put on ground";
        else
            EXPECT_LT(x(), settledX - 0.05f) << "slides down a steep slope";
    }
}

TEST_F(CharacterScene, GroundedOnlyOnSomethingUnderfoot) {
    struct Case {
        const char* what;
        float startY;
        Vec3 move;
        bool grounded;
    } cases[] = {
        {"pressed onto the floor", 1.02f, {0, -0.1f, 0}, true},
        {"walking along the floor", 1.01f, {0.2f, 0, 0}, true},
        {"falling in the air", 5, {0, -0.1f, 0}, false},
        {"moving sideways in the air", 5, {0.2f, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new scene and a single move, so no earlier contact can influence the
        // answer. The second case starts 0.01 above the floor and moves only sideways, yet must
        // count as grounded.
        scene("", "", c.startY);
        const CollisionFlags flags = walker().move(c.move);
        EXPECT_EQ(walker().isGrounded(), c.grounded);
        // The flags returned by the move and the state kept by the controller must agree.
        EXPECT_EQ(flags.below, c.grounded);
    }
}

TEST_F(CharacterScene, LimitsWithoutMeaningAreRefusedInSceneFiles) {
    struct Case {
        const char* field;
        const char* fault;
    } cases[] = {
        {R"("stepOffset": -0.1)", "expected at least 0, got -0.1"},
        {R"("slopeLimit": -1)", "expected at least 0, got -1"},
        {R"("slopeLimit": 91)", "expected at most 90, got 91"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::vector<std::string> errs;
        const std::string text = std::string(R"({ "objects": [ { "id": "w", "name": "W", "components": {
            "CharacterController": { )") +
                                 c.field + " } } } ] }";
        EXPECT_FALSE(e.loadSceneText(text, "bad.jsonc", &errs));
        ASSERT_EQ(errs.size(), 1u);
        EXPECT_NE(errs[0].find(c.fault), std::string::npos) << errs[0];
        EXPECT_NE(errs[0].find("bad.jsonc:2"), std::string::npos) << errs[0];
    }
    std::vector<std::string> errs;
    // The limits themselves, 90 and 0, are allowed, so the range checks must include their ends.
    EXPECT_TRUE(e.loadSceneText(R"({ "objects": [ { "id": "w", "name": "W", "components": {
        "CharacterController": { "slopeLimit": 90, "stepOffset": 0 } } } ] })",
                                "edge.jsonc", &errs));
    EXPECT_TRUE(errs.empty());
}

}  // namespace
