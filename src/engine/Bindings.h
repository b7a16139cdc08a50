// The keys and mouse controls behind the player's actions: one row per
// action, what feeds its named inputs (platform/Input.h) and what the player
// is told to press. The window maps its keyboard and mouse through this
// table, and Input::bindingName answers from it on every back-end, so a name
// on screen is always the control that works, headless too.
#pragma once

#include <string_view>

#include "platform/Input.h"

namespace engine {

struct Binding {
    Action action;
    std::string_view name;  // what the player is told to press
    // An axis pair's keys: each held key of a side pushes its axis one step
    // that way, within -1..1.
    KeyCode right[2] = {}, left[2] = {}, up[2] = {}, down[2] = {};
    KeyCode keys[2] = {};      // a button held by any of these keys
    int mouseButton = -1;      // a button held by this mouse button (0 the left), -1 none
    bool mouseMotion = false;  // an axis pair fed by the mouse's motion
};

// The row of the action.
const Binding& binding(Action action);

}  // namespace engine
