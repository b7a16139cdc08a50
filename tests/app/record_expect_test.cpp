// surgeon --record-expect: a played input file comes back with checks of the
// run at chosen frames, which then hold on a replay and catch a game that
// plays otherwise; the file's own lines stay as they were.
#include <algorithm>
#include <string>

#include "app/RunnerSupport.h"

namespace {

using RecordExpect = ScratchDir;

// Counts line breaks, so a last line without one is not counted. The result is the number of the
// last line of the original file, beyond which the recorded checks begin.
std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// The tests' own game scene, whose level 0 is a subtitle and the action button.
const std::filesystem::path kFixtures = kSourceDir / "tests" / "core" / "fixtures";
// Starts with a blank because it is pasted straight after `--headless`.
const std::string kButtonLevel = " --scene " + (kFixtures / "Gameplay.jsonc").string();

TEST_F(RecordExpect, APlayedLevelBecomesASelfCheckingInputFile) {
    const std::string out = (dir / "level0.txt").string();
    const RunResult run = runSurgeon("--headless" + kButtonLevel + " --input " + (kFixtures / "button-level.txt").string() +
                                     " --record-expect " + out + prefsArg() + " --state " + (dir / "state").string());
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string original = readAll(kFixtures / "button-level.txt"), written = read("level0.txt");
    // Compares only as many characters as the original has, so what follows them is free. It is an
    // `ASSERT` because the line numbers checked further down make sense only if the original lines
    // have not moved.
    ASSERT_EQ(written.compare(0, original.size(), original), 0) << "the file's own lines keep their place\n" << written;
    // Before each press what the player saw, and at the end what the run stored.
    for (const char* line : {"# frame 59, before the press at frame 60\n", "59 expect active ActionButton\n",
                             "59 expect text SubtitleText \"Welcome, doctor.\"\n",
                             "# frame 99, before the press at frame 100\n", "99 expect active LevelComplete\n",
                             "99 expect inactive ActionButton\n", "# frame 160, the end of the run\n",
                             "160 expect pref Level 1\n", "160 expect pref UnlockedLevels 1\n",
                             "160 expect inactive LevelComplete\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line << "in\n" << written;

    // The checks hold on a replay, on a fresh store.
    auto fresh = [&](const char* name) {
        // Gives each run a store and a state folder under its own name. The recorded run has left
        // `Level` at 1 in its store, so a replay on that store would begin with the wrong level.
        return " --prefs " + (dir / name / "p.txt").string() + " --state " + (dir / name / "state").string();
    };
    const RunResult replay = runSurgeon("--headless" + kButtonLevel + " --input " + out + fresh("replay"));
    EXPECT_EQ(replay.status, 0) << replay.out;

    // A game that plays another level fails them, on the lines they were written to.
    const RunResult other = runSurgeon("--headless" + kButtonLevel + " --input " + out + " --level 1" + fresh("other"));
    // Status 3 means that the game ran and expectations failed, as against 2 for a request that
    // was refused.
    EXPECT_EQ(other.status, 3) << other.out;
    // The file's own check names "Hud/SubtitleText"; the added one the name alone, after the file's lines.
    const std::string added = "expected text \"Welcome, doctor.\" on \"SubtitleText\"";
    const std::size_t at = other.out.find(added);
    ASSERT_NE(at, std::string::npos) << other.out;
    // Searches backwards from the message, because several checks may fail in this run and the
    // line number wanted is the one in front of this message.
    const std::size_t lineStart = other.out.rfind("error: " + out + ":", at);
    ASSERT_NE(lineStart, std::string::npos) << other.out;
    // `error: ` is seven characters and the colon after the path one more, so 8 plus the length of
    // the path lands on the line number. From `27: expected ...` `stoul` reads 27 and stops at the
    // colon.
    EXPECT_GT(std::stoul(other.out.substr(lineStart + 8 + out.size())), lineCount(original)) << other.out;
}

TEST_F(RecordExpect, EachBlockHoldsWhatChangedSinceTheOneBefore) {
    // The panel starts switched off and its title holds quotes and a line break. One press
    // therefore brings both a change of state and a text that has to be escaped to fit on one line
    // of the input file.
    write("Panels.jsonc", R"({ "name": "Panels", "objects": [
        { "id": "menu", "name": "Menu", "components": { "RectTransform": {}, "Image": {} } },
        { "id": "open", "name": "Open Panel", "parent": "menu", "components": { "RectTransform": {}, "Button": {
            "onClick": [ { "target": "#panel", "type": "SceneObject", "op": "SetActive", "arg": true } ] } } },
        { "id": "panel", "name": "Panel", "active": false, "components": { "RectTransform": {} } },
        { "id": "title", "name": "Title", "parent": "panel", "components": { "RectTransform": {},
            "Text": { "text": "say \"hi\"\nthere" } } },
        { "id": "close", "name": "Close", "parent": "panel", "components": { "RectTransform": {}, "Button": {
            "onClick": [ { "target": "#panel", "type": "SceneObject", "op": "SetActive", "arg": false } ] } } } ] })");
    // The quotes keep `Menu/Open Panel` one argument despite the blank in the name.
    const std::string input = "scene Panels.jsonc\n2 press \"Menu/Open Panel\"\n4 press Panel/Close\n";
    const std::string in = write("in.txt", input);
    // Frame 3 is asked for and is also the frame before the press at frame 4, so the two reasons
    // must share one block instead of giving the same checks twice.
    const RunResult run = runSurgeon("--headless --input " + in + " --record-expect " + (dir / "out.txt").string() +
                                     " --expect-at 3" + contentRoot() + prefsArg());
    ASSERT_EQ(run.status, 0) << run.out;
    // The whole file is compared, so a check too many fails as well. Frame 1 has nothing to tell,
    // frame 3 has the panel and its title, and frame 4 has only the panel going off; the text is
    // not repeated.
    EXPECT_EQ(read("out.txt"), input +
                                   "\n# Checks of the run at chosen frames (surgeon --record-expect): keep what the level "
                                   "must do.\n"
                                   "# frame 1, before the press at frame 2: nothing changed\n"
                                   "# frame 3, before the press at frame 4; asked for\n"
                                   "3 expect active Panel\n"
                                   "3 expect text Title \"say \\\"hi\\\"\\nthere\"\n"
                                   "# frame 4, the end of the run\n"
                                   "4 expect inactive Panel\n");
    // The replay also shows that the escaped quotes and line break are read back as the text they
    // came from.
    const RunResult replay = runSurgeon("--headless --input " + (dir / "out.txt").string() + contentRoot() + prefsArg());
    EXPECT_EQ(replay.status, 0) << replay.out;
}

TEST_F(RecordExpect, ABadRequestRunsNothingAndSaysWhy) {
    const std::string in = " --input content/input/level0.txt";
    const std::string out = " --record-expect " + (dir / "out.txt").string();
    struct Row {
        std::string args;
        const char* said;
    };
    // The first two rows lack one half of the pair: recording without an input file, and frames
    // asked for without a file to record to. The others give a frame below 1, a word, an empty
    // item between commas and an option without its value.
    const Row rows[] = {
        {out, "--record-expect FILE writes the --input file"},
        {in + " --expect-at 10", "--record-expect FILE writes the --input file"},
        {in + out + " --expect-at 0", "bad or incomplete option \"--expect-at\""},
        {in + out + " --expect-at 10,x", "bad or incomplete option \"--expect-at\""},
        {in + out + " --expect-at 10,,20", "bad or incomplete option \"--expect-at\""},
        {in + " --record-expect", "bad or incomplete option \"--record-expect\""},
    };
    for (const Row& r : rows) {
        // `r.args` comes last on purpose: in the last row `--record-expect` has to be the final
        // word, or the next option would follow it where its value belongs.
        const RunResult run = runSurgeon("--headless" + prefsArg() + r.args);
        EXPECT_EQ(run.status, 2) << r.args << "\n" << run.out;
        EXPECT_NE(run.out.find(r.said), std::string::npos) << r.args << "\n" << run.out;
        // Checked after each row, so a file left behind is blamed on the request that wrote it.
        EXPECT_FALSE(std::filesystem::exists(dir / "out.txt")) << r.args;
    }
    // A file that cannot be written is said, and the run does not pass.
    std::filesystem::create_directories(dir / "folder");
    // A folder already has the output's name, so opening it for writing fails whatever rights the
    // user has.
    const RunResult run = runSurgeon("--headless" + in + " --record-expect " + (dir / "folder").string() + prefsArg());
    EXPECT_EQ(run.status, 2) << run.out;
    // The match stops at the bracket, which leaves the wording of the reason open.
    EXPECT_NE(run.out.find("error: " + (dir / "folder").string() + ": not written ("), std::string::npos) << run.out;
}

}  // namespace
