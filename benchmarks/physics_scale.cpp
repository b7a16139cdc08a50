// Physics at scale: adding many colliders to one object, stepping a crowd of
// bodies that all overlap, and stepping bodies near the largest float.
// Prints
//   figure: collider_add_us V us           per collider, 20,000 on one object with a Rigidbody
//   figure: collider_add_growth V x        per-collider time at 20,000 over that at 2,000 (1 is linear)
//   figure: static_collider_add_growth V x the same without a Rigidbody
//   figure: still_crowd_add_ms V ms        adding 20,000 still boxes, each its own body, in one spot
//   figure: crowd_add_ms V ms              adding 20,000 dynamic spheres all in one spot
//   figure: crowd_step_ms V ms             the slowest of the first 5 steps of that crowd
//   figure: crowd_rss_mb V MB              resident memory the crowd added, after its steps
//   figure: far_step_ms V ms               one step of 1,000 bodies thrown past the largest float
// and then runs the Google Benchmark cases.
#include <benchmark/benchmark.h>

#include "Timing.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include "engine/Engine.h"
#include "engine/LogSink.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/Object.h"
#include "platform/Physics.h"

namespace {

constexpr float kDt = 1.f / 60;

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Microseconds per collider to give one object `n` colliders, in a running
// engine. The object is switched on first, so each collider joins physics as
// it is added.
double addColliders(int n, bool withRigidbody) {
    std::vector<double> runs;
    for (int run = 0; run < 3; ++run) {
        engine::Engine e;
        SceneObject& o = e.createObject("Heap");
        e.activateRoots({&o});
        if (withRigidbody) o.addComponent<Rigidbody>();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i)
            o.addComponent<SphereCollider>([&](SphereCollider& c) { c.center = {0.001f * float(i % 100), 0, 0}; });
        e.frame(kDt);  // the first step after them is part of the cost
        runs.push_back(msSince(t0) * 1000.0 / n);
    }
    return median(runs);
}

struct Crowd {
    double addMs;
    double stepMs;
    double rssMb;
};

// Every sphere overlaps every other: without the pair cap this is 200 million pairs.
Crowd crowd(int n) {
    const double before = residentMb();
    engine::physics::PhysicsWorld w;
    engine::physics::BodyDesc d;
    d.shape.kind = engine::physics::ShapeKind::Sphere;
    d.shape.radius = 1.f;
    d.motion = engine::physics::Motion::Dynamic;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) w.addBody(d, {{0.001f * float(i % 1000), 0.001f * float(i / 1000), 0.f}, {}});
    const double addMs = msSince(t0);
    double slowest = 0;
    for (int i = 0; i < 5; ++i) {
        const auto t1 = std::chrono::steady_clock::now();
        w.step(kDt);
        slowest = std::max(slowest, msSince(t1));
    }
    return {addMs, slowest, residentMb() - before};
}

// Still bodies never pair with each other, however many share a place.
double stillCrowdAddMs(int n) {
    engine::physics::PhysicsWorld w;
    engine::physics::BodyDesc d;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) w.addBody(d, {{0.001f * float(i % 1000), 0.f, 0.f}, {}});
    return msSince(t0);
}

// Bodies as far out as a float goes, thrown further: the step overflows them.
double farStep(int n) {
    engine::Engine e;
    std::vector<SceneObject*> roots;
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < n; ++i) {
        SceneObject& o = e.createObject("Far");
        o.setPosition({3.3e38f, float(i), 0});
        o.addComponent<SphereCollider>();
        bodies.push_back(&o.addComponent<Rigidbody>());
        roots.push_back(&o);
    }
    e.activateRoots(roots);
    e.frame(kDt);
    for (Rigidbody* b : bodies) b->setVelocity({3e38f, 3e38f, 0});
    std::vector<double> frames;
    for (int i = 0; i < 7; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        e.frame(kDt);
        frames.push_back(msSince(t0));
    }
    return median(frames);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    engine::registerTypes(nullptr);
    // The far bodies' faults are told once each; they are not what is measured.
    engine::setLogSink([](bool, std::string_view) {});

    const double small = addColliders(2'000, true), large = addColliders(20'000, true);
    const double staticSmall = addColliders(2'000, false), staticLarge = addColliders(20'000, false);
    std::printf("figure: collider_add_us %.3f us\n", large);
    std::printf("figure: collider_add_growth %.2f x\n", large / small);
    std::printf("figure: static_collider_add_growth %.2f x\n", staticLarge / staticSmall);
    std::fflush(stdout);
    const Crowd c = crowd(20'000);
    std::printf("figure: crowd_add_ms %.1f ms\n", c.addMs);
    std::printf("figure: crowd_step_ms %.2f ms\n", c.stepMs);
    std::printf("figure: crowd_rss_mb %.1f MB\n", c.rssMb);
    std::fflush(stdout);
    std::printf("figure: still_crowd_add_ms %.1f ms\n", stillCrowdAddMs(20'000));
    std::printf("figure: far_step_ms %.3f ms\n", farStep(1'000));
    std::fflush(stdout);

    benchmark::RegisterBenchmark("physics/add_5k_colliders_to_one_body", [](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(addColliders(5'000, true));
    })->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
