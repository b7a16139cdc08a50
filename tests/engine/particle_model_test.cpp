// Where an emitter's particles are: how many live as it plays and loops, the
// way they leave along the emitter's up axis, the pause, a full output, bad
// settings, and that the same run gives the same particles.
#include <array>
#include <string>

#include "TestSupport.h"
#include "engine/ParticleModel.h"
#include "platform/Effects.h"
#include "platform/Time.h"

namespace {

// The tests share one pattern: load an emitter, run a number of frames, then have live() fill the
// out array and look at its first entries.
class ParticleModel : public EngineTest {
protected:
    static constexpr float kFrame = 1.f / 64;  // binary-exact: one second is 64 frames

    // Every call loads a scene again, so a reference from an earlier call should not be used after
    // the next one. Fields given by the test come after playOnAwake, which starts the emitter
    // without a call to play it.
    ParticleSystem& emitter(const std::string& fields, const std::string& placement = R"("position": [1, 2, 3])") {
        const std::string text = R"({ "objects": [ { "id": "fx", "name": "Fx", )" + placement +
                                 R"(, "components": { "ParticleSystem": { "playOnAwake": true, )" + fields + " } } } ] }";
        // Throwing ends the test here with a reason, before the lookup searches a scene that was
        // not loaded.
        if (!load(text)) throw std::runtime_error("test scene refused");
        return component<ParticleSystem>("Fx");
    }
    // Overwrites out on each call. Tests that compare two moments copy the array first, and
    // entries from the returned count onwards are not to be read.
    std::size_t live(const ParticleSystem& ps) { return engine::liveParticles(ps, out); }
    std::array<engine::Particle, 256> out{};
};

TEST_F(ParticleModel, TheLiveCountFollowsRateLifetimeAndTheCycle) {
    // 16 a second, each living half a second: at most 8 out at once.
    struct Case {
        const char* what;
        const char* fields;
        int frames;
        std::size_t count;
    } cases[] = {
        {"the first one leaves at once", R"("rate": 16, "lifetime": 0.5)", 0, 1},
        {"a quarter second in", R"("rate": 16, "lifetime": 0.5)", 16, 5},
        {"a full life in: as many leave as die", R"("rate": 16, "lifetime": 0.5, "duration": 5)", 64, 8},
        {"after the last cycle of a one-shot", R"("rate": 16, "lifetime": 0.5, "duration": 1)", 80, 0},
        {"a loop's earlier cycle lives on into the next",
         R"("rate": 16, "lifetime": 0.5, "duration": 1, "loop": true)", 68, 8},
        {"no earlier cycle on the first one", R"("rate": 16, "lifetime": 2, "duration": 1, "loop": true)", 8, 3},
        {"a full output is cut, not overrun", R"("rate": 1000, "lifetime": 1)", 64, 256},
        {"no rate", R"("rate": 0)", 16, 0},
        {"no lifetime", R"("lifetime": 0)", 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleSystem& ps = emitter(c.fields);
        // Particle k leaves at k/16 s. Frame 16 is 0.25 s, so those from 0 to 4/16 are out: 5. At
        // 1 s the one born at 0.5 s has just died, leaving 8. In the loop at frame 68, 1.0625 s,
        // six from the first cycle and two from the second make 8. At 1.25 s the one-shot is
        // expected to show none, even though its last would be about 0.31 s old.
        frames(c.frames, kFrame);
        EXPECT_EQ(live(ps), c.count);
    }
}

TEST_F(ParticleModel, ParticlesLeaveAlongTheEmittersUpAxisAndFadeAsTheyAge) {
    struct Case {
        const char* placement;
        Vec3 up;
    } cases[] = {
        {R"("position": [1, 2, 3])", {0, 1, 0}},
        {R"("position": [1, 2, 3], "rotation": [0, 0, -90])", {1, 0, 0}},  // turned onto +x
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        ParticleSystem& ps = emitter(R"("rate": 8, "lifetime": 1, "speed": 2, "spread": 0.2, "size": 0.4)", c.placement);
        // Frame 48 is 0.75 s, less than one lifetime, so the particle that left at 0 is still out
        // and is the oldest.
        frames(48, kFrame);
        const std::size_t n = live(ps);
        // The first and last particles are compared below, so there have to be two different ones.
        ASSERT_GE(n, 2u);
        const Vec3 origin{1, 2, 3};
        for (std::size_t i = 0; i < n; ++i) {
            const Vec3 d = out[i].position - origin;
            // The dot product over the length is the cosine of the angle to up, and 0.8 allows
            // about 37 degrees. Multiplying instead of dividing lets a particle still at the
            // emitter pass as 0 >= 0.
            EXPECT_GE(dot(d, c.up), 0.8f * length(d)) << "particle " << i << " within the cone";
            EXPECT_LE(out[i].size, 0.4f);
            EXPECT_GT(out[i].alpha, 0);
            EXPECT_LE(out[i].alpha, 1);
        }
        // Oldest first: the first is the furthest out and the faintest.
        EXPECT_GT(length(out[0].position - origin), length(out[n - 1].position - origin));
        EXPECT_LT(out[0].alpha, out[n - 1].alpha);
    }
}

TEST_F(ParticleModel, GravityPullsThemDownAndThePauseHoldsThem) {
    ParticleSystem& ps = emitter(R"("rate": 8, "lifetime": 2, "speed": 1, "spread": 0, "gravity": 9.8)");
    // 64 frames make 1 s, half a lifetime, so none has died yet. The oldest stands at about 2 + 1
    // - 4.9 = -1.9.
    frames(64, kFrame);
    ASSERT_EQ(live(ps), 9u) << "one leaves at 0, 1/8, ..., 1 s";
    EXPECT_LT(out[0].position.y, 2.f) << "a second out, gravity has turned the oldest back below the emitter";
    const std::array<engine::Particle, 256> before = out;
    // Frames keep running while game time stands still, so neither the count nor a position may
    // change.
    Time::setTimeScale(0);
    frames(30, kFrame);
    ASSERT_EQ(live(ps), 9u) << "one leaves at 0, 1/8, ..., 1 s";
    // Exact equality is meant: even a tiny step of time during the pause would show.
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(out[i].position, before[i].position) << i;
}

TEST_F(ParticleModel, TheSameRunGivesTheSameParticlesAndAStoppedEmitterNone) {
    // The lifetime is longer than a cycle, so particles of several cycles are out together after
    // 100 frames, about 1.56 s.
    const char* fields = R"("rate": 30, "lifetime": 0.7, "duration": 0.5, "loop": true, "spread": 1)";
    ParticleSystem& first = emitter(fields);
    frames(100, kFrame);
    const std::size_t n = live(first);
    ASSERT_GT(n, 10u);
    // Copied before the second run, because live() writes into the same array again.
    const std::array<engine::Particle, 256> seen = out;
    ParticleSystem& second = emitter(fields);  // the scene loaded afresh
    frames(100, kFrame);
    ASSERT_EQ(live(second), n);
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(out[i].position, seen[i].position) << i;
    // The particles of different cycles go different ways.
    EXPECT_NE(out[0].position, out[n - 1].position);
    // Stopping clears the particles already in flight as well, not just new ones.
    second.stop();
    EXPECT_EQ(live(second), 0u);
}

}  // namespace
