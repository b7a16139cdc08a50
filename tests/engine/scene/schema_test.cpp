// The generated scene schema: every scene the game ships passes it, and the
// faults an editor should flag do not; `surgeon types` tells the same table.
#include "engine/scene/Schema.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validator.hpp>
#include <vector>

#include "TestSupport.h"
#include "engine/scene/SceneFile.h"

namespace {

namespace fs = std::filesystem;

// Comments stripped the way the loader strips them: by the JSON library's own
// comment-skipping reader.
nlohmann::json readCommented(const std::string& text) { return nlohmann::json::parse(text, nullptr, true, true); }

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Schema : public EngineTest {
protected:
    Schema() {
        schemaDoc_ = nlohmann::json::parse(engine::sceneSchema(typeRegistry()));
        valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
        valijson::adapters::NlohmannJsonAdapter adapter(schemaDoc_);
        parser.populateSchema(adapter, schema_);
    }
    // Empty when the document passes; else the schema's complaints.
    std::string problems(const nlohmann::json& doc) {
        valijson::Validator validator;
        valijson::ValidationResults results;
        valijson::adapters::NlohmannJsonAdapter target(doc);
        if (validator.validate(schema_, target, &results)) return {};
        std::string text;
        valijson::ValidationResults::Error error;
        while (results.popError(error)) {
            for (const std::string& p : error.context) text += p;
            text += ": " + error.description + "\n";
        }
        return text.empty() ? "invalid" : text;
    }

    nlohmann::json schemaDoc_;
    valijson::Schema schema_;
};

TEST_F(Schema, AcceptsEverySceneTheGameShips) {
    int seen = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(SURGEON_SOURCE_DIR) / "content" / "scenes")) {
        if (entry.path().extension() != ".jsonc") continue;
        ++seen;
        const std::string text = slurp(entry.path());
        std::vector<std::string> errs;
        ASSERT_TRUE(engine::parseScene(text, entry.path().string(), errs)) << ::testing::PrintToString(errs);
        EXPECT_EQ(problems(readCommented(text)), "") << entry.path();
    }
    EXPECT_GT(seen, 0) << "the content folder holds scenes";
}

TEST_F(Schema, RefusesWhatTheLoaderRefuses) {
    const std::string good = R"({ "name": "S", "objects": [
      { "id": "a", "layer": 3, "position": [0, 1, 2], "components": {
          "Timer": { "TotalTime": 30, "time": "#a", "LevelFailed": [ { "target": "#a", "type": "Text", "op": "SetText", "arg": "x" } ] },
          "BoxCollider": [ { "size": [1, 1, 1] }, { "isTrigger": true } ],
          "SubtitleManager": { "wait": 0.1, "activeChildIndex": -1 },
          "CharacterController": { "slopeLimit": 90 } } } ] })";
    ASSERT_EQ(problems(nlohmann::json::parse(good)), "");

    struct Case {
        const char *what, *pointer, *value;
    };
    const Case cases[] = {
        {"an unknown field", "/objects/0/components/Timer/TotalTme", "30"},
        {"a wrong value shape", "/objects/0/components/Timer/TotalTime", "\"thirty\""},
        {"a value below its bound", "/objects/0/components/Timer/TotalTime", "-1"},
        {"an index below -1", "/objects/0/components/SubtitleManager/activeChildIndex", "-2"},
        {"a value above its bound", "/objects/0/components/CharacterController/slopeLimit", "90.5"},
        {"an unknown behaviour type", "/objects/0/components/Timr", "{}"},
        {"an unknown entry key", "/objects/0/positon", "[0, 0, 0]"},
        {"a layer out of range", "/objects/0/layer", "32"},
        {"a short vector", "/objects/0/position", "[0, 1]"},
        {"a reference without #", "/objects/0/components/Timer/time", "\"a\""},
        {"a binding without op", "/objects/0/components/Timer/LevelFailed/0", R"({ "target": "#a", "type": "Text" })"},
        {"a binding to an unknown type", "/objects/0/components/Timer/LevelFailed/0/type", "\"Txt\""},
        {"an unknown top-level key", "/objcts", "[]"},
        {"an operation the type lacks", "/objects/0/components/Timer/LevelFailed/0/op", "\"SetTxt\""},
        {"a base type's operation on another type", "/objects/0/components/Timer/LevelFailed/0/op", "\"SetActive\""},
    };
    for (const Case& c : cases) {
        nlohmann::json doc = nlohmann::json::parse(good);
        doc[nlohmann::json::json_pointer(c.pointer)] = nlohmann::json::parse(c.value);
        EXPECT_NE(problems(doc), "") << c.what;
        std::vector<std::string> errs;
        EXPECT_FALSE(engine::parseScene(doc.dump(), "s.jsonc", errs)) << c.what << ": the loader agrees";
    }
}

TEST_F(Schema, CarriesDefaultsBoundsAndRecordShapes) {
    const auto& defs = schemaDoc_["definitions"];
    const auto& totalTime = defs["type Timer"]["properties"]["TotalTime"];
    EXPECT_EQ(totalTime["default"], 120);
    EXPECT_EQ(totalTime["minimum"], 0);
    const auto& slopeLimit = defs["type CharacterController"]["properties"]["slopeLimit"];
    EXPECT_EQ(slopeLimit["minimum"], 0);
    EXPECT_EQ(slopeLimit["maximum"], 90);
    EXPECT_EQ(defs["type BoxCollider"]["properties"]["isTrigger"]["type"], "boolean") << "base fields included";
    EXPECT_FALSE(defs.contains("type Collider")) << "a base only is not a component";
}

TEST_F(Schema, TypesListingTellsKindsDefaultsBoundsAndArguments) {
    std::string out;
    ASSERT_TRUE(engine::describeTypes(typeRegistry(), "Timer", out));
    EXPECT_NE(out.find("  field TotalTime: number, at least 0, default 120\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  field time: reference to Text, default null\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  op InitTime(integer)\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("\nImage"), std::string::npos) << "only the type asked for";

    out.clear();
    ASSERT_TRUE(engine::describeTypes(typeRegistry(), "CharacterController", out));
    EXPECT_NE(out.find("  field slopeLimit: number, at least 0, at most 90, default 45\n"), std::string::npos) << out;

    out.clear();
    ASSERT_TRUE(engine::describeTypes(typeRegistry(), "SubtitleManager", out));
    EXPECT_NE(out.find("SubtitleManager : LetterByLetterLine\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  field wait: number, at least 0, default 0.5  (from LetterByLetterLine)\n"), std::string::npos)
        << out;

    out.clear();
    EXPECT_FALSE(engine::describeTypes(typeRegistry(), "Nope", out));
}

}  // namespace
