// Plays a level of the game scene by its own input file
// (content/input/levelN.txt), headless and in process, as the tests play it:
// the file's stored values, its scene, its commands and its frame times, up
// to its last line (past which the next level loads). The caller runs each
// frame, so that it can time or count around it. Error lines are shown and
// counted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/LogSink.h"
#include "engine/headless/InputScript.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "platform/PreferenceStore.h"

namespace bench {

struct LevelFileRun {
    bool played = false;  // the file was read and its scene loaded
    int errorLines = 0;
};

// `frame(engine, f, dt, acted)` runs frame f (calling engine.frame(dt));
// `acted` is the last frame at which a line of the file acted.
template <class Frame>
LevelFileRun playLevelFile(int level, Frame&& frame) {
    LevelFileRun out;
    const std::filesystem::path root = std::filesystem::path(SURGEON_SOURCE_DIR) / "content";
    const std::filesystem::path file = root / "input" / ("level" + std::to_string(level) + ".txt");
    engine::InputScript script;
    std::string why;
    if (!engine::readInputScript(file.string(), script, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return out;
    }
    engine::LogSink previous = engine::setLogSink([&out](bool isError, std::string_view line) {
        if (!isError) return;
        ++out.errorLines;
        std::fprintf(stderr, "  error: %.*s\n", static_cast<int>(line.size()), line.data());
    });
    {
        engine::InMemoryPreferenceStore store;
        for (const auto& [key, value] : script.prefs) store.setInt(key, value);
        engine::Engine e;
        e.setPreferences(&store);
        e.addSceneDirectory(root / "scenes");
        std::vector<std::string> refused;
        if (!script.scene.empty() && e.loadSceneNow(root / script.scene, &refused)) {
            const std::uint64_t end = script.commands.empty() ? 0 : script.commands.back().frame;
            std::size_t cursor = 0;
            std::uint64_t acted = 0;
            float dt = 1.f / 60;  // the runner's own; a file's `dt` lines change it
            for (std::uint64_t f = 1; f < end; ++f) {
                if (cursor < script.commands.size() && script.commands[cursor].frame == f) acted = f;
                engine::applyInput(e, script.commands, f, cursor, &dt);
                frame(e, f, dt, acted);
            }
            out.played = true;
        } else {
            for (const std::string& line : refused) std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
    ::setPreferences(nullptr);  // the store is gone
    engine::setLogSink(std::move(previous));
    return out;
}

}  // namespace bench
