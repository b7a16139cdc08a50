// The window (engine/desktop/Window.h). On X11 a window destroyed by another
// client is no close request: the server answers the next drawing request
// with an error, and Xlib's default answer to an error is to end the
// process at once, before the store is written. The handler here takes the
// errors about the game's own window as the sign that it is gone and lets
// the loop end the run as a close does; every other error still goes to the
// handler that was there before.
#include "engine/desktop/Window.h"

#ifdef SURGEON_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace engine::desktop {

#ifdef SURGEON_X11
namespace {

::Window g_watched = 0;  // the X window of the open Window, 0 when none
Display* g_display = nullptr;
bool g_lost = false;
XErrorHandler g_previous = nullptr;
bool g_installed = false;

int onXError(Display* display, XErrorEvent* error) {
    if (g_watched != 0 && error->resourceid == g_watched) {
        g_lost = true;
        return 0;
    }
    return g_previous ? g_previous(display, error) : 0;
}

void watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    g_watched = info.info.x11.window;
    g_display = info.info.x11.display;
    g_lost = false;
    if (!g_installed) {
        g_previous = XSetErrorHandler(&onXError);
        g_installed = true;
    }
}

// Reads the answers to what closing the window asked for while this handler
// still takes them: SDL puts the handler it found back before it closes the
// display, and a lost window's last errors would reach that one.
void settle() {
    if (g_display) XSync(g_display, False);
}

// Before SDL closes its display, and only where this handler is still the
// one in force: SDL restores what it found at its own start, and a handler
// put back over that later would take its place at SDL's next start.
void unwatch() {
    if (g_installed)
        if (XErrorHandler current = XSetErrorHandler(g_previous); current != &onXError) XSetErrorHandler(current);
    g_installed = false;
    g_previous = nullptr;
    g_watched = 0;
    g_display = nullptr;
    g_lost = false;
}

}  // namespace

bool Window::lost() const { return window && g_lost; }
#else
namespace {
void watch(SDL_Window*) {}
void settle() {}
void unwatch() {}
}  // namespace

bool Window::lost() const { return false; }
#endif

Window::~Window() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    settle();
    unwatch();
    SDL_Quit();
}

bool Window::open(int w, int h, std::string& why) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return why = SDL_GetError(), false;
    // Desktop GL 3.3 core first; an ES 3.0 context where that is all there is.
    struct Profile {
        int profile, major, minor;
        const char* glsl;
    };
    for (const Profile& p : {Profile{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, "#version 330 core"},
                             Profile{SDL_GL_CONTEXT_PROFILE_ES, 3, 0, "#version 300 es"}}) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, p.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, p.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, p.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        if (!window)
            window = SDL_CreateWindow("Surgeon", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
        if (!window) return why = SDL_GetError(), false;
        context = SDL_GL_CreateContext(window);
        if (context) {
            glsl = p.glsl;
            watch(window);
            return true;
        }
    }
    why = SDL_GetError();
    return false;
}

}  // namespace engine::desktop
