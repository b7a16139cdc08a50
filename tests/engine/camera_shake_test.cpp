// Camera shake: impulses from a source reach the live listeners, offset the
// camera apart from its own position, die away to exactly nothing by their
// duration, add up, hold while the game is paused, and repeat run for run.
#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/CameraShake.h"
#include "platform/Physics.h"
#include "platform/Time.h"

namespace {

// Fires impulses from a source object and follows, frame by frame, the offset that a listener on
// the camera reports. The scene helper loads the objects and runs one frame; after that a test
// fires, advances the engine by fixed time steps and reads the listener. Because the steps are
// fixed, durations turn into exact frame counts, and most end checks ask for a zero offset on a
// given frame. At this step of 0.02 s the default duration of 0.4 s is 20 frames.
constexpr float k50Fps = 0.02f;

class CameraShake : public EngineTest {
protected:
    // Loads a fresh scene on each call, so a test may call it again to start with no impulses
    // under way. The second listener is inactive from the start and serves as the one that must
    // take nothing.
    void scene(float duration = 0.4f, float gain = 1) {
        ASSERT_TRUE(load(R"({ "objects": [
          { "id": "cam", "name": "Cam", "tag": "MainCamera", "position": [0, 1.7, 0], "rotation": [0, 90, 0],
            "components": { "Camera": {}, "ImpulseListener": { "gain": )" +
                         std::to_string(gain) + R"( } } },
          { "id": "off", "name": "Off", "active": false, "components": { "ImpulseListener": {} } },
          { "id": "s", "name": "Scissors", "components": {
              "ImpulseSource": { "amplitude": 0.1, "frequency": 10, "duration": )" +
                         std::to_string(duration) + R"( } } } ] })"));
        frames(1, k50Fps);
    }
    // Looked up anew on each call, so no reference is held across a reload by scene().
    ImpulseListener& listener() { return component<ImpulseListener>("Cam"); }
    void fire() { callBound(component<ImpulseSource>("Scissors"), "GenerateImpulse"); }
    // The camera's offset after each of `count` frames, firing before the
    // frames listed in `fireBefore` (0: before the first).
    std::vector<Vec3> shake(std::vector<int> fireBefore, int count = 40) {
        scene();
        std::vector<Vec3> seen;
        for (int f = 0; f < count; ++f) {
            // A frame listed twice fires twice, so {0, 0} gives two impulses before the first
            // frame.
            for (int at : fireBefore)
                if (at == f) fire();
            // The offset is read after the frame, so entry f of an impulse fired at 0 shows it at
            // an age of f + 1 frames.
            e.frame(k50Fps);
            seen.push_back(listener().offset());
        }
        return seen;
    }
};

TEST_F(CameraShake, AnImpulseOffsetsTheCameraAndDiesAwayToNothingByItsDuration) {
    struct Row {
        float duration;
        float dt;
        int frames;  // the frame on which the offset is back to zero
    };
    // The frame counts are duration over step: 0.4 / 0.02 = 20, 0.25 * 60 = 15 and 1 * 30 = 30.
    for (const Row& r : {Row{0.4f, k50Fps, 20}, Row{0.25f, 1.f / 60, 15}, Row{1.f, 1.f / 30, 30}}) {
        SCOPED_TRACE(r.duration);
        scene(r.duration);
        fire();
        EXPECT_GT(length(listener().offset()), 0.f) << "off centre at once";
        // The largest offsets of the first and second half are compared, not neighbouring frames,
        // because a shake swings and may grow for a moment while it fades. For 20 frames the
        // halves are 1 to 9 and 10 to 19.
        float early = 0, late = 0;
        for (int f = 1; f < r.frames; ++f) {
            e.frame(r.dt);
            const float size = length(listener().offset());
            ASSERT_GT(size, 0.f) << "frame " << f;
            // An offset of the full amplitude 0.1 on two axes at once has length 0.1 * sqrt(2),
            // about 0.141; the rest is room for rounding.
            ASSERT_LE(size, 0.1f * std::sqrt(2.f) + 1e-6f) << "frame " << f;
            (f < r.frames / 2 ? early : late) = std::max(f < r.frames / 2 ? early : late, size);
        }
        EXPECT_LT(late, early) << "it dies away";
        e.frame(r.dt);
        EXPECT_EQ(listener().offset(), Vec3{}) << "exactly zero by its duration";
        EXPECT_EQ(listener().activeImpulses(), 0);
    }
}

TEST_F(CameraShake, TheShakeIsApartFromTheCamerasOwnPositionAndAcrossItsView) {
    scene();
    fire();
    frames(3, k50Fps);
    SceneObject& cam = object("Cam");
    EXPECT_EQ(cam.localPosition(), (Vec3{0, 1.7f, 0})) << "the transform is never moved";
    const Vec3 offset = listener().offset();
    EXPECT_NEAR(dot(offset, cam.forward()), 0.f, 1e-6f) << "sways across the view, not along it";
    // A behaviour placing the camera each frame is not fought.
    cam.setLocalPosition({2, 3, 4});
    e.frame(k50Fps);
    EXPECT_EQ(cam.localPosition(), (Vec3{2, 3, 4}));
    // Taking away the position just set leaves only what the shake adds.
    const Vec3 drawn = listener().shakenLocalPosition() - Vec3{2, 3, 4};
    EXPECT_NEAR(distance(drawn, listener().offset()), 0.f, 1e-6f);
    EXPECT_GT(length(listener().offset()), 0.f);
}

TEST_F(CameraShake, ImpulsesAddUp) {
    const std::vector<Vec3> one = shake({0});
    const std::vector<Vec3> later = shake({7});
    const std::vector<Vec3> both = shake({0, 7});
    const std::vector<Vec3> twice = shake({0, 0});
    // Every run comes from a fresh scene, so entries with the same number have the same age and
    // can be added frame by frame.
    for (std::size_t f = 0; f < one.size(); ++f) {
        SCOPED_TRACE(f);
        EXPECT_NEAR(distance(both[f], one[f] + later[f]), 0.f, 1e-6f);
        EXPECT_NEAR(distance(twice[f], one[f] * 2), 0.f, 1e-6f);
    }
    EXPECT_EQ(shake({0, 7}), both) << "the same impulses shake the same, run for run";
    // Fired before frame 7, the later impulse lives through frames 7 to 26, and entry 26 is the
    // first at zero.
    EXPECT_EQ(both[26], Vec3{}) << "the later one ends 20 frames after it came";
}

TEST_F(CameraShake, APausedGameHoldsTheShakeWhereItIs) {
    scene();
    fire();
    frames(5, k50Fps);
    const Vec3 held = listener().offset();
    Time::setTimeScale(0);
    // These 100 frames would be 2 s of game time, five times the impulse's duration, if the pause
    // did not hold it.
    frames(100, k50Fps);
    EXPECT_EQ(listener().offset(), held);
    EXPECT_EQ(listener().activeImpulses(), 1);
    Time::setTimeScale(1);
    // With the 5 frames before the pause this makes 19, the last frame with any shake left; the
    // next one ends it.
    frames(14, k50Fps);
    EXPECT_GT(length(listener().offset()), 0.f);
    e.frame(k50Fps);
    EXPECT_EQ(listener().offset(), Vec3{}) << "20 frames of game time in all";
}

TEST_F(CameraShake, OnlyLiveListenersTakeImpulsesEachScaledByItsGain) {
    // Recorded first at gain 1, because shake() loads its own scene and would replace the one with
    // gain 2.5.
    const std::vector<Vec3> plain = shake({0}, 5);
    scene(0.4f, 2.5f);
    fire();
    ImpulseListener& off = component<ImpulseListener>("Off");
    EXPECT_EQ(off.activeImpulses(), 0) << "an inactive camera takes nothing";
    for (const Vec3& p : plain) {
        e.frame(k50Fps);
        EXPECT_NEAR(distance(listener().offset(), p * 2.5f), 0.f, 1e-6f);
    }
    object("Cam").setActive(false);
    EXPECT_EQ(listener().offset(), Vec3{}) << "switched off, it comes back still";
    // Switching the camera back on must not resume the old impulse, although its duration had not
    // run out.
    object("Cam").setActive(true);
    EXPECT_EQ(listener().activeImpulses(), 0);
}

TEST_F(CameraShake, ASourceWithNoDurationSendsNothingAndAFullListenerMakesRoom) {
    scene(0);
    fire();
    EXPECT_EQ(listener().activeImpulses(), 0);
    EXPECT_EQ(listener().offset(), Vec3{});

    scene();
    // One impulse is fired per frame, four more than the listener holds. As each lives 20 frames,
    // at most 19 are still alive after the last frame, so the count below can reach the limit only
    // while kMaxImpulses is 19 or less.
    for (int i = 0; i < ImpulseListener::kMaxImpulses + 4; ++i) {
        fire();
        e.frame(k50Fps);
    }
    EXPECT_EQ(listener().activeImpulses(), ImpulseListener::kMaxImpulses);
    // The newest impulse already had one frame in the loop, so 18 more make 19 and the frame after
    // that is its twentieth.
    frames(18, k50Fps);
    EXPECT_GT(length(listener().offset()), 0.f) << "the newest is still under way";
    e.frame(k50Fps);
    EXPECT_EQ(listener().offset(), Vec3{});
}

}  // namespace
