// The game scene's load in the window (1280x720, Mesa's software renderer
// under Xvfb): from the request to the first drawn frame, finished by the GL
// driver. The first load reads the scene and every model, texture, sprite
// and sound it names (the sound device opened with the table's clips
// included); the level change that follows loads the game scene again at the
// next level, as a level's end does, with everything cached. Each is the
// median of 7 runs, each run on a renderer and sound of its own, so every
// first load starts with empty caches. Prints "figure: window_load_ms V ms"
// and "figure: window_level_change_ms V ms". Without a display it starts
// itself again inside xvfb-run when there is one, and otherwise prints a
// note and no figure.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifdef SURGEON_DESKTOP
#include <epoxy/gl.h>

#include "Timing.h"
#include "UnderDisplay.h"
#include "core/RegisterBehaviours.h"
#include "engine/Audio.h"
#include "engine/ContentRoot.h"
#include "engine/Engine.h"
#include "engine/LogSink.h"
#include "engine/desktop/Assets.h"
#include "engine/desktop/Renderer.h"
#include "engine/desktop/Sound.h"
#include "engine/desktop/Window.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "platform/Scenes.h"

namespace {

constexpr int kRuns = 7;
constexpr int kWidth = 1280, kHeight = 720;

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

int measure() {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::desktop::Window win;
    std::string why;
    if (!win.open(kWidth, kHeight, why)) {
        std::printf("window_load: no window (%s); no figure\n", why.c_str());
        return 0;
    }
    SDL_GL_SetSwapInterval(0);
    int faults = 0;
    engine::LogSink previous = engine::setLogSink([&faults](bool isError, std::string_view line) {
        if (isError) {
            ++faults;
            std::fprintf(stderr, "  error: %.*s\n", static_cast<int>(line.size()), line.data());
        }
    });
    engine::registerTypes(&registerGameBehaviours);
    const std::filesystem::path root = engine::content::root();
    engine::audio::loadClipLengths(root / "audio" / "clips.jsonc");
    std::vector<double> first, change;
    for (int run = 0; run < kRuns && !faults; ++run) {
        engine::desktop::Renderer renderer;
        if (!renderer.init(win.glsl, engine::desktop::fontFile().string())) break;
        {
            engine::InMemoryPreferenceStore store;
            store.setInt("Level", 0);
            engine::Engine e;
            e.setPreferences(&store);
            e.addSceneDirectory(root / "scenes");
            engine::desktop::Sound sound;
            auto t0 = std::chrono::steady_clock::now();
            sound.open(root / "audio", engine::audio::clipNames());
            engine::desktop::readAssetsOnEveryLoad(e, renderer, sound);
            if (!e.loadSceneNow(root / "scenes" / "Gameplay.jsonc")) break;
            e.frame(1.f / 60);
            renderer.draw(kWidth, kHeight);
            glFinish();
            first.push_back(msSince(t0));
            SDL_GL_SwapWindow(win.window);
            for (int f = 0; f < 30; ++f) {
                e.frame(1.f / 60);
                renderer.draw(kWidth, kHeight);
                SDL_GL_SwapWindow(win.window);
            }
            // The next level: the store moves on and the game scene loads
            // again, switching at the end of the frame that asked.
            store.setInt("Level", 1);
            glFinish();
            t0 = std::chrono::steady_clock::now();
            Scenes::load("Gameplay");
            e.frame(1.f / 60);
            renderer.draw(kWidth, kHeight);
            glFinish();
            change.push_back(msSince(t0));
            SDL_GL_SwapWindow(win.window);
            e.setSceneBuiltHook({});
            e.shutdown();
            e.setPreferences(nullptr);
        }
        renderer.shutdown();
    }
    engine::setLogSink(std::move(previous));
    if (first.size() != kRuns || change.size() != kRuns || faults) {
        std::printf("window_load: the game scene did not load cleanly; no figure\n");
        return 1;
    }
    std::printf("figure: window_load_ms %.1f ms\n", median(first));
    std::printf("figure: window_level_change_ms %.1f ms\n", median(change));
    return 0;
}

}  // namespace
#endif

int main(int, char** argv) {
#ifdef SURGEON_DESKTOP
    return measureUnderDisplay("window_load", measure, argv);
#else
    (void)argv;
    std::printf("window_load: this build has no window; no figure\n");
    return 0;
#endif
}
