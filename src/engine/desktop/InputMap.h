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

// Writes this frame's keyboard and mouse state into both sources:
// `motionX`, `motionY` the mouse's motion since the last frame in pixels
// (y up), `pointer` its position in pixels from the bottom-left corner.
void mapDeviceInput(InputState& in, const Uint8* keyboard, Uint32 mouseButtons, float motionX, float motionY,
                    float sensitivity);

}  // namespace engine::desktop
