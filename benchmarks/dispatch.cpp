// Every-frame dispatch: what the frame loop costs per behaviour when 100,000
// live behaviours each do a trivial update() and physics has nothing in it.
// Prints "figure: dispatch_ns V ns" and then runs the Google Benchmark cases.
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

namespace {

constexpr int kBehaviours = 100'000;
constexpr float kDt = 1.f / 60;

// The smallest useful update: it touches its own memory, as real ones do.
class Ticker final : public Behaviour {
public:
    std::uint64_t ticks = 0;
    static void reflect(Reflect<Ticker>&) {}

protected:
    void update() override { ++ticks; }
};

void registerBenchTypes(TypeRegistry& r) { r.add<Ticker>("Ticker"); }

// 100,000 root objects with one ticker each, activated, past their first
// frames, so every frame from here on is pure dispatch.
struct TickerWorld {
    engine::Engine engine;
    std::vector<Ticker*> tickers;

    TickerWorld() {
        std::vector<SceneObject*> roots;
        roots.reserve(kBehaviours);
        tickers.reserve(kBehaviours);
        for (int i = 0; i < kBehaviours; ++i) {
            SceneObject& o = engine.createObject("Ticker");
            tickers.push_back(&o.addComponent<Ticker>());
            roots.push_back(&o);
        }
        engine.activateRoots(roots);
        for (int i = 0; i < 5; ++i) engine.frame(kDt);
    }

    // Every ticker must have run on every frame, or the figure means nothing.
    bool allTicked(std::uint64_t frames) const {
        return std::all_of(tickers.begin(), tickers.end(), [&](const Ticker* t) { return t->ticks >= frames; });
    }
};


// Median over batches of frames, in ns per behaviour per frame.
double measureDispatch(TickerWorld& w) { return medianFrameNs(w.engine, kDt, 31, 10) / kBehaviours; }

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    engine::registerTypes(&registerBenchTypes);
    TickerWorld world;

    const std::uint64_t before = world.engine.clock().frame;
    const double ns = measureDispatch(world);
    const std::uint64_t ran = world.engine.clock().frame - before;
    if (!world.allTicked(ran)) {
        std::fprintf(stderr, "dispatch: some behaviours missed their update\n");
        return 1;
    }
    std::printf("figure: dispatch_ns %.2f ns\n", ns);
    std::fflush(stdout);

    benchmark::RegisterBenchmark("dispatch/frame_100k_behaviours", [&world](benchmark::State& state) {
        for (auto _ : state) world.engine.frame(kDt);
        state.SetItemsProcessed(state.iterations() * kBehaviours);
        state.counters["s_per_behaviour"] = benchmark::Counter(
            double(state.iterations()) * kBehaviours, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    })->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
