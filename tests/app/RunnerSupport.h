// Running the built `surgeon` binary from tests, and a scratch folder per test.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline const std::filesystem::path kSourceDir = SURGEON_SOURCE_DIR;
inline const std::filesystem::path kContent = kSourceDir / "content";

// A whole file's text; empty when it cannot be read.
inline std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The 1-based line of `text` that holds byte `offset`, as scene-file faults count them.
inline std::size_t lineAt(const std::string& text, std::size_t offset) {
    return 1 +
           static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

struct RunResult {
    int status;
    std::string out;  // standard output and error, interleaved
};

// Runs `program` in the folder `where`. A run that hangs is ended after four
// minutes and fails its test on the status (124) rather than stalling the
// suite; the bound is far above any shipped run, so a busy machine running
// the sanitizer build in parallel does not end a healthy one.
inline RunResult runIn(const std::filesystem::path& where, const std::string& program, const std::string& args) {
    std::string cmd = "cd '" + where.string() + "' && timeout 240 " + program + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Runs the built runner in the source tree, where the command lines of the
// tests name their files (content/input/level0.txt).
inline RunResult runSurgeon(const std::string& args) { return runIn(kSourceDir, SURGEON_BINARY, args); }

class ScratchDir : public ::testing::Test {
protected:
    ScratchDir() {
        dir = std::filesystem::temp_directory_path() /
              ("surgeon-runner-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~ScratchDir() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text) {
        // Never through a link into the shipped content (see contentRoot()).
        if (std::filesystem::is_symlink(dir / name)) std::filesystem::remove(dir / name);
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    // Makes the scratch folder a content root: the shipped content's folders
    // and files linked in beside the test's own, which input files and scenes
    // then name relative to it ("scene Fx.jsonc", "mesh": "slab.glb"). The
    // option that plays from it.
    std::string contentRoot() {
        for (const auto& entry : std::filesystem::directory_iterator(kContent)) {
            const std::filesystem::path link = dir / entry.path().filename();
            if (!std::filesystem::exists(std::filesystem::symlink_status(link)))
                std::filesystem::create_symlink(entry.path(), link);
        }
        return " --content " + dir.string();
    }
    std::string read(const std::string& name) { return readAll(dir / name); }
    std::string prefsArg() const { return " --prefs " + (dir / "prefs.txt").string(); }
    std::filesystem::path dir;
};
