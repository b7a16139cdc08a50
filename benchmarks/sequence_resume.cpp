// Sequence resumption: what the frame loop costs per waiting timed sequence it
// resumes, with 10,000 behaviours each running `for (;;) co_await nextFrame();`.
// The cost of a frame with the same behaviours and no sequence is subtracted.
// Prints "figure: sequence_resume_ns V ns" and then runs the Google Benchmark cases.
#include <benchmark/benchmark.h>

#include "Timing.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/Engine.h"
#include "platform/Object.h"
#include "platform/Reflect.h"
#include "platform/Sequence.h"

namespace {

constexpr int kBehaviours = 10'000;
constexpr float kDt = 1.f / 60;

// Owns one endless sequence that waits a frame at a time. It has no update()
// of its own, so it leaves the every-frame list after its first frame and the
// frames measured here are the sequence walk and little else.
class Looper final : public Behaviour {
public:
    std::uint64_t laps = 0;
    SequenceId running;
    static void reflect(Reflect<Looper>&) {}

    Task loop() {
        for (;;) {
            ++laps;
            co_await nextFrame();
        }
    }
};

void registerBenchTypes(TypeRegistry& r) { r.add<Looper>("Looper"); }

struct LooperWorld {
    engine::Engine engine;
    std::vector<Looper*> loopers;
    bool looping = false;

    LooperWorld() {
        std::vector<SceneObject*> roots;
        roots.reserve(kBehaviours);
        loopers.reserve(kBehaviours);
        for (int i = 0; i < kBehaviours; ++i) {
            SceneObject& o = engine.createObject("Looper");
            loopers.push_back(&o.addComponent<Looper>());
            roots.push_back(&o);
        }
        engine.activateRoots(roots);
        for (int i = 0; i < 5; ++i) engine.frame(kDt);
    }

    void startLoops() {
        if (looping) return;
        for (Looper* l : loopers) l->running = l->startSequence(l->loop());
        looping = true;
        for (int i = 0; i < 3; ++i) engine.frame(kDt);
    }
    void stopLoops() {
        if (!looping) return;
        for (Looper* l : loopers) l->stopSequence(l->running);
        looping = false;
        for (int i = 0; i < 3; ++i) engine.frame(kDt);
    }
    bool allLooped(std::uint64_t atLeast) const {
        return std::all_of(loopers.begin(), loopers.end(), [&](const Looper* l) { return l->laps >= atLeast; });
    }
};


// Median over batches of frames, in ns per frame.
double measureFrame(engine::Engine& e) { return medianFrameNs(e, kDt, 31, 20); }

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    engine::registerTypes(&registerBenchTypes);
    LooperWorld world;

    // The baseline comes first, while the sequence table has never held
    // anything: the walk over the table is part of what resuming costs.
    const double idle = measureFrame(world.engine);
    world.startLoops();
    const std::uint64_t before = world.engine.clock().frame;
    const double busy = measureFrame(world.engine);
    const std::uint64_t ran = world.engine.clock().frame - before;
    if (!world.allLooped(ran)) {
        std::fprintf(stderr, "sequence_resume: some sequences missed their frame\n");
        return 1;
    }
    std::printf("frame with %d idle behaviours: %.0f ns; with one waiting sequence each: %.0f ns\n", kBehaviours, idle,
                busy);
    std::printf("figure: sequence_resume_ns %.2f ns\n", (busy - idle) / kBehaviours);
    std::fflush(stdout);

    benchmark::RegisterBenchmark("sequences/frame_10k_behaviours_no_sequences", [&world](benchmark::State& state) {
        world.stopLoops();
        for (auto _ : state) world.engine.frame(kDt);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("sequences/frame_10k_waiting_sequences", [&world](benchmark::State& state) {
        world.startLoops();
        for (auto _ : state) world.engine.frame(kDt);
        state.SetItemsProcessed(state.iterations() * kBehaviours);
        state.counters["s_per_resume_unsubtracted"] = benchmark::Counter(
            double(state.iterations()) * kBehaviours, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
