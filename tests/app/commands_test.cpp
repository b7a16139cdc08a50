// The reflection commands and `validate`, run as a user runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

struct Outcome {
    int status;
    std::string out;
};

Outcome surgeon(const std::string& args) {
    const std::string cmd = std::string(SURGEON_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int status = pclose(p);
    return {WEXITSTATUS(status), out};
}

TEST(Commands, ValidateRefusesAFifoAtOnceAndPrintsWholeLinesForIdsHoldingNul) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("surgeon-commands-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path fifo = dir / "Pipe.jsonc";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path nul = dir / "Nul.jsonc";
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
    const auto doc = nlohmann::json::parse(schema.out);
    EXPECT_TRUE(doc["definitions"]["components"]["properties"].contains("Timer"));
}

}  // namespace
