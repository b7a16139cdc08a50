// The runner reads the build settings at start-up: a file it cannot use is one
// line, and the game runs on the built-in settings.
#include <algorithm>

#include "app/RunnerSupport.h"

namespace {

using RunnerSettings = ScratchDir;

// Each run's whole output is compared, which shows both which address the privacy button opened
// and that a refused settings file adds exactly one line and changes nothing else.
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
    // This path is only put together, never written, so the runner is given a file that does not
    // exist.
    const std::string missing = (dir / "missing.jsonc").string();
    // The main menu's own lines: its services on the first frame, its triggers at the end.
    const std::string menu =
        "Analytics initialised\npermission: requested android.permission.POST_NOTIFICATIONS\n"
        "analytics: UserInLevel MainMenu=1\nDevice Model : *** Device Name : ***  Device Type :Desktop\n"
        " App name: Surgeon  version: 1.0.3 Package name: com.vantrell.surgeon\n";
    // Kept apart from the menu's lines because the button's "link opened" line, pressed on frame
    // 2, falls between the two.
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
        // An empty string leaves the option off altogether, so the first row shows which address
        // the game uses when no file is named.
        if (!r.settings.empty()) args += " --settings " + r.settings;
        const RunResult run = runSurgeon(args);
        EXPECT_EQ(run.status, 0) << r.name << "\n" << run.out;
        EXPECT_EQ(run.out, r.expected) << r.name;
    }
    // The broken file runs without an input file, so no button is pressed and no link line is
    // expected.
    const RunResult run = runSurgeon("--headless --scene " + scene + " --frames 2 --settings " + broken + prefsArg());
    EXPECT_EQ(run.status, 0) << run.out;
    // rfind from position 0 matches only at the start, so the error must be the very first output.
    // The parser's own wording after the line number is left open.
    EXPECT_EQ(run.out.rfind("error: " + broken + ":2: ", 0), 0u) << run.out;
    // Everything after the first line break must be the ordinary menu output, which proves that
    // the error took one line only.
    EXPECT_EQ(run.out.substr(run.out.find('\n') + 1), menu + end) << run.out;
}

// An input file's `setting` lines stand over the settings file for its run;
// one the settings file would refuse refuses the input file before anything runs.
TEST_F(RunnerSettings, AnInputFilesSettingLinesStandOverTheFile) {
    const std::string scene = (kContent / "scenes/MainMenu.jsonc").string();
    // The file and the input's setting line give different addresses, so the `expect log` on frame
    // 2 can match only if the input's line won.
    const std::string own = write("own.jsonc", "{ \"privacyPolicy\": \"https://own.example/p\" }\n");
    const std::string input = write("in.txt", "setting privacyPolicy \"https://line.example/p\"\n"
                                              "setting adsGraceSeconds 180\n2 press MainMenu/PrivacyButton\n"
                                              "2 expect log \"link opened: https://line.example/p\"\n");
    const RunResult run =
        runSurgeon("--headless --scene " + scene + " --input " + input + " --frames 3 --settings " + own + prefsArg());
    EXPECT_EQ(run.status, 0) << run.out;

    struct Row {
        const char* line;
        const char* refusal;  // after "in.txt:1: "
    };
    // One row for each kind of refusal: an unknown key, a number below its range (-1 where at
    // least 0 is needed), one above it (2 where 1 is the most), and a key without a value.
    const Row rows[] = {
        {"setting adsGraceSecs 180", "unknown setting \"adsGraceSecs\""},
        {"setting adsFullscreenInterval -1", "setting \"adsFullscreenInterval\" is \"-1\", not a number of seconds of at least 0"},
        {"setting adsInterstitialFill 2", "setting \"adsInterstitialFill\" is \"2\", not a number from 0 to 1"},
        {"setting adsGraceSeconds", "usage: setting KEY VALUE"},
    };
    for (const Row& r : rows) {
        // The button press on the second line is there to leave a trace: had the run started
        // despite the bad first line, "link opened" could show up in the output.
        const std::string bad = write("in.txt", std::string(r.line) + "\n2 press MainMenu/PrivacyButton\n");
        const RunResult refused = runSurgeon("--headless --scene " + scene + " --input " + bad + " --frames 3" + prefsArg());
        EXPECT_EQ(refused.status, 2) << r.line << "\n" << refused.out;
        EXPECT_NE(refused.out.find("in.txt:1: " + std::string(r.refusal)), std::string::npos) << refused.out;
        EXPECT_EQ(refused.out.find("link opened"), std::string::npos) << "nothing ran: " << refused.out;
    }
}

}  // namespace
