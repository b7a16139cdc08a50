// The keys behind the player's actions, which the player can change. The walk
// and the look are four controls each, one a direction; jump, guide and pause
// one each. Every control holds up to two keys, and a key belongs to one
// control at most. The mouse's motion always looks and its left button always
// guides, beside any keys. The bindings are saved with the player's settings
// (platform/PlayerSettings.h) and are in force at once: what the screen names
// (Input::bindingName) follows them.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Input.h"

enum class Control {
    WalkForward, WalkBack, WalkLeft, WalkRight,
    LookUp, LookDown, LookLeft, LookRight,
    Jump, Guide, Pause
};
inline constexpr int kControlCount = 11;
inline constexpr int kKeysPerControl = 2;

namespace Controls {

// "walkForward", "jump": the control's name in the settings file and in an
// input file's `binding` line.
std::string_view name(Control control);
// "walk forward", "jump": what the player reads.
std::string_view label(Control control);
// The control for a name(); false when there is none.
bool fromName(std::string_view name, Control& control);

// The key in slot `slot` (0 or 1) of the control; KeyCode::None when empty.
KeyCode key(Control control, int slot);
// Puts `key` in the slot; KeyCode::None empties it. A key another slot holds
// (of this control or another) is refused: false, and `*holder` is the
// control that holds it. Saved at once.
bool bind(Control control, int slot, KeyCode key, Control* holder = nullptr);
// Every control back to the keys it came with. Saved at once.
void restoreDefaults();
// Moves on with every change to the bindings, so whatever names keys can tell
// when to say them again.
std::uint32_t version();

// What the player reads for a key: "W", "Space", "Esc", "Up", "1"; "" for
// KeyCode::None.
std::string_view keyLabel(KeyCode key);

// Asking the player for a key: after listen(), the next key to go down is
// taken for the asker alone: it feeds no action and no key query sees it (in
// the window, until it is released). In an input file that is the next
// `key-down`.
void listen();
void stopListening();
bool listening();
// The key taken since listen(), once; KeyCode::None until one comes.
KeyCode heard();

}  // namespace Controls
