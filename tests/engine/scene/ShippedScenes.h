// The shipped scenes with one of their content files edited in memory: a
// scene, a level file or a template, with the first `from` in it made `to`.
// Checked as `surgeon validate` checks a scene, or played in process the way
// the runner plays an input file, the rest of the content read as shipped.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SceneFiles.h"
#include "engine/Engine.h"
#include "engine/LogSink.h"
#include "engine/headless/InputScript.h"
#include "engine/scene/SceneFile.h"
#include "platform/PreferenceStore.h"

namespace scenetest {

inline const std::filesystem::path kShippedContent = SURGEON_SOURCE_DIR "/content";

class Edited {
public:
    // `scene` and `file` are content paths ("scenes/Procedures.jsonc",
    // "levels/procedures/level1.jsonc"); `file` may be the scene itself.
    // False when `from` is not in the file as shipped.
    bool make(const std::string& scene, const std::string& file, const std::string& from, const std::string& to) {
        scene_ = scene;
        std::string error;
        if (!engine::readRegularFile(kShippedContent / scene, sceneText_, error)) return false;
        std::string text;
        if (!engine::readRegularFile(kShippedContent / file, text, error)) return false;
        at_ = text.find(from);
        if (at_ == std::string::npos) return false;
        text.replace(at_, from.size(), to);
        end_ = at_ + to.size();
        edited_ = text;
        if (file == scene)
            sceneText_ = text;
        else
            files_.put(file, text);
        return true;
    }
    // The 1-based line of the edited file where `key` is last found before
    // the edit's end.
    std::size_t lineOf(const std::string& key) const {
        const std::size_t keyAt = edited_.rfind(key, end_);
        return keyAt == std::string::npos ? 0 : 1 + std::count(edited_.begin(), edited_.begin() + keyAt, '\n');
    }
    // The line of the scene where it names content path `file`.
    std::size_t sceneLineOf(const std::string& file) const {
        const std::size_t keyAt = sceneText_.find('"' + file + '"');
        return keyAt == std::string::npos ? 0 : 1 + std::count(sceneText_.begin(), sceneText_.begin() + keyAt, '\n');
    }
    engine::SceneFilePtr parse(std::vector<std::string>& errors) const {
        return engine::parseScene(sceneText_, scene_, errors, &files_.reader());
    }

private:
    Files files_{kShippedContent};
    std::string scene_, sceneText_, edited_;
    std::size_t at_ = 0, end_ = 0;
};

// What playing an input file gave: every log line ("error: " before errors)
// and each expectation that failed.
struct Played {
    std::vector<std::string> lines;
    std::vector<std::string> failures;
    std::size_t count(const std::string& line) const {
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    std::size_t errorCount() const {
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("error: ", 0) == 0; }));
    }
};

// Builds `plan` in `e` (its preferences set) and plays `input` on it frame by
// frame, as the runner does, for `frames` frames. The engine's types must be
// registered.
inline Played playInput(engine::Engine& e, PreferenceStore& prefs, const engine::SceneFile& plan,
                        const std::string& input, int frames) {
    Played out;
    engine::InputScript script;
    std::string error;
    if (!engine::parseInputScript(input, "play.txt", script, error)) {
        out.failures.push_back(error);
        return out;
    }
    for (const auto& [key, value] : script.prefs) prefs.setInt(key, value);
    engine::LogLines log;
    engine::LogSink previous = engine::setLogSink([&](bool isError, std::string_view line) {
        log.add(isError, line);
        out.lines.push_back((isError ? "error: " : "") + std::string(line));
    });
    e.activateRoots(engine::instantiate(plan, e));
    std::size_t commands = 0, next = 0, logCursor = 0;
    for (int f = 1; f <= frames; ++f) {
        const auto frame = static_cast<std::uint64_t>(f);
        engine::applyInput(e, script.commands, frame, commands);
        e.frame(1.f / 60);
        for (; next < script.expectations.size() && script.expectations[next].frame <= frame; ++next) {
            std::string failure;
            if (!engine::checkExpectation(script.expectations[next], log, logCursor, failure))
                out.failures.push_back("frame " + std::to_string(frame) + ": " + failure);
        }
    }
    e.shutdown();
    engine::setLogSink(std::move(previous));
    return out;
}

}  // namespace scenetest
