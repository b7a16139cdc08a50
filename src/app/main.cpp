// surgeon: the game's command line.
//
//   surgeon --headless --scene FILE --frames N [--dt SECONDS] [--prefs FILE] [--input FILE] [--seed N]
//   surgeon validate FILE...
//
// See docs/runner.md.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/RegisterBehaviours.h"
#include "engine/Engine.h"
#include "engine/scene/Schema.h"
#include "engine/scene/SceneFile.h"
#include "engine/headless/InputScript.h"
#include "engine/prefs/FilePreferenceStore.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: surgeon --headless --scene FILE --frames N [--dt SECONDS] [--prefs FILE] [--input FILE] [--seed N]\n"
                 "       surgeon validate FILE...\n"
                 "       surgeon types [NAME]\n"
                 "       surgeon schema\n");
    return 2;
}

int validate(int argc, char** argv) {
    if (argc < 3) return usage();
    engine::registerTypes(&registerGameBehaviours);
    int faults = 0;
    for (int i = 2; i < argc; ++i) {
        std::vector<std::string> errors;
        engine::SceneFilePtr file = engine::readSceneFile(argv[i], errors);
        for (const std::string& e : errors) std::printf("%s\n", e.c_str());
        if (!file) ++faults;
        else std::printf("%s: ok\n", argv[i]);
    }
    return faults ? 1 : 0;
}

template <class T>
bool number(const char* text, T& out) {
    std::string_view s(text);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

int runHeadless(int argc, char** argv) {
    std::string scene, prefsPath, inputPath;
    long long frames = -1;
    float dt = 1.f / 60;
    std::uint32_t seed = 0;
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--headless") headless = true;
        else if (a == "--scene" && (v = value())) scene = v;
        else if (a == "--frames" && (v = value()) && number(v, frames) && frames >= 0) {}
        else if (a == "--dt" && (v = value()) && number(v, dt) && dt > 0) {}
        else if (a == "--prefs" && (v = value())) prefsPath = v;
        else if (a == "--input" && (v = value())) inputPath = v;
        else if (a == "--seed" && (v = value()) && number(v, seed)) {}
        else {
            std::fprintf(stderr, "surgeon: bad or incomplete option \"%s\"\n", a.c_str());
            return usage();
        }
    }
    if (!headless) {
        std::fprintf(stderr, "surgeon: the desktop window is not available in this build; run with --headless\n");
        return 2;
    }
    if (scene.empty() || frames < 0) return usage();

    std::vector<engine::InputCommand> commands;
    if (!inputPath.empty()) {
        std::ifstream in(inputPath, std::ios::binary);
        if (!in) {
            std::printf("error: %s: cannot open\n", inputPath.c_str());
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (!engine::parseInputScript(text.str(), inputPath, commands, error)) {
            std::printf("error: %s\n", error.c_str());
            return 2;
        }
    }

    engine::registerTypes(&registerGameBehaviours);
    engine::Engine e;
    e.seed(seed);
    engine::FilePreferenceStore prefs(prefsPath.empty() ? engine::FilePreferenceStore::defaultPath()
                                                        : std::filesystem::path(prefsPath));
    prefs.load();
    e.setPreferences(&prefs);
    std::filesystem::path scenePath(scene);
    e.addSceneDirectory(scenePath.has_parent_path() ? scenePath.parent_path() : std::filesystem::path("."));
    if (!e.loadSceneNow(scenePath)) {
        std::printf("error: %s: scene refused\n", scene.c_str());
        e.setPreferences(nullptr);
        return 1;
    }

    std::size_t cursor = 0;
    for (long long f = 1; f <= frames; ++f) {
        engine::applyInput(e, commands, static_cast<std::uint64_t>(f), cursor);
        e.frame(dt);
        if (e.app().quitRequested) break;
    }
    e.shutdown();
    e.setPreferences(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "validate") return validate(argc, argv);
    if (argc >= 2 && (std::string(argv[1]) == "types" || std::string(argv[1]) == "schema")) {
        engine::registerTypes(&registerGameBehaviours);
        return std::string(argv[1]) == "schema" ? engine::printSchema() : engine::printTypes(argc > 2 ? argv[2] : nullptr);
    }
    if (argc < 2) return usage();
    return runHeadless(argc, argv);
}
