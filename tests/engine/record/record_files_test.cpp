// The recording's files: every line reaches every file whole and in order
// across many chunks; a limited file stops at a whole line with a last line
// saying so; a file that fails is one error line while the others go on; the
// state folder keeps the last runs, the oldest dropped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/StateFolderSetting.h"
#include "engine/fs/Files.h"
#include "engine/record/RecordFiles.h"

namespace {

namespace fs = std::filesystem;
using engine::record::RecordFiles;
using engine::record::RecordTarget;

// The file is opened in binary so its bytes compare exactly with what was put in. One that cannot
// be opened reads as an empty string, not as an error, and the failure test below counts on that.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RecordFilesTest : public EngineTest {
protected:
    RecordFilesTest() {
        // The process id and the test's name together keep tests that run at the same time out of
        // each other's folder. A folder left under the same name by an earlier process is removed
        // first, so no old file can pass for this run's.
        dir = fs::temp_directory_path() / ("surgeon-record-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~RecordFilesTest() override {
        // The injected failures and the state folder are set through free functions and would
        // outlast this test, so both are put back here. The removal takes an error code because a
        // throw from a destructor would end the whole test program.
        engine::files::clearFailures();
        engine::setStateFolder("");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Lines of a recording, each numbered, `frames` frames of `perFrame` lines.
    static std::string play(RecordFiles& files, int frames, int perFrame) {
        // Returns the exact bytes an unlimited file must hold, built beside the recording and not
        // read back from it. With 2 frames of 1 line that is "1 axis "Mouse X" 0.000000" and the
        // same line starting with 2, each ended by a newline.
        std::string all;
        for (int f = 1; f <= frames; ++f) {
            for (int i = 0; i < perFrame; ++i) {
                const std::string line = std::to_string(f) + " axis \"Mouse X\" " + std::to_string(i * 0.125);
                files.put(line);
                all += line + '\n';
            }
            files.frameDone();
        }
        return all;
    }
    fs::path dir;
};

TEST_F(RecordFilesTest, EveryLineReachesEveryFileInOrderAcrossChunks) {
    // Far more than the pool holds at once, so chunks are written and reused.
    RecordFiles files({{(dir / "a.txt").string(), 0}, {(dir / "b.txt").string(), 0}});
    ASSERT_TRUE(files.writing());
    const std::string all = play(files, 4000, 12);
    // Guards the test itself: unless the recording is over twice the size of all chunks together,
    // the chunks might never be used a second time and the order across them would go untested.
    ASSERT_GT(all.size(), engine::record::kChunkBytes * engine::record::kChunks * 2);
    // The files are read only after close, since lines may still be waiting in a chunk until then.
    files.close();
    EXPECT_FALSE(files.writing());
    EXPECT_EQ(readFile(dir / "a.txt"), all);
    EXPECT_EQ(readFile(dir / "b.txt"), all);
    EXPECT_TRUE(errors.empty());
}

TEST_F(RecordFilesTest, AnEarlierFileUnderTheNameIsReplacedWhole) {
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the recording opens the file. It is longer than the new line, so writing over it without
    // emptying the file would leave a tail.
    std::ofstream(dir / "a.txt") << "an older recording that must not stay in front\n";
    RecordFiles files({{(dir / "a.txt").string(), 0}});
    files.put("1 quit");
    files.close();
    EXPECT_EQ(readFile(dir / "a.txt"), "1 quit\n");
}

TEST_F(RecordFilesTest, ALimitedFileStopsAtAWholeLineAndSaysSo) {
    const std::size_t limit = 3 * engine::record::kChunkBytes;
    RecordFiles files({{(dir / "limited.txt").string(), limit}, {(dir / "whole.txt").string(), 0}});
    const std::string all = play(files, 3000, 12);
    files.close();
    const std::string limited = readFile(dir / "limited.txt");
    // The limit covers the closing note as well, so the whole file is measured here and not just
    // the recorded lines.
    EXPECT_LE(limited.size(), limit);
    EXPECT_GT(limited.size(), limit / 2) << "it is filled up to near its limit";
    const std::string note = "# the recording stops here: the file has reached its " + std::to_string(limit) + " bytes\n";
    // Must stop the test when it fails: with a file shorter than the note, the subtraction below
    // would wrap around and substr would throw.
    ASSERT_GE(limited.size(), note.size());
    EXPECT_EQ(limited.substr(limited.size() - note.size()), note);
    const std::string kept = limited.substr(0, limited.size() - note.size());
    EXPECT_EQ(all.compare(0, kept.size(), kept), 0) << "what is there is the recording's beginning";
    EXPECT_EQ(kept.back(), '\n');
    EXPECT_EQ(readFile(dir / "whole.txt"), all) << "a limit on one file is no limit on another";
    EXPECT_TRUE(errors.empty()) << "a limit reached is no fault";
}

TEST_F(RecordFilesTest, AFileThatCannotBeWrittenIsOneLineAndTheOthersGoOn) {
    struct Row {
        const char* what;
        std::string path;  // the failing one
        bool failWrite;    // the first chunk's write fails; else the file cannot be made
        // Only the end of the message, from the system's error text on. Its start, which names the
        // path, is checked apart from it.
        const char* line;
    };
    const Row rows[] = {
        {"no such folder", (dir / "missing" / "a.txt").string(), false,
         "No such file or directory); the run is not recorded there"},
        {"a write refused", (dir / "full.txt").string(), true, "No space left on device); the recording there stops"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The error list is shared by both rows, so it is emptied for the count of one below to
        // mean this row alone.
        errors.clear();
        fs::remove(dir / "good.txt");
        std::string all;
        {
            // The failing file comes first in the list, which makes its chunk the first one
            // written and so the one the injected failure hits.
            RecordFiles files({{r.path, 0}, {(dir / "good.txt").string(), 0}});
            // The failing file's first chunk is the first write of the run.
            if (r.failWrite) engine::files::failStep(engine::files::Step::Write, 1, ENOSPC, 1);
            all = play(files, 3000, 12);
            files.close();
        }
        // Cleared before the next row, which must meet only its own failure.
        engine::files::clearFailures();
        // The run went on for thousands of lines after the failure, so a count of one also shows
        // that later chunks do not report it again.
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.back());
        // Searching backwards from position 0 can only match at the very start, so this is a test
        // for a prefix.
        EXPECT_EQ(errors[0].rfind("recording: " + r.path + " ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(r.line), std::string::npos) << errors[0];
        EXPECT_EQ(readFile(dir / "good.txt"), all);
        const std::string failed = readFile(r.path);
        EXPECT_TRUE(failed.empty() || failed.back() == '\n') << "a failed file ends at a whole line";
    }
}

TEST_F(RecordFilesTest, TheStateFolderKeepsTheLastRunsAndDropsTheOldest) {
    engine::setStateFolder((dir / "state").string());
    const fs::path recordings = dir / "state" / "recordings";
    // Three runs are kept, so a fourth is the first to push one out: run 1 goes, run 2 ends as
    // last-2, run 3 as last-1 and run 4 as last.
    for (int run = 1; run <= 4; ++run) {
        // Asking for the target is what moves the earlier files aside, so it is called once for
        // each run and before the recording opens last.txt. A second call would shift them again.
        const std::vector<RecordTarget> targets = engine::record::lastRunTarget();
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(targets[0].path, (recordings / "last.txt").string());
        EXPECT_EQ(targets[0].limit, engine::record::kLastRunBytes);
        EXPECT_FALSE(fs::exists(recordings / "last.txt")) << "run " << run << ": moved aside before this one";
        RecordFiles files(targets);
        files.put("# run " + std::to_string(run));
        files.close();
    }
    EXPECT_EQ(readFile(recordings / "last.txt"), "# run 4\n");
    EXPECT_EQ(readFile(recordings / "last-1.txt"), "# run 3\n");
    EXPECT_EQ(readFile(recordings / "last-2.txt"), "# run 2\n");
    EXPECT_FALSE(fs::exists(recordings / "last-3.txt"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(RecordFilesTest, AStateFolderThatCannotBeUsedRecordsNothingAndSaysSo) {
    // A plain file stands under the state folder's name, so no folder can be made there or below
    // it.
    std::ofstream(dir / "state") << "a file where the folder should be";
    engine::setStateFolder((dir / "state").string());
    EXPECT_TRUE(engine::record::lastRunTarget().empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("state folder: ", 0), 0u) << errors[0];
}

}  // namespace
