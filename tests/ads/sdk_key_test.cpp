// The SDK key is a secret from the moment the settings file is read: no log
// line shows it, not even the error about a broken settings file.
#include "AdScene.h"
#include "platform/Log.h"

namespace {

class SdkKey : public AdScene {
protected:
    std::string write(const std::string& text) {
        std::filesystem::create_directories(stateDir);
        const auto p = stateDir / "settings.jsonc";
        std::ofstream(p) << text;
        return p.string();
    }
    void expectHidden(const std::string& key) {
        for (const std::string& l : lines) EXPECT_EQ(l.find(key), std::string::npos) << l;
    }
};

TEST_F(SdkKey, NeverAppearsInALogLine) {
    struct Case {
        const char* name;
        std::string file;
        bool brokenFile;
    } cases[] = {
        {"a good file", "{\n  \"adsSdkKey\": \"kq93-SECRET-77f1\"\n}\n", false},
        {"an unknown key after it", "{\n  \"adsSdkKey\": \"kq93-SECRET-77f1\",\n  \"adsSdkKeyy\": \"kq93-SECRET-77f1\"\n}\n", false},
        {"a syntax error on its line", "{\n  \"adsSdkKey\": \"kq93-SECRET-77f1\" \"oops\n}\n", true},
        {"a value that is not text", "{\n  \"adsSdkKey\": \"kq93-SECRET-77f1\",\n  \"adsPlatform\": kq93-SECRET-77f1\n}\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        // A key of its own per case: a secret stays registered for the process.
        const std::string key = "kq93-SECRET-" + std::to_string(&c - cases);
        std::string file = c.file;
        for (std::size_t at; (at = file.find("kq93-SECRET-77f1")) != std::string::npos;) file.replace(at, 16, key);
        engine::loadSettings(e, write(file));
        EXPECT_FALSE(errors.empty() && c.brokenFile) << "the broken file is reported";
        Log::info("the key is " + key);
        expectHidden(key);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "the key is ***"), lines.end());
    }
}

TEST_F(SdkKey, TheManagersStartLineMasksTheKeyFromSceneData) {
    scene(R"("SdkKey": "scene-KEY-5512")");
    frames(2);
    expectHidden("scene-KEY-5512");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("key ***") != std::string::npos; }));
}

}  // namespace
