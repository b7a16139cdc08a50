// The fill bars' follow-up binder: re-binding a bar's completion event to
// one level's events, firing it, and the faults of a binder without its bar.
#include <string>
#include <vector>

#include "../surgery/SurgeryScene.h"
#include "player/AssignEventsScript.h"
#include "surgery/FillBar.h"

namespace {

using surgerytest::hit;
using surgerytest::HitProbe;

// Each test loads one small scene: a probe that records numbers in order, a fill bar whose
// completion event already sends it 7, and a binder that holds 8 for the same event. Tests call
// the binder, fire the bar and read the recorded order. Only the binder's mainScript varies, which
// gives the working, refused, empty and destroyed cases.
class AssignEvents : public EngineTest {
protected:
    AssignEvents() { surgerytest::registerProbe(); }

    std::string sceneText(const std::string& mainScript) {
        return R"({ "name": "Test", "objects": [ )" + std::string(surgerytest::kProbeObject) + R"(,
  { "id": "bar", "name": "Bar", "components": { "Image": {}, "FillBar": { "BarFilled": )" + hit(7) + R"( } } },
  { "id": "chain", "name": "Chain", "components": { "assignEventsScript": {
      "mainScript": )" + mainScript + R"(, "newEvents": )" + hit(8) + R"( } } }
] })";
    }
    void scene(const std::string& mainScript) {
        errors.clear();
        // A throw ends the whole test, where a failed ASSERT would only leave this helper.
        if (!load(sceneText(mainScript))) throw std::runtime_error("test scene refused");
    }
    assignEventsScript& chain() { return component<assignEventsScript>("Chain"); }
    HitProbe& probe() { return component<HitProbe>("Probe"); }
};

TEST_F(AssignEvents, TheBarFiresTheNewEventsOnceAfterItsOwnAndEarlierListenersAreDropped) {
    scene(R"("#bar")");
    FillBar& bar = component<FillBar>("Bar");
    bar.BarFilled.addListener<&HitProbe::Poke>(&probe());

    chain().assignNewEvents();
    chain().assignNewEvents();
    // The count covers run-time listeners only: the 7 from the scene data is not in it, yet still
    // fires below.
    EXPECT_EQ(bar.BarFilled.listenerCount(), 1u) << "re-binding never stacks";
    chain().playEvents();
    EXPECT_EQ(probe().order, (std::vector<int>{7, 8})) << "what the scene data bound runs first and stays";
    EXPECT_EQ(probe().pokes, 0) << "the earlier run-time listener is gone";

    bar.BarFilled.invoke();  // the bar firing by itself
    EXPECT_EQ(probe().order, (std::vector<int>{7, 8, 7, 8}));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(AssignEvents, AMainScriptThatIsNoFillBarIsRefusedWhenTheSceneLoads) {
    std::vector<std::string> errs;
    // Loads directly instead of through scene(), which would throw on the refusal this test wants
    // to inspect.
    EXPECT_FALSE(e.loadSceneText(sceneText(R"("#probe")"), "level.jsonc", &errs));
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_NE(errs[0].find("level.jsonc:4"), std::string::npos) << errs[0];
    EXPECT_NE(errs[0].find("chain"), std::string::npos) << errs[0];
    EXPECT_NE(errs[0].find("has no FillBar"), std::string::npos) << errs[0];
}

TEST_F(AssignEvents, ABinderWithoutItsBarIsOneErrorLineNamingTheFieldAndNothingFires) {
    struct Case {
        const char* what;
        const char* mainScript;
        bool destroyBar;
        const char* fault;
    };
    for (const Case& c : {Case{"empty", "null", false, "FillBar reference is empty"},
                          Case{"its bar destroyed", R"("#bar")", true, "FillBar reference points to a destroyed object"}}) {
        SCOPED_TRACE(c.what);
        scene(c.mainScript);
        if (c.destroyBar) {
            // The frame after the destroy lets it take effect, so the binder holds a dead
            // reference and not an empty one.
            World::destroy(object("Bar"));
            frames(1);
        }
        // Going through callBound turns the fault into a line in errors that can be counted.
        callBound(chain(), "assignNewEvents");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("assignEventsScript on \"Chain\": field \"mainScript\": " + std::string(c.fault)),
                  std::string::npos)
            << errors[0];
        callBound(chain(), "playEvents");
        EXPECT_EQ(errors.size(), 1u) << "the same fault of the same binder is reported once";
        EXPECT_TRUE(probe().order.empty());
    }
}

}  // namespace
