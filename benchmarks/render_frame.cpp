// The window's frame on the busiest of the demo levels: the game scene at
// level 4 (the chest, seen from above the table) in a 1280x720 window, at
// each graphics level, on Mesa's software renderer under Xvfb. Each frame is
// run, drawn, finished by the driver and shown; after 40 frames of warming
// up (the level's opening, about half a second in, allocates as any start
// does), 80 frames are timed, in three turns of the three levels. Prints
// "figure: render_frame_ms V ms" (the highest level, the default),
// "render_frame_medium_ms" and "render_frame_low_ms", each the median
// frame, and "render_frame_allocs": the most calls to operator new in one
// frame's run and drawing, over every timed frame. Without a display it
// starts itself again inside xvfb-run when there is one, and otherwise
// prints a note and no figure.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CountingNew.h"

#ifdef SURGEON_DESKTOP
#include "RenderBench.h"
#include "UnderDisplay.h"
#include "platform/Render.h"

namespace {

constexpr int kLevel = 4;

// Every level but the lowest draws a shadow map; a scene whose lights cast
// none gets a casting sun, so the figure carries the shadow pass's cost.
void addShadowLight(engine::Engine& e) {
    for (SceneObject* o : e.objects())
        if (Ref<Light> l = o->getComponent<Light>(); l && l->shadows && o->activeInHierarchy()) return;
    SceneObject& sun = e.createObject("BenchmarkSun");
    sun.setPositionAndRotation({0, 10, 0}, Quat::euler({60, 30, 0}));
    sun.addComponent<Light>([](Light& l) { l.shadows = true; });
    e.activateRoots({&sun});
}

int measure() {
    bench::t_countNew = true;
    render_bench::Bench bench([] { return static_cast<long long>(bench::newCalls()); });
    if (!bench.open("render_frame")) return 0;
    const std::filesystem::path scenes = std::filesystem::path(SURGEON_SOURCE_DIR) / "content" / "scenes";
    std::vector<render_bench::Run> runs;
    const char* figures[Quality::kLevelCount] = {"render_frame_low_ms", "render_frame_medium_ms", "render_frame_ms"};
    for (int q = Quality::kLevelCount - 1; q >= 0; --q) {
        render_bench::Run r(figures[q], scenes, "Gameplay");
        r.quality = q;
        r.storedLevel = kLevel;
        r.prepare = addShadowLight;
        runs.push_back(std::move(r));
    }
    if (!bench.measure("render_frame", runs, 3, 40, 80)) return 1;
    long long worst = 0;
    for (const render_bench::Run& r : runs) worst = std::max(worst, r.worstAllocs);
    std::printf("figure: render_frame_allocs %lld allocs\n", worst);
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
