// Scene loading: reading, checking and building a generated scene file of
// 10,000 objects with three behaviours each, timed from the file on disk to
// the built (not yet activated) objects. Tearing the objects down again is
// not timed. Prints "figure: scene_load_ms V ms"; then the same for the
// shipped game scene with its level files and templates
// ("scene_load_game_ms") and for the one flat file the game scene was before
// its levels and shared parts were split out ("scene_load_game_flat_ms",
// benchmarks/data/gameplay-flat.jsonc, the yardstick the split must stay
// within twice of); then runs the Google Benchmark cases.
#include <benchmark/benchmark.h>

#include "Timing.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/RegisterBehaviours.h"
#include "engine/ContentRoot.h"
#include "engine/Engine.h"
#include "engine/scene/SceneFile.h"
#include "platform/Object.h"

namespace {

constexpr int kObjects = 10'000;
constexpr int kGroup = 8;  // every 8th object is a root; the 7 after it are its children
constexpr float kDt = 1.f / 60;

// A scene in the shape real ones have: nested objects with transforms, UI
// behaviours with a field or two each, and buttons bound to operations.
std::string generateScene() {
    std::string s;
    s.reserve(std::size_t{kObjects} * 420);
    s += "// Generated for the scene-loading benchmark: ";
    s += std::to_string(kObjects);
    s += " objects, three behaviours each.\n{\n  \"name\": \"BenchScene\",\n  \"objects\": [\n";
    char buf[512];
    for (int i = 0; i < kObjects; ++i) {
        const int root = i - i % kGroup;
        std::string parent;
        if (i != root) parent = ", \"parent\": \"o" + std::to_string(root) + "\"";
        std::string rotation;
        if (i % 3 == 0) rotation = ", \"rotation\": [0, " + std::to_string(i % 360) + ", 0]";
        std::string scale;
        if (i % 5 == 0) scale = ", \"scale\": [1.5, 1.5, 1]";
        // Every fourth button is bound: half to a label's text, half to switching an object.
        std::string onClick;
        if (i % 4 == 0) {
            if (i % 8 == 0)
                onClick = ", \"onClick\": [ { \"target\": \"#o" + std::to_string(i) +
                          "\", \"type\": \"Text\", \"op\": \"SetText\", \"arg\": \"pressed\" } ]";
            else
                onClick = ", \"onClick\": [ { \"target\": \"#o" + std::to_string(root) +
                          "\", \"type\": \"SceneObject\", \"op\": \"SetActive\", \"arg\": false } ]";
        }
        std::snprintf(buf, sizeof buf,
                      "    { \"id\": \"o%d\", \"name\": \"Item%d\"%s, \"position\": [%d.5, %d, -%d.25]%s%s,\n"
                      "      \"components\": {\n"
                      "        \"Image\": { \"fillAmount\": 0.%d, \"sprite\": \"icon_%d\" },\n"
                      "        \"Text\": { \"text\": \"Label number %d\" },\n"
                      "        \"Button\": { \"interactable\": %s%s } } }%s\n",
                      i, i, parent.c_str(), i % 100, i % 7, i % 13, rotation.c_str(), scale.c_str(), i % 10, i % 32,
                      i, i % 3 ? "true" : "false", onClick.c_str(), i + 1 < kObjects ? "," : "");
        if (i % 500 == 0) s += "    // ---- a new block of objects ----\n";
        s += buf;
    }
    s += "  ]\n}\n";
    return s;
}

// The generated file, removed again when the program ends.
struct TempScene {
    std::filesystem::path path;
    explicit TempScene(const std::string& text) {
        path = std::filesystem::temp_directory_path() /
               ("surgeon-bench-scene-" + std::to_string(::getpid()) + ".jsonc");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) throw std::runtime_error("cannot write " + path.string());
    }
    ~TempScene() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

// Reads and builds the scene once; false (with the refusal printed) when the
// file is refused.
bool load(const std::filesystem::path& file, engine::Engine& e, std::vector<SceneObject*>& built) {
    std::vector<std::string> errors;
    engine::SceneFilePtr scene = engine::readSceneFile(file, errors);
    if (!scene) {
        for (const std::string& line : errors) std::fprintf(stderr, "%s\n", line.c_str());
        return false;
    }
    built = engine::instantiate(*scene, e);
    return true;
}

// False when something of the scene outlived the frame that destroyed it.
bool destroyAll(engine::Engine& e, const std::vector<SceneObject*>& built) {
    for (SceneObject* o : built)
        if (!o->parent()) World::destroy(*o);
    e.frame(kDt);
    return e.objects().empty();
}


// The median of `loads` timed loads of `file`, built and torn down each time;
// a negative value when the file is refused.
double medianLoadMs(const std::filesystem::path& file, engine::Engine& e, int loads, std::size_t& objects) {
    std::vector<SceneObject*> built;
    if (!load(file, e, built)) return -1;  // the first load warms the caches
    objects = built.size();
    destroyAll(e, built);
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(loads));
    for (int i = 0; i < loads; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!load(file, e, built)) return -1;
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        destroyAll(e, built);
    }
    return median(ms);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    engine::registerTypes(&registerGameBehaviours);
    const TempScene scene(generateScene());
    engine::Engine e;

    // A first load checks the file is accepted and the count is right, and
    // warms the allocator and the page cache.
    std::vector<SceneObject*> built;
    if (!load(scene.path, e, built)) return 1;
    std::size_t behaviours = 0;
    for (SceneObject* o : built) behaviours += o->behaviours().size();
    if (built.size() != std::size_t{kObjects} || behaviours != std::size_t{kObjects} * 3) {
        std::fprintf(stderr, "scene_load: built %zu objects with %zu behaviours\n", built.size(), behaviours);
        return 1;
    }
    destroyAll(e, built);

    constexpr int kLoads = 15;
    std::vector<double> ms;
    ms.reserve(kLoads);
    for (int i = 0; i < kLoads; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!load(scene.path, e, built)) return 1;
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        if (!destroyAll(e, built)) {
            std::fprintf(stderr, "scene_load: objects survived their destruction\n");
            return 1;
        }
    }
    std::printf("scene of %d objects, %zu bytes: fastest load %.2f ms\n", kObjects,
                static_cast<std::size_t>(std::filesystem::file_size(scene.path)),
                *std::min_element(ms.begin(), ms.end()));
    std::printf("figure: scene_load_ms %.2f ms\n", median(ms));

    // The game scene names its templates and level files relative to the
    // content root; the flat yardstick names none.
    const std::filesystem::path source = SURGEON_SOURCE_DIR;
    engine::content::setRoot(source / "content");
    constexpr int kGameLoads = 101;
    std::size_t gameObjects = 0, flatObjects = 0;
    const double game = medianLoadMs(source / "content/scenes/Gameplay.jsonc", e, kGameLoads, gameObjects);
    const double flat = medianLoadMs(source / "benchmarks/data/gameplay-flat.jsonc", e, kGameLoads, flatObjects);
    if (game < 0 || flat < 0) return 1;
    std::printf("game scene: %zu objects from its level files and templates, %zu in the flat file\n", gameObjects,
                flatObjects);
    std::printf("figure: scene_load_game_ms %.3f ms\n", game);
    std::printf("figure: scene_load_game_flat_ms %.3f ms\n", flat);
    std::fflush(stdout);

    benchmark::RegisterBenchmark("scene_load/read_and_instantiate_10k_objects", [&](benchmark::State& state) {
        for (auto _ : state) {
            if (!load(scene.path, e, built)) {
                state.SkipWithError("scene refused");
                break;
            }
            state.PauseTiming();
            destroyAll(e, built);
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * kObjects);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("scene_load/parse_only_10k_objects", [&](benchmark::State& state) {
        std::vector<std::string> errors;
        for (auto _ : state) {
            engine::SceneFilePtr file = engine::readSceneFile(scene.path, errors);
            benchmark::DoNotOptimize(file.get());
        }
        state.SetItemsProcessed(state.iterations() * kObjects);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("scene_load/instantiate_only_10k_objects", [&](benchmark::State& state) {
        std::vector<std::string> errors;
        engine::SceneFilePtr file = engine::readSceneFile(scene.path, errors);
        if (!file) {
            state.SkipWithError("scene refused");
            return;
        }
        for (auto _ : state) {
            built = engine::instantiate(*file, e);
            state.PauseTiming();
            destroyAll(e, built);
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * kObjects);
    })->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
