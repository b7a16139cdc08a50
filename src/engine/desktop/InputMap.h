// Keyboard and mouse, as the game's two input sources see them. The keys and
// buttons feed the device input and the touch layer alike, so a behaviour
// walks, looks and uses the hands whichever source it reads.
#pragma once

#include <SDL.h>

#include "platform/Input.h"

namespace engine {
struct InputState;
}

namespace engine::desktop {

// "Mouse X" / "Mouse Y" per pixel of motion in one frame.
inline constexpr float kMouseUnitsPerPixel = 0.1f;

KeyCode keyCodeFor(SDL_Keycode key);

// The keys held now, by key code, from SDL's keyboard state (by scancode,
// read through the current layout).
void heldKeys(const Uint8* keyboard, bool (&keys)[static_cast<int>(KeyCode::Count)]);

// Writes this frame's keyboard and mouse state into both sources: `keys` by
// key code, `mouseButtons` SDL's button mask, `motionX`, `motionY` the
// mouse's motion since the last frame in pixels (y up).
void mapDeviceInput(InputState& in, const bool (&keys)[static_cast<int>(KeyCode::Count)], Uint32 mouseButtons,
                    float motionX, float motionY, float sensitivity);

}  // namespace engine::desktop
