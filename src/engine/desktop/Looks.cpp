/*
 * Picks a button's state from its flags, then its fill and sprite from the look for that state.
 * Both fall back on the normal look when the state's own look leaves the value out.
 */
#include "engine/desktop/Looks.h"

#include <algorithm>

#include "platform/Render.h"
#include "platform/UI.h"

namespace engine::desktop {
namespace {

// The reference points into the button, so it lasts no longer than the button does.
const ButtonLook& lookOf(const Button& b, ButtonState s) {
    switch (s) {
        case ButtonState::Hover: return b.hoverLook;
        case ButtonState::Pressed: return b.pressedLook;
        case ButtonState::Disabled: return b.disabledLook;
        case ButtonState::Normal: break;
    }
    return b.normalLook;
}

float shadeFor(ButtonState s) {
    switch (s) {
        case ButtonState::Hover: return 1.15f;
        case ButtonState::Pressed: return 0.7f;
        case ButtonState::Disabled: return 0.45f;
        case ButtonState::Normal: break;
    }
    return 1;
}

}  // namespace

ButtonState buttonState(const Button& button, bool hovered, bool held) {
    if (!button.interactable) return ButtonState::Disabled;
    if (held) return ButtonState::Pressed;
    return hovered ? ButtonState::Hover : ButtonState::Normal;
}

Color buttonFill(const Button& button, const Graphic* graphic, ButtonState state, bool overSprite) {
    // A state's own colour is used as it stands, without shading.
    if (const ButtonLook& look = lookOf(button, state); look.hasColor()) return look.color;
    const Color base = graphic ? graphic->color : overSprite ? Color{1, 1, 1, 1} : Color{0.25f, 0.45f, 0.75f, 1};
    // A normal look's colour is the base the other states shade.
    const Color from = button.normalLook.hasColor() ? button.normalLook.color : base;
    const float f = shadeFor(state);
    // Hover can push a channel past 1: 0.9 * 1.15 = 1.035 becomes 1. Alpha is left unshaded, so a
    // disabled button is dimmer but no more transparent.
    return {std::min(from.r * f, 1.f), std::min(from.g * f, 1.f), std::min(from.b * f, 1.f), from.a};
}

const std::string& buttonSprite(const Button& button, ButtonState state) {
    const ButtonLook& look = lookOf(button, state);
    // This too refers to a string inside the button.
    return look.sprite.empty() ? button.normalLook.sprite : look.sprite;
}

}  // namespace engine::desktop
