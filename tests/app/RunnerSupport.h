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

// Runs the runner in the source tree (where input files' scene lines are
// relative to). A run that hangs is ended after a minute and fails its test
// on the status rather than stalling the suite.
inline RunResult runSurgeon(const std::string& args) {
    std::string cmd = "cd '" + kSourceDir.string() + "' && timeout 60 " + std::string(SURGEON_BINARY) + " " + args +
                      " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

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
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    std::string read(const std::string& name) { return readAll(dir / name); }
    std::string prefsArg() const { return " --prefs " + (dir / "prefs.txt").string(); }
    std::filesystem::path dir;
};
