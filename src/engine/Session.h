// What every back-end does between making an engine and loading the first
// scene, in one place, so that the window and the headless runner start a
// game the same way: the content root, the build settings, the state folder,
// the player's store with what the input file and --level put in it, the
// analytics answers the input file chooses, the folders scene loads look in,
// and the game's table of clip lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/headless/InputScript.h"

class TypeRegistry;

namespace engine {

class Engine;
class FilePreferenceStore;

// The process status of a run, the same for every back-end.
inline constexpr int kPlayed = 0, kSceneRefused = 1, kBadUsage = 2, kExpectationFailed = 3;

// The options every back-end takes: what to play, on which store, state
// folder and settings, for how long, and how to print.
struct RunOptions {
    std::string scene, prefsPath, inputPath;
    std::string settingsPath;  // empty: the game's own file, when there is one
    std::string stateDir;      // empty: the user's state folder
    std::string configDir;     // empty: the user's config folder (the player's settings)
    std::string contentDir;    // empty: found as engine/ContentRoot.h says
    long long frames = -1;
    std::uint32_t seed = 0;
    bool seedGiven = false;  // --seed was on the command line: it wins over the file's `seed` line
    int level = -1;
    bool logFrames = false;
};

// Reads argv[i] (and its value, moving i past it) when it is one of the
// options above. Taken, Bad (one of them with a missing or wrong value), or
// NotShared (the back-end's own, or unknown).
enum class OptionRead { Taken, Bad, NotShared };
OptionRead readRunOption(int argc, char** argv, int& i, RunOptions& o);

// What a run plays: the content root it reads (engine/ContentRoot.h, put in
// force here), the input file (read after the types are registered, as it
// may name them), the scene (--scene, relative to the working directory,
// over the file's scene line, relative to the content root, so one file can
// be replayed against a variant of its scene) and the number of frames
// (--frames, else the file's last frame, else -1: until the game quits),
// and the seed of the game's random numbers (--seed, else the file's, else 0).
struct RunPlan {
    InputScript script;
    std::string scene;
    long long frames = -1;
    std::uint32_t seed = 0;
};
// False, with the reason (and `usage` on standard error when no scene is
// named), when there is no content root or the input file cannot be read.
bool planRun(const RunOptions& o, void (*registerGame)(TypeRegistry&), const char* usage, RunPlan& plan);

struct SessionSetup {
    std::string scene;         // the first scene file; loads by name look in its folder, then the root's scenes/
    std::string settingsPath;  // empty: the game's own file, when there is one
    std::string stateDir;      // empty: the user's state folder
    std::string configDir;     // empty: the user's config folder
    int level = -1;            // >= 0: stored as "Level" before the first frame
    // Played by hand: the player's changes to their settings are saved. A
    // run from an input file saves them only into a --config folder, so a
    // test or a replay never writes over the player's own.
    bool byHand = false;
};

// The settings (the given file, else the content root's settings.jsonc when
// there is one, else the built-in ones), the player's settings (their file in
// the config folder, then the input file's `player-setting` and `binding`
// lines) and the root's table of clip lengths;
// the input file's wall-clock start and screen size, when it gives them.
// `prefs` is loaded here and must outlive the run; the caller hands it back
// (setPreferences(nullptr)) when the run ends.
void prepareSession(Engine& e, const SessionSetup& setup, const InputScript& script, FilePreferenceStore& prefs);
// The input file's `player-setting` and `binding` lines, over the player's
// settings in force (prepareSession does it once their file is read).
void applyPlayerLines(Engine& e, const InputScript& script);

// Where every line of a run goes: standard output, with the frame number in
// front when asked, and into the record `expect log` searches.
class RunOutput {
public:
    RunOutput(bool logFrames, bool record) : logFrames_(logFrames), record_(record) {}

    // Lines of the game and the engine; the log has masked them already.
    void logged(bool isError, std::string_view line);
    // The back-end's own lines, which echo values from files: masked here.
    void say(bool isError, std::string_view line);

    std::uint64_t frame = 0;  // the frame at hand: 0 while the first scene loads
    LogLines lines;

private:
    void print(bool isError, std::string_view line) const;
    bool logFrames_, record_;
};

// The input file's expectations, checked as the frames they name end.
class ExpectationRun {
public:
    ExpectationRun(const InputScript& script, RunOutput& out) : script_(script), out_(out) {}
    // Checks every expectation of a frame up to `frame` (call after it ran).
    void checkThrough(std::uint64_t frame);
    // A check the run never reached has not held: each is reported.
    void finish();
    bool failed() const { return failed_; }

private:
    void report(const Expectation& x, const std::string& why);

    const InputScript& script_;
    RunOutput& out_;
    std::size_t next_ = 0, logCursor_ = 0;
    std::uint64_t played_ = 0;
    std::string failure_;
    bool failed_ = false;
};

}  // namespace engine
