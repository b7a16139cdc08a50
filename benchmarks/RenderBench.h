// The window benchmarks' frame timing: one 1280x720 window and its renderer,
// scenes played in it frame by frame, each frame run (Engine::frame), drawn,
// finished by the GL driver and shown, as the window's own loop does. The
// figures are medians of single frames, the scenes measured in turns so that
// a machine that slows down part of the way slows them all alike.
#pragma once

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/RegisterBehaviours.h"
#include "engine/Engine.h"
#include "engine/LogSink.h"
#include "engine/desktop/Assets.h"
#include "engine/desktop/Renderer.h"
#include "engine/desktop/Window.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "platform/Quality.h"

namespace render_bench {

inline constexpr int kWidth = 1280, kHeight = 720;

// One scene as a benchmark plays it.
struct Run {
    Run(const char* name, std::filesystem::path from, const char* sceneName)
        : figure(name), folder(std::move(from)), scene(sceneName) {}
    const char* figure;  // the figure's name, "render_room200_ms"
    // The scene by name, as the game loads it, from that folder.
    std::filesystem::path folder;
    const char* scene;
    int quality = Quality::kLevelCount - 1;
    int storedLevel = -1;                    // the store's "Level" when not -1
    std::function<void(engine::Engine&)> prepare;  // after loading, before the first frame
    std::vector<double> ms;                  // the timed frames of every turn
    long long worstAllocs = 0;               // in one frame's Engine::frame and Renderer::draw
};

class Bench {
public:
    // `allocations`, when given, counts the calls to operator new so far on
    // this thread.
    explicit Bench(long long (*allocations)() = nullptr) : allocations_(allocations) {}

    // False, with a note printed, when there is no window to draw in.
    bool open(const char* name) {
        std::string why;
        if (!win_.open(kWidth, kHeight, why)) {
            std::printf("%s: no window (%s); no figure\n", name, why.c_str());
            return false;
        }
        SDL_GL_SetSwapInterval(0);
        previous_ = engine::setLogSink([this](bool isError, std::string_view line) {
            if (!isError) return;
            ++faults_;
            std::fprintf(stderr, "  error: %.*s\n", static_cast<int>(line.size()), line.data());
        });
        engine::registerTypes(&registerGameBehaviours);
        ready_ = renderer_.init(win_.glsl, engine::desktop::fontFile().string());
        if (!ready_) std::printf("%s: the renderer did not start; no figure\n", name);
        return ready_;
    }

    ~Bench() {
        if (ready_) renderer_.shutdown();
        if (previous_) engine::setLogSink(std::move(previous_));
    }

    // Plays `run` once: `warmUp` frames, then `timed` frames added to its
    // times. False when the scene does not load or an error line was written.
    bool play(Run& run, int warmUp, int timed) {
        if (!ready_) return false;
        const int faultsBefore = faults_;
        engine::InMemoryPreferenceStore store;
        if (run.storedLevel >= 0) store.setInt("Level", run.storedLevel);
        bool loaded = false;
        {
            engine::Engine e;
            e.setPreferences(&store);
            e.addSceneDirectory(run.folder);
            Quality::setLevel(run.quality);
            const std::filesystem::path file = e.sceneFileFor(run.scene);
            loaded = !file.empty() && e.loadSceneNow(file);
            if (loaded) {
                if (run.prepare) run.prepare(e);
                for (int f = 0; f < warmUp + timed; ++f) {
                    const long long a0 = allocations_ ? allocations_() : 0;
                    const auto start = std::chrono::steady_clock::now();
                    e.frame(1.f / 60);
                    renderer_.draw(kWidth, kHeight);
                    const long long a1 = allocations_ ? allocations_() : 0;
                    glFinish();
                    SDL_GL_SwapWindow(win_.window);
                    const auto end = std::chrono::steady_clock::now();
                    if (f < warmUp) continue;
                    run.ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
                    run.worstAllocs = std::max(run.worstAllocs, a1 - a0);
                }
            }
            e.setPreferences(nullptr);
        }
        return loaded && faults_ == faultsBefore;
    }

    // Plays every run `turns` times in turn and prints each figure; false
    // (and no figures) when any run failed.
    bool measure(const char* name, std::vector<Run>& runs, int turns, int warmUp, int timed) {
        for (int t = 0; t < turns; ++t)
            for (Run& r : runs)
                if (!play(r, warmUp, timed)) {
                    std::printf("%s: %s did not play cleanly; no figures\n", name, r.scene);
                    return false;
                }
        for (Run& r : runs) std::printf("figure: %s %.2f ms\n", r.figure, medianOf(r.ms));
        return true;
    }

    static double medianOf(std::vector<double> v) {
        if (v.empty()) return 0;
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    }

private:
    engine::desktop::Window win_;
    engine::desktop::Renderer renderer_;
    engine::LogSink previous_;
    long long (*allocations_)() = nullptr;
    int faults_ = 0;
    bool ready_ = false;
};

}  // namespace render_bench
