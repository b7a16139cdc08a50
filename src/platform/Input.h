// Player input, from two sources the game keeps apart:
//   Input::       the device: named axes and buttons, keys, the pointer
//   TouchInput::  the on-screen touch controls: their own axes and buttons,
//                 key presses and pointer buttons
// A behaviour reads the source its control belongs to; a value set on one is
// never seen through the other.
//
// "Down" and "Up" queries are true only on the frame the state changed.
#pragma once

#include <string_view>

#include "platform/Math.h"

enum class KeyCode {
    None, Space, Return, Escape, Backspace, Tab, LeftShift, RightShift, LeftControl, RightControl,
    LeftAlt, UpArrow, DownArrow, LeftArrow, RightArrow,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    BackQuote,  // the key left of 1 on a US layout: ` and ~
    Count
};

// "Space", "A", "Alpha1", "Escape", ...; KeyCode::None when unknown.
KeyCode keyCodeFromName(std::string_view name);
std::string_view keyCodeName(KeyCode key);

// What the player does with the controls. Each action is read through named
// inputs of both sources: a pair of axes, or one button. The back-end decides
// which keys and mouse controls feed them (its bindings) and names them
// (Input::bindingName), so what the screen tells the player follows what
// works.
enum class Action { Walk, Look, Jump, Guide, Pause };
inline constexpr int kActionCount = 5;

struct ActionInputs {
    std::string_view x, y;    // the axis pair of a walk or a look; empty for a button
    std::string_view button;  // the button of a one-press action; empty for an axis pair
};
inline constexpr ActionInputs kActionInputs[kActionCount] = {
    {"Horizontal", "Vertical", {}},  // Walk
    {"Mouse X", "Mouse Y", {}},      // Look
    {{}, {}, "Jump"},                // Jump
    {{}, {}, "Fire1"},               // Guide: steer the tool that follows the pointer
    {{}, {}, "Pause"},               // Pause
};
constexpr const ActionInputs& inputsOf(Action a) { return kActionInputs[static_cast<int>(a)]; }

namespace Input {
float getAxis(std::string_view name);  // "Horizontal", "Vertical"
bool getButton(std::string_view name); // "Fire1"
bool getButtonDown(std::string_view name);
bool getButtonUp(std::string_view name);
bool getKey(KeyCode key);
bool getKeyDown(KeyCode key);
bool getKeyUp(KeyCode key);
Vec2 pointerPosition();                 // pixels, origin bottom-left
bool getMouseButton(int button);        // 0 primary, 1 secondary, 2 middle
bool getMouseButtonDown(int button);
bool getMouseButtonUp(int button);
// What the player presses for the action, as the window binds it: "WASD",
// "mouse", "Space", "left button", "Esc". Every back-end answers the same, so
// an input file sees the window's names.
std::string_view bindingName(Action action);
}  // namespace Input

// The touch layer: a joystick, a look area and buttons drawn over the game.
namespace TouchInput {
inline constexpr int kPointerButtons = 2;  // 0 primary, 1 secondary
float getAxis(std::string_view name);      // "Horizontal", "Vertical" in [-1, 1]; "Mouse X", "Mouse Y"
bool getButton(std::string_view name);     // "Jump"
bool getButtonDown(std::string_view name);
bool getButtonUp(std::string_view name);
bool getKey(KeyCode key);
bool getKeyDown(KeyCode key);
bool getKeyUp(KeyCode key);
bool getMouseButton(int button);
bool getMouseButtonDown(int button);
bool getMouseButtonUp(int button);
}  // namespace TouchInput
