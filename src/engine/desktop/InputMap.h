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

// "Mouse X" / "Mouse Y" are the mouse's motion in pixels a second times
// this, so a look that turns by its axis times the frame time turns the same
// angle per pixel at any frame rate: 0.1 degrees a pixel for a look of 100
// degrees a second per unit, as Mouselook turns by default.
inline constexpr float kLookUnitsPerPixelSecond = 0.001f;

// The look axis for `pixels` of motion over a frame of `frameSeconds`, times
// `sensitivity`; 0 for a frame of no time.
float lookAxis(float pixels, float frameSeconds, float sensitivity);

// The `mouseSensitivity` setting: how many times kLookUnitsPerPixelSecond a
// pixel a second gives, a number above 0 and at most 100. False, with the
// reason, for anything else.
inline constexpr float kMaxMouseSensitivity = 100;
bool parseMouseSensitivity(std::string_view text, float& out, std::string& why);

KeyCode keyCodeFor(SDL_Keycode key);

// The keys held now, by key code, from SDL's keyboard state (by scancode,
// read through the current layout).
void heldKeys(const Uint8* keyboard, bool (&keys)[static_cast<int>(KeyCode::Count)]);

// Writes this frame's keyboard and mouse state into both sources through the
// bindings in force (engine/Bindings.h): `keys` by key code, `mouseButtons`
// SDL's button mask, `motionX`, `motionY` the mouse's motion since the last
// frame in pixels (y up) over `frameSeconds`, times `sensitivity`, its
// vertical turned over when `invertY` (the player's inverted look; the look
// keys keep their way). The look's keys add a whole unit each way to the
// mouse's look. While a control
// listens for a key (Controls::listen), the first key newly held is taken
// for it, and stays out of the input until it is released.
void mapDeviceInput(InputState& in, const bool (&keys)[static_cast<int>(KeyCode::Count)], Uint32 mouseButtons,
                    float motionX, float motionY, float frameSeconds, float sensitivity, bool invertY = false);

}  // namespace engine::desktop
