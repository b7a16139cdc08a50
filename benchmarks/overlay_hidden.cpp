// The developer overlay while hidden, as the window's loop meets it each
// frame: every event handed to it and its draw call, 600 frames of a busy
// mouse and keyboard (motion, clicks, wheel, keys, text) over a 1280x720
// window. Prints "figure: overlay_hidden_allocs N allocs" (operator new calls
// inside the overlay's calls, per frame; goal 0) and
// "figure: overlay_hidden_taken N events" (events it kept from the game; goal
// 0). Without a display it starts itself again inside xvfb-run when there is
// one, and otherwise prints a note and no figure.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#ifdef SURGEON_DESKTOP
#include "UnderDisplay.h"
#include "engine/desktop/Overlay.h"
#include "engine/desktop/Window.h"
#endif

#include "CountingNew.h"

#ifdef SURGEON_DESKTOP
namespace {

constexpr int kFrames = 600;

// What a player's hands send in one frame, varied by the frame number.
void pushFrameEvents(int f) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 100 + f % 900;
    e.motion.y = 50 + f % 600;
    e.motion.xrel = 3;
    SDL_PushEvent(&e);
    e = {};
    e.type = f % 2 ? SDL_MOUSEBUTTONUP : SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 40;  // where the shown overlay's window would be
    e.button.y = 40;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    SDL_PushEvent(&e);
    e = {};
    e.type = f % 2 ? SDL_KEYUP : SDL_KEYDOWN;
    e.key.keysym.sym = f % 3 ? SDLK_w : SDLK_SPACE;
    e.key.keysym.scancode = f % 3 ? SDL_SCANCODE_W : SDL_SCANCODE_SPACE;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_TEXTINPUT;
    e.text.text[0] = 'w';
    SDL_PushEvent(&e);
}

int measure() {
    engine::desktop::Window win;
    std::string why;
    if (!win.open(1280, 720, why)) {
        std::printf("overlay_hidden: no window (%s); no figure\n", why.c_str());
        return 0;
    }
    if (!engine::desktop::Overlay::available()) {
        std::printf("overlay_hidden: this build has no developer overlay; no figure\n");
        return 0;
    }
    long long taken = 0;
    std::uint64_t start = 0, allocations = 0;
    {
        engine::desktop::Overlay overlay;
        overlay.init(win.window, win.context, win.glsl, false);
        // A first frame outside the count: the SDL queue and the driver settle.
        for (int f = -30; f < kFrames; ++f) {
            pushFrameEvents(f);
            SDL_Event ev;
            if (f == 0) start = bench::newCalls();
            while (SDL_PollEvent(&ev)) {
                bool kept = false;
                {
                    const bench::CountNewHere counting;
                    kept = overlay.handle(ev);
                }
                if (f >= 0 && kept) ++taken;
            }
            bool wants = false;
            {
                const bench::CountNewHere counting;
                overlay.draw(1.f / 60, engine::desktop::RenderStats{});
                wants = overlay.wantsMouse() || overlay.wantsKeyboard();
            }
            if (f >= 0 && wants) ++taken;
            SDL_GL_SwapWindow(win.window);
        }
        allocations = bench::newCalls() - start;
    }
    std::printf("figure: overlay_hidden_allocs %.3f allocs\n", static_cast<double>(allocations) / kFrames);
    std::printf("figure: overlay_hidden_taken %lld events\n", taken);
    return 0;
}

}  // namespace
#endif

int main(int, char** argv) {
#ifdef SURGEON_DESKTOP
    return measureUnderDisplay("overlay_hidden", measure, argv);
#else
    (void)argv;
    std::printf("overlay_hidden: this build has no window; no figure\n");
    return 0;
#endif
}
