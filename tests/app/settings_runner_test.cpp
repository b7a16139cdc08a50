// The runner reads the build settings at start-up: a file it cannot use is one
// line, and the game runs on the built-in settings.
#include <algorithm>

#include "app/RunnerSupport.h"

namespace {

using RunnerSettings = ScratchDir;

TEST_F(RunnerSettings, AFileThatCannotBeUsedIsOneLineAndTheRunGoesOn) {
    const std::string scene = (kContent / "scenes/MainMenu.jsonc").string();
    const std::string input = write("in.txt", "2 press MainMenu/PrivacyButton\n");
    struct Row {
        const char* name;
        std::string settings;  // --settings FILE; empty: none given
        std::string expected;  // the whole output
    };
    const std::string broken = write("broken.jsonc", "{\n  \"privacyPolicy\": \n");
    const std::string own = write("own.jsonc", "{ \"privacyPolicy\": \"https://own.example/p\" }\n");
    const std::string missing = (dir / "missing.jsonc").string();
    const Row rows[] = {
        {"the game's own file", "",
         "Analytics initialised\nanalytics: UserInLevel MainMenu=1\nlink opened: https://vantrell.example/privacy\n"},
        {"a file of its own", own, "Analytics initialised\nanalytics: UserInLevel MainMenu=1\nlink opened: https://own.example/p\n"},
        {"missing", missing,
         "error: " + missing +
             ": cannot read the settings file; the built-in settings stand\n"
             "Analytics initialised\nanalytics: UserInLevel MainMenu=1\nlink opened: https://vantrell.example/privacy\n"},
    };
    for (const Row& r : rows) {
        std::string args = "--headless --scene " + scene + " --input " + input + " --frames 3" + prefsArg();
        if (!r.settings.empty()) args += " --settings " + r.settings;
        const RunResult run = runSurgeon(args);
        EXPECT_EQ(run.status, 0) << r.name << "\n" << run.out;
        EXPECT_EQ(run.out, r.expected) << r.name;
    }
    const RunResult run = runSurgeon("--headless --scene " + scene + " --frames 2 --settings " + broken + prefsArg());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.rfind("error: " + broken + ":2: ", 0), 0u) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << run.out;
}

}  // namespace
