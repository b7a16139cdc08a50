// The headless particle emitter: how long it plays, looping, the pause, and
// the operations scene data binds to it.
#include <string>

#include "TestSupport.h"
#include "platform/Effects.h"
#include "platform/Time.h"

namespace {

// Drives a headless ParticleSystem through button clicks and checks whether it plays, and at what
// time, frame by frame. emitter() loads a scene whose Start and Stop buttons are bound to the
// emitter's operations, so press() goes through the event binding and not through a direct call.
// step() then moves the clock in frames of 1/64 second. A test must call emitter() first, because
// press() and the object lookups need the loaded scene.
class Effects : public EngineTest {
protected:
    static constexpr float kFrame = 1.f / 64;  // binary-exact: one second is 64 frames

    // The fields text is pasted in as the component's whole JSON object, so it needs its own
    // braces. A refused scene throws, since a function that returns a reference cannot use the
    // fatal ASSERT macros.
    ParticleSystem& emitter(const std::string& fields) {
        std::string text = R"({ "objects": [ { "id": "fx", "name": "Fx", "components": { "ParticleSystem": )" + fields +
                           R"( } },
      { "id": "start", "name": "Start", "components": { "Button": {
          "onClick": [ { "target": "#fx", "type": "ParticleSystem", "op": "Play" } ] } } },
      { "id": "stop", "name": "Stop", "components": { "Button": {
          "onClick": [ { "target": "#fx", "type": "ParticleSystem", "op": "Stop" } ] } } } ] })";
        if (!load(text)) throw std::runtime_error("test scene refused");
        return component<ParticleSystem>("Fx");
    }
    void press(const char* button) { component<Button>(button).click(); }
    void step(int n) { frames(n, kFrame); }
};

TEST_F(Effects, AnEmitterPlaysForItsDurationOfScaledTimeUnlessItLoops) {
    struct Case {
        const char* what;
        const char* fields;
        float timeScale;
        int framesPlaying;  // frames after Play that it is still playing; -1: for ever
    };
    // At half speed a frame adds 1/128 second, so one second is reached on frame 128 and the
    // emitter still plays after 127.
    const std::vector<Case> cases = {
        {"one second", R"({ "duration": 1 })", 1, 63},
        {"one second at half speed", R"({ "duration": 1 })", 0.5f, 127},
        {"a quarter second", R"({ "duration": 0.25 })", 1, 15},
        {"no length: over on its first frame", R"({ "duration": 0 })", 1, 0},
        {"looping", R"({ "duration": 1, "loop": true })", 1, -1},
        {"paused game", R"({ "duration": 1 })", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleSystem& fx = emitter(c.fields);
        Time::setTimeScale(c.timeScale);
        EXPECT_FALSE(fx.isPlaying()) << "not playing on awake unless asked";
        press("Start");
        EXPECT_TRUE(fx.isPlaying());
        if (c.framesPlaying < 0) {
            // A thousand frames are over 15 seconds, many cycles of the one-second loop; with the
            // time scale at 0 the time stays below 1 as well.
            step(1000);
            EXPECT_TRUE(fx.isPlaying());
            EXPECT_LT(fx.time(), 1.f) << "a loop starts its next cycle";
        } else {
            step(c.framesPlaying);
            EXPECT_TRUE(c.framesPlaying == 0 || fx.isPlaying()) << "a frame early";
            step(1);
            EXPECT_FALSE(fx.isPlaying());
        }
        Time::setTimeScale(1);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Effects, PlayCarriesOnWhilePlayingStopRewindsAndSwitchingOffStops) {
    ParticleSystem& fx = emitter(R"({ "duration": 1 })");
    press("Start");
    step(32);
    press("Start");
    // The exact comparison holds because 32 steps of 1/64 add up to 0.5 without rounding.
    EXPECT_EQ(fx.time(), 0.5f) << "a second Play does not restart it";
    step(32);
    EXPECT_FALSE(fx.isPlaying()) << "still over after its one second";

    press("Start");
    EXPECT_EQ(fx.time(), 0.f) << "played again from the beginning";
    // Sixteen frames bring the time to 0.25, so the zero below can only come from Stop.
    step(16);
    press("Stop");
    EXPECT_FALSE(fx.isPlaying());
    EXPECT_EQ(fx.time(), 0.f);

    press("Start");
    object("Fx").setActive(false);
    EXPECT_FALSE(fx.isPlaying());
    object("Fx").setActive(true);
    EXPECT_FALSE(fx.isPlaying()) << "without playOnAwake it stays off";
}

TEST_F(Effects, PlayOnAwakeStartsOnEveryEnable) {
    ParticleSystem& fx = emitter(R"({ "duration": 0.5, "playOnAwake": true })");
    EXPECT_TRUE(fx.isPlaying());
    step(32);
    EXPECT_FALSE(fx.isPlaying());
    object("Fx").setActive(false);
    object("Fx").setActive(true);
    EXPECT_TRUE(fx.isPlaying());
}

}  // namespace
