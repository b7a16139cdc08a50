/*
 * Builds shader programs and prepares the uniforms that deform a model. deformGlsl writes the text
 * that compileProgram can take as its vertex prelude, and DeformUniforms::find then looks up what
 * the linked program kept of it. Everything except deformGlsl needs a current GL context.
 */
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
        // GLSL wants the version directive before all other code, so the prelude goes after it, on
        // a line of its own.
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
    // Both stages are compiled before either is checked, so one run reports the errors of both.
    GLuint v = stage(GL_VERTEX_SHADER, vertex), f = stage(GL_FRAGMENT_SHADER, fragment);
    if (!v || !f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // The shaders are only marked for deletion while attached, and go when the program does.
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

// The defines stand ahead of the shared code so that it can use them; `deforms` selects between
// two variants of the same source.
std::string deformGlsl(int maxMorphs, int maxJoints, int morphRow, bool deforms) {
    return "#define DEFORMS " + std::string(deforms ? "1" : "0") + "\n#define MAX_MORPHS " + std::to_string(maxMorphs) +
           "\n#define MAX_JOINTS " + std::to_string(maxJoints) + "\n#define MORPH_ROW " + std::to_string(morphRow) +
           "\n" + kDeformGlsl;
}

void DeformUniforms::find(unsigned program) {
    weights = glGetUniformLocation(program, "uMorphWeights");
    count = glGetUniformLocation(program, "uMorphCount");
    base = glGetUniformLocation(program, "uMorphBase");
    offsets = glGetUniformLocation(program, "uMorphOffsets");
    skinned = glGetUniformLocation(program, "uSkinned");
    // glUniform1i writes to the program in use, so it is bound first, and it stays bound on
    // return. A location of -1 means the program has no such active uniform. Count and skinned
    // start at 0, so draws are undeformed until a caller sets them.
    glUseProgram(program);
    if (offsets >= 0) glUniform1i(offsets, kMorphUnit);
    if (count >= 0) glUniform1i(count, 0);
    if (skinned >= 0) glUniform1i(skinned, 0);
    const GLuint block = glGetUniformBlockIndex(program, "Joints");
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(program, block, kJointsBinding);
}

}  // namespace engine::desktop
