// The game's memory at its busiest: the `surgeon` program itself plays the
// game scene at level 4 (the chest, the level the frame-time figures use) in
// a 1280x720 window on Mesa's software renderer under Xvfb, sound on the
// dummy device, for 600 frames (ten seconds of play: every model, texture
// and sound the level names read, the shadow map and the offscreen view
// made). The figure is the largest resident set the kernel counted for the
// finished process, the highest of three runs, each from a fresh preference
// store. Prints "figure: window_peak_rss_mb V MB". Without a display it
// starts itself again inside xvfb-run when there is one, and otherwise prints
// a note and no figure.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifdef SURGEON_DESKTOP
#include "UnderDisplay.h"
#include "engine/prefs/FilePreferenceStore.h"

namespace {

constexpr int kRuns = 3;
constexpr int kLevel = 4;

// The peak resident set of one run in kilobytes; -1 when it did not run
// through.
long playOnce(const std::filesystem::path& folder) {
    const std::filesystem::path prefs = folder / "preferences.txt";
    std::filesystem::create_directories(folder);
    {
        engine::FilePreferenceStore store(prefs);
        store.load();
        store.setInt("Level", kLevel);
        store.flush();
    }
    const std::string source = SURGEON_SOURCE_DIR;
    const std::string scene = source + "/content/scenes/Gameplay.jsonc";
    const std::string content = source + "/content";
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // What the game prints is not the figure's business.
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(SURGEON_BINARY, SURGEON_BINARY, "--window", "--scene", scene.c_str(), "--content", content.c_str(),
              "--prefs", prefs.c_str(), "--frames", "600", "--size", "1280x720", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "window_peak_rss: the game ended with status %d\n", status);
        return -1;
    }
    return usage.ru_maxrss;
}

int measure() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("surgeon-peak-rss-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    long worst = 0;
    bool failed = false;
    for (int i = 0; i < kRuns; ++i) {
        const long kb = playOnce(folder / std::to_string(i));
        if (kb < 0) failed = true;
        worst = std::max(worst, kb);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (failed) return 1;
    std::printf("figure: window_peak_rss_mb %.1f MB\n", static_cast<double>(worst) / 1024.0);
    return 0;
}

}  // namespace
#endif

int main(int, char** argv) {
#ifdef SURGEON_DESKTOP
    return measureUnderDisplay("window_peak_rss", measure, argv);
#else
    (void)argv;
    std::printf("window_peak_rss: this build has no window; no figure\n");
    return 0;
#endif
}
