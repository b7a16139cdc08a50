// Replays the fuzzers' seed corpora and every input they (or people) found to
// break the engine through the same harness the fuzz targets use: each must
// run to the end without a crash or a hang, and the harness's rules must hold.
//
// A file named "pending-..." shows a fault whose repair has not landed yet;
// it is kept so the repair has its reproducer, and skipped until then.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "FuzzHarness.h"
#include "FuzzReaders.h"

namespace {

namespace fs = std::filesystem;

struct Case {
    std::string kind;  // which harness reads it: one of kKinds
    bool regression;   // a found fault rather than a seed
    fs::path file;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.kind << " file " << c.file.filename().string(); }

// One folder of seeds, and one of regressions, per reader.
constexpr const char* kKinds[] = {"scene",    "template", "input", "store",    "schedule", "catalogue", "settings",
                                 "clips",    "model",    "clientid", "sound", "jsonl",    "pacing",   "player"};

std::vector<Case> corpus() {
    const fs::path root = fs::path(SURGEON_SOURCE_DIR) / "tests" / "corpus";
    std::vector<Case> cases;
    for (const char* kind : kKinds)
        for (bool regression : {false, true}) {
            std::error_code ec;
            for (const fs::directory_entry& entry :
                 fs::directory_iterator(regression ? root / "regression" / kind : root / kind, ec))
                if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
                    cases.push_back({kind, regression, entry.path()});
        }
    std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.file < b.file; });
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = (info.param.regression ? "regression_" : "seed_") + info.param.kind + "_" +
                       info.param.file.stem().string();
    std::replace_if(name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
    return name;
}

class CorpusReplay : public ::testing::TestWithParam<Case> {};

TEST_P(CorpusReplay, RunsThroughAndKeepsTheRules) {
    const Case& c = GetParam();
    if (c.file.filename().string().rfind("pending-", 0) == 0)
        GTEST_SKIP() << c.file.filename().string() << " shows a fault whose repair has not landed yet";
    std::ifstream in(c.file, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << c.file;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string fault;
    if (c.kind == "scene") fault = fuzz::sceneFile(bytes);
    else if (c.kind == "template") fault = fuzz::templateFiles(bytes);
    else if (c.kind == "input") fault = fuzz::inputFile(bytes);
    else if (c.kind == "store") fault = fuzz::storeFile(bytes);
    else if (c.kind == "schedule") fault = fuzz::scheduleFile(bytes);
    else if (c.kind == "catalogue") fault = fuzz::catalogueFile(bytes);
    else if (c.kind == "settings") fault = fuzz::settingsFile(bytes);
    else if (c.kind == "clips") fault = fuzz::clipsFile(bytes);
    else if (c.kind == "clientid") fault = fuzz::clientIdFile(bytes);
    else if (c.kind == "sound") fault = fuzz::soundFile(bytes);
    else if (c.kind == "jsonl") fault = fuzz::jsonLinesFile(bytes);
    else if (c.kind == "pacing") fault = fuzz::pacingFile(bytes);
    else if (c.kind == "player") fault = fuzz::playerSettingsFile(bytes);
#if SURGEON_GLTF
    else if (c.kind == "model") fault = fuzz::modelFile(bytes);
#else
    else if (c.kind == "model") GTEST_SKIP() << "this build reads no glTF models";
#endif
    else FAIL() << "no harness reads " << c.kind;
    EXPECT_EQ(fault, "") << c.kind << " file " << c.file.filename();
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusReplay, ::testing::ValuesIn(corpus()), caseName);

// A folder moved or misspelt would make the replay pass by replaying nothing.
TEST(CorpusReplayFolders, EveryKindHasSeedsAndARegressionFolder) {
    const std::vector<Case> cases = corpus();
    for (const char* kind : kKinds) {
        EXPECT_TRUE(std::any_of(cases.begin(), cases.end(),
                                [&](const Case& c) { return c.kind == kind && !c.regression; }))
            << "no seeds for " << kind;
        EXPECT_TRUE(fs::is_directory(fs::path(SURGEON_SOURCE_DIR) / "tests" / "corpus" / "regression" / kind)) << kind;
    }
}

// The rules themselves must be able to fail, or a replay that passes proves
// nothing: each is broken here on purpose by an input built to break it.
TEST(FuzzHarnessRules, ACallArgumentTakenForACommentIsSeen) {
    engine::InputCommand call;
    call.kind = engine::InputCommand::Kind::Call;
    call.line = 2;
    call.path = "Panel";
    call.type = "ButtonEventManager";
    call.op = "AssignEventToObject";
    struct Row {
        const char* line;
        bool dropped;
    };
    for (Row r : {Row{"4  call Panel ButtonEventManager AssignEventToObject  #Panel/Ok", true},
                  Row{"4 call Panel ButtonEventManager AssignEventToObject #x\r", true},
                  Row{"4 call Panel ButtonEventManager AssignEventToObject # a comment", false},
                  Row{"4 call Panel ButtonEventManager AssignEventToObject #", false},
                  Row{"4 call Panel ButtonEventManager AssignEventToObject", false}}) {
        std::string text = std::string("1 press Ok\n") + r.line + "\n";
        EXPECT_EQ(fuzz::checkCallKeepsArgument(text, call) != "", r.dropped) << r.line;
    }
}

TEST(FuzzHarnessRules, RefusalsMustNameTheFile) {
    EXPECT_NE(fuzz::checkErrorsNameFile({}, "a.jsonc", "scene"), "");
    EXPECT_NE(fuzz::checkErrorsNameFile({"a.jsonc:1: x", "syntax error"}, "a.jsonc", "scene"), "");
    EXPECT_EQ(fuzz::checkErrorsNameFile({"a.jsonc:1: x", "a.jsonc: cannot open"}, "a.jsonc", "scene"), "");
}

}  // namespace
