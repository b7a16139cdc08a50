// The game's window and its GL context: desktop GL 3.3 core where there is
// one, else OpenGL ES 3.0, with the shaders' version line to match.
#pragma once

#include <SDL.h>

#include <string>

namespace engine::desktop {

// The window and its GL context; closed in reverse order on every path out.
// One at a time: the watch for a lost window is the process's.
struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    const char* glsl = "#version 330 core";

    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    // False, with SDL's reason, when no window or context can be made.
    bool open(int w, int h, std::string& why);

    // True once the window has been destroyed from outside (another client
    // destroyed it, not asked it to close): every later drawing request
    // fails, and the run ends as on a close. Only an X11 window can tell;
    // elsewhere it stays false.
    bool lost() const;
};

}  // namespace engine::desktop
