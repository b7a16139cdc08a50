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

#include "SceneFiles.h"
#include "TestSupport.h"
#include "engine/scene/SceneFile.h"

namespace {

namespace fs = std::filesystem;

// Comments stripped the way the loader strips them: by the JSON library's own
// comment-skipping reader.
nlohmann::json readCommented(const std::string& text) { return nlohmann::json::parse(text, nullptr, true, true); }

// Reads in binary, so the text keeps the bytes on disk. A path that cannot be opened gives an
// empty string here, and the JSON parse that follows throws on it, so the file still fails the
// test.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// gtest builds a new fixture for each test, so the schema is generated from the type registry and
// parsed again each time. The tests put their documents to problems(); schemaDoc_ stays beside the
// parsed form for the test that reads bounds and defaults straight from the JSON.
class Schema : public EngineTest {
protected:
    Schema() {
        // The schema comes as JSON text. It is parsed into a document first because valijson reads
        // a schema through an adapter over one, and populateSchema() then fills schema_ from it
        // under the draft 7 rules. Text that is not valid JSON throws here, before the body of the
        // test runs.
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
        // popError() takes one error off the queue at a time until none is left. The context is
        // the path to the faulty value in pieces, joined without a separator, and the description
        // follows after a colon.
        while (results.popError(error)) {
            for (const std::string& p : error.context) text += p;
            text += ": " + error.description + "\n";
        }
        // A refusal must not look like a pass, and the tests compare with an empty string, so a
        // refused document without recorded errors still gives a word.
        return text.empty() ? "invalid" : text;
    }

    nlohmann::json schemaDoc_;
    valijson::Schema schema_;
};

TEST_F(Schema, AcceptsEverySceneTemplateAndLevelFileTheGameShips) {
    const fs::path content = fs::path(SURGEON_SOURCE_DIR) / "content";
    int seen = 0;
    for (const char* folder : {"scenes", "templates", "levels"})
        for (const auto& entry : fs::recursive_directory_iterator(content / folder)) {
            if (entry.path().extension() != ".jsonc") continue;
            ++seen;
            const std::string text = slurp(entry.path());
            // A scene is checked whole, with what it places; a template or a
            // level file only as the scene that places it sees it.
            if (std::string(folder) == "scenes") {
                // ASSERT ends the test at the first scene the loader refuses, while the schema
                // check below is an EXPECT and goes on to the other files.
                std::vector<std::string> errs;
                ASSERT_TRUE(engine::parseScene(text, entry.path().string(), errs)) << ::testing::PrintToString(errs);
            }
            EXPECT_EQ(problems(readCommented(text)), "") << entry.path();
        }
    // Guards against an empty run: with no .jsonc found, the loops would check nothing and the
    // test would pass.
    EXPECT_GT(seen, 30) << "the content folder holds scenes, templates and level files";
}

// Instances, their overrides, the level list and sparse lists: the editor
// flags what the loader refuses.
TEST_F(Schema, RefusesWhatTheLoaderRefusesInTemplatesAndLevelLists) {
    // The cases below reach into this scene by index, so the order of its objects matters: 1 is
    // saws, 2 the template instance and 3 ops.
    const std::string good = R"({ "name": "S", "objects": [
      { "id": "levels" }, { "id": "saws" },
      { "id": "t", "template": "templates/scalpel.jsonc", "position": [0, 1, 0],
        "overrides": { "scalpel": { "active": false, "components": { "Mouse": { "detactablelayer": 8 } },
                                    "addComponents": { "Text": { "text": "x" } } },
                       "grip": { "position": [1, 0, 0] } } },
      { "id": "ops", "components": { "OperationHandlerScript": { "organType": { "length": 7, "at": { "2": {} } },
                                                                 "audioClips": ["a", "b"] } } } ],
      "levels": { "parent": "levels", "perLevel": ["saws"], "files": ["levels/one.jsonc"] } })";
    // The shipped scalpel, and a level of one object.
    scenetest::Files files(fs::path(SURGEON_SOURCE_DIR) / "content");
    files.put("levels/one.jsonc", R"({ "objects": [ { "id": "level", "components": { "Activity": {} } } ] })");
    // The unchanged scene has to pass both the schema and the loader, so that a refusal below can
    // come only from the one value a case puts in.
    ASSERT_EQ(problems(nlohmann::json::parse(good)), "");
    {
        std::vector<std::string> errs;
        ASSERT_TRUE(files.parse(good, errs, "s.jsonc")) << ::testing::PrintToString(errs);
    }
    struct Case {
        const char *what, *pointer, *value;
    };
    const Case cases[] = {
        {"an instance key a plain entry has", "/objects/2/components", "{}"},
        {"an override key that is none", "/objects/2/overrides/grip/parent", "\"levels\""},
        {"an override field that is none", "/objects/2/overrides/scalpel/components/Mouse/layerz", "8"},
        {"an id with a '/'", "/objects/1/id", "\"a/b\""},
        {"a sparse list's index that is no number", "/objects/3/components/OperationHandlerScript/organType/at/x",
         "{}"},
        {"a sparse list without its length", "/objects/3/components/OperationHandlerScript/organType",
         R"({ "at": {} })"},
        {"a level list without files", "/levels", R"({ "parent": "levels" })"},
        {"a level list's unknown key", "/levels/order", "[]"},
    };
    for (const Case& c : cases) {
        nlohmann::json doc = nlohmann::json::parse(good);
        // Assigning through a JSON pointer replaces a value that exists and adds a key that does
        // not: "/objects/1/id" turns "saws" into "a/b", while "/levels/order" adds a key. The
        // document is parsed anew for each case, so the changes do not pile up.
        doc[nlohmann::json::json_pointer(c.pointer)] = nlohmann::json::parse(c.value);
        EXPECT_NE(problems(doc), "") << c.what;
        std::vector<std::string> errs;
        EXPECT_FALSE(files.parse(doc.dump(), errs, "s.jsonc")) << c.what << ": the loader agrees";
    }
}

TEST_F(Schema, RefusesWhatTheLoaderRefuses) {
    // Two values sit right at their limits, so the cases can step just past them: activeChildIndex
    // -1 and slopeLimit 90 are accepted here, and the cases try -2 and 90.5.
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
    // The last case swaps in SetActive, which the marker template in templates_test.cpp binds with
    // the type SceneObject. Here the binding's type stays Text, so both the schema and the loader
    // refuse it.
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
    // Component types are defined under keys of the form "type NAME". They are read from the raw
    // document, since valijson's parsed form is made for validating, not for looking up a default.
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
    // The strings match whole lines, with the two leading spaces and the final newline, so text
    // added at the end of a line breaks the check too.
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

    // The whole listing starts with the entries a scene file holds.
    out.clear();
    ASSERT_TRUE(engine::describeTypes(typeRegistry(), "", out));
    // rfind() from position 0 can match only at the start, so this tests that the listing begins
    // with the line, without searching the rest.
    EXPECT_EQ(out.rfind("scene file: name, objects, levels { parent, perLevel, files }\n", 0), 0u) << out;
    EXPECT_NE(out.find("  template instance: id, template, parent, name, active, position, rotation, scale, "
                       "overrides { ID: override }\n"),
              std::string::npos);
    // The newlines on both sides match Timer as a heading of its own, not as part of a longer name
    // or of a field's line.
    EXPECT_NE(out.find("\nTimer\n"), std::string::npos);
}

}  // namespace
