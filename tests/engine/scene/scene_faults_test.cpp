// Scene files that once crashed, stalled or misreported: each is refused with
// one line, or built whole, with the smallest file that showed the fault.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/scene/SceneFile.h"
#include "platform/Log.h"
#include "platform/Physics.h"

namespace {

// Feeds the scene reader extreme or malformed input and checks that it answers with plain messages
// or a complete set of objects. The refused helper stops at parsing, so those tests build nothing;
// the two large scenes go on to instantiate and inspect the result. The file test works on real
// paths, because the kind of file matters there and not the text in it.
class SceneFaults : public EngineTest {
protected:
    std::vector<std::string> refused(std::string_view text) {
        std::vector<std::string> errs;
        EXPECT_FALSE(engine::parseScene(text, "f.jsonc", errs));
        return errs;
    }
};

TEST_F(SceneFaults, APathThatIsNoRegularFileIsRefusedWithOneLine) {
    namespace fs = std::filesystem;
    // The process id in the folder's name keeps test runs going on at the same time apart; mkfifo
    // below fails if its path already exists.
    const fs::path dir = fs::temp_directory_path() / ("surgeon_scene_faults_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path fifo = dir / "Waiting.jsonc";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> errs;
    // Nobody writes to it: a blocking open would wait here for ever.
    EXPECT_FALSE(engine::readSceneFile(fifo, errs));
    EXPECT_EQ(errs, std::vector<std::string>{fifo.string() + ": not a regular file"});

    // The folder is named like a scene file, so only the kind of file can be the reason for
    // refusing it.
    const fs::path subdir = dir / "Folder.jsonc";
    fs::create_directories(subdir);
    // Emptied so that the comparison below sees only the lines of the next call.
    errs.clear();
    EXPECT_FALSE(engine::readSceneFile(subdir, errs));
    EXPECT_EQ(errs, std::vector<std::string>{subdir.string() + ": not a regular file"});

    errs.clear();
    EXPECT_FALSE(e.loadSceneNow(fifo, &errs));
    EXPECT_EQ(errs.size(), 1u);
    fs::remove_all(dir);
}

TEST_F(SceneFaults, NumbersBeyondFloatRangeInTransformsAreRefused) {
    struct Case {
        const char *entry, *error;
    };
    // A float reaches about 3.4e38, so 1e39 and 3.5e38 are valid JSON numbers that fail only when
    // the field is checked, and the message can name it. The value -1e400 exceeds even a double,
    // about 1.8e308, so the JSON parser stops first and no object is named.
    const Case cases[] = {
        {R"("position": [1e39, 0, 0])",
         "f.jsonc:2: object \"a\": position[0]: expected a number in float range, got 1e39"},
        {R"("rotation": [0, -1e400, 0])", "f.jsonc:2: syntax error: number overflow parsing '-1e400'"},
        {R"("scale": [1, 1, 3.5e38])",
         "f.jsonc:2: object \"a\": scale[2]: expected a number in float range, got 3.5e38"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refused(std::string("{ \"objects\": [ { \"id\": \"a\",\n") + c.entry + " } ] }"),
                  std::vector<std::string>{c.error});
}

TEST_F(SceneFaults, AControlCharacterInAnIdIsEscapedNotPassedOn) {
    const std::string text = std::string("{ \"objects\": [ { \"id\": \"a\\u0000b\", \"parent\": \"x\\u0000y\" } ] }");
    const auto errs = refused(text);
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0], "f.jsonc:1: object \"a\\u0000b\": unknown parent id \"x\\u0000y\"");
    EXPECT_EQ(errs[0].find('\0'), std::string::npos);
}

TEST_F(SceneFaults, SecretsAreMaskedInEchoedValues) {
    Log::registerSecret("hunter2-key");
    struct Case {
        const char* text;
    };
    // The cases reach the message by different routes: an unknown parent, a component's reference,
    // the object's own id, and a string cut off by a line break, which is a syntax error.
    const Case cases[] = {
        {R"({ "objects": [ { "id": "a", "parent": "hunter2-key" } ] })"},
        {R"({ "objects": [ { "id": "a", "components": { "Text": { "text": 1 } } },
            { "id": "b", "components": { "Timer": { "time": "#hunter2-key" } } } ] })"},
        {R"({ "objects": [ { "id": "hunter2-key", "active": 1 } ] })"},
        {"{ \"objects\": [ \"hunter2-key\n ] }"},
    };
    for (const Case& c : cases) {
        const auto errs = refused(c.text);
        ASSERT_FALSE(errs.empty()) << c.text;
        for (const std::string& line : errs) EXPECT_EQ(line.find("hunter2-key"), std::string::npos) << line;
        // Only the last message has to show the mask: in the second case an earlier fault, the
        // number given for text, has nothing to hide.
        EXPECT_NE(errs.back().find("***"), std::string::npos) << errs.back();
    }
}

// 100,000 objects, each the parent of the next: built without recursion, and
// with each link made once.
TEST_F(SceneFaults, AHundredThousandDeepParentChainBuilds) {
    constexpr int kDepth = 100000;
    std::string text = "{ \"objects\": [\n{ \"id\": \"o0\", \"surviveLoads\": true }";
    for (int i = 1; i < kDepth; ++i)
        text += ",\n{ \"id\": \"o" + std::to_string(i) + "\", \"parent\": \"o" + std::to_string(i - 1) +
                "\", \"surviveLoads\": true }";
    text += "\n] }";
    std::vector<std::string> errs;
    auto file = engine::parseScene(text, "deep.jsonc", errs);
    ASSERT_TRUE(file) << ::testing::PrintToString(errs);
    std::vector<SceneObject*> built = engine::instantiate(*file, e);
    ASSERT_EQ(built.size(), static_cast<std::size_t>(kDepth));
    // Objects come back in file order, so the last one, o99999, must have the entry at index 99998
    // as its parent.
    EXPECT_EQ(built.back()->parent(), built[kDepth - 2]);
    ASSERT_EQ(built[0]->childCount(), 1u);
    EXPECT_EQ(&built[0]->child(0), built[1]);
    EXPECT_TRUE(built[0]->survivesLoads());
}

TEST_F(SceneFaults, TwentyThousandCollidersOnOneObjectBuild) {
    constexpr int kCount = 20000;
    std::string text = "{ \"objects\": [ { \"id\": \"a\", \"components\": { \"BoxCollider\": [\n";
    // The first element goes without a comma, giving {},{},{} and so on; each element of the array
    // becomes a collider of its own on the same object.
    for (int i = 0; i < kCount; ++i) text += i ? ",{}" : "{}";
    text += "] } } ] }";
    std::vector<std::string> errs;
    auto file = engine::parseScene(text, "many.jsonc", errs);
    ASSERT_TRUE(file) << ::testing::PrintToString(errs);
    std::vector<SceneObject*> built = engine::instantiate(*file, e);
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0]->behaviours().size(), static_cast<std::size_t>(kCount));
}

}  // namespace
