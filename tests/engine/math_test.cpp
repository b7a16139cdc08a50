// Rotations: Euler angles read back, spherical interpolation and look
// rotations, checked against what the rotations do to directions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/Math.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Same rotation, up to the sign of the quaternion.
bool sameRotation(Quat a, Quat b, float tolerance = 1e-4f) { return std::fabs(dot(a, b)) > 1 - tolerance; }
// The comparison is written so that a NaN in either vector gives false and fails the check.
bool near(Vec3 a, Vec3 b, float tolerance = 1e-4f) { return distance(a, b) <= tolerance; }
// The dot product of two unit quaternions is the cosine of half the angle between them, hence the
// doubled acos. The absolute value treats q and -q as one rotation and so measures the shorter
// way. Rounding can push the dot product just over 1, where acos would give NaN, so it is capped.
float angleBetween(Quat a, Quat b) { return 2 * std::acos(std::min(1.f, std::fabs(dot(normalize(a), normalize(b))))); }

TEST(Rotations, EulerAnglesReadBackTheAnglesTheyWereBuiltFrom) {
    // Pitch stays within 89 degrees of level, so each rotation has one yaw and roll to come back
    // to. Yaw and roll go up to and including half a turn, where the sign may flip.
    const std::vector<Vec3> cases = {
        {0, 0, 0},      {30, 0, 0},     {0, 45, 0},      {0, 0, 60},       {10, 20, 30},
        {-45, 170, -120}, {89, -90, 179}, {-89, 135, 15}, {60, -179, -179}, {5, 180, 90},
    };
    for (Vec3 angles : cases) {
        SCOPED_TRACE(::testing::Message() << angles.x << ", " << angles.y << ", " << angles.z);
        const Quat q = Quat::euler(angles);
        const Vec3 back = q.eulerAngles();
        // Read back within range, and the same rotation when rebuilt.
        EXPECT_GE(back.x, -90.f);
        EXPECT_LE(back.x, 90.f);
        // The range is open at -180 and closed at 180, so half a turn has a single way to be
        // written.
        for (float a : {back.y, back.z}) {
            EXPECT_GT(a, -180.f);
            EXPECT_LE(a, 180.f);
        }
        EXPECT_TRUE(sameRotation(Quat::euler(back), q, 1e-6f));
        // Away from gimbal lock the angles themselves come back (180 and -180 alike).
        auto sameAngle = [](float a, float b) { return std::fabs(std::remainder(a - b, 360.f)) < 0.05f; };
        // remainder() folds the difference into -180 to 180: 179.99 against -179.99 differs by
        // 359.98, which folds to -0.02 and passes.
        EXPECT_TRUE(sameAngle(back.x, angles.x)) << back.x;
        EXPECT_TRUE(sameAngle(back.y, angles.y)) << back.y;
        EXPECT_TRUE(sameAngle(back.z, angles.z)) << back.z;
    }
}

// At a pitch of 90 or -90 yaw and roll turn about the same line, so just their sum or difference
// can be recovered. The convention checked here gives it all to yaw and leaves roll at 0.
TEST(Rotations, EulerAnglesAtStraightUpOrDownPutTheTurnInYaw) {
    struct Case {
        Vec3 built;
        Vec3 expected;
    };
    // In numbers, yaw 30 and roll 20 read back as yaw 30 - 20 = 10 at pitch 90, and as 30 + 20 =
    // 50 at pitch -90.
    const std::vector<Case> cases = {
        {{90, 0, 0}, {90, 0, 0}},
        {{90, 30, 0}, {90, 30, 0}},
        {{90, 30, 20}, {90, 10, 0}},   // looking down, roll turns the other way to yaw
        {{-90, 30, 20}, {-90, 50, 0}}, // looking up, roll and yaw add up
        {{-90, 0, -45}, {-90, -45, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.built.x << ", " << c.built.y << ", " << c.built.z);
        const Quat q = Quat::euler(c.built);
        const Vec3 back = q.eulerAngles();
        // This compares plain numbers, with no folding at 360, so the expected yaws are kept well
        // away from 180.
        EXPECT_TRUE(near(back, c.expected, 0.05f)) << back.x << ", " << back.y << ", " << back.z;
        EXPECT_TRUE(sameRotation(Quat::euler(back), q));
        EXPECT_TRUE(std::isfinite(back.x) && std::isfinite(back.y) && std::isfinite(back.z));
    }
    // Not quite unit, as a rotation that went through many products is.
    const Quat drifted{1.001f * 0.70710678f, 1.001f * -0.70710678f, 0, 0};
    // With a length of 1.001, a pitch sine worked out as 2wx from these components is about
    // -1.002. That is outside what asin accepts, and the answer must still be -90 rather than NaN.
    const Vec3 back = drifted.eulerAngles();
    EXPECT_TRUE(near(back, {-90, 0, 0}, 0.05f)) << back.x << ", " << back.y << ", " << back.z;
}

TEST(Rotations, SlerpTurnsAtAnEvenRateAlongTheShorterWay) {
    struct Case {
        const char* what;
        Quat a, b;
    };
    // Its negated copy in the table is the same rotation with the other sign. Interpolating
    // towards it must still turn 80 degrees, not 280 the other way round.
    const Quat yaw80 = Quat::euler({0, 80, 0});
    // The last two rows sit at the ends of the range: 0.01 degrees apart, where dividing by the
    // sine of the angle loses precision, and just short of half a turn, where the shorter way is
    // still defined.
    const std::vector<Case> cases = {
        {"quarter turn", Quat::identity(), Quat::euler({0, 90, 0})},
        {"mixed axes", Quat::euler({10, 20, 30}), Quat::euler({-40, 100, 5})},
        {"the far sign of the end", Quat::identity(), Quat{-yaw80.w, -yaw80.x, -yaw80.y, -yaw80.z}},
        {"nearly the same", Quat::euler({0, 30, 0}), Quat::euler({0, 30.01f, 0})},
        {"nearly half a turn", Quat::identity(), Quat::euler({0, 179.5f, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float whole = angleBetween(c.a, c.b);
        ASSERT_LE(whole, kPi + 1e-4f) << "already the shorter way";
        EXPECT_TRUE(sameRotation(slerp(c.a, c.b, 0), c.a, 1e-6f));
        EXPECT_TRUE(sameRotation(slerp(c.a, c.b, 1), c.b, 1e-6f));
        for (float t : {0.25f, 0.5f, 0.75f}) {
            const Quat q = slerp(c.a, c.b, t);
            EXPECT_NEAR(dot(q, q), 1.f, 1e-5f);
            // Measuring from both ends shows that q lies on the arc and not beside it. For the
            // quarter turn at t = 0.25 the two angles are 22.5 and 67.5 degrees. The tolerance is
            // in radians and has to be loose: one float step below 1 inside acos already reads as
            // about 7e-4.
            EXPECT_NEAR(angleBetween(c.a, q), t * whole, 2e-3f) << t;
            EXPECT_NEAR(angleBetween(q, c.b), (1 - t) * whole, 2e-3f) << t;
        }
    }
    // Half way through a quarter turn about y is exactly 45 degrees of yaw.
    EXPECT_TRUE(near(slerp(Quat::identity(), Quat::euler({0, 90, 0}), 0.5f).eulerAngles(), {0, 45, 0}, 1e-3f));
}

TEST(Rotations, LookRotationPointsForwardWithUpAsNearAsItCan) {
    struct Case {
        const char* what;
        Vec3 forward, up;
    };
    // Several directions are not of unit length, and the last ups are not square to forward, so
    // the function has to normalize and straighten its input itself.
    const std::vector<Case> cases = {
        {"straight ahead", {0, 0, 1}, {0, 1, 0}},
        {"behind", {0, 0, -1}, {0, 1, 0}},
        {"to the right, tilted up", {3, 1, 0}, {0, 1, 0}},
        {"down and to the left", {-1, -2, 0.5f}, {0, 1, 0}},
        {"a slanted up", {0, 0, 5}, {1, 1, 0}},
        {"up not square to forward", {1, 0, 1}, {0.3f, 1, 0.2f}},
        {"along -x, -x looking", {-1, 0, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Quat q = lookRotation(c.forward, c.up);
        EXPECT_NEAR(dot(q, q), 1.f, 1e-5f);
        EXPECT_TRUE(near(q * Vec3::forward(), normalize(c.forward)));
        // Up lies in the plane of forward and the asked-for up, on its side.
        const Vec3 up = q * Vec3::up();
        EXPECT_NEAR(dot(up, normalize(c.forward)), 0.f, 1e-4f);
        // The cross product is the normal of the plane through forward and the asked-for up; a
        // zero dot product with it puts the result in that plane.
        EXPECT_NEAR(dot(up, cross(normalize(c.forward), normalize(c.up))), 0.f, 1e-4f);
        // Square to forward and in the plane still leaves two opposite directions. The sign tells
        // the right one from its upside-down twin.
        EXPECT_GT(dot(up, c.up), 0.f);
    }
    EXPECT_TRUE(sameRotation(lookRotation({0, 0, 1}), Quat::identity(), 1e-6f));
    // Fixes the sense of yaw: a positive quarter turn takes +z to +x.
    EXPECT_TRUE(sameRotation(lookRotation({1, 0, 0}), Quat::euler({0, 90, 0})));
}

TEST(Rotations, LookRotationWithoutAUsableUpOrForward) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Vec3 forward, up;
        Quat expected;
    };
    // An unusable forward gives identity whatever up is. With forward good but up useless, +z is
    // turned straight onto forward: a quarter turn about x of -90 degrees to look up, +90 to look
    // down. Straight back has no single shortest turn, and the half turn about y is the one
    // expected.
    const std::vector<Case> cases = {
        {"no forward", {0, 0, 0}, {0, 1, 0}, Quat::identity()},
        {"forward not a number", {nan, 0, 1}, {0, 1, 0}, Quat::identity()},
        {"forward infinite", {inf, 0, 0}, {0, 1, 0}, Quat::identity()},
        // Up along forward or missing: the shortest turn from +z to forward.
        {"looking straight up", {0, 2, 0}, {0, 1, 0}, Quat::axisAngle({1, 0, 0}, -kPi / 2)},
        {"looking straight down", {0, -1, 0}, {0, 1, 0}, Quat::axisAngle({1, 0, 0}, kPi / 2)},
        {"no up", {1, 0, 0}, {0, 0, 0}, Quat::axisAngle({0, 1, 0}, kPi / 2)},
        {"up not a number", {1, 0, 0}, {nan, 1, 0}, Quat::axisAngle({0, 1, 0}, kPi / 2)},
        {"up along forward, turned back", {0, 0, -1}, {0, 0, 1}, Quat::axisAngle({0, 1, 0}, kPi)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Quat q = lookRotation(c.forward, c.up);
        // A NaN would also fail the comparison below, but stopping here names the real cause.
        ASSERT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
        EXPECT_TRUE(sameRotation(q, c.expected)) << q.w << " " << q.x << " " << q.y << " " << q.z;
    }
}

TEST(Rotations, FromToTurnsOneDirectionOntoAnother) {
    struct Case {
        Vec3 from, to;
    };
    // Opposite directions have a zero cross product and so give no axis; the function must pick
    // one square to from. The last row differs in length alone and must come out as no turn.
    const std::vector<Case> cases = {
        {{0, 0, 1}, {1, 0, 0}}, {{1, 2, 3}, {-3, 0.5f, 2}}, {{0, 1, 0}, {0, -1, 0}},
        {{1, 0, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, 0, 4}},
    };
    for (const Case& c : cases) {
        const Quat q = fromToRotation(c.from, c.to);
        // Where the direction lands is what counts, so for opposite directions any half turn that
        // gets there passes.
        EXPECT_TRUE(near(q * normalize(c.from), normalize(c.to)));
        EXPECT_NEAR(dot(q, q), 1.f, 1e-5f);
    }
}

}  // namespace
