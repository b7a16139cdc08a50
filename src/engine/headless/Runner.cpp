// The headless runner's loop: options, the store, the first scene, then for
// each frame the input file's commands, the frame itself (Engine::frame, see
// docs/frame.md) and the file's expectations for that frame.
#include "engine/headless/Runner.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/LogSink.h"
#include "engine/Session.h"
#include "engine/fs/Files.h"
#include "engine/headless/InputScript.h"
#include "engine/record/ExpectWriter.h"
#include "engine/services/NotificationSchedule.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "platform/Log.h"

namespace engine::headless {
namespace {

// Succeeds only when the whole text is used up. "0.5" reads as 0.5, while "0.5s" stops at the s
// and fails, and an empty text fails too. `out` may already hold the part that was read when this
// returns false, so callers use it only on success.
template <class T>
bool number(const char* text, T& out) {
    std::string_view s(text);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// The options shared with other ways of running sit in the base and are filled by readRunOption;
// the fields here are the ones parseOptions reads itself.
struct Options : RunOptions {
    float dt = 1.f / 60;
    bool headless = false;
    std::string expectOut;               // --record-expect FILE
    std::vector<std::uint64_t> expectAt; // --expect-at F,F,...
};
// Reads the options; on a bad one, says so on standard error.
bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Shared options are tried first. Taken moves on to the next argument, NotShared lets the
        // headless options below have a look, and any other result falls through to the error
        // message.
        const OptionRead shared = readRunOption(argc, argv, i, o);
        if (shared == OptionRead::Taken) continue;
        if (shared == OptionRead::NotShared) {
            if (a == "--headless") {
                o.headless = true;
                continue;
            }
            // The value is consumed inside the condition, even when it turns out to be bad. That
            // does no harm, because a failed condition ends in `return false`, and the message
            // names the option and not its value. The two range tests also turn away "nan" and
            // "inf", which from_chars accepts for a float.
            if (a == "--dt" && i + 1 < argc && number(argv[++i], o.dt) && o.dt > 0 && o.dt < 1e6f) continue;
            if (a == "--record-expect" && i + 1 < argc && argv[i + 1][0] != '\0') {
                o.expectOut = argv[++i];
                continue;
            }
            if (a == "--expect-at" && i + 1 < argc && record::parseFrameList(argv[++i], o.expectAt)) continue;
        }
        std::fprintf(stderr, "surgeon: bad or incomplete option \"%s\"\n", Log::masked(a).c_str());
        return false;
    }
    return true;
}

// The input file as it was, then the checks of the run's chosen frames, so
// that its own lines keep their numbers.
bool writeWithExpectations(const std::string& input, const std::string& to, const std::string& lines, RunOutput& out) {
    std::ifstream in(input, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string bytes = text.str();
    // Tells whether the file could be opened. An empty file puts the failure on `text`, the stream
    // that received nothing, and not on `in`, so an empty input still goes through.
    if (!in) {
        out.say(true, to + ": not written: " + input + " cannot be read again");
        return false;
    }
    // Without this, an input whose last line has no newline would run into the text added below.
    if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
    bytes += "\n# Checks of the run at chosen frames (surgeon --record-expect): keep what the level must do.\n";
    bytes += lines;
    // A value here means the write failed, and it holds the reason.
    if (const files::Problem problem = files::replace(to, bytes)) {
        out.say(true, to + ": not written (" + *problem + ")");
        return false;
    }
    return true;
}

}  // namespace

const char* usage() {
    return "usage: surgeon --headless [OPTION]...\n"
           "  --scene FILE       the first scene (default: the input file's scene line)\n"
           "  --input FILE       what the player does and what must hold, frame by frame\n"
           "  --frames N         how many frames to run (default: the input file's last frame)\n"
           "  --dt SECONDS       the fixed frame time (default 1/60)\n"
           "  --prefs FILE       the preference store (default: the user's)\n"
           "  --seed N           the seed of the game's random numbers (default 0)\n"
           "  --level N          stores Level = N before the first frame, to start at level N\n"
           "  --settings FILE    the build settings (default: settings.jsonc of the content root)\n"
           "  --state DIR        the folder the game keeps its own files in (default: the user's)\n"
           "  --config DIR       the folder of the player's settings and keys (default: the user's;\n"
           "                     a run from an input file writes changes only into one given here)\n"
           "  --content DIR      the content root: scenes, templates, models, sounds (default: found)\n"
           "  --log-frames       prefixes every line with the frame at hand\n"
           "  --record-expect FILE  writes the input file to FILE with expect lines for the state\n"
           "                     before each press and at the end (and at --expect-at F,F,...)\n";
}

int run(int argc, char** argv, void (*registerGame)(TypeRegistry&)) {
    Options opt;
    if (!parseOptions(argc, argv, opt)) {
        std::fputs(usage(), stderr);
        return kBadUsage;
    }
    if (!opt.headless) {
        std::fprintf(stderr, "surgeon: say how to play: --headless, or --window for the desktop window\n");
        return kBadUsage;
    }
    // Either option needs both the output file and the input file. `--expect-at 30` alone is
    // refused, and so is `--record-expect` without `--input`.
    if ((!opt.expectOut.empty() || !opt.expectAt.empty()) && (opt.expectOut.empty() || opt.inputPath.empty())) {
        std::fprintf(stderr, "surgeon: --record-expect FILE writes the --input file with checks added; "
                             "--expect-at goes with it\n");
        return kBadUsage;
    }

    RunPlan plan;
    if (!planRun(opt, registerGame, usage(), plan)) return kBadUsage;
    // Headless, a run always has an end.
    if (plan.frames < 0) {
        std::fputs(usage(), stderr);
        return kBadUsage;
    }
    // These refer into `plan`, which has to outlive every use of them below.
    const InputScript& script = plan.script;
    const std::string& scene = plan.scene;
    const long long frames = plan.frames;

    RunOutput out(opt.logFrames, !script.expectations.empty());
    LogSink previousSink = setLogSink([&out](bool isError, std::string_view line) { out.logged(isError, line); });
    // The sink set above holds a reference to `out`, so it must be gone before `out` is. Locals
    // are destroyed in reverse order: the engine declared below goes first, with its last log
    // lines still reaching `out`, then this puts the old sink back, then `out` goes.
    struct RestoreSink {
        LogSink& previous;
        ~RestoreSink() { setLogSink(std::move(previous)); }
    } restoreSink{previousSink};

    // Looks at the path without opening it, since opening a FIFO could block. A path that does not
    // exist passes here and is left for loadSceneNow to refuse.
    std::error_code ec;
    const auto sceneStatus = std::filesystem::status(scene, ec);
    if (std::filesystem::exists(sceneStatus) && !std::filesystem::is_regular_file(sceneStatus)) {
        out.say(true, scene + ": not a regular file");
        return kSceneRefused;
    }

    Engine e;
    e.seed(plan.seed);
    FilePreferenceStore prefs(opt.prefsPath.empty() ? FilePreferenceStore::defaultPath()
                                                    : std::filesystem::path(opt.prefsPath));
    prepareSession(e, {scene, opt.settingsPath, opt.stateDir, opt.configDir, opt.level}, script, prefs);
    const std::filesystem::path scenePath(scene);
    if (!e.loadSceneNow(scenePath)) {
        out.say(true, scene + ": scene refused");
        // `prefs` is declared after `e` and so is destroyed before it. Each way out from here on
        // has to detach the store first, or the engine would be left with a dangling pointer.
        e.setPreferences(nullptr);
        return kSceneRefused;
    }

    ExpectationRun checks(script, out);
    std::optional<record::ExpectWriter> expects;
    // The store's entries are taken at this point, after the session is prepared and the scene
    // loaded but before frame 1 can change them.
    if (!opt.expectOut.empty()) expects.emplace(script, opt.expectAt, prefs.entries()).begin();
    std::size_t commandCursor = 0;
    float dt = opt.dt;  // the file's `dt` lines change it from their frame on
    // Frames count from 1, so a plan of 0 frames loads the scene, runs nothing and goes straight
    // to finish().
    for (long long f = 1; f <= frames; ++f) {
        const auto frame = static_cast<std::uint64_t>(f);
        out.frame = frame;
        // Runs before the frame and may change `dt`, so a `12 dt 0.016667` line already times
        // frame 12 and holds until the next such line.
        applyInput(e, script.commands, frame, commandCursor, &dt);
        e.frame(dt);
        // Sits between the frame and its checks, so that a reminder logged here can still satisfy
        // an expectation of the same frame.
        notifications::deliverDue();
        checks.checkThrough(frame);
        // Read after the checks, so the frame that asks to quit is still checked. With 100 frames
        // planned and a quit in frame 40, frame 40 is passed on as the last one and frame 41 does
        // not run.
        const bool last = e.app().quitRequested || f == frames;
        if (expects) expects->after(frame, last);
        if (last) break;
    }
    // Also reached after an early quit, when expectations for later frames are still open; an
    // expectation that was never reached fails the run.
    checks.finish();
    e.shutdown();
    savePlayerSettings(e);  // a change that waited for its panel to close
    e.setPreferences(nullptr);
    // The file is written even when checks failed. A failed write decides the status before the
    // checks do.
    if (expects && !writeWithExpectations(opt.inputPath, opt.expectOut, expects->lines(), out)) return kBadUsage;
    return checks.failed() ? kExpectationFailed : kPlayed;
}

}  // namespace engine::headless
