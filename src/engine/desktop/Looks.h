// The colours widgets are drawn in, from their state and scene data. Pure
// functions, so the tests check them without a window.
#pragma once

#include <string>

#include "platform/Color.h"

class Button;
class Graphic;

namespace engine::desktop {

enum class ButtonState { Normal, Hover, Pressed, Disabled };

// Not interactable wins over held, held over under the pointer.
ButtonState buttonState(const Button& button, bool hovered, bool held);

// The fill of a button in that state: the state's own colour when its look
// gives one, else the button's colour (its Graphic's, blue without one)
// shaded for the state: lighter under the pointer, darker held, dim when not
// interactable. Over a sprite, without a Graphic, the unshaded colour is
// white, so the picture keeps its own colours.
Color buttonFill(const Button& button, const Graphic* graphic, ButtonState state, bool overSprite);

// The state's sprite, else the normal look's; empty when neither has one.
const std::string& buttonSprite(const Button& button, ButtonState state);

}  // namespace engine::desktop
