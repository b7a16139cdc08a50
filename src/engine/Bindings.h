// The keys behind the player's actions (platform/Controls.h): the table of
// controls and the keys each holds, what feeds each action's named inputs
// (platform/Input.h) from the keys held, and what the player is told to
// press. The window maps its keyboard and mouse through the table, an input
// file's `key-down` lines go through it too, and Input::bindingName answers
// from it on every back-end, so a name on screen is always the control that
// works, headless too.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Controls.h"
#include "platform/Input.h"

namespace engine {

struct InputSource;
struct InputState;

struct Bindings {
    KeyCode keys[kControlCount][kKeysPerControl] = {};

    KeyCode& at(Control c, int slot) { return keys[static_cast<int>(c)][slot]; }
    KeyCode at(Control c, int slot) const { return keys[static_cast<int>(c)][slot]; }
    bool operator==(const Bindings&) const = default;
};

// W/A/S/D and the arrows walk, the mouse looks, Space jumps, the left button
// guides, Escape pauses.
const Bindings& defaultBindings();

// The control that holds `key` (other than slot `slot` of `except`, when
// given); false when none does.
bool holderOf(const Bindings& b, KeyCode key, Control& holder, const Control* except = nullptr, int slot = -1);
// A key held by two slots: false when every key is held once at most.
bool firstDuplicate(const Bindings& b, KeyCode& key, Control& first, Control& second);

using HeldKeys = bool[static_cast<int>(KeyCode::Count)];

// The action a control feeds and the named input it drives: an axis of the
// action's pair (+1 or -1 along it) or its button.
struct ControlInput {
    Action action;
    std::string_view input;  // the axis or the button
    float sign;              // 0 for a button
};
ControlInput inputOf(Control c);

// +1 while a key of `plus` is held, -1 while one of `minus` is, 0 while both
// or neither.
float keyAxis(const Bindings& b, const HeldKeys& keys, Control plus, Control minus);
bool anyKeyHeld(const Bindings& b, const HeldKeys& keys, Control c);

// An input file's key went down or up: the input of the control that holds
// it follows the device's held keys, in both sources (as the window's keys
// feed both). Nothing when no control holds it.
void feedKeyAction(InputState& in, const Bindings& b, KeyCode key);

// What the player is told to press for each action, from the keys in force:
// "WASD" (four one-letter keys) or "Up/Left/Down/Right" for a walk, "mouse"
// (or "mouse or IJKL") for the look, "left button" (or "left button or G")
// for the guide, the first key's label for the rest; "" when a button action
// has no key.
void nameActions(const Bindings& b, std::string (&names)[kActionCount]);

// ---- Listening for a key ---------------------------------------------------------

// A key-down from an input file while a control listens: taken (true), and
// not to be held.
bool hearFileKey(InputState& in, KeyCode key);
// The window's keys held now: while a control listens, the first key newly
// held is taken; a key taken stays out of `keys` until it is released.
void hearHeldKeys(InputState& in, HeldKeys& keys);

}  // namespace engine
