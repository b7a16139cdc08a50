// The on-screen touch controls, drawn in the window for mouse use: a joystick
// at the bottom left, a jump button at the bottom right and a look area over
// the rest of the right half. A press on the joystick or the jump button is
// theirs; a press in the look area is its own only where no widget lies under
// it, so the game's buttons stay reachable. While held, they feed the touch
// layer the player reads: the joystick "Horizontal" and "Vertical" (each
// within -1..1, full at the base's edge), the look area "Mouse X" and
// "Mouse Y" (as the mouse gives them: the pixels dragged over the frame's
// time, times a constant and the sensitivity), the jump button "Jump". No GL here: the renderer draws them
// from `layout`, and the tests drive `step` directly.
#pragma once

#include "engine/desktop/Layout.h"

namespace engine {
struct InputSource;
}

namespace engine::desktop {

class TouchControls {
public:
    enum class Grab { None, Stick, Jump, Look };

    // Where they sit in a window: anchored to its bottom corners in
    // reference units, so they keep their size as the layout does.
    struct Places {
        ScreenRect stick, jump, look;
        Vec2 centre;   // the joystick's rest
        float radius;  // the knob's full travel
    };
    static Places layout(const Canvas& canvas);

    bool shown = false;

    // One frame of the primary button at `p`: `down` held now, `pressed` went
    // down this frame, `overWidget` a widget lies under it. True while the
    // controls hold the button: the widgets must not take that press.
    bool step(Vec2 p, bool down, bool pressed, bool overWidget, const Canvas& canvas);
    // Writes into the touch layer what the controls hold, over what else put
    // there; on the frame a control lets go, its values go back to rest, and
    // otherwise the layer is left alone. A drag over a frame of
    // `frameSeconds` looks as the mouse's motion does (upside down with
    // `invertY`, as the player's inverted look turns the mouse's).
    void feed(InputSource& touch, float frameSeconds, float sensitivity, bool invertY = false);

    Grab grab() const { return grab_; }
    Vec2 stick() const { return stick_; }  // the joystick's axes
    Vec2 knob(const Canvas& canvas) const;  // where its knob is drawn

private:
    Grab grab_ = Grab::None, fed_ = Grab::None;
    Vec2 stick_{}, last_{}, drag_{};
};

}  // namespace engine::desktop
