// The game's delay, duration and index fields refuse values that mean nothing,
// and keep accepting every value the game gives a meaning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/scene/SceneFile.h"

namespace {

// Parses one-object scenes, each with a single field set, and compares the complete list of
// errors. The check helper builds the text and returns what the parser reported, without
// instantiating anything. One table holds values below a field's lower limit, the other holds
// odd-looking values that must produce no error.
class Bounds : public EngineTest {
protected:
    std::vector<std::string> check(const std::string& type, const std::string& field, const std::string& value) {
        const std::string text = "{ \"objects\": [ { \"id\": \"x\", \"components\": {\n  \"" + type + "\": { \"" +
                                 field + "\": " + value + " } } } ] }";
        std::vector<std::string> errs;
        engine::parseScene(text, "b.jsonc", errs);
        return errs;
    }
};

TEST_F(Bounds, ValuesWithoutMeaningAreRefusedAtTheirLine) {
    struct Case {
        const char *type, *field, *value, *least;
    };
    const Case cases[] = {
        {"Timer", "TotalTime", "-1", "0"},
        {"SubtitleManager", "wait", "-0.25", "0"},
        {"InstructionManager", "wait", "-1", "0"},
        {"SubtitleManager", "activeChildIndex", "-2", "-1"},
        {"SaveManager", "currentLevel", "-2", "-1"},
        {"ActivityManager", "currentLevel", "-5", "-1"},
        {"GameManager", "GameCurrentLevel", "-2", "-1"},
        {"TimelinePlayer", "duration", "-0.5", "0"},
        {"Dropdown", "value", "-2", "-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check(c.type, c.field, c.value),
                  std::vector<std::string>{std::string("b.jsonc:2: object \"x\": ") + c.type + "." + c.field +
                                           ": expected at least " + c.least + ", got " + c.value})
            << c.type << "." << c.field;
}

TEST_F(Bounds, ValuesTheGameGivesAMeaningStayAccepted) {
    struct Case {
        const char *type, *field, *value;
    };
    const Case cases[] = {
        {"Image", "fillAmount", "1.5"},   // stored as 1
        {"Image", "fillAmount", "-0.5"},  // stored as 0
        {"Timer", "passedTime", "-3"},    // already expired
        {"Timer", "TotalTime", "0"},      {"SubtitleManager", "activeChildIndex", "-1"},
        {"SubtitleManager", "wait", "0"}, {"Animator", "speed", "-1"},  // plays backwards
        {"Slider", "value", "-10"},                                     // clamped to the slider's range
    };
    for (const Case& c : cases)
        EXPECT_EQ(check(c.type, c.field, c.value), std::vector<std::string>{}) << c.type << "." << c.field;
}

}  // namespace
