#include "engine/desktop/InputMap.h"

#include <charconv>
#include <cmath>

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

void mapDeviceInput(InputState& in, const bool (&keys)[static_cast<int>(KeyCode::Count)], Uint32 mouseButtons,
                    float motionX, float motionY, float sensitivity) {
    for (int k = 0; k < InputSource::kKeys; ++k) in.keys[k] = keys[k];
    auto held = [&](KeyCode k) { return in.keys[static_cast<int>(k)] ? 1.f : 0.f; };
    const float h = held(KeyCode::D) + held(KeyCode::RightArrow) - held(KeyCode::A) - held(KeyCode::LeftArrow);
    const float v = held(KeyCode::W) + held(KeyCode::UpArrow) - held(KeyCode::S) - held(KeyCode::DownArrow);
    const float horizontal = h > 1 ? 1 : h < -1 ? -1 : h, vertical = v > 1 ? 1 : v < -1 ? -1 : v;
    const float mx = motionX * kMouseUnitsPerPixel * sensitivity, my = motionY * kMouseUnitsPerPixel * sensitivity;
    const bool jump = in.keys[static_cast<int>(KeyCode::Space)];
    const bool left = mouseButtons & SDL_BUTTON(SDL_BUTTON_LEFT), right = mouseButtons & SDL_BUTTON(SDL_BUTTON_RIGHT);
    const bool middle = mouseButtons & SDL_BUTTON(SDL_BUTTON_MIDDLE);
    for (InputSource* s : {static_cast<InputSource*>(&in), &in.touch}) {
        s->setAxis("Horizontal", horizontal);
        s->setAxis("Vertical", vertical);
        s->setAxis("Mouse X", mx);
        s->setAxis("Mouse Y", my);
        s->setButton("Jump", jump);
        s->setButton("Fire1", left);
        s->mouse[0] = left;
        s->mouse[1] = right;
    }
    in.mouse[2] = middle;
    for (int k = 0; k < InputSource::kKeys; ++k) in.touch.keys[k] = in.keys[k];
}

}  // namespace engine::desktop
