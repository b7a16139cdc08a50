// The runner and its content root, through the built binary: input files play
// from any working directory, the scene line is a content path, scenes load
// by name from the root (and beside a scene given on the command line), and
// a root that does not exist is one line.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/RunnerSupport.h"

namespace {

namespace fs = std::filesystem;

// A scene that loads the scene `next` by name on frame 1 (`call Go ShiftScene
// LoadThisScene`), and one that shows it arrived.
std::string loader(const std::string& next) {
    return R"({ "name": "Start", "objects": [ { "id": "go", "name": "Go", "components": {
    "ShiftScene": { "sceneName": ")" +
           next + R"(", "timeBetweenSceneSwitch": 0 } } } ] })";
}
const char* kArrived = R"({ "name": "Next", "objects": [ { "id": "here", "name": "Arrived" } ] })";

using ContentRun = ScratchDir;

TEST_F(ContentRun, AShippedInputFilePlaysFromAnyWorkingDirectory) {
    fs::create_directories(dir / "elsewhere");
    struct Row {
        fs::path where;
        std::string input;  // as the command line gives it, relative to `where` or absolute
    } rows[] = {
        {dir / "elsewhere", (kContent / "input" / "level0.txt").string()},
        {kContent, "input/level0.txt"},
        {fs::path("/"), (kContent / "input" / "level1.txt").string()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.where.string() + ": " + r.input);
        fs::remove(dir / "prefs.txt");
        const RunResult run = runIn(r.where, SURGEON_BINARY, "--headless --input " + r.input + prefsArg());
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out.find("cannot open"), std::string::npos) << run.out;
    }
}

TEST_F(ContentRun, TheSceneLineIsAContentPathAndOneThatLeavesTheRootIsRefused) {
    struct Row {
        std::string line;
        int status;
        std::string out;  // a part of the output; FILE stands for the input file
    } rows[] = {
        {"scene " + (kContent / "scenes/Consent.jsonc").string(), 2,
         "error: FILE:1: content path \"" + (kContent / "scenes/Consent.jsonc").string() +
             "\" is absolute; write it relative to the content root\n"},
        {"scene ../content/scenes/Consent.jsonc", 2,
         "error: FILE:1: content path \"../content/scenes/Consent.jsonc\" leaves the content root\n"},
        {"scene scenes/../../x.jsonc", 2,
         "error: FILE:1: content path \"scenes/../../x.jsonc\" leaves the content root\n"},
        {"scene scenes/Nowhere.jsonc", 1, "scenes/Nowhere.jsonc: cannot open"},
        {"scene scenes/../scenes/Intro.jsonc", 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        const std::string input = write("in.txt", r.line + "\n");
        const RunResult run = runIn(dir, SURGEON_BINARY, "--headless --frames 3 --input " + input + prefsArg());
        EXPECT_EQ(run.status, r.status) << run.out;
        std::string expected = r.out;
        if (const auto at = expected.find("FILE"); at != std::string::npos) expected.replace(at, 4, input);
        if (expected.empty())
            EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out;
        else
            EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
    }
}

TEST_F(ContentRun, ScenesLoadByNameFromTheRootAndBesideASceneGivenOnTheCommandLine) {
    // A root of its own, which the source tree's content knows nothing of.
    fs::create_directories(dir / "root" / "scenes");
    std::ofstream(dir / "root" / "scenes" / "Start.jsonc") << loader("Next");
    std::ofstream(dir / "root" / "scenes" / "Next.jsonc") << kArrived;
    // Scenes outside the shipped root: one loading the shipped main menu, one the scene beside it.
    fs::create_directories(dir / "mine");
    std::ofstream(dir / "mine" / "ToMenu.jsonc") << loader("MainMenu");
    std::ofstream(dir / "mine" / "ToNext.jsonc") << loader("Next");
    std::ofstream(dir / "mine" / "Next.jsonc") << kArrived;
    struct Row {
        const char* name;
        std::string options, expect;
    } rows[] = {
        {"the scene line under --content", "--content " + (dir / "root").string(), "3 expect active Arrived\n"},
        {"a scene elsewhere reaches the root's scenes", "--scene " + (dir / "mine/ToMenu.jsonc").string(),
         "3 expect log \"analytics: UserInLevel\"\n"},
        {"and the scenes of its own folder", "--scene " + (dir / "mine/ToNext.jsonc").string(),
         "3 expect active Arrived\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string input =
            write("in.txt", "scene scenes/Start.jsonc\n1 call Go ShiftScene LoadThisScene\n" + r.expect);
        fs::remove(dir / "prefs.txt");
        const RunResult run = runIn(dir, SURGEON_BINARY, "--headless --input " + input + " " + r.options + prefsArg());
        EXPECT_EQ(run.status, 0) << run.out;
    }
}

TEST_F(ContentRun, AContentRootThatIsNoFolderIsOneLine) {
    write("plain.txt", "not a folder");
    const std::string missing = (dir / "nowhere").string(), plain = (dir / "plain.txt").string();
    struct Row {
        std::string args, out;
    } rows[] = {
        {"--headless --frames 1 --scene scenes/Consent.jsonc --content " + missing,
         "error: content root \"" + missing + "\" does not exist\n"},
        {"--headless --frames 1 --scene scenes/Consent.jsonc --content " + plain,
         "error: content root \"" + plain + "\" is not a folder\n"},
        {"validate --content " + missing + " " + (kContent / "scenes/Consent.jsonc").string(),
         "surgeon: content root \"" + missing + "\" does not exist\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args);
        const RunResult run = runIn(dir, SURGEON_BINARY, r.args + prefsArg());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, r.out);
    }
}

TEST_F(ContentRun, WithNoArgumentsAndNoDisplayTheGamePlaysHeadlessFromTheConsentScene) {
    // A later start (consent answered) goes on to the main menu, on the
    // store of the user's data folder, here the test's own.
    fs::create_directories(dir / "data" / "surgeon");
    std::ofstream(dir / "data" / "surgeon" / "preferences.txt") << "UserConsent=1\n";
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY HOME=" + dir.string() +
                            " XDG_DATA_HOME=" + (dir / "data").string() +
                            " XDG_STATE_HOME=" + (dir / "state").string() + " ";
    const RunResult run = runIn(dir, env + SURGEON_BINARY, "");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.rfind("surgeon: no display; playing headless\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("analytics: UserInLevel MainMenu=1"), std::string::npos) << run.out;
}

}  // namespace
