// The file-writing seam: a failure at any step of a whole-file write keeps the
// old file whole, an append that fails leaves the file ending at a whole line,
// a file found cut off mid-line is cut back, and the JSON-lines reader skips
// what is not a whole record with one line.
#include "engine/fs/Files.h"
#include "engine/fs/JsonLines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/LogSink.h"

namespace {

namespace fs = std::filesystem;
using engine::files::Step;

// Checks the whole-file replace, the line appender and the JSON-lines reader against real files in
// a folder made for each test. failStep() plans a failure of a chosen step, the test then makes
// the call and looks at both the returned problem and the bytes on disk. The plan and the log sink
// are shared by the whole process, so the destructor puts both back. Error lines sent to the sink
// end up in errors.
class Files : public ::testing::Test {
protected:
    Files() {
        // The process id and the test's name keep runs and tests that go on at the same time out
        // of each other's folder. An old folder of the same name is removed before use.
        dir = fs::temp_directory_path() / ("surgeon-files-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The sink holds a pointer to this fixture, so it must not outlive it; the earlier sink is
        // kept for the destructor to restore.
        previous_ = engine::setLogSink([this](bool isError, std::string_view line) {
            if (isError) errors.emplace_back(line);
        });
    }
    ~Files() override {
        // A test that ends early at an ASSERT skips its own clearFailures(), and its plan would
        // then fail a write in the next test.
        engine::files::clearFailures();
        engine::setLogSink(std::move(previous_));
        fs::remove_all(dir);
    }
    // Writes with a plain stream, not through the engine's file functions, so a planned failure
    // does not touch it.
    static void write(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }
    // A file that cannot be opened gives nullopt and an empty one gives an empty string, so the
    // two are told apart.
    static std::optional<std::string> read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool mentions(const std::optional<std::string>& problem, const std::string& what) {
        return problem && problem->find(what) != std::string::npos;
    }

    fs::path dir;
    std::vector<std::string> errors;

private:
    engine::LogSink previous_;
};

TEST_F(Files, AFailureAtAnyStepOfAReplaceKeepsTheOldFileWholeAndSaysWhichStep) {
    struct Row {
        const char* name;
        Step step;
        // Counts the calls of that step. A replace syncs twice, so 1 fails the sync of the file
        // and 2 that of its folder.
        int nth;
        const char* says;
        bool replaced;  // the step comes after the rename
    };
    const Row rows[] = {
        {"the temporary cannot be made", Step::Open, 1, "creating ", false},
        {"the disk fills up during the write", Step::Write, 1, "writing ", false},
        {"the file's sync fails", Step::Sync, 1, "syncing ", false},
        {"the rename fails", Step::Rename, 1, "renaming ", false},
        {"the folder's sync fails", Step::Sync, 2, "syncing directory ", true},
    };
    const fs::path file = dir / "notifications.json";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row ends with "again" in the file, so the old content has to be written anew.
        write(file, "the old schedule\n");
        engine::files::failStep(r.step, r.nth);
        const engine::files::Problem problem = engine::files::replace(file, "the new schedule, longer than the old\n");
        engine::files::clearFailures();
        EXPECT_TRUE(mentions(problem, r.says)) << problem.value_or("no problem");
        EXPECT_TRUE(mentions(problem, "No space left on device")) << problem.value_or("no problem");
        // When the folder's sync fails the rename is already done: the new text is in place, and
        // the problem is returned all the same.
        EXPECT_EQ(read(file), r.replaced ? "the new schedule, longer than the old\n" : "the old schedule\n");
        EXPECT_FALSE(fs::exists(dir / "notifications.json.tmp")) << "the temporary is taken away";
        EXPECT_EQ(engine::files::replace(file, "again\n"), std::nullopt) << "the disk has room again";
        EXPECT_EQ(read(file), "again\n");
    }
}

TEST_F(Files, AFileThatFailsToBeWrittenTheFirstTimeIsNotThereRatherThanEmpty) {
    // The client id's case: with an empty file left behind, the next run
    // would take it for no id and draw another without a word.
    for (Step step : {Step::Open, Step::Write, Step::Sync, Step::Rename}) {
        SCOPED_TRACE(engine::files::stepName(step));
        engine::files::failStep(step, 1);
        EXPECT_NE(engine::files::replace(dir / "client-id", "35009a79-1a05-49d7-b876-2b884d0f825b\n"), std::nullopt);
        engine::files::clearFailures();
        EXPECT_FALSE(fs::exists(dir / "client-id"));
        EXPECT_FALSE(fs::exists(dir / "client-id.tmp"));
    }
}

TEST_F(Files, AFailurePlanCountsCallsAndEndsAfterItsCount) {
    const fs::path file = dir / "f";
    // Lets two Write calls pass and fails the next two, with EIO. Each replace here makes one such
    // call, so the failures fall on i = 2 and i = 3, and the plan is then used up.
    engine::files::failStep(Step::Write, 3, EIO, 2);
    std::vector<bool> failed;
    for (int i = 0; i < 6; ++i) {
        const engine::files::Problem problem = engine::files::replace(file, std::to_string(i));
        failed.push_back(problem.has_value());
        if (problem) {
            EXPECT_TRUE(mentions(problem, "Input/output error")) << *problem;
        }
    }
    EXPECT_EQ(failed, (std::vector<bool>{false, false, true, true, false, false}));
    // The calls that failed are counted along with those that passed.
    EXPECT_EQ(engine::files::stepCount(Step::Write), 6);
    EXPECT_EQ(read(file), "5");
}

TEST_F(Files, AFailedAppendIsCutBackSoTheNextRecordStartsALineOfItsOwn) {
    const fs::path file = dir / "analytics.jsonl";
    write(file, "{\"event\":\"A\"}\n");
    engine::files::LineAppender out;
    ASSERT_EQ(out.open(file.string()), std::nullopt);
    // Half of the record lands before the disk refuses the rest.
    engine::files::failStep(Step::Write, 1, ENOSPC, 1);
    const engine::files::Problem problem = out.append("{\"event\":\"UserInLevel\",\"params\":{\"MainMenu\":1}}");
    EXPECT_TRUE(mentions(problem, "No space left on device")) << problem.value_or("no problem");
    EXPECT_EQ(read(file), "{\"event\":\"A\"}\n");
    // The same appender is used without opening it again, so a failed append must leave it able to
    // write.
    ASSERT_EQ(out.append("{\"event\":\"B\"}"), std::nullopt);
    out.close();
    EXPECT_EQ(read(file), "{\"event\":\"A\"}\n{\"event\":\"B\"}\n");
}

TEST_F(Files, OpeningAFileCutOffMidLineCutsItBackToItsLastWholeLine) {
    const std::string longLine(5000, 'x');
    struct Row {
        const char* name;
        std::string before;
        std::string after;
    };
    const Row rows[] = {
        {"empty", "", ""},
        {"whole lines", "a\nb\n", "a\nb\n"},
        {"a cut-off last line", "a\nb", "a\n"},
        {"nothing but a cut-off line", "abc", ""},
        // The tail is read back in pieces: the line break lies past the first one.
        {"a long cut-off line", "a\n" + longLine, "a\n"},
        {"a long whole line, then a long cut-off one", longLine + "\n" + longLine, longLine + "\n"},
    };
    const fs::path file = dir / "attribution.jsonl";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        write(file, r.before);
        engine::files::LineAppender out;
        // A value that no row expects: open() has to store the count even when it cuts nothing and
        // the count is 0.
        std::size_t cut = 99;
        ASSERT_EQ(out.open(file.string(), &cut), std::nullopt);
        // The count is in bytes: "a\nb" is cut to "a\n", which makes it 1.
        EXPECT_EQ(cut, r.before.size() - r.after.size());
        EXPECT_EQ(read(file), r.after);
        ASSERT_EQ(out.append("{}"), std::nullopt);
        EXPECT_EQ(read(file), r.after + "{}\n");
    }
}

TEST_F(Files, AnAppenderRefusesWhatIsNotAFile) {
    fs::create_directories(dir / "analytics.jsonl");
    engine::files::LineAppender out;
    EXPECT_NE(out.open((dir / "analytics.jsonl").string()), std::nullopt);
    EXPECT_FALSE(out.isOpen());
    EXPECT_NE(out.append("{}"), std::nullopt);
    // A plain write-only open of a fifo waits until a reader comes, and there is none here, so
    // open() must refuse it without waiting.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    EXPECT_TRUE(mentions(out.open((dir / "fifo").string()), "is not a regular file"));
}

TEST_F(Files, TheJsonLinesReaderSkipsWhatIsNotAWholeRecordWithOneLine) {
    struct Row {
        const char* name;
        std::optional<std::string> bytes;  // nullopt: no file
        std::size_t records;
        const char* says;  // nullptr: no line
    };
    const Row rows[] = {
        {"no file", std::nullopt, 0, nullptr},
        {"empty", "", 0, nullptr},
        {"whole records", "{\"event\":\"A\"}\n{\"event\":\"B\"}\n", 2, nullptr},
        {"a cut-off last line", "{\"event\":\"A\"}\n{\"event\":\"UserInLe", 1, "skipped a cut-off last line"},
        {"a record that ran into a cut-off one", "{\"event\":\"UserInLeve{\"event\":\"UserInLevel\"}\n{\"a\":1}\n", 1,
         "skipped 1 line that is not a record (line 1)"},
        {"lines that are no objects, and a cut-off end", "{}\n[1]\n\n7\n{}\n{\"x\"",
         2, "skipped 3 lines that are not records (the first at line 2) and a cut-off last line"},
    };
    const fs::path file = dir / "analytics.jsonl";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A row without bytes needs the file to be absent, whatever the row before it left.
        fs::remove(file);
        if (r.bytes) write(file, *r.bytes);
        errors.clear();
        const std::vector<nlohmann::json> records = engine::files::readJsonLines(file.string());
        EXPECT_EQ(records.size(), r.records);
        for (const nlohmann::json& j : records) EXPECT_TRUE(j.is_object());
        if (!r.says) {
            EXPECT_TRUE(errors.empty()) << errors.front();
            continue;
        }
        // Both kinds of skipped text share a single message, so there is never more than one for a
        // file.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], file.string() + ": " + r.says);
    }
}

}  // namespace
