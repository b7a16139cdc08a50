// Heap allocations per frame while the demo game scene plays, in steady state.
// This program counts operator new (every form) with the benchmarks' one
// counting allocator, on every thread, and wraps malloc, calloc and realloc to see the heap
// allocations that do not go through operator new (the physics library's own
// allocator). While a measured window runs it records the call stack of each
// allocation, so a non-zero count comes with the code to blame. Prints one
// figure per level, one per level of the game as its own input file plays it
// ("frame_allocs_input_levelN", the worst "frame_allocs_levels"), and
// "figure: frame_allocs V allocs" (the worst of them all; operator new calls,
// per frame), then runs the Google Benchmark cases.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/RegisterBehaviours.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/StateFolderSetting.h"
#include "engine/ads/HouseAds.h"
#include "engine/LogSink.h"
#include "engine/PlayerSettings.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "engine/record/RecordFiles.h"
#include "engine/record/Recorder.h"
#include "platform/PreferenceStore.h"

// ---- Counting allocator ------------------------------------------------------

// operator new, every form, is the benchmarks' counting one; this program
// counts it on every thread and also wraps malloc, calloc and realloc.
#include "CountingNew.h"
#include "LevelFile.h"

// glibc's own allocator, under the names it also exports: the wrappers below
// forward to it, so memory from either side can be freed by the other. Under
// AddressSanitizer, which owns malloc itself, only operator new is counted.
#if defined(__SANITIZE_ADDRESS__)
#define SURGEON_WRAP_MALLOC 0
#else
#define SURGEON_WRAP_MALLOC 1
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);
}
#endif

namespace {
#if SURGEON_WRAP_MALLOC
void* rawMalloc(std::size_t size) { return __libc_malloc(size); }
void rawFree(void* p) { __libc_free(p); }
#else
void* rawMalloc(std::size_t size) { return std::malloc(size); }
void rawFree(void* p) { std::free(p); }
#endif
}  // namespace

namespace {

enum class Source : int { OperatorNew, Malloc };

std::atomic<std::uint64_t> g_mallocCalls{0};  // malloc/calloc/realloc called directly, not by operator new

// Call stacks of allocations made while tracing is on, kept in static storage
// so that recording one never allocates.
struct StackRecord {
    static constexpr int kDepth = 40;
    void* frames[kDepth];
    int depth;
    Source source;
    std::uint64_t count;
    std::uint64_t firstFrame;  // the engine frame it was first seen in
    std::size_t size;          // the size asked for, the first time
};
constexpr int kMaxStacks = 96;
StackRecord g_stacks[kMaxStacks];
int g_stackCount = 0;
std::uint64_t g_untracedStacks = 0;  // allocations whose stack did not fit in the table
std::atomic<bool> g_tracing{false};
std::uint64_t g_traceFrame = 0;
thread_local bool t_inTrace = false;

// Only reached while tracing, that is from main: thread-local storage is set up by then.
void recordStack(Source source, std::size_t size) {
    if (t_inTrace) return;
    t_inTrace = true;
    void* frames[StackRecord::kDepth];
    const int depth = ::backtrace(frames, StackRecord::kDepth);
    bool found = false;
    for (int i = 0; i < g_stackCount && !found; ++i) {
        StackRecord& r = g_stacks[i];
        if (r.source == source && r.depth == depth &&
            std::memcmp(r.frames, frames, sizeof(void*) * static_cast<std::size_t>(depth)) == 0) {
            ++r.count;
            found = true;
        }
    }
    if (!found) {
        if (g_stackCount < kMaxStacks) {
            StackRecord& r = g_stacks[g_stackCount++];
            std::memcpy(r.frames, frames, sizeof(void*) * static_cast<std::size_t>(depth));
            r.depth = depth;
            r.source = source;
            r.count = 1;
            r.firstFrame = g_traceFrame;
            r.size = size;
        } else {
            ++g_untracedStacks;
        }
    }
    t_inTrace = false;
}

// Told of every counted operator new call: its stack while a window is traced.
void observeNew(std::size_t size) {
    if (g_tracing.load(std::memory_order_relaxed)) recordStack(Source::OperatorNew, size);
}

#if SURGEON_WRAP_MALLOC
void countMalloc(std::size_t size) {
    g_mallocCalls.fetch_add(1, std::memory_order_relaxed);
    if (g_tracing.load(std::memory_order_relaxed)) recordStack(Source::Malloc, size);
}
#endif

}  // namespace

#if SURGEON_WRAP_MALLOC
extern "C" {
void* malloc(std::size_t size) noexcept {
    countMalloc(size);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    countMalloc(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    countMalloc(size);
    return __libc_realloc(p, size);
}
void free(void* p) noexcept { __libc_free(p); }
}
#endif

// ---- Where the recorded allocations come from ---------------------------------

namespace {

// Resolves a return address to "function (file:line)" with addr2line, or to
// the module and offset when that is not possible. Runs after measuring, so
// it may allocate freely.
struct Symbolizer {
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const void* selfBase = nullptr;
    std::map<const void*, std::string> cache;

    Symbolizer() {
        Dl_info info{};
        if (::dladdr(reinterpret_cast<const void*>(&observeNew), &info)) selfBase = info.dli_fbase;
    }

    bool inSelf(void* address) const {
        Dl_info info{};
        return ::dladdr(address, &info) && info.dli_fbase == selfBase;
    }

    std::string describe(void* address) {
        auto hit = cache.find(address);
        if (hit != cache.end()) return hit->second;
        Dl_info info{};
        std::string text;
        if (!::dladdr(address, &info) || !info.dli_fbase) {
            text = "?? at " + hex(reinterpret_cast<std::uintptr_t>(address));
        } else {
            const std::string module = info.dli_fbase == selfBase ? self : std::string(info.dli_fname ? info.dli_fname : "");
            // A return address points past its call: look up the call itself.
            const std::uintptr_t offset =
                reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1;
            text = addr2line(module, offset);
            if (text.empty()) text = module + "+" + hex(offset);
        }
        cache.emplace(address, text);
        return text;
    }

    static std::string hex(std::uintptr_t v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "0x%zx", static_cast<std::size_t>(v));
        return buf;
    }

    // Inlined frames come out innermost first, joined with " <- "; the standard
    // library's own inner frames are left out, but for the call into it.
    static std::string addr2line(const std::string& module, std::uintptr_t offset) {
        if (module.empty()) return {};
        const std::string command = "addr2line -C -f -i -e '" + module + "' " + hex(offset) + " 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return {};
        std::vector<std::string> lines;
        char buf[8192];
        while (std::fgets(buf, sizeof buf, pipe)) {
            std::string line(buf);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            lines.push_back(line);
        }
        ::pclose(pipe);
        struct Entry {
            std::string function, where;
            bool library;
        };
        std::vector<Entry> chain;
        for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
            if (lines[i] == "??" && lines[i + 1].rfind("??", 0) == 0) continue;
            std::string where = lines[i + 1];
            if (auto slash = where.rfind('/'); slash != std::string::npos) where = where.substr(slash + 1);
            if (where.rfind("??", 0) == 0) where.clear();
            else if (where.size() > 2 && where.compare(where.size() - 2, 2, ":?") == 0) where.resize(where.size() - 2);
            chain.push_back({lines[i], where, isLibrary(lines[i])});
        }
        std::string out;
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const bool nextIsOurs = i + 1 < chain.size() && !chain[i + 1].library;
            const bool last = i + 1 == chain.size();
            if (chain[i].library && !nextIsOurs && !last) continue;
            if (!out.empty()) out += " <- ";
            out += chain[i].library ? shortName(chain[i].function) : chain[i].function;
            if (!chain[i].where.empty()) out += " (" + chain[i].where + ")";
        }
        return out;
    }

    // A function of the standard library, by its demangled name (which may
    // start with a return type).
    static bool isLibrary(const std::string& f) {
        auto from = [&](std::size_t at) {
            return f.compare(at, 5, "std::") == 0 || f.compare(at, 11, "__gnu_cxx::") == 0;
        };
        if (from(0) || f.rfind("decltype", 0) == 0) return true;
        const std::size_t space = f.find(' '), paren = f.find('(');
        return space != std::string::npos && space < paren && from(space + 1);
    }

    // "std::vector<int, ...>::push_back(int const&)" -> "std::vector::push_back".
    static std::string shortName(const std::string& f) {
        std::string out;
        int depth = 0;
        for (char c : f) {
            if (c == '<') ++depth;
            else if (c == '>') depth = depth > 0 ? depth - 1 : 0;
            else if (depth == 0) out += c;
        }
        if (auto call = out.find("operator()"); call != std::string::npos) out.resize(call + 10);
        else if (auto paren = out.find('('); paren != std::string::npos) out.resize(paren);
        if (auto space = out.rfind(' '); space != std::string::npos) out = out.substr(space + 1);
        return out;
    }
};

// The frames that belong to the counting allocator itself, at the top of every stack.
bool isAllocatorFrame(const std::string& text) {
    const std::string name = text.substr(0, text.find_first_of(" ("));
    return text.find("recordStack") != std::string::npos || text.find("observeNew") != std::string::npos ||
           text.find("bench::count") != std::string::npos ||
           text.find("countMalloc") != std::string::npos || text.find("operator new") != std::string::npos ||
           name == "malloc" || name == "calloc" || name == "realloc";
}

void printStacks(const char* what, std::uint64_t frames) {
    if (g_stackCount == 0) return;
    Symbolizer sym;
    std::vector<int> order(static_cast<std::size_t>(g_stackCount));
    for (int i = 0; i < g_stackCount; ++i) order[static_cast<std::size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [](int a, int b) {
        if (g_stacks[a].source != g_stacks[b].source) return g_stacks[a].source < g_stacks[b].source;
        return g_stacks[a].firstFrame < g_stacks[b].firstFrame;
    });
    std::printf("  allocating call stacks in %s (innermost first):\n", what);
    for (int i : order) {
        const StackRecord& r = g_stacks[i];
        std::printf("  - %llu %s (%.4g per frame), first in frame %llu, %zu bytes:\n",
                    static_cast<unsigned long long>(r.count),
                    r.source == Source::OperatorNew ? "operator new" : "malloc/calloc/realloc", double(r.count) / double(frames),
                    static_cast<unsigned long long>(r.firstFrame), r.size);
        // Inside a shared library (the physics library, the C++ runtime) only
        // the innermost named function and the one our code called are shown;
        // then our own frames up to the frame loop, where this program's
        // driver begins.
        int shown = 0;
        bool top = true;
        std::string innerLibrary, outerLibrary;
        for (int f = 0; f < r.depth && shown < 8; ++f) {
            std::string text = sym.describe(r.frames[f]);
            if (top && isAllocatorFrame(text)) continue;
            top = false;
            if (!sym.inSelf(r.frames[f])) {
                if (text.empty() || text[0] == '/') continue;  // no symbol to show
                if (innerLibrary.empty()) innerLibrary = text;
                else outerLibrary = std::move(text);
                continue;
            }
            if (!innerLibrary.empty()) {
                std::printf("      %s\n", innerLibrary.c_str());
                if (!outerLibrary.empty()) std::printf("      ...\n      %s\n", outerLibrary.c_str());
                innerLibrary.clear();
                outerLibrary.clear();
                ++shown;
            }
            std::printf("      %s\n", text.c_str());
            ++shown;
            if (text.find("engine::Engine::frame") != std::string::npos) break;
        }
    }
    if (g_untracedStacks)
        std::printf("  (%llu more allocations from stacks beyond the table)\n",
                    static_cast<unsigned long long>(g_untracedStacks));
}

void clearStacks() {
    g_stackCount = 0;
    g_untracedStacks = 0;
}

// Forgets the stacks first seen in `frame`; those seen before and again in
// it keep their counts, a bound that is good enough to point at the code.
void dropStacksOf(std::uint64_t frame) {
    int kept = 0;
    for (int i = 0; i < g_stackCount; ++i)
        if (g_stacks[i].firstFrame != frame) g_stacks[kept++] = g_stacks[i];
    g_stackCount = kept;
}

// ---- Playing the game scenes ----------------------------------------------------

constexpr float kDt = 1.f / 60;

struct Window {
    const char* name;   // the figure's name
    int level;          // the stored level the game scene starts
    std::uint64_t from, to;  // the measured frames, both included (the first frame is 1)
    const char* what;
    bool walk = false;  // the touch joystick is held forward from the first frame
    const char* scene = "Gameplay.jsonc";
    bool pointer = false;  // the pointer circles the screen with "Fire1" held from the first frame
    const char* startLine = nullptr;  // the line that shows the scene started; nullptr: "level N"
    bool ads = false;  // the house-ad network serves the content folder's catalogue
    // The run is recorded as a window records a played one: the frame time
    // and the look change every frame, so lines are written and chunks
    // handed to the writer thread throughout.
    bool record = false;
    // The player's own settings: IJKL walk (I held from the first frame, as
    // a key the window maps through the player's keys) and subtitles come
    // whole; the window ends before the halfway mark starts the next line.
    bool playerKeys = false;
};

// The game scene's levels: level 0, the player walks on the touch joystick
// into the ward's trigger volume; level 1 (and every level still to be
// written) idles after its subtitle with the button live; level 4, after the
// centre ray's incision, the scalpel glides after the pointer and casts down
// every frame; level 13, the look and the centre ray every frame. Each
// window starts once the lines written so far are whole and ends before the
// next one starts: a line allocates as it starts and as its label grows.
// The countdown and the physics drop have no shipped level of their own: the
// tests' small game scene plays them (its level 1: the five-second countdown
// runs, running out at about frame 300; level 2: the delayed countdown, then
// the organ falls under physics into the tray).
constexpr const char* kFlowScene = "../../tests/core/fixtures/Gameplay.jsonc";
constexpr Window kWindows[] = {
    {"frame_allocs_level0", 0, 55, 80, "level 0, walking down the corridor", true},
    {"frame_allocs_player_keys", 0, 30, 85, "level 0 walked on the player's own keys, subtitles all at once", false,
     "Gameplay.jsonc", false, nullptr, false, false, true},
    {"frame_allocs_level1", 1, 200, 720, "level 1, idle after the subtitle"},
    {"frame_allocs_countdown", 1, 10, 250, "the tests' level 1, countdown running", false, kFlowScene},
    {"frame_allocs_physics", 2, 10, 220, "the tests' level 2, delayed countdown then physics", false, kFlowScene},
    {"frame_allocs_level4", 4, 90, 240, "level 4, the scalpel following the pointer and casting down, the centre ray"},
    {"frame_allocs_level13", 13, 100, 150, "level 13, looking and the centre ray"},
    // Levels 10 to 14 between their lines' growths: the clamp after the
    // circling pointer with the ray under it; the forceps so, the next line
    // written; the run against the trolley with the countdown going; the
    // scissors after the pointer over the eye.
    {"frame_allocs_level10", 10, 100, 160, "level 10, the clamp on the pointer", false, "Gameplay.jsonc", true},
    {"frame_allocs_level11", 11, 125, 180, "level 11, the forceps on the pointer", false, "Gameplay.jsonc", true},
    {"frame_allocs_level12", 12, 110, 180, "level 12, running against the trolley, the countdown", true},
    {"frame_allocs_level14", 14, 125, 180, "level 14, the scissors on the pointer", false, "Gameplay.jsonc", true},
    // Levels 5 to 9, each window after the first subtitle is written out:
    // the lung and the saw waiting on their first button; the heart's and
    // the liver's scissors following the circling pointer with the button
    // held, and the large intestine's following it without.
    {"frame_allocs_level5", 5, 200, 400, "level 5, waiting with Suction live"},
    {"frame_allocs_level6", 6, 240, 400, "level 6, waiting with the saw button"},
    {"frame_allocs_level7", 7, 190, 400, "level 7, the heart's scissors on the pointer", false, "Gameplay.jsonc", true},
    {"frame_allocs_level8", 8, 190, 400, "level 8, the liver's scissors on the pointer", false, "Gameplay.jsonc", true},
    {"frame_allocs_level9", 9, 210, 400, "level 9, the scissors on the pointer", false, "Gameplay.jsonc", true},
    // The operating theatre: the scalpel follows the circling pointer while
    // the first mask marker waits to be cut; on the heart the scalpel follows
    // it with the button held while the suction bar fills (it is full on frame
    // 232; the first hand-out of its button takes the button's listener slot).
    {"frame_allocs_surgery_mask", 0, 100, 400, "surgery level 0, the scalpel on the pointer", false,
     "Surgery.jsonc", true},
    {"frame_allocs_surgery_heart", 2, 100, 230, "surgery level 2, the held scalpel and the suction bar", false,
     "Surgery.jsonc", true},
    // The procedures, each window after its level's subtitle is written out
    // (the step bar's is short enough to need no heap): the syringe held (its
    // animator's "Blend" set every frame); the step bar filling by itself
    // (full on frame 53, its button handed out on 54); the forceps gliding
    // after the circling pointer with a ray cast under them every frame, over
    // the gauze now and then (they reach the artery on frame 271 and hand out
    // its button); the eyelids and eyeballs growing their weights.
    {"frame_allocs_procedures_syringe", 0, 60, 300, "procedures level 0, the syringe held", false,
     "Procedures.jsonc"},
    {"frame_allocs_procedures_step_bar", 2, 5, 53, "procedures level 2, the step bar filling", false,
     "Procedures.jsonc"},
    {"frame_allocs_procedures_drag", 3, 60, 265, "procedures level 3, the forceps on the pointer", false,
     "Procedures.jsonc", true},
    {"frame_allocs_procedures_face", 4, 60, 170, "procedures level 4, the eyes closing", false, "Procedures.jsonc"},
    // The main menu waiting for the player, with its network alert watching
    // the connection every frame.
    {"frame_allocs_menu", 0, 30, 630, "the main menu, idle", false, "MainMenu.jsonc", false,
     "analytics: UserInLevel MainMenu=1"},
    // From the splash, adverts on: the main menu with the banner shown, its
    // alternation handing over to an in-house banner at about frame 1830.
    {"frame_allocs_menu_banner", 0, 120, 1900, "the main menu with a banner shown and alternating", false,
     "Splash.jsonc", false, "Ads SDK initialized", true},
    // The operating theatre played and recorded: the scalpel on the circling
    // pointer, the look moving and the frame time changing every frame.
    {"frame_allocs_recording", 0, 100, 2000, "surgery level 0 recorded, pointer, look and frame time changing", false,
     "Surgery.jsonc", true, nullptr, false, true},
};

struct Outcome {
    bool ok = false;
    std::uint64_t allocations = 0;  // operator new calls during the window
    std::uint64_t otherHeap = 0;    // malloc/calloc/realloc calls not made by operator new
    std::uint64_t frames = 0;
    double seconds = 0;            // the window's frames, wall clock
    int errorLines = 0;
    bool sawLevel = false;         // the game said it switched the level on
    double perFrame() const { return frames ? double(allocations) / double(frames) : 0; }
};

// A point going round the middle of the 1280x720 screen, once in four seconds.
Vec2 circlingPointer(std::uint64_t frame) {
    const float angle = static_cast<float>(frame % 240) * (6.2831853f / 240);
    return {640 + 300 * std::cos(angle), 360 + 200 * std::sin(angle)};
}

std::filesystem::path sceneDir() { return std::filesystem::path(SURGEON_SOURCE_DIR) / "content" / "scenes"; }

// Information lines are dropped (the game writes a few as levels start); error
// lines are shown. Neither allocates here.
struct LogWatch {
    int errors = 0;
    bool sawLevel = false;
    char levelLine[64] = {};
};

Outcome play(const Window& w, bool trace) {
    Outcome out;
    LogWatch watch;
    if (w.startLine) std::snprintf(watch.levelLine, sizeof watch.levelLine, "%s", w.startLine);
    else std::snprintf(watch.levelLine, sizeof watch.levelLine, "level %d", w.level);
    engine::LogSink previous = engine::setLogSink([&watch](bool isError, std::string_view line) {
        if (isError) {
            ++watch.errors;
            std::fputs("  error: ", stderr);
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fputc('\n', stderr);
        } else if (line == watch.levelLine) {
            watch.sawLevel = true;
        }
    });
    {
        engine::InMemoryPreferenceStore store;
        if (w.level != 0) store.setInt("Level", w.level);
        engine::Engine e;
        e.setPreferences(&store);
        if (w.ads) {
            // Revenue records go to a folder of the benchmark's own, never the user's.
            engine::setStateFolder((std::filesystem::temp_directory_path() / "surgeon-bench-state").string());
            engine::resetSettings(e);
        }
        e.addSceneDirectory(sceneDir());
        if (w.playerKeys) {
            engine::PlayerValues& v = e.app().player.values;
            v.subtitleSpeed = PlayerSettings::SubtitleSpeed::Instant;
            v.textSize = PlayerSettings::TextSize::Large;
            const KeyCode ijkl[] = {KeyCode::I, KeyCode::J, KeyCode::K, KeyCode::L};
            const Control walk[] = {Control::WalkForward, Control::WalkLeft, Control::WalkBack, Control::WalkRight};
            for (int i = 0; i < 4; ++i) {
                v.bindings.at(walk[i], 0) = ijkl[i];
                v.bindings.at(walk[i], 1) = KeyCode::None;
            }
        }
        std::vector<std::string> errors;
        if (e.loadSceneNow(sceneDir() / w.scene, &errors)) {
            if (w.walk) e.touchInput().setAxis("Vertical", 1);
            if (w.pointer) e.input().setButton("Fire1", true);
            if (w.playerKeys) {
                e.input().keys[static_cast<int>(KeyCode::I)] = true;
                engine::feedKeyAction(e.input(), e.app().player.values.bindings, KeyCode::I);
            }
            std::optional<engine::record::RecordFiles> files;
            std::optional<engine::record::Recorder> recorder;
            if (w.record) {
                const std::string file = (std::filesystem::temp_directory_path() / "surgeon-bench-recording.txt").string();
                files.emplace(std::vector<engine::record::RecordTarget>{{file, 0}});
                recorder.emplace(*files).start(engine::record::RecordingStart{});
            }
            std::uint64_t startNew = 0, startMalloc = 0;
            std::chrono::steady_clock::time_point t0;
            for (std::uint64_t f = 1; f <= w.to; ++f) {
                if (f == w.from) {
                    // The attribution writer is a thread of its own: what it
                    // allocates while writing the records of the warm-up is not
                    // the frame's, so it is done before counting starts.
                    if (w.ads) engine::flushAttribution(e);
                    if (trace) {
                        clearStacks();
                        g_tracing = true;
                    }
                    t0 = std::chrono::steady_clock::now();
                    startNew = bench::newCalls();
                    startMalloc = g_mallocCalls.load();
                }
                g_traceFrame = f;
                if (w.pointer) e.input().pointer = circlingPointer(f);
                float dt = kDt;
                if (recorder) {
                    const float look = std::sin(static_cast<float>(f) * 0.05f);
                    e.input().setAxis("Mouse X", look);
                    e.input().setAxis("Mouse Y", -look);
                    e.touchInput().setAxis("Mouse X", look);
                    e.touchInput().setAxis("Mouse Y", -look);
                    dt = kDt * (1 + static_cast<float>(f % 7) * 1e-3f);
                    recorder->frame(f);
                    recorder->input(e.input(), true);
                    recorder->step(dt);
                }
                e.frame(dt);
            }
            out.allocations = bench::newCalls() - startNew;
            out.otherHeap = g_mallocCalls.load() - startMalloc;
            out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            g_tracing = false;
            if (recorder) recorder->end(w.to);
            if (files) files->close();
            out.frames = w.to - w.from + 1;
            out.ok = true;
        } else {
            for (const std::string& line : errors) std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
    ::setPreferences(nullptr);  // the store is gone
    engine::setLogSink(std::move(previous));
    out.errorLines = watch.errors;
    out.sawLevel = watch.sawLevel;
    return out;
}

// ---- Every level, as its own input file plays it --------------------------------

// Each level of the game scene, played by content/input/levelN.txt as the
// tests play it. The frames counted are the steady ones: more than kSettle
// frames after the scene's start and after any line of the file acted (a
// press, a key, an axis, the pointer), up to the file's last line (past
// which the next level loads), and in which no scene event was invoked and
// no object switched on. That is what a frame costs while the player holds
// still or keeps a key or the button down, with the level's own timers,
// letter reveals, blends, bars and physics going on. The eventful frames (a
// line starting, a step's event, a panel opening) are counted apart and
// shown, not part of the figure.
constexpr std::uint64_t kSettle = 20;
constexpr int kLevelFiles = 20;

struct FileOutcome {
    bool ok = false;
    std::uint64_t allocations = 0, frames = 0;
    std::uint64_t eventfulAllocations = 0, eventfulFrames = 0;
    int errorLines = 0;
    double perFrame() const { return frames ? double(allocations) / double(frames) : 0; }
};

FileOutcome playFile(int level, bool trace) {
    FileOutcome out;
    const bench::LevelFileRun run =
        bench::playLevelFile(level, [&](engine::Engine& e, std::uint64_t f, float dt, std::uint64_t acted) {
            const bool quiet = f > kSettle && f > acted + kSettle;
            g_traceFrame = f;
            const engine::Engine::Happenings was = e.happenings();
            const std::uint64_t before = bench::newCalls();
            if (quiet && trace) g_tracing = true;
            e.frame(dt);
            g_tracing = false;
            const std::uint64_t made = bench::newCalls() - before;
            const bool steady = e.happenings().events == was.events && e.happenings().activations == was.activations;
            if (quiet && steady) {
                out.allocations += made;
                ++out.frames;
            } else if (quiet) {
                out.eventfulAllocations += made;
                ++out.eventfulFrames;
            }
            // Only a steady frame's allocations are traced.
            if (quiet && !steady && trace) dropStacksOf(f);
        });
    out.ok = run.played;
    out.errorLines = run.errorLines;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    bench::g_newCounting.allocate = &rawMalloc;
    bench::g_newCounting.release = &rawFree;
    bench::g_newCounting.observe = &observeNew;
    bench::g_newCounting.everyThread = true;
    // The first backtrace loads the unwinder; do it before anything is traced.
    {
        void* frames[4];
        (void)::backtrace(frames, 4);
    }
    engine::registerTypes(&registerGameBehaviours);

    std::printf("The figures count operator new calls per frame. Heap allocations that bypass it (malloc, calloc,\n"
                "realloc called directly, as the physics library's allocator does) are counted and listed too, but\n"
                "are not part of the figures.\n");
    double worst = 0;
    for (const Window& w : kWindows) {
        // A first play-through warms what a process sets up once (first use of
        // a code path); the second is the one measured.
        const Outcome cold = play(w, false);
        const Outcome warm = play(w, true);
        if (!cold.ok || !warm.ok) {
            std::fprintf(stderr, "frame_allocs: the game scene was refused\n");
            return 1;
        }
        if (!warm.sawLevel) std::printf("  warning: %s: the scene never started (no \"%s\")\n", w.name, w.startLine ? w.startLine : "level N");
        auto u = [](std::uint64_t v) { return static_cast<unsigned long long>(v); };
        std::printf("%s, frames %llu..%llu (%llu frames, %.1f us each): %llu operator new calls, %llu other heap "
                    "allocations (malloc/calloc/realloc); on the first play-through in the process: %llu and %llu\n",
                    w.what, u(w.from), u(w.to), u(warm.frames), warm.seconds * 1e6 / double(warm.frames),
                    u(warm.allocations), u(warm.otherHeap), u(cold.allocations), u(cold.otherHeap));
        printStacks(w.what, warm.frames);
        std::printf("figure: %s %.4g allocs\n", w.name, warm.perFrame());
        std::fflush(stdout);
        worst = std::max(worst, warm.perFrame());
    }
    double worstLevel = 0;
    for (int level = 0; level < kLevelFiles; ++level) {
        char name[32];
        std::snprintf(name, sizeof name, "level%d.txt", level);
        const FileOutcome cold = playFile(level, false);
        clearStacks();
        const FileOutcome warm = playFile(level, true);
        if (!cold.ok || !warm.ok) {
            std::fprintf(stderr, "frame_allocs: %s could not be played\n", name);
            return 1;
        }
        char what[64];
        std::snprintf(what, sizeof what, "level %d as %s plays it, its steady frames", level, name);
        auto u = [](std::uint64_t v) { return static_cast<unsigned long long>(v); };
        std::printf("%s (%llu frames): %llu operator new calls; its %llu eventful frames (not counted): %llu%s\n",
                    what, u(warm.frames), u(warm.allocations), u(warm.eventfulFrames), u(warm.eventfulAllocations),
                    warm.errorLines ? "; error lines above" : "");
        printStacks(what, warm.frames);
        std::printf("figure: frame_allocs_input_level%d %.4g allocs\n", level, warm.perFrame());
        std::fflush(stdout);
        worstLevel = std::max(worstLevel, warm.perFrame());
    }
    std::printf("figure: frame_allocs_levels %.4g allocs\n", worstLevel);
    worst = std::max(worst, worstLevel);
    std::printf("figure: frame_allocs %.4g allocs\n", worst);
    std::fflush(stdout);

    for (const Window& w : kWindows) {
        benchmark::RegisterBenchmark((std::string("frame_allocs/") + w.name).c_str(), [&w](benchmark::State& state) {
            // One iteration is one play-through; its time is that of the measured frames.
            std::uint64_t allocations = 0, frames = 0;
            double seconds = 0;
            for (auto _ : state) {
                const Outcome o = play(w, false);
                if (!o.ok) {
                    state.SkipWithError("scene refused");
                    break;
                }
                state.SetIterationTime(o.seconds);
                allocations += o.allocations;
                frames += o.frames;
                seconds += o.seconds;
            }
            state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0;
            state.counters["us_per_frame"] = frames ? seconds * 1e6 / double(frames) : 0;
        })->UseManualTime()->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
