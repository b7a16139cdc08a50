// The renderer as a scene grows: the empty window (a camera and nothing
// else: the frame's clear, composite and present, the floor of every other
// figure), then a room of 200 and one of 2,000 lit boxes and spheres with one
// shadow-casting sun (benchmarks/scenes/room200.jsonc, room2000.jsonc,
// written by make_rooms.py there), in a 1280x720 window at the highest
// graphics level on Mesa's software renderer under Xvfb. Each frame is run,
// drawn, finished by the driver and shown; after 10 frames of warming up,
// 40 frames are timed, in three turns of the three scenes. Prints
// "figure: render_empty_ms", "render_room200_ms" and "render_room2000_ms"
// (median frames), and "render_allocs": the most calls to operator new in
// one frame's run and drawing, over every timed frame of the three.
// Without a display it starts itself again inside xvfb-run when there is
// one, and otherwise prints a note and no figure.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "CountingNew.h"

#ifdef SURGEON_DESKTOP
#include "RenderBench.h"
#include "UnderDisplay.h"

namespace {

int measure() {
    bench::t_countNew = true;
    render_bench::Bench bench([] { return static_cast<long long>(bench::newCalls()); });
    if (!bench.open("render_room")) return 0;
    const std::filesystem::path scenes = std::filesystem::path(SURGEON_SOURCE_DIR) / "benchmarks" / "scenes";
    std::vector<render_bench::Run> runs;
    runs.emplace_back("render_empty_ms", scenes, "empty");
    runs.emplace_back("render_room200_ms", scenes, "room200");
    runs.emplace_back("render_room2000_ms", scenes, "room2000");
    if (!bench.measure("render_room", runs, 3, 10, 40)) return 1;
    long long worst = 0;
    for (const render_bench::Run& r : runs) worst = std::max(worst, r.worstAllocs);
    std::printf("figure: render_allocs %lld allocs\n", worst);
    return 0;
}

}  // namespace
#endif

int main(int, char** argv) {
#ifdef SURGEON_DESKTOP
    return measureUnderDisplay("render_room", measure, argv);
#else
    (void)argv;
    std::printf("render_room: this build has no window; no figure\n");
    return 0;
#endif
}
