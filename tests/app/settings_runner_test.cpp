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
    // The main menu's own lines: its services on the first frame, its triggers at the end.
    const std::string menu =
        "Analytics initialised\npermission: requested android.permission.POST_NOTIFICATIONS\n"
        "analytics: UserInLevel MainMenu=1\nDevice Model : *** Device Name : ***  Device Type :Desktop\n"
        " App name: Surgeon  version: 1.0.3 Package name: com.vantrell.surgeon\n";
    const std::string end = "Disable----------------------\nDestroy----------------------\n";
    const Row rows[] = {
        {"the game's own file", "", menu + "link opened: https://vantrell.example/privacy\n" + end},
        {"a file of its own", own, menu + "link opened: https://own.example/p\n" + end},
        {"missing", missing,
         "error: " + missing + ": cannot read the settings file; the built-in settings stand\n" + menu +
             "link opened: https://vantrell.example/privacy\n" + end},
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
    EXPECT_EQ(run.out.substr(run.out.find('\n') + 1), menu + end) << run.out;
}

}  // namespace
