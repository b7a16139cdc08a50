// Starting a game session (engine/Session.h).
#include "engine/Session.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/Audio.h"
#include "engine/ContentRoot.h"
#include "engine/Engine.h"
#include "engine/LogSink.h"
#include "engine/Platform.h"
#include "engine/PlayerSettings.h"
#include "engine/StateFolderSetting.h"
#include "engine/headless/InputScript.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "engine/services/AnalyticsService.h"
#include "engine/services/NotificationSchedule.h"
#include "platform/Log.h"

namespace engine {

namespace {
// The store key of the level the game scene plays next, which --level sets;
// the game's own definition of it is in core/Store.h, where the engine
// does not look.
constexpr const char* kLevelKey = "Level";

template <class T>
bool number(const char* text, T& out) {
    const std::string_view s(text);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

bool planRun(const RunOptions& o, void (*registerGame)(TypeRegistry&), const char* usage, RunPlan& plan) {
    registerTypes(registerGame);
    std::string error;
    if (!content::discover(o.contentDir, error)) {
        RunOutput(o.logFrames, false).say(true, error);
        return false;
    }
    const bool scripted = !o.inputPath.empty();
    if (scripted && !readInputScript(o.inputPath, plan.script, error)) {
        RunOutput(o.logFrames, false).say(true, error);
        return false;
    }
    // The file's scene line is a content path (the reader has refused one
    // that is absolute or leaves the root); --scene is the player's own path.
    plan.scene = o.scene;
    if (plan.scene.empty() && !plan.script.scene.empty()) {
        std::filesystem::path file;
        if (!content::resolve(plan.script.scene, file, error)) {
            RunOutput(o.logFrames, false).say(true, plan.script.fileName + ": " + error);
            return false;
        }
        plan.scene = file.string();
    }
    plan.frames = o.frames >= 0 ? o.frames : scripted ? static_cast<long long>(plan.script.lastFrame) : -1;
    plan.seed = o.seedGiven ? o.seed : plan.script.seed.value_or(0);
    if (plan.scene.empty()) {
        if (scripted) std::fprintf(stderr, "surgeon: no scene: give --scene or a scene line in the input file\n");
        std::fputs(usage, stderr);
        return false;
    }
    return true;
}

OptionRead readRunOption(int argc, char** argv, int& i, RunOptions& o) {
    const std::string_view a = argv[i];
    std::string* text = a == "--scene"      ? &o.scene
                        : a == "--prefs"    ? &o.prefsPath
                        : a == "--input"    ? &o.inputPath
                        : a == "--settings" ? &o.settingsPath
                        : a == "--state"    ? &o.stateDir
                        : a == "--config"   ? &o.configDir
                        : a == "--content"  ? &o.contentDir
                                            : nullptr;
    const bool numeric = a == "--frames" || a == "--seed" || a == "--level";
    if (a == "--log-frames") {
        o.logFrames = true;
        return OptionRead::Taken;
    }
    if (!text && !numeric) return OptionRead::NotShared;
    if (i + 1 >= argc) return OptionRead::Bad;
    const char* v = argv[++i];
    if (text) *text = v;
    else if (a == "--frames") return number(v, o.frames) && o.frames >= 0 ? OptionRead::Taken : OptionRead::Bad;
    else if (a == "--seed") return (o.seedGiven = number(v, o.seed)) ? OptionRead::Taken : OptionRead::Bad;
    else return number(v, o.level) && o.level >= 0 ? OptionRead::Taken : OptionRead::Bad;
    return OptionRead::Taken;
}

void prepareSession(Engine& e, const SessionSetup& setup, const InputScript& script, FilePreferenceStore& prefs) {
    namespace fs = std::filesystem;
    const fs::path root = content::root();
    std::error_code ec;
    // A file named on the command line must be there; without one, the
    // content root's settings are the game's, and a root without them runs
    // on the built-in ones.
    if (!setup.settingsPath.empty()) loadSettings(e, setup.settingsPath);
    else if (fs::exists(root / "settings.jsonc", ec)) loadSettings(e, (root / "settings.jsonc").string());
    for (const auto& [key, value] : script.settings) setSetting(e, key, value);
    setStateFolder(setup.stateDir);
    const std::string config = configFolder(setup.configDir);
    loadPlayerSettings(e, config.empty() ? config : config + "/settings.json", setup.byHand || !setup.configDir.empty());
    applyPlayerLines(e, script);

    prefs.load();
    e.setPreferences(&prefs);
    for (const auto& [key, value] : script.prefs) prefs.setInt(key, value);
    if (setup.level >= 0) prefs.setInt(kLevelKey, setup.level);
    if (script.clockStart) notifications::setClock(*script.clockStart);
    if (script.screenWidth > 0) {
        e.app().screenWidth = script.screenWidth;
        e.app().screenHeight = script.screenHeight;
    }
    if (!script.analyticsFirst.empty())
        analytics::setCheckOutcomes(*analytics::statusFromName(script.analyticsFirst),
                                    *analytics::statusFromName(script.analyticsRecheck));

    // A scene played from elsewhere (a variant beside the shipped one, a test's
    // own) finds the scenes of its folder first; every scene loads the root's
    // scenes by name, so the chain goes on from any of them.
    const fs::path scenes = root / "scenes";
    const fs::path sceneFolder = fs::path(setup.scene).parent_path();
    const fs::path own = sceneFolder.empty() ? fs::path(".") : sceneFolder;
    if (!fs::equivalent(own, scenes, ec)) e.addSceneDirectory(own);
    e.addSceneDirectory(scenes);
    if (fs::exists(root / "audio" / "clips.jsonc", ec)) audio::loadClipLengths(root / "audio" / "clips.jsonc");
}

void applyPlayerLines(Engine& e, const InputScript& script) {
    PlayerSettingsState& state = e.app().player;
    for (const auto& [key, value] : script.playerSettings) setPlayerSetting(state.values, key, value);
    if (!script.bindings.empty()) {
        // The file's keys over the defaults (its reader refused a key held
        // twice), whatever the player chose: the run is the same anywhere.
        Bindings& keys = state.values.bindings;
        keys = defaultBindings();
        for (const InputScript::Binding& b : script.bindings)
            for (int slot = 0; slot < kKeysPerControl; ++slot) keys.at(b.control, slot) = b.keys[slot];
    }
    state.named = false;
}

void RunOutput::logged(bool isError, std::string_view line) {
    print(isError, line);
    if (record_) lines.add(isError, line);
}

void RunOutput::say(bool isError, std::string_view line) { print(isError, Log::masked(line)); }

void RunOutput::print(bool isError, std::string_view line) const {
    if (logFrames_) std::printf("[frame %llu] ", static_cast<unsigned long long>(frame));
    if (isError) std::fputs("error: ", stdout);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void ExpectationRun::checkThrough(std::uint64_t frame) {
    const auto hold = holdLog();  // the lines may grow from a worker meanwhile
    played_ = frame;
    for (; next_ < script_.expectations.size() && script_.expectations[next_].frame <= frame; ++next_) {
        const Expectation& x = script_.expectations[next_];
        if (!checkExpectation(x, out_.lines, logCursor_, failure_)) report(x, failure_);
    }
}

void ExpectationRun::finish() {
    // What the analytics writer still has to say about its file belongs to
    // this run: wait for it, so no line lands after the run has ended.
    analytics::flush();
    const auto hold = holdLog();
    const std::string ran = std::to_string(played_) + (played_ == 1 ? " frame" : " frames");
    for (; next_ < script_.expectations.size(); ++next_) {
        const Expectation& x = script_.expectations[next_];
        report(x, "not checked: frame " + std::to_string(x.frame) + " never ran (the run ended after " + ran + ")");
    }
}

void ExpectationRun::report(const Expectation& x, const std::string& why) {
    out_.say(true, script_.fileName + ":" + std::to_string(x.line) + ": " + why);
    failed_ = true;
}

}  // namespace engine
