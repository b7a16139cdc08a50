// The syringe push: "Blend" grows with the game time held, across holds.
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "platform/Animation.h"
#include "platform/Time.h"
#include "surgery/InjectionBaseHandler.h"

namespace {

// Runs the push in game time on a one-object scene. scene() loads the syringe and runs one frame,
// hold() presses or releases, seconds() lets time pass, and blend() reads the result back from the
// Animator. A test has to call scene() first, because the other helpers look the object up by its
// name.
class Syringe : public EngineTest {
protected:
    // 1/64 is exact in binary, so a second is 64 whole frames; seconds(5) runs 320 of them.
    static constexpr float kFrame = 1.f / 64;

    void scene(const char* components = R"("Animator": {}, "InjectionBaseHandler": {})") {
        errors.clear();
        if (!load(std::string(R"({ "objects": [ { "id": "syringe", "name": "Syringe", "components": { )") +
                  components + " } } ] }"))
            throw std::runtime_error("test scene refused");
        frames(1, kFrame);
    }
    float blend() { return component<Animator>("Syringe").getFloat("Blend"); }
    void hold(bool on) { callBound(component<InjectionBaseHandler>("Syringe"), on ? "Hold_Injection" : "UnHold_Injection"); }
    void seconds(float s) { frames(static_cast<int>(s * 64), kFrame); }
};

TEST_F(Syringe, BlendGrowsByATenthPerSecondHeldAndKeepsItsValueWhenReleased) {
    struct Hold {
        float held, released, timeScale;
    };
    struct Case {
        const char* what;
        std::vector<Hold> holds;
        float blend;
    };
    // Expected values are 0.1 times game seconds held: 5 s and then 10 s give 1.5, while 4 s at
    // half speed count as 2 s and give 0.2.
    const std::vector<Case> cases = {
        {"one hold of 5 s", {{5, 0, 1}}, 0.5f},
        {"5 s, a pause, then 10 s more", {{5, 3, 1}, {10, 2, 1}}, 1.5f},
        {"no upper bound: 15 s in one hold", {{15, 0, 1}}, 1.5f},
        {"a hold during a paused game adds nothing", {{2, 1, 1}, {5, 0, 0}}, 0.2f},
        {"half speed: 4 s of real time are 2 s of game time", {{4, 0, 0.5f}}, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene();
        EXPECT_EQ(blend(), 0.f);
        for (const Hold& h : c.holds) {
            Time::setTimeScale(h.timeScale);
            hold(true);
            seconds(h.held);
            hold(false);
            // Compared exactly afterwards, since released frames must add nothing at all.
            const float atRelease = blend();
            seconds(h.released);
            EXPECT_EQ(blend(), atRelease) << "released: it stays";
        }
        // The time scale is set through a static call, not on the scene, so it is put back to 1
        // before the next case.
        Time::setTimeScale(1);
        EXPECT_NEAR(blend(), c.blend, 1e-4f);
        EXPECT_EQ(component<InjectionBaseHandler>("Syringe").animSpeed, blend());
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Syringe, ASyringeWithoutAnAnimatorIsOneErrorLine) {
    scene(R"("InjectionBaseHandler": {})");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"Syringe\" has no Animator"), std::string::npos) << errors[0];
    // Holding without an Animator must stay silent: the count remains at the one line from
    // scene().
    hold(true);
    frames(10, kFrame);
    EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
