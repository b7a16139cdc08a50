// The game's frame, headless. Every level of the game scene is played by its
// own input file (content/input/levelN.txt) as the tests play it, from frame
// 30 to the file's last line, each frame timed; a level's figure is the
// median frame over 5 play-throughs, "figure: surgery_frame_levelN_us", and
// "figure: surgery_frame_us V us" is the busiest level's. Beside them, the
// operating theatre's heart level (content/scenes/Surgery.jsonc, level 2)
// with the scalpel following a circling pointer while the primary button is
// held, a cut marker shown and the suction bar filling by itself: frames 100
// to 219 timed in batches of 10, the median batch over 15 play-throughs,
// "figure: surgery_frame_theatre_us". Then the Google Benchmark cases.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Timing.h"
#include "LevelFile.h"
#include "core/RegisterBehaviours.h"
#include "engine/LogSink.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "platform/PreferenceStore.h"

namespace {

constexpr float kDt = 1.f / 60;
constexpr int kHeartLevel = 2;
constexpr int kFirstTimed = 100;  // the first marker is up, the bar is filling
constexpr int kBatches = 12;
constexpr int kFramesPerBatch = 10;
constexpr int kPlayThroughs = 15;

Vec2 circlingPointer(int frame) {
    const float angle = static_cast<float>(frame % 240) * (6.2831853f / 240);
    return {640 + 300 * std::cos(angle), 360 + 200 * std::sin(angle)};
}

// One play-through: per-frame times of its timed batches, in microseconds,
// appended to `batches`. False if the scene was refused or the game reported
// a fault (the figure would not be of the level as shipped).
bool playHeart(std::vector<double>& batches) {
    int faults = 0;
    engine::LogSink previous = engine::setLogSink([&faults](bool isError, std::string_view line) {
        if (isError) {
            ++faults;
            std::fprintf(stderr, "  error: %.*s\n", static_cast<int>(line.size()), line.data());
        }
    });
    bool ok = false;
    {
        engine::InMemoryPreferenceStore store;
        store.setInt("Level", kHeartLevel);
        engine::Engine e;
        e.setPreferences(&store);
        const std::filesystem::path scenes = std::filesystem::path(SURGEON_SOURCE_DIR) / "content" / "scenes";
        e.addSceneDirectory(scenes);
        std::vector<std::string> errors;
        if (e.loadSceneNow(scenes / "Surgery.jsonc", &errors)) {
            e.input().setButton("Fire1", true);
            int frame = 1;
            for (; frame < kFirstTimed; ++frame) {
                e.input().pointer = circlingPointer(frame);
                e.frame(kDt);
            }
            for (int b = 0; b < kBatches; ++b) {
                const auto t0 = std::chrono::steady_clock::now();
                for (int f = 0; f < kFramesPerBatch; ++f, ++frame) {
                    e.input().pointer = circlingPointer(frame);
                    e.frame(kDt);
                }
                const auto t1 = std::chrono::steady_clock::now();
                batches.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / kFramesPerBatch);
            }
            ok = faults == 0;
        } else {
            for (const std::string& line : errors) std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
    ::setPreferences(nullptr);  // the store is gone
    engine::setLogSink(std::move(previous));
    return ok;
}

constexpr int kLevels = 20;
constexpr std::uint64_t kFirstLevelFrame = 30;  // past the level's start
constexpr int kLevelPlayThroughs = 5;

// One play-through of a level's input file: each timed frame's time in
// microseconds, appended to `frames`. False if the file or the scene was
// refused or the game reported a fault.
bool playLevel(int level, std::vector<double>& frames) {
    const bench::LevelFileRun run =
        bench::playLevelFile(level, [&frames](engine::Engine& e, std::uint64_t f, float dt, std::uint64_t) {
            const auto t0 = std::chrono::steady_clock::now();
            e.frame(dt);
            const auto t1 = std::chrono::steady_clock::now();
            if (f >= kFirstLevelFrame) frames.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        });
    return run.played && run.errorLines == 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    engine::registerTypes(&registerGameBehaviours);

    std::vector<double> batches;
    for (int i = 0; i < kPlayThroughs; ++i)
        if (!playHeart(batches)) {
            std::fprintf(stderr, "surgery_frame: the heart level did not play cleanly\n");
            return 1;
        }
    std::printf("figure: surgery_frame_theatre_us %.2f us\n", median(std::move(batches)));
    std::fflush(stdout);

    double busiest = 0;
    int busiestLevel = -1;
    for (int level = 0; level < kLevels; ++level) {
        std::vector<double> medians;
        for (int i = 0; i < kLevelPlayThroughs; ++i) {
            std::vector<double> frames;
            if (!playLevel(level, frames) || frames.empty()) {
                std::fprintf(stderr, "surgery_frame: level %d did not play cleanly\n", level);
                return 1;
            }
            medians.push_back(median(std::move(frames)));
        }
        const double us = median(std::move(medians));
        std::printf("figure: surgery_frame_level%d_us %.2f us\n", level, us);
        if (us > busiest) busiest = us, busiestLevel = level;
    }
    std::printf("the busiest level: %d\n", busiestLevel);
    std::printf("figure: surgery_frame_us %.2f us\n", busiest);
    std::fflush(stdout);

    benchmark::RegisterBenchmark("surgery/heart_level_frame",
                                 [](benchmark::State& state) {
                                     std::vector<double> perFrame;
                                     for (auto _ : state) {
                                         perFrame.clear();
                                         if (!playHeart(perFrame)) {
                                             state.SkipWithError("the heart level did not play cleanly");
                                             break;
                                         }
                                         state.SetIterationTime(median(perFrame) * 1e-6);
                                     }
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
