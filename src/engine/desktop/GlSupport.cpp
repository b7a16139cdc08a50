#include "engine/desktop/GlSupport.h"

#include <epoxy/gl.h>

#include <string>

#include "platform/Log.h"

namespace engine::desktop {

unsigned compileProgram(const char* version, const char* vertex, const char* fragment, const char* what,
                        const char* vertexPrelude) {
    auto stage = [&](GLenum type, const char* body) -> GLuint {
        GLuint s = glCreateShader(type);
        const char* prelude = type == GL_VERTEX_SHADER && vertexPrelude ? vertexPrelude : "";
        const char* parts[4] = {version, "\n", prelude, body};
        glShaderSource(s, 4, parts, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
            Log::error(std::string(what) + " shader refused: " + log);
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    GLuint v = stage(GL_VERTEX_SHADER, vertex), f = stage(GL_FRAGMENT_SHADER, fragment);
    if (!v || !f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        Log::error(std::string(what) + " shaders do not link");
        glDeleteProgram(p);
        return 0;
    }
    return p;
}


}  // namespace engine::desktop
