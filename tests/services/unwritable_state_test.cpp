// A state folder the game cannot write: one error line naming what and where,
// the game plays on with its reminders in memory, and nothing already stored
// is touched.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "app/RunnerSupport.h"

namespace {

using UnwritableState = ScratchDir;

// Anchors the match at the start of the line, so "error: " in the middle of other output is not
// counted. The lines keep their order and full text, which lets the test compare count and wording
// in one go.
std::vector<std::string> errorLines(const std::string& out) {
    std::vector<std::string> found;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("error: ", 0) == 0) found.push_back(line);
    return found;
}

// Every file under `root` with its text.
std::map<std::string, std::string> contents(const std::filesystem::path& root) {
    std::map<std::string, std::string> found;
    // With the error code, a root that is missing or is no folder gives an empty map instead of an
    // exception. Folders are listed as "<dir>", so one that appears or disappears also shows up as
    // a difference.
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec))
        found[entry.path().lexically_relative(root).string()] = entry.is_regular_file() ? readAll(entry.path()) : "<dir>";
    return found;
}

TEST_F(UnwritableState, IsOneLineNamingWhatAndWhereAndTheGameGoesOnWithNothingStoredLost) {
    const std::string demo = (kContent / "input/services.txt").string();
    struct Case {
        const char* what;
        bool rootIgnores;  // root writes through file modes: the case cannot be made for it
        std::function<std::string(const std::filesystem::path& state)> spoil;  // returns the line expected
    };
    const Case cases[] = {
        {"a regular file where the folder should be", false,
         [](const std::filesystem::path& state) {
             // The folder has to go first, because a file cannot be opened for writing under a
             // folder's name. The run is then given "sub" below this file, a path that cannot be
             // created.
             std::filesystem::remove_all(state);
             std::ofstream(state) << "not a folder\n";
             return "error: state folder: " + (state / "sub").string() + " cannot be made or is not a folder";
         }},
        {"a read-only folder holding a schedule", true,
         [](const std::filesystem::path& state) {
             // The folder's own mode is what stops the new .tmp file from being created. Read and
             // search rights stay, so the test can still list and read what is stored.
             for (const auto& entry : std::filesystem::directory_iterator(state)) ::chmod(entry.path().c_str(), 0444);
             ::chmod(state.c_str(), 0555);
             const std::string file = (state / "notifications.json").string();
             return "error: notifications: " + file + " cannot be written (creating " + file +
                    ".tmp: Permission denied); until a write succeeds the schedule lasts for this run only";
         }},
        {"a schedule whose replacement cannot be made", false,
         [](const std::filesystem::path& state) {
             // A folder under the temporary file's name makes opening it for writing fail, for
             // root too, so this case is not skipped. The child "x" keeps the folder from being
             // removed by a plain delete.
             std::filesystem::create_directories(state / "notifications.json.tmp" / "x");
             const std::string file = (state / "notifications.json").string();
             return "error: notifications: " + file + " cannot be written (creating " + file +
                    ".tmp: Is a directory); until a write succeeds the schedule lasts for this run only";
         }},
    };
    for (const Case& c : cases) {
        if (c.rootIgnores && ::geteuid() == 0) {
            std::cout << "[ skipped  ] " << c.what << ": root ignores file modes\n";
            continue;
        }
        const std::filesystem::path state = dir / "state";
        std::filesystem::remove_all(state);
        // A first run stores a schedule and a client id there.
        // Each run on a store of its own.
        std::filesystem::remove_all(dir / "stores");
        std::filesystem::create_directories(dir / "stores");
        const std::string prefs = " --prefs " + (dir / "stores" / "first.txt").string();
        // A real run writes the files that must survive. Without them the comparison at the end
        // would prove nothing, hence the assertions that end the test here.
        const RunResult first = runSurgeon("--headless --input " + demo + " --state " + state.string() + prefs);
        ASSERT_EQ(first.status, 0) << first.out;
        ASSERT_TRUE(std::filesystem::exists(state / "notifications.json"));

        const std::string expected = c.spoil(state);
        const std::filesystem::path folder = std::filesystem::is_directory(state) ? state : state / "sub";
        // Taken after the spoiling, so what the case itself changed is not mistaken for damage
        // done by the run.
        const auto before = contents(state);
        const RunResult run =
            runSurgeon("--headless --input " + demo + " --state " + folder.string() + " --prefs " + (dir / "stores" / "second.txt").string());
        EXPECT_EQ(run.status, 0) << c.what << ": the reminders are still shown\n" << run.out;
        // Comparing the whole list fails on a second error line as well as on a missing or
        // differently worded one.
        EXPECT_EQ(errorLines(run.out), std::vector<std::string>{expected}) << c.what << "\n" << run.out;
        ::chmod(state.c_str(), 0755);
        EXPECT_EQ(contents(state), before) << c.what << ": what was stored is as it was";
        // Deleting the entries needs write permission on the folder, which is why its mode was put
        // back first.
        std::filesystem::remove_all(state);
    }
}

}  // namespace
