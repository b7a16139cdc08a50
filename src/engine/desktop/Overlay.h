// The developer overlay on F1: the frame time, what the renderer drew (draws,
// triangles and the objects left out as out of view), the scene tree and the
// selected object's reflected fields, drawn with Dear ImGui over the game's
// frame. It is a tool for whoever works on the game, never part of its own
// interface. Hidden, it costs a test per event and per frame: no ImGui frame,
// no allocation, and it takes no input.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "engine/desktop/DrawList.h"
#include "platform/Object.h"
#include "platform/Reflect.h"

namespace engine::desktop {

// One reflected value as the overlay shows it ("true", "0.25", "(1, 2, 3)",
// "Point", the referenced object's name, "3 bindings", "2 entries"), written
// into `out` (cut to fit) without allocating. `info` is the value's shape.
void formatValue(FieldKind kind, const ValueInfo* info, void* at, char* out, std::size_t size);

class Overlay {
public:
    // Whether this build has the overlay (Dear ImGui was found at build time).
    static bool available();

    Overlay() = default;
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;
    ~Overlay();

    // Needs the window's GL context current. `shown` starts it visible.
    void init(SDL_Window* window, SDL_GLContext context, const char* glslVersion, bool shown);
    // F1 switches it on and off. True when the event is the overlay's, and so
    // not the game's: F1 itself, and while shown, what it wants of the mouse
    // or keyboard.
    bool handle(const SDL_Event& event);
    bool shown() const { return shown_; }
    // While shown and its window is under the pointer or a field has the
    // keyboard; the game then ignores the mouse or the keys.
    bool wantsMouse() const;
    bool wantsKeyboard() const;
    // Draws over the current framebuffer when shown; `stepSeconds` is the
    // game step the frame ran, `drawn` what the renderer drew in it.
    void draw(float stepSeconds, const RenderStats& drawn);

private:
    void shutdown();
    void treeNode(SceneObject& object);
    bool ready_ = false, sdlReady_ = false, shown_ = false;
    // The last frames' wall-clock times, for a steady reading.
    static constexpr int kFrames = 60;
    float frameMs_[kFrames] = {};
    int frameAt_ = 0;
    std::uint64_t lastCounter_ = 0;
    Ref<SceneObject> selected_;  // empty once the object is gone
};

}  // namespace engine::desktop
