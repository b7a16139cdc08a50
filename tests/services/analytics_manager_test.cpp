// The analytics service's start-up through AnalyticsManager, and the events
// it hands over and records.
#include <fstream>

#include "services/AnalyticsManager.h"
#include "services/ServicesTest.h"

namespace {

using Analytics::DependencyStatus;

class AnalyticsStart : public ServicesTest {
protected:
    // The dependency check has finished when the load returns, so callers can look at its counts
    // and lines without running a frame.
    void create() {
        load(R"({ "name": "Menu", "objects": [
            { "id": "a", "name": "Analytics", "components": { "AnalyticsManager": {} } } ] })");
    }
};

// An available first answer ends the check. A missing dependency is repaired once and checked once
// more, and that second answer decides the logged line.
TEST_F(AnalyticsStart, TheDependencyCheckRepairsOnceAndReportsTheSecondAnswer) {
    struct Case {
        DependencyStatus first, recheck;
        int checks, repairs;
        const char* line;
    };
    // The first row's second answer is a failure on purpose: a needless recheck would show as an
    // error line and a count of 2.
    const Case cases[] = {
        {DependencyStatus::Available, DependencyStatus::UnavailableOther, 1, 0, "Analytics initialised"},
        {DependencyStatus::UnavailableMissing, DependencyStatus::Available, 2, 1, "Analytics initialised"},
        {DependencyStatus::UnavailableMissing, DependencyStatus::UnavailableUpdating, 2, 1,
         "error: Could not resolve all analytics dependencies: UnavailableUpdating"},
    };
    for (const Case& c : cases) {
        // The counts go back to zero and the answers are set before create(), because loading the
        // scene runs the check.
        engine::analytics::reset();
        engine::analytics::setCheckOutcomes(c.first, c.recheck);
        lines.clear();
        create();
        EXPECT_EQ(engine::analytics::checks(), c.checks) << c.line;
        EXPECT_EQ(engine::analytics::repairs(), c.repairs) << c.line;
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
        EXPECT_TRUE(engine::analytics::collectionEnabled()) << "switched on whatever the answer";
    }
}

TEST_F(AnalyticsStart, EventsAreHandedOverAndRecordedAsJsonLinesOnceCollectionIsOn) {
    Analytics::logEvent("Early", "x", 1);  // before any manager: logged, not recorded
    create();
    AnalyticsManager::Instance->CallMultiParameterEvent("UserInLevel", "MainMenu", 1);
    Analytics::logEvent(Analytics::kLevelStartEvent, "Level \"2\"", 1);
    engine::analytics::flush();
    std::ifstream in(state / "analytics.jsonl");
    std::vector<std::string> recorded;
    for (std::string line; std::getline(in, line);) recorded.push_back(line);
    // Comparing the whole file shows that Early is missing from it, and that the quotes in the
    // parameter name are escaped so the line stays valid JSON.
    EXPECT_EQ(recorded, (std::vector<std::string>{R"({"event":"UserInLevel","params":{"MainMenu":1}})",
                                                  R"({"event":"level_start","params":{"Level \"2\"":1}})"}));
    EXPECT_EQ(count("analytics: Early x=1"), 1);
    EXPECT_EQ(count("analytics: UserInLevel MainMenu=1"), 1);
}

}  // namespace

namespace {

TEST_F(AnalyticsStart, TheMainMenuLogsThroughTheManagerAndSkipsTheEventWithoutOne) {
    struct Case {
        const char* scene;
        int events;
    };
    const Case cases[] = {
        {R"({ "name": "Menu", "objects": [
            { "id": "m", "name": "Menu", "components": { "MainMenu": {}, "AnalyticsManager": {} } } ] })", 1},
        {R"({ "name": "Menu", "objects": [ { "id": "m", "name": "Menu", "components": { "MainMenu": {} } } ] })", 0},
    };
    // The scene without a manager loads second, so it also shows that the first scene's manager is
    // not used after it has gone.
    for (const Case& c : cases) {
        lines.clear();
        load(c.scene);
        frames(1);
        EXPECT_EQ(count("analytics: UserInLevel MainMenu=1"), c.events) << c.scene;
        // The message is evaluated on failure alone, so front() is not called on an empty list.
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

}  // namespace
