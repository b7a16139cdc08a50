// Heap allocations per frame of the window's loop while adverts are drawn:
// a banner and a medium rectangle, then a full-screen interstitial, first
// with its close button waiting (counting down its seconds) and then live;
// every creative with its "Ad" mark. Each frame is run and drawn
// (1280x720, Mesa's software renderer under Xvfb). Counts operator new on
// the loop's own thread (the GL driver's worker threads are not the game's).
// Prints "figure: ad_overlay_allocs V allocs" (the worst window, per frame).
// Without a display it starts itself again inside xvfb-run when there is one,
// and otherwise prints a note and no figure.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "CountingNew.h"

#ifdef SURGEON_DESKTOP
#include <epoxy/gl.h>

#include "UnderDisplay.h"
#include "core/RegisterBehaviours.h"
#include "engine/Engine.h"
#include "engine/LogSink.h"
#include "engine/Platform.h"
#include "engine/StateFolderSetting.h"
#include "engine/ads/HouseAds.h"
#include "engine/desktop/Assets.h"
#include "engine/desktop/Renderer.h"
#include "engine/desktop/Window.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "platform/UI.h"

namespace {

constexpr const char* kScene = R"({ "name": "Adverts", "objects": [
  { "id": "ads", "name": "Ads", "components": { "AdMediationManager": { "InitSdk": true,
      "RewardedAdUnitId_Android": "", "AppOpenAdUnitId_Android": "",
      "selectBannerPosition": "BottomCenter", "selectMRectBannerPosition": "TopRight", "bannerColor": [0, 0, 0.6, 1] } } },
  { "id": "label", "name": "Label", "components": { "RectTransform": { "sizeDelta": [400, 80, 0] },
      "Text": { "text": "Under the adverts" } } }
] })";

struct Span {
    const char* what;
    int from, to;  // measured frames, both included
};
// Frame 60: the medium rectangle is shown; frame 420: the interstitial, whose
// close button turns live five seconds (300 frames) later.
constexpr Span kSpans[] = {
    {"banner and medium rectangle", 120, 400},
    {"interstitial, close button waiting", 450, 700},
    {"interstitial, close button live", 740, 900},
};

int measure() {
    engine::desktop::Window win;
    std::string why;
    if (!win.open(1280, 720, why)) {
        std::printf("ad_overlay_allocs: no window (%s); no figure\n", why.c_str());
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
    double worst = -1;
    bool covered = false;
    {
        engine::InMemoryPreferenceStore store;
        engine::Engine e;
        e.setPreferences(&store);
        // Revenue records go to a folder of the benchmark's own, never the user's.
        engine::setStateFolder((std::filesystem::temp_directory_path() / "surgeon-bench-state").string());
        engine::resetSettings(e);
        if (renderer.init(win.glsl, engine::desktop::fontFile().string()) &&
            e.loadSceneText(kScene, "adverts.jsonc")) {
            Behaviour* manager = nullptr;
            for (SceneObject* o : e.objects())
                if (o->name() == "Ads") manager = o->behaviours().front();
            auto call = [&](const char* op) {
                SceneEvent ev;
                ev.bindings().push_back({manager->handle(), manager->type()->op(op), {}, 0});
                ev.invoke();
            };
            std::uint64_t start = 0;
            std::size_t span = 0;
            for (int f = 1; f <= kSpans[std::size(kSpans) - 1].to; ++f) {
                if (f == 60) call("ToggleMRecVisibility");
                if (f == 420) call("ShowInterstitial");
                if (f == kSpans[span].from) {
                    engine::flushAttribution(e);
                    start = bench::newCalls();
                }
                {
                    const bench::CountNewHere counting;
                    e.frame(1.f / 60);
                    renderer.draw(1280, 720);
                }
                glFinish();
                SDL_GL_SwapWindow(win.window);
                covered = covered || engine::houseAds(e).covering.on;
                if (f == kSpans[span].to) {
                    const double perFrame = double(bench::newCalls() - start) / double(kSpans[span].to - kSpans[span].from + 1);
                    std::printf("  %s: %.3f allocs per frame\n", kSpans[span].what, perFrame);
                    worst = std::max(worst, perFrame);
                    ++span;
                }
            }
        }
        renderer.shutdown();
        e.setPreferences(nullptr);
    }
    engine::setLogSink(std::move(previous));
    if (worst < 0 || faults || !covered) {
        std::printf("ad_overlay_allocs: the adverts did not play cleanly; no figure\n");
        return 1;
    }
    std::printf("figure: ad_overlay_allocs %.3f allocs\n", worst);
    return 0;
}

}  // namespace
#endif

int main(int, char** argv) {
#ifdef SURGEON_DESKTOP
    return measureUnderDisplay("ad_overlay_allocs", measure, argv);
#else
    (void)argv;
    std::printf("ad_overlay_allocs: this build has no window; no figure\n");
    return 0;
#endif
}
