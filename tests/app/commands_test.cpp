// The reflection commands, `validate` and the help, run as a user runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

namespace {

// Starts the built `surgeon` binary through a shell and compares its exit status and printed text
// with what a user should see. `surgeon()` is the one way into the program: a test hands it an
// argument string and gets an `Outcome` back, with standard error merged into `out`, so a message
// is found whichever stream it went to. The tests share no state, and the one that needs files
// makes a folder of its own. Status 0 stands for success, 1 for a command that found a fault and 2
// for a command line that was refused.
struct Outcome {
    int status;
    std::string out;
};

// `args` is pasted into a shell command unquoted, so blanks split it into words as at a prompt,
// and a path with a blank in it would become two arguments. The output is read to its end before
// `pclose`, so a child that prints more than a pipe holds is not left blocked.
Outcome surgeon(const std::string& args) {
    const std::string cmd = std::string(SURGEON_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // `pclose` waits for the child and returns a wait status, not the exit code itself: on Linux
    // an exit with 1 arrives as 256, and `WEXITSTATUS` turns it back into 1.
    const int status = pclose(p);
    return {WEXITSTATUS(status), out};
}

TEST(Commands, ValidateRefusesAFifoAtOnceAndPrintsWholeLinesForIdsHoldingNul) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("surgeon-commands-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path fifo = dir / "Pipe.jsonc";
    // Opening a FIFO for reading blocks until someone opens it for writing, and nobody does here.
    // A `validate` that simply opened its argument would leave `surgeon()` waiting for output.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path nul = dir / "Nul.jsonc";
    // The doubled backslash writes the six characters of the JSON escape, so the file holds no raw
    // NUL; the NUL exists only in the parsed id. The object is on the file's second line, hence
    // `:2:` below.
    std::ofstream(nul) << "{ \"objects\": [\n  { \"id\": \"a\\u0000b\", \"tag\": 3 } ] }\n";

    const Outcome r = surgeon("validate " + fifo.string() + " " + nul.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, fifo.string() + ": not a regular file\n" + nul.string() +
                         ":2: object \"a\\u0000b\": tag: expected a string, got a number\n");
    fs::remove_all(dir);
}

TEST(Commands, TypesAndSchemaDescribeTheRegisteredTypes) {
    const Outcome one = surgeon("types Timer");
    EXPECT_EQ(one.status, 0);
    // `rfind` with position 0 can match only at the start, so this is a prefix check, and further
    // fields may follow.
    EXPECT_EQ(one.out.rfind("Timer\n  field time: reference to Text, default null\n", 0), 0u) << one.out;

    const Outcome all = surgeon("types");
    EXPECT_EQ(all.status, 0);
    for (const char* type :
         {"\nSubtitleManager : LetterByLetterLine\n", "\nBoxCollider : Collider\n", "\nGameManager\n"})
        EXPECT_NE(all.out.find(type), std::string::npos) << type;

    const Outcome unknown = surgeon("types Tmer");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out, "surgeon: no type named \"Tmer\"\n");

    const Outcome schema = surgeon("schema");
    EXPECT_EQ(schema.status, 0);
    // `parse` throws on anything but one JSON document, so a stray message mixed into the output
    // fails the test too.
    const auto doc = nlohmann::json::parse(schema.out);
    EXPECT_TRUE(doc["definitions"]["components"]["properties"].contains("Timer"));
}

// Every command and option the help names, each on a line of its own that
// says what it does; a bad option is refused with the usage of its command.
TEST(Commands, HelpNamesEveryCommandAndOptionWithWhatItDoes) {
    const char* const commands[] = {"--headless", "--window", "validate", "types", "schema", "--help"};
    const char* const options[] = {"--scene", "--input",    "--frames",    "--dt",     "--prefs", "--seed",
                                   "--level", "--settings", "--state",     "--content", "--log-frames",
                                   "--screenshot", "--size", "--overlay"};
    for (const char* asked : {"--help", "-h", "--window --help", "--headless --frames 3 -h"}) {
        SCOPED_TRACE(asked);
        const Outcome r = surgeon(asked);
        EXPECT_EQ(r.status, 0);
        // The option's line: two blanks, the option, its arguments, then at
        // least two blanks and words saying what it does.
        auto described = [&](const std::string& name) {
            // A line such as `  --frames N  run N frames` matches: two blanks, the name, ` N`, two
            // blanks, then a lower-case letter and at least eight more characters. `--frames`
            // followed directly by another letter does not, as a blank or a comma must come after
            // the name.
            const std::regex line("(^|\n)  " + name + "(( |, )[^ \n]+( [^ \n]+)*)? {2,}[a-z(][^\n]{8,}");
            return std::regex_search(r.out, line);
        };
        for (const char* c : commands) EXPECT_TRUE(described(c)) << c << " in\n" << r.out;
        for (const char* o : options) {
#ifndef SURGEON_DESKTOP
            // Without the desktop build these three are skipped, not required to be absent.
            if (std::string(o) == "--screenshot" || std::string(o) == "--size" || std::string(o) == "--overlay") continue;
#endif
            EXPECT_TRUE(described(o)) << o << " in\n" << r.out;
        }
    }
    struct Bad {
        const char* args;
        const char* usage;  // the first line of the usage printed
    } bad[] = {
        {"--bogus", "usage: surgeon --headless [OPTION]..."},
        {"--headless --frames", "usage: surgeon --headless [OPTION]..."},
#ifdef SURGEON_DESKTOP
        {"--window --bogus", "usage: surgeon --window [OPTION]..."},
#endif
        {"validate", "usage: surgeon [COMMAND] [OPTION]..."},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.args);
        const Outcome r = surgeon(b.args);
        // A refused command line ends with 2, which a script can tell from the 1 of a command that
        // ran and found a fault.
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find(b.usage), std::string::npos) << r.out;
    }
}

}  // namespace
