// What the fuzz targets do with one input, shared with the test that replays
// the regression corpus, so that a file found by the fuzzer fails the same way
// in ./test.
//
// Each harness feeds arbitrary bytes to one reader of outside data (a scene
// file, an input file, the preference store file), plays a few frames where
// that makes sense, and checks what must hold for any input. It returns the
// first broken rule, or an empty string. A crash, a hang or a leak is left to
// the sanitizers and the fuzzer to notice.
//
// Everything here is deterministic: the same bytes take the same path on
// every run, and no file outlives the call.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/RegisterBehaviours.h"
#include "engine/ContentRoot.h"
#include "engine/Engine.h"
#include "engine/LogSink.h"
#include "engine/Session.h"
#include "engine/scene/SceneFile.h"  // the scene reader; its one include here
#include "engine/headless/InputScript.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "engine/record/Lines.h"
#include "engine/record/Recorder.h"

namespace fuzz {

inline constexpr int kFrames = 5;
inline constexpr float kDt = 1.f / 60;

// Keeps the log out of the fuzzer's output (thousands of runs a second), and
// puts the previous sink back.
class QuietLog {
public:
    QuietLog() : previous_(engine::setLogSink([](bool, std::string_view) {})) {}
    ~QuietLog() { engine::setLogSink(std::move(previous_)); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    engine::LogSink previous_;
};

inline bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A refused file must say where: every line starts with the file's name.
inline std::string checkErrorsNameFile(const std::vector<std::string>& errors, std::string_view fileName,
                                       std::string_view what) {
    if (errors.empty()) return std::string(what) + " refused without a message";
    for (const std::string& e : errors)
        if (!startsWith(e, std::string(fileName) + ":"))
            return std::string(what) + " fault does not name the file: " + e;
    return {};
}

// Plays a scene in a fresh engine with the game's behaviours and a store kept
// in memory, then tears it down.
class Stage {
public:
    Stage() {
        engine::registerTypes(&registerGameBehaviours);
        e.setPreferences(&prefs);
    }
    ~Stage() {
        e.shutdown();
        e.setPreferences(nullptr);
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    engine::InMemoryPreferenceStore prefs;  // outlives the engine's last flush
    engine::Engine e;
};

// ---- Scene files -----------------------------------------------------------

// Content files kept in memory, found as under the content root (the same
// refusals of absolute paths and of paths that leave the root): what a
// fuzzed scene may place, or the fuzzed files themselves.
class Content {
public:
    Content()
        : reader_{[](std::string_view written, std::string& shown, std::string& error) {
                      std::filesystem::path ignored;
                      if (!engine::content::resolve(written, ignored, error)) return false;
                      shown = std::filesystem::path(std::string(written)).lexically_normal().string();
                      return true;
                  },
                  [this](const std::string& shown, std::string& text, std::string& error) {
                      for (const auto& [name, bytes] : files_)
                          if (name == shown) {
                              text = bytes;
                              return true;
                          }
                      error = shown + ": cannot open";
                      return false;
                  }} {}
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;
    void put(std::string name, std::string text) { files_.emplace_back(std::move(name), std::move(text)); }
    const engine::ContentReader& reader() const { return reader_; }
    // A refused scene must say where: every line starts with one of the file
    // names (the scene's, or one it placed).
    std::string checkErrorsNameFiles(const std::vector<std::string>& errors, std::string_view scene,
                                     std::string_view what) const {
        if (errors.empty()) return std::string(what) + " refused without a message";
        for (const std::string& e : errors) {
            bool named = startsWith(e, std::string(scene) + ":");
            for (const auto& [name, bytes] : files_) named = named || startsWith(e, name + ":");
            if (!named) return std::string(what) + " fault does not name a file: " + e;
        }
        return {};
    }

private:
    std::vector<std::pair<std::string, std::string>> files_;
    engine::ContentReader reader_;
};

// Builds a checked plan in a fresh engine, plays a few frames and shuts
// down; empty, or the broken rule.
inline std::string play(const engine::SceneFile& plan, const std::function<std::string(Stage&)>& inspect = {}) {
    Stage stage;
    std::vector<SceneObject*> built = engine::instantiate(plan, stage.e);
    if (inspect)
        if (std::string fault = inspect(stage); !fault.empty()) return fault;
    stage.e.activateRoots(built);
    for (int i = 0; i < kFrames; ++i) stage.e.frame(kDt);
    stage.e.shutdown();
    if (stage.e.liveObjectCount() != 0)
        return std::to_string(stage.e.liveObjectCount()) + " objects still live after shutdown";
    return {};
}

// What a fuzzed scene may place: a cut marker reaching the scene's button, a
// pair of them, a template that places itself, and a level file placing an
// object under a per-level parent.
class SceneContent : public Content {
public:
    SceneContent() {
        put("templates/marker.jsonc", R"({ "objects": [
  { "id": "mark", "name": "Mark", "position": [1, 0, 0] },
  { "id": "cut", "name": "Cutter", "parent": "mark", "active": false, "components": {
      "BoxCollider": { "size": [0.5, 0.2, 0.5] },
      "ButtonEventsAssign": { "Button": "#/button", "OnButtonClick": [
        { "target": "#cut", "type": "SceneObject", "op": "SetActive", "arg": false } ] } } } ] })");
        put("templates/pair.jsonc", R"({ "objects": [ { "id": "pair", "name": "Pair" },
  { "id": "left", "template": "templates/marker.jsonc", "parent": "pair", "overrides": { "cut": { "name": "L" } } },
  { "id": "right", "template": "templates/marker.jsonc", "parent": "pair", "position": [0, 0, 2] } ] })");
        put("templates/loop.jsonc", R"({ "objects": [ { "id": "r" },
  { "id": "again", "parent": "r", "template": "templates/loop.jsonc" } ] })");
        put("levels/one.jsonc", R"({ "objects": [ { "id": "level", "name": "Level", "components": { "Activity": {} } },
  { "id": "step", "parent": "/events", "components": { "DelayTriggerEvent": { "FocusPoint": "#level" } } } ] })");
    }
};

inline const Content& sceneContent() {
    static const SceneContent content;
    return content;
}

inline std::string sceneFile(std::string_view bytes) {
    static constexpr std::string_view kName = "fuzz.jsonc";
    QuietLog quiet;
    engine::registerTypes(&registerGameBehaviours);
    const Content& content = sceneContent();
    std::vector<std::string> errors;
    engine::SceneFilePtr plan = engine::parseScene(bytes, kName, errors, &content.reader());
    if (!plan) return content.checkErrorsNameFiles(errors, kName, "scene");
    if (!errors.empty()) return "scene accepted with faults: " + errors.front();
    return play(*plan);
}

// ---- Template and level files -------------------------------------------------

// The bytes are one or more content files: the first is "levels/fuzz.jsonc";
// a line "//=== PATH" starts the next, named PATH (a comment, so each part
// reads as a file on its own). A scene lists the first twice as its level
// files, with a per-level parent "events", and places "templates/fuzz.jsonc"
// twice when the bytes hold one. An accepted scene has two levels and two
// children under its per-level parent.
inline std::string templateHost(bool withTemplate) {
    std::string host = R"({ "objects": [
  { "id": "button", "name": "Button", "components": { "Button": {} } },
  { "id": "levels", "name": "Levels" },
  { "id": "events", "name": "Events" })";
    if (withTemplate)
        host += R"(,
  { "id": "a", "template": "templates/fuzz.jsonc" },
  { "id": "b", "template": "templates/fuzz.jsonc", "position": [0, 0, 3] })";
    return host + R"( ],
  "levels": { "parent": "levels", "perLevel": ["events"], "files": ["levels/fuzz.jsonc", "levels/fuzz.jsonc"] } })";
}

inline std::string templateFiles(std::string_view bytes) {
    static constexpr std::string_view kName = "host.jsonc", kMark = "\n//=== ";
    QuietLog quiet;
    engine::registerTypes(&registerGameBehaviours);
    Content content;
    std::string name = "levels/fuzz.jsonc";
    bool withTemplate = false;
    for (;;) {
        withTemplate = withTemplate || name == "templates/fuzz.jsonc";
        const std::size_t next = bytes.find(kMark);
        content.put(name, std::string(bytes.substr(0, next)));
        if (next == std::string_view::npos) break;
        bytes.remove_prefix(next + kMark.size());
        const std::size_t eol = bytes.find('\n');
        name = std::string(bytes.substr(0, eol));
        bytes.remove_prefix(eol == std::string_view::npos ? bytes.size() : eol + 1);
    }
    std::vector<std::string> errors;
    engine::SceneFilePtr plan = engine::parseScene(templateHost(withTemplate), kName, errors, &content.reader());
    if (!plan) return content.checkErrorsNameFiles(errors, kName, "template");
    return play(*plan, [](Stage& stage) -> std::string {
        // The host's own: the first roots of those names (a placed template's
        // root may take either name too, after them).
        for (const char* root : {"Levels", "Events"}) {
            auto it = std::find_if(stage.e.objects().begin(), stage.e.objects().end(),
                                   [&](SceneObject* o) { return !o->parent() && o->name() == root; });
            if (it != stage.e.objects().end() && (*it)->childCount() != 2)
                return std::string(root) + " has " + std::to_string((*it)->childCount()) + " children for 2 levels";
        }
        return {};
    });
}

// ---- Input files -------------------------------------------------------------

// What the commands act on: a little of everything the runner can reach
// (buttons live and not, a slider, labels, a body, lifecycle events), with
// paths that nest and names that repeat.
inline constexpr std::string_view kInputStage = R"({
  "name": "InputStage",
  "objects": [
    { "id": "panel", "name": "Panel" },
    { "id": "label", "name": "Label", "parent": "panel", "components": { "Text": { "text": "ready" } } },
    { "id": "ok", "name": "Ok", "parent": "panel", "components": { "Button": {
        "onClick": [ { "target": "#label", "type": "Text", "op": "SetText", "arg": "pressed" },
                     { "target": "#bar", "type": "Slider", "op": "SetValue", "arg": 0.5 } ] } } },
    { "id": "off", "name": "Off", "parent": "panel", "components": { "Button": { "interactable": false } } },
    { "id": "hidden", "name": "Hidden", "parent": "panel", "active": false, "components": { "Button": {
        "onClick": [ { "target": "#panel", "type": "SceneObject", "op": "SetActive", "arg": false } ] } } },
    { "id": "bar", "name": "Bar", "parent": "panel", "components": { "Slider": {
        "onValueChanged": [ { "target": "#fill", "type": "Image", "op": "SetFillAmount", "arg": 1 } ] } } },
    { "id": "fill", "name": "Fill", "parent": "bar", "components": { "Image": { "fillAmount": 0 } } },
    { "id": "again", "name": "Label", "components": { "Text": {} } },
    { "id": "hooks", "name": "Hooks", "components": { "EventTriggers": {
        "OnDisableEvents": [ { "target": "#label", "type": "Text", "op": "SetText", "arg": "gone" } ] } } },
    { "id": "box", "name": "Box", "position": [0, 2, 0], "components": {
        "BoxCollider": {}, "Rigidbody": { "mass": 1 } } },
    { "id": "floor", "name": "Floor", "components": { "BoxCollider": { "size": [10, 1, 10] } } }
  ]
})";

// Where a word the parser took ends in `line`, searching from `from`; npos if
// the word is not found as written (the parser may have unquoted it).
inline std::size_t endOfWord(const std::string& line, const std::string& word, std::size_t from) {
    if (from == std::string::npos || word.empty()) return std::string::npos;
    std::size_t at = line.find(word, from);
    return at == std::string::npos ? at : at + word.size();
}

// A "#PATH" written where a call's argument goes is the argument: a comment
// must never swallow it.
inline std::string checkCallKeepsArgument(const std::string& text, const engine::InputCommand& c) {
    if (c.kind != engine::InputCommand::Kind::Call || c.hasArg) return {};
    std::size_t start = 0;
    for (int n = 1; n < c.line && start != std::string::npos; ++n) {
        start = text.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return {};
    std::size_t stop = text.find('\n', start);
    std::string line = text.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos) return {};
    at = line.find_first_of(" \t", at);  // past the frame number
    static const std::string kCall = "call";
    for (const std::string* w : {&kCall, &c.path, &c.type, &c.op}) at = endOfWord(line, *w, at);
    if (at == std::string::npos) return {};
    std::size_t rest = line.find_first_not_of(" \t", at);
    if (rest == std::string::npos || rest == at || rest + 1 >= line.size()) return {};
    char next = line[rest + 1];
    if (line[rest] == '#' && next != ' ' && next != '\t' && next != '\r')
        return "line " + std::to_string(c.line) + ": argument \"" + line.substr(rest) + "\" of " + c.op + " was dropped";
    return {};
}

// Every value of the input the game can read, and the application's state
// that commands set, as text: bit for bit, so two runs compare exactly.
inline std::string heldInput(engine::Engine& e) {
    std::string out;
    auto bits = [&](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        out += std::to_string(b) + ' ';
    };
    for (const engine::InputSource* s :
         {static_cast<const engine::InputSource*>(&e.input()), static_cast<const engine::InputSource*>(&e.touchInput())}) {
        out += s == &e.touchInput() ? "touch:" : "device:";
        for (const auto& a : s->axes)
            if (a.value != 0 || std::signbit(a.value)) out += a.name + '=', bits(a.value);
        for (const auto& b : s->buttons)
            if (b.down) out += b.name + ' ';
        for (int k = 0; k < engine::InputSource::kKeys; ++k)
            if (s->keys[k]) out += 'k' + std::to_string(k) + ' ';
        for (int b = 0; b < engine::InputSource::kPointerButtons; ++b)
            if (s->mouse[b]) out += 'p' + std::to_string(b) + ' ';
    }
    bits(e.input().pointer.x);
    bits(e.input().pointer.y);
    const engine::ApplicationState& app = e.app();
    out += std::to_string(app.paused) + std::to_string(app.networkReachable) + std::to_string(app.screenWidth) + 'x' +
           std::to_string(app.screenHeight);
    return out;
}

// The commands a recording writes as they are; the rest it writes as the
// state they leave.
inline bool recordedAsItIs(engine::InputCommand::Kind k) {
    using K = engine::InputCommand::Kind;
    return k == K::Call || k == K::App || k == K::Clock || k == K::DialogAnswer || k == K::ReviewOutcome ||
           k == K::AdFail || k == K::AdClose || k == K::AdClick || k == K::AdWatchToEnd || k == K::Screen;
}

// Plays the file on the input stage: the held input after each frame's
// commands, and, when `recording`, what a window recording the run writes.
inline std::string playOnStage(const engine::InputScript& script, std::vector<std::string>& held,
                               engine::record::TextSink* recording) {
    Stage stage;
    std::vector<std::string> errors;
    if (!stage.e.loadSceneText(kInputStage, "InputStage.jsonc", &errors))
        return "the input stage scene is refused: " + (errors.empty() ? std::string() : errors.front());
    engine::applyPlayerLines(stage.e, script);
    std::optional<engine::record::Recorder> recorder;
    if (recording) {
        engine::record::RecordingStart start;
        start.player = stage.e.app().player.values;
        recorder.emplace(*recording).start(start);
    }
    std::size_t cursor = 0;
    // Expectations are checked too (against an empty log): whether they hold
    // is the file's business, but checking one must never fail the game.
    engine::LogLines noLines;
    std::size_t logCursor = 0;
    std::string failure;
    float dt = kDt;
    std::uint64_t f = 1;
    for (; f <= kFrames; ++f) {
        const std::size_t from = cursor;
        engine::applyInput(stage.e, script.commands, f, cursor, &dt);
        if (recorder) {
            recorder->frame(f);
            for (std::size_t i = from; i < cursor; ++i)
                if (recordedAsItIs(script.commands[i].kind)) recorder->command(script.commands[i]);
            recorder->input(stage.e.input(), stage.e.app().networkReachable);
            recorder->step(dt);
        }
        held.push_back(heldInput(stage.e));
        stage.e.frame(dt);
        for (const engine::Expectation& x : script.expectations)
            if (x.frame == f) engine::checkExpectation(x, noLines, logCursor, failure);
        if (stage.e.app().quitRequested) break;
    }
    if (recorder) recorder->end(std::min<std::uint64_t>(f, kFrames));
    return {};
}

inline std::string inputFile(std::string_view bytes) {
    static const std::string kName = "fuzz.txt";
    QuietLog quiet;
    const std::string text(bytes);
    engine::InputScript script;
    std::string error;
    if (!engine::parseInputScript(text, kName, script, error)) return checkErrorsNameFile({error}, kName, "input file");
    const std::vector<engine::InputCommand>& commands = script.commands;
    for (const engine::InputCommand& c : commands)
        if (std::string fault = checkCallKeepsArgument(text, c); !fault.empty()) return fault;

    // Each command written back as a line reads as one command again.
    for (const engine::InputCommand& c : commands) {
        const std::string line = engine::record::commandLine(c);
        engine::InputScript back;
        if (!engine::parseInputScript(line, kName, back, error) || back.commands.size() != 1)
            return "line " + std::to_string(c.line) + " written back as \"" + line + "\" does not read: " + error;
        const engine::InputCommand& b = back.commands[0];
        if (b.kind != c.kind || b.path != c.path || b.type != c.type || b.op != c.op || b.arg != c.arg ||
            b.number != c.number || b.on != c.on || std::memcmp(&b.x, &c.x, sizeof b.x) != 0 ||
            std::memcmp(&b.y, &c.y, sizeof b.y) != 0)
            return "line " + std::to_string(c.line) + " written back as \"" + line + "\" reads otherwise";
    }

    // A recording of the run reads, and its replay holds the same input on
    // every frame.
    std::vector<std::string> played, replayed;
    engine::record::TextSink recording;
    if (std::string fault = playOnStage(script, played, &recording); !fault.empty()) return fault;
    engine::InputScript recorded;
    if (!engine::parseInputScript(recording.text, "recording.txt", recorded, error))
        return "the recording of the run is refused: " + error;
    if (std::string fault = playOnStage(recorded, replayed, nullptr); !fault.empty()) return fault;
    for (std::size_t i = 0; i < played.size(); ++i)
        if (i >= replayed.size() || played[i] != replayed[i])
            return "the recording replays frame " + std::to_string(i + 1) + " otherwise: " + played[i] + " against " +
                   (i < replayed.size() ? replayed[i] : std::string("no frame"));
    return {};
}

// ---- The preference store file ---------------------------------------------------

// A folder of its own for one call, removed with everything in it.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "surgeon-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline bool writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Loads what is at `file` (and its last good copy), writes a few keys, flushes
// and loads again: whatever was on disk, what the store held before the
// flush is what a fresh store reads back, and the file then reads cleanly.
inline std::string storeRoundTrip(const std::filesystem::path& file, std::string_view keySeed) {
    using Outcome = engine::FilePreferenceStore::LoadOutcome;
    engine::InMemoryPreferenceStore::Entries expected;
    try {
        engine::FilePreferenceStore store(file);
        store.load();
        // A key made of the input's own bytes exercises the escaping; an empty
        // key is legitimate too.
        std::string odd(keySeed.substr(0, 16));
        store.setInt(odd, store.hasKey(odd) ? 1 : 2);
        store.setInt("Level", 3);
        store.deleteKey("UnlockedLevels");
        store.setInt("Level", -2147483647 - 1);
        store.flush();
        if (store.hasUnsavedChanges()) return "flush left changes unsaved in a writable folder";
        expected = store.entries();
    } catch (const std::exception& ex) {
        return std::string("the store threw: ") + ex.what();
    } catch (...) {
        return "the store threw";
    }
    try {
        engine::FilePreferenceStore again(file);
        Outcome outcome = again.load();
        if (outcome != Outcome::Loaded) return "a file the store wrote does not read back cleanly";
        if (again.entries() != expected) return "values written before the flush differ after reloading";
    } catch (const std::exception& ex) {
        return std::string("the store threw on reload: ") + ex.what();
    } catch (...) {
        return "the store threw on reload";
    }
    return {};
}

inline std::string storeFile(std::string_view bytes) {
    QuietLog quiet;
    // The bytes once as the store file itself, once as its last good copy
    // with the file gone, which is the other path into the reader.
    for (bool asBackup : {false, true}) {
        ScratchDir dir;
        if (dir.path().empty()) return {};  // no temporary folder: nothing to test
        std::filesystem::path file = dir.path() / "preferences.txt";
        engine::FilePreferenceStore paths(file);
        if (!writeFile(asBackup ? paths.backupPath() : file, bytes)) return {};
        if (std::string fault = storeRoundTrip(file, bytes); !fault.empty())
            return (asBackup ? "as the last good copy: " : "as the store file: ") + fault;
    }
    return {};
}

}  // namespace fuzz
