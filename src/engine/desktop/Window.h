// The game's window and its GL context: desktop GL 3.3 core where there is
// one, else OpenGL ES 3.0, with the shaders' version line to match.
#pragma once

#include <SDL.h>

#include <string>

namespace engine::desktop {

// The window and its GL context; closed in reverse order on every path out.
struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    const char* glsl = "#version 330 core";
    ~Window() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
    // False, with SDL's reason, when no window or context can be made.
    bool open(int w, int h, std::string& why) {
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
                return true;
            }
        }
        why = SDL_GetError();
        return false;
    }
};


}  // namespace engine::desktop
