// The runner's lines for the services: the analytics service's dependency
// answers, chosen by the input file.
#include "app/RunnerSupport.h"

namespace {

using RunnerServices = ScratchDir;

// Each row runs the menu scene for two frames and compares the whole output, so an extra or
// reordered line fails as surely as a wrong answer.
TEST_F(RunnerServices, TheInputFileChoosesTheDependencyAnswers) {
    const std::string scene = (kContent / "scenes/MainMenu.jsonc").string();
    struct Row {
        const char* deps;
        std::string expected;
    };
    // What the menu's other services write after the answer.
    const std::string rest =
        "permission: requested android.permission.POST_NOTIFICATIONS\nanalytics: UserInLevel MainMenu=1\n"
        "Device Model : *** Device Name : ***  Device Type :Desktop\n"
        " App name: Surgeon  version: 1.0.3 Package name: com.vantrell.surgeon\n"
        "Disable----------------------\nDestroy----------------------\n";
    // An empty input file and a list ending in Available give the same output, so the first
    // UnavailableMissing leaves no trace. On its own, that status turns the first line into the
    // error, and the rest of the menu still follows.
    const Row rows[] = {
        {"", "Analytics initialised\n" + rest},
        {"analytics-deps UnavailableMissing Available\n", "Analytics initialised\n" + rest},
        {"analytics-deps UnavailableMissing\n",
         "error: Could not resolve all analytics dependencies: UnavailableMissing\n" + rest},
    };
    for (const Row& r : rows) {
        const std::string input = write("in.txt", r.deps);
        const RunResult run =
            runSurgeon("--headless --scene " + scene + " --input " + input + " --frames 2" + prefsArg());
        EXPECT_EQ(run.status, 0) << r.deps << run.out;
        EXPECT_EQ(run.out, r.expected) << r.deps;
    }
    // A word that is no status ends the run with status 2. Only part of the output is searched
    // for, so the text before the file name does not matter.
    const std::string bad = write("bad.txt", "analytics-deps Sometimes\n");
    const RunResult run = runSurgeon("--headless --scene " + scene + " --input " + bad + " --frames 2" + prefsArg());
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find("bad.txt:1: \"Sometimes\" is no dependency status"), std::string::npos) << run.out;
}

}  // namespace
