// Whole runs of the game on a disk that fills up: the headless runner plays
// the first start of an installation, then a later start, with the file
// seam refusing every step from the n-th on, for every n that the run takes.
// Whatever n is, nothing stored before the run is lost, every file the game
// keeps reads back cleanly, and every JSON-lines file is made of whole lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/RegisterBehaviours.h"
#include "engine/LogSink.h"
#include "engine/StateFolderSetting.h"
#include "engine/fs/Files.h"
#include "engine/fs/JsonLines.h"
#include "engine/headless/Runner.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "engine/services/AnalyticsService.h"
#include "engine/services/Identity.h"
#include "engine/services/NotificationSchedule.h"
#include "platform/Notifications.h"

namespace {

namespace fs = std::filesystem;
using engine::files::Step;
using Entries = engine::InMemoryPreferenceStore::Entries;

const fs::path kSource = SURGEON_SOURCE_DIR;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FullDiskRun : public ::testing::Test {
protected:
    FullDiskRun() {
        root = fs::temp_directory_path() / ("surgeon-full-disk-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        // Input files name their scenes from the repository's root.
        previousDir_ = fs::current_path();
        fs::current_path(kSource);
    }
    ~FullDiskRun() override {
        engine::files::clearFailures();
        forgetTheRun();
        fs::current_path(previousDir_);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // What a process keeps in memory from one run to the next goes, as it
    // would when the game is started again.
    static void forgetTheRun() {
        engine::notifications::reset();
        engine::analytics::reset();
        engine::setClientIdOverride("");
        engine::setStateFolder("");
    }
    // One run of `input` on the installation in `folder` (its store and its
    // state folder).
    void play(const fs::path& folder, const std::string& input) {
        forgetTheRun();
        std::vector<std::string> args = {"surgeon",  "--headless", "--input",
                                         input,      "--prefs",    (folder / "preferences.txt").string(),
                                         "--state",  (folder / "state").string()};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        // The analytics writer may still be appending when the run returns;
        // what it says then comes here, once the run has put this sink back.
        std::string late;
        std::mutex lateMutex;
        engine::LogSink previous = engine::setLogSink([&](bool isError, std::string_view line) {
            std::lock_guard lock(lateMutex);
            late += (isError ? "error: " : "") + std::string(line) + "\n";
        });
        ::testing::internal::CaptureStdout();
        engine::headless::run(static_cast<int>(argv.size()), argv.data(), &registerGameBehaviours);
        engine::analytics::flush();
        lastOutput = ::testing::internal::GetCapturedStdout();
        engine::setLogSink(std::move(previous));
        lastOutput += late;
        forgetTheRun();
    }
    static std::optional<Entries> store(const fs::path& folder) {
        engine::FilePreferenceStore s(folder / "preferences.txt");
        const auto outcome = s.load();
        if (outcome != engine::FilePreferenceStore::LoadOutcome::Loaded &&
            outcome != engine::FilePreferenceStore::LoadOutcome::Fresh)
            return std::nullopt;
        return s.entries();
    }
    // Each steps' calls in a run of `input` from `start` (empty: a fresh installation).
    std::map<Step, int> stepsOf(const fs::path& start, const std::string& input) {
        const fs::path folder = root / "count";
        fs::remove_all(folder);
        if (!start.empty()) fs::copy(start, folder, fs::copy_options::recursive);
        engine::files::clearFailures();
        play(folder, input);
        std::map<Step, int> counts;
        for (Step s : {Step::Open, Step::Write, Step::Sync, Step::Rename}) counts[s] = engine::files::stepCount(s);
        return counts;
    }

    // Every file the game keeps in `folder` reads back as it must; `before` is
    // the installation before the run (absent: a fresh one).
    void expectWholeFiles(const fs::path& folder, const fs::path& before) {
        const fs::path state = folder / "state";
        std::error_code ec;
        for (const fs::path& dir : {folder, state})
            for (const auto& entry : fs::directory_iterator(dir, ec))
                EXPECT_NE(entry.path().extension(), ".tmp") << entry.path() << " was left behind";

        const std::optional<Entries> values = store(folder);
        ASSERT_TRUE(values) << "the store reads back cleanly, without falling back on its copy";
        if (fs::exists(state / "client-id")) {
            const std::string id = readAll(state / "client-id");
            EXPECT_TRUE(id.size() == 37 && id.back() == '\n' && engine::isClientId(id.substr(0, 36)))
                << "client-id holds \"" << id << "\"";
        }
        if (!before.empty()) {
            EXPECT_EQ(readAll(state / "client-id"), readAll(before / "state" / "client-id"));
        }
        for (const char* records : {"analytics.jsonl", "attribution.jsonl"}) {
            const std::string now = readAll(state / records);
            EXPECT_TRUE(now.empty() || now.back() == '\n') << records << " ends in a cut-off line";
            const engine::files::JsonLines parsed = engine::files::parseJsonLines(now);
            EXPECT_EQ(parsed.badLines, 0u) << records << ":\n" << now;
            if (!before.empty()) {
                const std::string then = readAll(before / "state" / records);
                EXPECT_EQ(now.substr(0, then.size()), then) << records << ": the records kept before are as they were";
            }
        }
        // The schedule reads back: a start on it neither sets it aside nor says a word.
        if (fs::exists(state / "notifications.json")) {
            engine::setStateFolder(state.string());
            engine::notifications::reset();
            testing::internal::CaptureStdout();
            Notifications::status(1);
            const std::string said = testing::internal::GetCapturedStdout();
            forgetTheRun();
            EXPECT_FALSE(fs::exists(state / "notifications.json.bad")) << said;
        }
    }

    fs::path root;
    std::string lastOutput;

private:
    fs::path previousDir_;
};

TEST_F(FullDiskRun, AtEveryStepOfAFirstAndALaterStartNothingStoredIsLostAndEveryFileIsWhole) {
    const std::string first = "content/input/chain.txt";
    // A later start that changes what is stored: the consent answer and the unlocked levels.
    const std::string later = "content/input/chain-second-start.txt";

    // The installation after a first start on a disk with room, and the same
    // again after a later start: the two states a full disk may leave it in.
    const fs::path installed = root / "installed";
    play(installed, first);
    ASSERT_TRUE(fs::exists(installed / "state" / "analytics.jsonl")) << lastOutput;
    ASSERT_TRUE(fs::exists(installed / "state" / "attribution.jsonl")) << lastOutput;
    ASSERT_TRUE(fs::exists(installed / "state" / "notifications.json")) << lastOutput;
    ASSERT_TRUE(fs::exists(installed / "state" / "client-id")) << lastOutput;
    const Entries before = *store(installed);
    const fs::path updated = root / "updated";
    fs::copy(installed, updated, fs::copy_options::recursive);
    play(updated, later);
    const Entries after = *store(updated);
    ASSERT_NE(before, after) << "the later start changes the store";

    struct Run {
        const char* name;
        fs::path start;  // empty: a fresh installation
        std::string input;
    };
    for (const Run& run : {Run{"a first start", {}, first}, Run{"a later start", installed, later}}) {
        const std::map<Step, int> steps = stepsOf(run.start, run.input);
        for (const auto& [step, calls] : steps) {
            ASSERT_GT(calls, 0) << run.name << ": no " << engine::files::stepName(step);
            for (int n = 1; n <= calls; ++n) {
                SCOPED_TRACE(std::string(run.name) + ", full from " + engine::files::stepName(step) + " " +
                             std::to_string(n) + " of " + std::to_string(calls));
                const fs::path folder = root / "run";
                fs::remove_all(folder);
                if (!run.start.empty()) fs::copy(run.start, folder, fs::copy_options::recursive);
                engine::files::failStep(step, n);
                play(folder, run.input);
                engine::files::clearFailures();
                EXPECT_NE(lastOutput.find("No space left on device"), std::string::npos)
                    << "the failure is said:\n" << lastOutput;
                expectWholeFiles(folder, run.start);
                if (run.start.empty()) continue;
                // Every value is the one stored before the run or the one the run stored.
                const std::optional<Entries> values = store(folder);
                if (!values) continue;  // said above
                for (const auto& [key, value] : before)
                    EXPECT_TRUE(values->count(key) && (values->at(key) == value ||
                                                       (after.count(key) && values->at(key) == after.at(key))))
                        << "\"" << key << "\" was " << value;
                for (const auto& [key, value] : *values)
                    EXPECT_TRUE((before.count(key) && before.at(key) == value) ||
                                (after.count(key) && after.at(key) == value))
                        << "\"" << key << "\" holds " << value << ", which no run stored";
            }
        }
    }
}

}  // namespace
