// The runner's self-checking input files, through the built binary: every
// shipped input file against the scene it names, and expectations that hold
// or fail on a small fixture scene.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "TestSupport.h"
#include "app/RunnerSupport.h"
#include "engine/headless/Runner.h"
#include "platform/Log.h"

namespace {

// The fixture scene, named by an input file relative to its folder as the content root.
const std::string kWidgets = "scene Widgets.jsonc\n";
// Makes the fixture folder the content root, against which the scene line above is resolved. The
// leading blank lets it be pasted after another argument.
const std::string kFixtures = " --content " + (kSourceDir / "tests/app/fixtures").string();

// A new level is a scene edit and an input file: each file under
// content/input/ plays the scene it names, on a fresh store and a fresh state
// folder (the adverts' pacing counts from a state folder's first run), and
// must pass.
TEST(ContentInput, EveryShippedInputFilePassesItsOwnExpectations) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(kContent / "input"))
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    // Without this an empty folder would pass, as the loop below would have nothing to check.
    ASSERT_FALSE(files.empty()) << "no input files under content/input";
    const std::filesystem::path store = std::filesystem::temp_directory_path() / ("surgeon-content-input-" + std::to_string(getpid()));
    for (const auto& file : files) {
        // Clears what the file before left, a store with its level and a state folder. The order
        // in which a directory is listed is not fixed, so no file may depend on another having
        // run.
        std::filesystem::remove_all(store);
        std::filesystem::create_directories(store);
        // Neither a scene nor a number of frames is given: both come from the input file, as in a
        // plain run by hand.
        RunResult run = runSurgeon("--headless --input " + file.string() + " --prefs " + (store / "p.txt").string() +
                                   " --state " + (store / "state").string());
        // `EXPECT` lets the loop go on, so one run of the test names all the files that fail.
        EXPECT_EQ(run.status, 0) << file.filename() << ":\n" << run.out;
    }
    std::filesystem::remove_all(store);
}

using RunnerChecks = ScratchDir;

TEST_F(RunnerChecks, ExpectationsThatHoldLetTheRunPass) {
    // Every form once, including values read through the type registry and a
    // log line the runner itself wrote.
    std::string input = write("in.txt", kWidgets + R"(pref Level 4
1 expect inactive Panel
1 expect inactive Panel/Label
1 expect text Panel/Label "hello"
1 expect value Bar Image fillAmount 0.25
1 expect value Slider Slider value 0.50001
1 expect value Volume PostProcessVolume weight 0.75
1 expect value Choice Dropdown value 2
1 expect value Open Button interactable true
1 expect pref Level 4
2 press Open
2 expect active Panel/Label
3 call Bar Image SetFillAmount 7   # a fill above 1 is stored as 1
3 expect value Bar Image fillAmount 1
4 press Missing
4 expect log "error: input line 16: no button \"Missing\""
)");
    RunResult run = runSurgeon("--headless --input " + input + kFixtures + prefsArg());
    // A press on a missing button is an error line but no failed expectation, so the run still
    // passes.
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "error: input line 16: no button \"Missing\"\n");
}

TEST_F(RunnerChecks, AFailedExpectationNamesFileLineExpectedAndSeenAndFailsTheRun) {
    struct Row {
        std::string lines;  // after the scene line, which is line 1
        std::string seen;   // the failure line after "error: FILE:2: "
    };
    // An object that does not exist fails `expect inactive` too, so a misspelt name cannot pass as
    // switched off. A preference that was never stored reads as 0, and the message says so, to
    // tell it from a stored 0.
    const Row rows[] = {
        {"1 expect active Panel", "expected \"Panel\" active, seen inactive"},
        {"1 expect active Panel/Label", "expected \"Panel/Label\" active, seen inactive (a parent is off)"},
        {"1 expect inactive Nowhere", "expected an object \"Nowhere\", seen no such object"},
        {"1 expect inactive Panel/Nowhere", "expected an object \"Panel/Nowhere\", seen no such object"},
        {"1 expect text Panel/Label \"hullo\"", "expected text \"hullo\" on \"Panel/Label\", seen \"hello\""},
        {"1 expect text Bar \"x\"", "expected a Text on \"Bar\", seen none"},
        {"1 expect value Bar Image fillAmount 0.26", "expected Image.fillAmount 0.26 on \"Bar\", seen 0.25"},
        {"1 expect value Choice Dropdown value 3", "expected Dropdown.value 3 on \"Choice\", seen 2"},
        {"1 expect value Bar Slider value 0", "expected a Slider on \"Bar\", seen none"},
        {"1 expect pref Level 5", "expected pref Level 5, seen 0 (never stored)"},
        {"1 expect log \"level 0\"", "expected a line containing \"level 0\" since the start, seen no line"},
        // The window of `expect log` starts after the line that last held.
        {"1 press Missing\n1 expect log \"no button\"\n1 expect log \"no button\"",
         "expected a line containing \"no button\" after \"error: input line 2: no button \"Missing\"\", seen no line"},
        {"5 expect active Open", "not checked: frame 5 never ran (the run ended after 3 frames)"},
        {"2 quit\n3 expect active Open", "not checked: frame 3 never ran (the run ended after 2 frames)"},
    };
    for (const Row& r : rows) {
        std::string input = write("in.txt", kWidgets + r.lines + "\n");
        // Three frames are enough for the checks at frame 1 and too few for the one at frame 5,
        // which must then be reported as not checked instead of being passed over.
        RunResult run = runSurgeon("--headless --input " + input + kFixtures + " --frames 3" + prefsArg());
        EXPECT_EQ(run.status, 3) << r.lines << "\n" << run.out;
        const int line = 2 + static_cast<int>(std::count(r.lines.begin(), r.lines.end(), '\n'));
        const std::string failure = "error: " + input + ":" + std::to_string(line) + ": " + r.seen + "\n";
        EXPECT_NE(run.out.find(failure), std::string::npos) << r.lines << "\n" << run.out;
    }
}

TEST_F(RunnerChecks, AllFailuresOfARunAreReportedInFrameOrder) {
    std::string input = write("in.txt", kWidgets + "3 expect active Panel\n1 expect active Panel\n2 expect active Open\n");
    RunResult run = runSurgeon("--headless --input " + input + kFixtures + " --log-frames" + prefsArg());
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "[frame 1] error: " + input + ":3: expected \"Panel\" active, seen inactive\n" +
                           "[frame 3] error: " + input + ":2: expected \"Panel\" active, seen inactive\n");
}

TEST_F(RunnerChecks, AnObjectArgumentAfterAHashReachesTheOperation) {
    // `#Holder` is the argument, not a comment; the comment after it is.
    std::string input = write("in.txt", kWidgets + "2 call Loose Parent MyParent #Holder  # under Holder\n"
                                                   "3 expect active Holder/Loose\n");
    RunResult run = runSurgeon("--headless --input " + input + kFixtures + prefsArg());
    // The check at frame 3 finds the object by its path below `Holder`, which exists only if the
    // call received its argument.
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "");
}

TEST_F(RunnerChecks, CommandLineOptionsAroundTheInputFile) {
    struct Row {
        std::string options;
        std::string lines;
        int status;
        std::string out;
    };
    // An absolute path for `--scene`. The file's own scene line names a scene that the run must
    // not try to open, or an error line would spoil the empty output expected.
    const std::string widgets = (kSourceDir / "tests/app/fixtures/Widgets.jsonc").string();
    const Row rows[] = {
        // --level stores "Level" before the first frame, over the file's pref line.
        {"--level 7", kWidgets + "pref Level 2\n1 expect pref Level 7\n", 0, ""},
        // --scene wins over the file's scene line.
        {"--scene " + widgets, "scene Nope.jsonc\n1 expect active Open\n", 0, ""},
        // Without --frames the run lasts to the last frame the file names.
        {"", kWidgets + "30 expect active Open\n", 0, ""},
        {"--log-frames", kWidgets + "3 press Missing\n", 0, "[frame 3] error: input line 2: no button \"Missing\"\n"},
    };
    for (const Row& r : rows) {
        std::string input = write("in.txt", r.lines);
        RunResult run = runSurgeon("--headless --input " + input + kFixtures + " " + r.options + prefsArg());
        EXPECT_EQ(run.status, r.status) << r.options << "\n" << run.out;
        // The whole output is compared, so a run that passes but prints an extra complaint is
        // caught as well.
        EXPECT_EQ(run.out, r.out) << r.options;
    }
}

TEST_F(RunnerChecks, InputAndScenePathsThatAreNotRegularFilesAreRefusedPromptly) {
    const std::string fifo = (dir / "input.fifo").string();
    // A FIFO without a writer blocks whoever opens it for reading, so the runner has to look at
    // the kind of file before it opens it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "folder.jsonc");
    const std::string widgets = (kSourceDir / "tests/app/fixtures/Widgets.jsonc").string();
    struct Row {
        std::string args;
        int status;
        std::string out;
    };
    // The first two rows have a good scene, so only the input can be at fault. The statuses differ
    // by what was refused: 2 for the input file, 1 for the scene.
    const Row rows[] = {
        {"--scene " + widgets + " --frames 1 --input " + fifo, 2, "error: " + fifo + ": not a regular file\n"},
        {"--scene " + widgets + " --frames 1 --input " + dir.string(), 2, "error: " + dir.string() + ": not a regular file\n"},
        {"--scene " + (dir / "folder.jsonc").string() + " --frames 1", 1,
         "error: " + (dir / "folder.jsonc").string() + ": not a regular file\n"},
    };
    for (const Row& r : rows) {
        // The steady clock only moves forward, so a change of the system time cannot lengthen or
        // shorten the measured span.
        const auto began = std::chrono::steady_clock::now();
        RunResult run = runSurgeon("--headless " + r.args + prefsArg());
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30)) << r.args;
        EXPECT_EQ(run.status, r.status) << r.args << "\n" << run.out;
        EXPECT_EQ(run.out, r.out) << r.args;
    }
}

TEST_F(RunnerChecks, AnInputFileWithoutASceneNeedsOne) {
    // The file has a check but no scene line, and the command below gives no `--scene`, so there
    // is nothing to play and the run is refused with 2.
    std::string input = write("in.txt", "1 expect active Open\n");
    RunResult run = runSurgeon("--headless --input " + input + prefsArg());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("no scene: give --scene or a scene line in the input file"), std::string::npos) << run.out;
}

// Run in this process, where a secret can be registered first.
TEST_F(RunnerChecks, ValuesEchoedInRunnerErrorLinesAreMasked) {
    // Registered before the first row runs, as all three rows put this word into something the
    // runner echoes.
    Log::registerSecret("zq-hidden-7781");
    const std::string widgets = (kSourceDir / "tests/app/fixtures/Widgets.jsonc").string();
    const std::string prefs = (dir / "prefs.txt").string();
    struct Row {
        std::string input;  // written to in.txt when not empty
        std::string scene;
        std::string out;
    };
    const std::string in = (dir / "in.txt").string();
    const std::string missing = (dir / "zq-hidden-7781.jsonc").string();
    // Only the secret is replaced: the folder and the extension stay readable, so the message
    // still helps to find the file.
    const std::string maskedMissing = (dir / "***.jsonc").string();
    // The word turns up as a bad first word of a line, as an expected text and as part of a file
    // name, three different messages that each have to be masked.
    const Row rows[] = {
        {"zq-hidden-7781 3\n", widgets,
         "error: " + in + ":1: expected a frame number from 1, \"scene\" or \"pref\", got \"***\"\n"},
        {"1 expect text Panel/Label \"zq-hidden-7781\"\n", widgets,
         "error: " + in + ":1: expected text \"***\" on \"Panel/Label\", seen \"hello\"\n"},
        {"", missing, "error: " + maskedMissing + ": cannot open\nerror: " + maskedMissing + ": scene refused\n"},
    };
    for (const Row& r : rows) {
        std::vector<std::string> args = {"surgeon", "--headless", "--scene", r.scene, "--frames", "2", "--prefs", prefs};
        // An empty `input` leaves `--input` out altogether, so in the last row the missing scene
        // is the only fault.
        if (!r.input.empty()) {
            write("in.txt", r.input);
            args.push_back("--input");
            args.push_back(in);
        }
        // The pointers refer to the characters inside `args`, so `args` must be complete before
        // this loop and outlive the call. A later `push_back` could move the strings and leave the
        // pointers dangling.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        ::testing::internal::CaptureStdout();
        // The returned status is not looked at, since this test is about the text alone. The
        // capture opened just before is closed again right after, as only one can be open at a
        // time.
        engine::headless::run(static_cast<int>(argv.size()), argv.data(), &registerGameBehaviours);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, r.out) << r.input << r.scene;
    }
}

}  // namespace
