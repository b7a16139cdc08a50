// Keyboard and mouse, as the game's two input sources see them. The keys and
// buttons feed the device input and the touch layer alike, so a behaviour
// walks, looks and uses the hands whichever source it reads.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

#include "platform/Input.h"

namespace engine {
struct InputState;
}

namespace engine::desktop {

// "Mouse X" / "Mouse Y" per pixel of motion in one frame.
inline constexpr float kMouseUnitsPerPixel = 0.1f;

// The `mouseSensitivity` setting: how many times kMouseUnitsPerPixel one
// pixel of motion gives, a number above 0 and at most 100. False, with the
// reason, for anything else.
inline constexpr float kMaxMouseSensitivity = 100;
bool parseMouseSensitivity(std::string_view text, float& out, std::string& why);

KeyCode keyCodeFor(SDL_Keycode key);

// The keys held now, by key code, from SDL's keyboard state (by scancode,
// read through the current layout).
void heldKeys(const Uint8* keyboard, bool (&keys)[static_cast<int>(KeyCode::Count)]);

// Writes this frame's keyboard and mouse state into both sources: `keys` by
// key code, `mouseButtons` SDL's button mask, `motionX`, `motionY` the
// mouse's motion since the last frame in pixels (y up), times `sensitivity`.
void mapDeviceInput(InputState& in, const bool (&keys)[static_cast<int>(KeyCode::Count)], Uint32 mouseButtons,
                    float motionX, float motionY, float sensitivity);

}  // namespace engine::desktop
