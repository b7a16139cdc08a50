#include "engine/desktop/InputMap.h"

#include <charconv>
#include <cmath>

#include "engine/Bindings.h"
#include "engine/Engine.h"

namespace engine::desktop {

bool parseMouseSensitivity(std::string_view text, float& out, std::string& why) {
    float v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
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
        const KeyCode k = keyCodeFor(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc)));
        if (k != KeyCode::None) keys[static_cast<int>(k)] = true;
    }
}

float lookAxis(float pixels, float frameSeconds, float sensitivity) {
    return frameSeconds > 0 ? pixels * kLookUnitsPerPixelSecond * sensitivity / frameSeconds : 0.f;
}

namespace {

template <std::size_t N>
bool anyHeld(const bool (&keys)[static_cast<int>(KeyCode::Count)], const KeyCode (&which)[N]) {
    for (KeyCode k : which)
        if (k != KeyCode::None && keys[static_cast<int>(k)]) return true;
    return false;
}

// One side's keys against the other's, within one step either way.
float keyAxis(const bool (&keys)[static_cast<int>(KeyCode::Count)], const KeyCode (&plus)[2], const KeyCode (&minus)[2]) {
    int v = 0;
    for (KeyCode k : plus) v += k != KeyCode::None && keys[static_cast<int>(k)];
    for (KeyCode k : minus) v -= k != KeyCode::None && keys[static_cast<int>(k)];
    return v > 0 ? 1.f : v < 0 ? -1.f : 0.f;
}

}  // namespace

void mapDeviceInput(InputState& in, const bool (&keys)[static_cast<int>(KeyCode::Count)], Uint32 mouseButtons,
                    float motionX, float motionY, float frameSeconds, float sensitivity) {
    for (int k = 0; k < InputSource::kKeys; ++k) in.keys[k] = keys[k];
    const bool mouse[3] = {(mouseButtons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0,
                           (mouseButtons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0,
                           (mouseButtons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0};
    for (int a = 0; a < kActionCount; ++a) {
        const Binding& b = binding(static_cast<Action>(a));
        const ActionInputs& names = inputsOf(b.action);
        for (InputSource* s : {static_cast<InputSource*>(&in), &in.touch}) {
            if (!names.button.empty()) {
                s->setButton(names.button, anyHeld(keys, b.keys) || (b.mouseButton >= 0 && b.mouseButton < 3 && mouse[b.mouseButton]));
            } else if (b.mouseMotion) {
                s->setAxis(names.x, lookAxis(motionX, frameSeconds, sensitivity));
                s->setAxis(names.y, lookAxis(motionY, frameSeconds, sensitivity));
            } else {
                s->setAxis(names.x, keyAxis(keys, b.right, b.left));
                s->setAxis(names.y, keyAxis(keys, b.up, b.down));
            }
        }
    }
    for (InputSource* s : {static_cast<InputSource*>(&in), &in.touch}) {
        s->mouse[0] = mouse[0];
        s->mouse[1] = mouse[1];
    }
    in.mouse[2] = mouse[2];
    for (int k = 0; k < InputSource::kKeys; ++k) in.touch.keys[k] = in.keys[k];
}

}  // namespace engine::desktop
