// The runner's clock command: what it accepts, and that it moves only the
// notifications' wall clock.
#include "engine/headless/InputScript.h"
#include "platform/Notifications.h"
#include "services/ServicesTest.h"

namespace {

using ClockCommand = ServicesTest;

// Each row is parsed as a one-line script and, when accepted, applied to the engine. An amount
// needs a plus sign, whole digits and one of s, m or h, with nothing after it: +12h is 12 * 3600 =
// 43200 seconds.
TEST_F(ClockCommand, MovesTheWallClockBySecondsMinutesOrHours) {
    struct Row {
        const char* line;
        int seconds;  // -1: refused
    };
    const Row rows[] = {
        {"1 clock +30s", 30}, {"1 clock +10m", 600}, {"1 clock +12h", 43200}, {"1 clock +0m", 0},
        {"1 clock 10m", -1},  {"1 clock +10", -1},   {"1 clock +m", -1},      {"1 clock +10d", -1},
        {"1 clock -5m", -1},  {"1 clock +1.5h", -1}, {"1 clock", -1},         {"1 clock +1m +1m", -1},
    };
    for (const Row& r : rows) {
        engine::InputScript script;
        std::string error;
        const bool ok = engine::parseInputScript(r.line, "f.txt", script, error);
        if (r.seconds < 0) {
            EXPECT_FALSE(ok) << r.line;
            // Searching backwards from position 0 can match at the start alone, so the error must
            // open with the file name and line number.
            EXPECT_EQ(error.rfind("f.txt:1: ", 0), 0u) << error;
            continue;
        }
        ASSERT_TRUE(ok) << r.line << ": " << error;
        const std::int64_t before = Notifications::now();
        const double gameTime = e.clock().time;
        std::size_t cursor = 0;
        // The frame number matches the 1 that opens each row, so the command is due in this call.
        engine::applyInput(e, script.commands, 1, cursor);
        EXPECT_EQ(Notifications::now() - before, r.seconds) << r.line;
        EXPECT_EQ(e.clock().time, gameTime) << "game time is not the wall clock";
    }
}

}  // namespace
