/*
 * Turns SDL's keyboard and mouse state into the axes, buttons and keys of the game's two input
 * sources. heldKeys() reduces the scancode array to flags by key code, and mapDeviceInput() passes
 * those through the key bindings, adds the mouse's look from lookAxis() and writes the result to
 * both sources. The sensitivity it scales by is a number of the kind parseMouseSensitivity()
 * accepts.
 */
#include "engine/desktop/InputMap.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/Bindings.h"
#include "engine/Engine.h"

namespace engine::desktop {

bool parseMouseSensitivity(std::string_view text, float& out, std::string& why) {
    float v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used up, so "2x" is refused; from_chars also reads "inf" and "nan",
    // which the finite test turns away. `out` keeps its old value on every failure.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) {
        why = "\"" + std::string(text) + "\" is not a number";
        return false;
    }
    if (v <= 0 || v > kMaxMouseSensitivity) {
        why = "\"" + std::string(text) + "\" is not above 0 and at most 100";
        return false;
    }
    out = v;
    return true;
}

KeyCode keyCodeFor(SDL_Keycode key) {
    // Letters and digits are mapped by offset, which relies on KeyCode listing A to Z and Alpha0
    // to Alpha9 without gaps, as SDL's codes do.
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + static_cast<int>(key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + static_cast<int>(key - SDLK_0));
    switch (key) {
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_RETURN: return KeyCode::Return;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_BACKQUOTE: return KeyCode::BackQuote;
        default: return KeyCode::None;
    }
}

void heldKeys(const Uint8* keyboard, bool (&keys)[static_cast<int>(KeyCode::Count)]) {
    for (bool& k : keys) k = false;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        if (!keyboard[sc]) continue;
        // Going through the layout makes a binding follow the key's letter, not its place on the
        // board. Scancodes that give the same key code share one flag, held while either is down.
        const KeyCode k = keyCodeFor(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc)));
        if (k != KeyCode::None) keys[static_cast<int>(k)] = true;
    }
}

float lookAxis(float pixels, float frameSeconds, float sensitivity) {
    // Dividing by the frame time cancels a caller's later multiplication by it: 10 pixels in 0.02
    // s at sensitivity 1 give 0.5, and 0.5 * 0.02 is again 10 * 0.001.
    return frameSeconds > 0 ? pixels * kLookUnitsPerPixelSecond * sensitivity / frameSeconds : 0.f;
}

void mapDeviceInput(InputState& in, const bool (&held)[static_cast<int>(KeyCode::Count)], Uint32 mouseButtons,
                    float motionX, float motionY, float frameSeconds, float sensitivity, bool invertY) {
    // A key the controls panel asked for is its alone, until it is let go.
    bool keys[static_cast<int>(KeyCode::Count)];
    // `held` is const, so hearHeldKeys() works on a copy; everything below must read `keys`, or a
    // key kept for the controls panel would reach the game.
    std::copy(std::begin(held), std::end(held), keys);
    hearHeldKeys(in, keys);
    for (int k = 0; k < InputSource::kKeys; ++k) in.keys[k] = keys[k];
    const bool mouse[3] = {(mouseButtons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0,
                           (mouseButtons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0,
                           (mouseButtons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0};
    const Bindings& b = Engine::current().app().player.values.bindings;
    using C = Control;
    const float walkX = keyAxis(b, keys, C::WalkRight, C::WalkLeft), walkY = keyAxis(b, keys, C::WalkForward, C::WalkBack);
    const float lookX = lookAxis(motionX, frameSeconds, sensitivity) + keyAxis(b, keys, C::LookRight, C::LookLeft);
    // Only the mouse's motion is negated, before the look keys are added.
    const float lookY =
        lookAxis(invertY ? -motionY : motionY, frameSeconds, sensitivity) + keyAxis(b, keys, C::LookUp, C::LookDown);
    const bool jump = anyKeyHeld(b, keys, C::Jump), pause = anyKeyHeld(b, keys, C::Pause);
    // The left mouse button acts as Guide whatever the bindings say, and is also reported as mouse
    // button 0.
    const bool guide = anyKeyHeld(b, keys, C::Guide) || mouse[0];
    for (InputSource* s : {static_cast<InputSource*>(&in), &in.touch}) {
        s->setAxis(inputsOf(Action::Walk).x, walkX);
        s->setAxis(inputsOf(Action::Walk).y, walkY);
        s->setAxis(inputsOf(Action::Look).x, lookX);
        s->setAxis(inputsOf(Action::Look).y, lookY);
        s->setButton(inputsOf(Action::Jump).button, jump);
        s->setButton(inputsOf(Action::Guide).button, guide);
        s->setButton(inputsOf(Action::Pause).button, pause);
        s->mouse[0] = mouse[0];
        s->mouse[1] = mouse[1];
    }
    // The middle button goes to the device source alone, unlike the two set in the loop.
    in.mouse[2] = mouse[2];
    for (int k = 0; k < InputSource::kKeys; ++k) in.touch.keys[k] = in.keys[k];
}

}  // namespace engine::desktop
