// The window's frame: the game scene at level 4 (the chest, the most drawn
// of the demo levels) in a 1280x720 window at the highest graphics level
// (full resolution, the most samples, a shadow), each frame run and drawn and
// finished by the GL driver (Mesa's software renderer under Xvfb). Frames 30
// to 269 are timed one by one; the figure is the median. Prints
// "figure: render_frame_ms V ms". Without a display it starts itself again
// inside xvfb-run when there is one, and otherwise prints a note and no figure.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifdef SURGEON_DESKTOP
#include <epoxy/gl.h>

#include "UnderDisplay.h"
#include "core/RegisterBehaviours.h"
#include "engine/Engine.h"
#include "engine/LogSink.h"
#include "engine/desktop/Assets.h"
#include "engine/desktop/Renderer.h"
#include "engine/desktop/Window.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "platform/Quality.h"
#include "platform/Render.h"

namespace {

constexpr int kLevel = 4;
constexpr int kWarmUp = 30, kTimed = 240;

// The highest level draws a shadow map; a scene whose lights cast none gets a
// casting sun, so the figure carries the shadow pass's cost.
void addShadowLight(engine::Engine& e) {
    for (SceneObject* o : e.objects())
        if (Ref<Light> l = o->getComponent<Light>(); l && l->shadows && o->activeInHierarchy()) return;
    SceneObject& sun = e.createObject("BenchmarkSun");
    sun.setPositionAndRotation({0, 10, 0}, Quat::euler({60, 30, 0}));
    sun.addComponent<Light>([](Light& l) { l.shadows = true; });
    e.activateRoots({&sun});
}

int measure() {
    engine::desktop::Window win;
    std::string why;
    if (!win.open(1280, 720, why)) {
        std::printf("render_frame: no window (%s); no figure\n", why.c_str());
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
    engine::desktop::Renderer renderer;
    std::vector<double> ms;
    {
        engine::InMemoryPreferenceStore store;
        store.setInt("Level", kLevel);
        engine::Engine e;
        e.setPreferences(&store);
        Quality::setLevel(Quality::kLevelCount - 1);
        const std::filesystem::path scenes = std::filesystem::path(SURGEON_SOURCE_DIR) / "content" / "scenes";
        e.addSceneDirectory(scenes);
        if (renderer.init(win.glsl, engine::desktop::fontFile().string()) &&
            e.loadSceneNow(scenes / "Gameplay.jsonc")) {
            addShadowLight(e);
            for (int f = 0; f < kWarmUp + kTimed; ++f) {
                const auto start = std::chrono::steady_clock::now();
                e.frame(1.f / 60);
                renderer.draw(1280, 720);
                glFinish();
                const auto end = std::chrono::steady_clock::now();
                SDL_GL_SwapWindow(win.window);
                if (f >= kWarmUp) ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            }
        }
        renderer.shutdown();
        e.setPreferences(nullptr);
    }
    engine::setLogSink(std::move(previous));
    if (ms.empty() || faults) {
        std::printf("render_frame: the level did not play cleanly; no figure\n");
        return 1;
    }
    std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(ms.size() / 2), ms.end());
    std::printf("figure: render_frame_ms %.2f ms\n", ms[ms.size() / 2]);
    return 0;
}

}  // namespace
#endif

int main(int, char** argv) {
#ifdef SURGEON_DESKTOP
    return measureUnderDisplay("render_frame", measure, argv);
#else
    (void)argv;
    std::printf("render_frame: this build has no window; no figure\n");
    return 0;
#endif
}
