// The primary pointer button over the widgets, whether the mouse or an input
// file moves it: a press clicks the button under it, holds a slider (its value
// then follows the pointer until release), or opens a drop-down. An open
// drop-down's list lies over every widget and takes the next press: on a row
// it chooses that option, anywhere else it closes the list unchanged. All of
// it goes through the one hit test of Layout.h. No GL, no SDL: the tests
// drive it directly.
#pragma once

#include <string>

#include "engine/desktop/Layout.h"
#include "platform/Handle.h"

class Button;
class Dropdown;
class Slider;

namespace engine::desktop {

// Told of what the pointer does to the widgets, for a recording of the run:
// a click before its handlers run (`pressing`) and whether it fired
// (`pressed`), a drop-down's option before it is set, a slider's value
// before it is set (only when it moves).
class WidgetActs {
public:
    virtual ~WidgetActs() = default;
    virtual void pressing(Button& button) = 0;
    virtual void pressed(bool fired) = 0;
    virtual void choosing(Dropdown& dropdown, int option) = 0;
    virtual void sliding(Slider& slider, float value) = 0;
};

class WidgetPointer {
public:
    // One frame of the button at `p`: `down` held now, `pressed` went down
    // this frame.
    void step(Vec2 p, bool down, bool pressed, const Canvas& canvas);
    // Closes an open list without a change (Escape). True when one was open.
    bool closeList();
    // Chooses `option` of the drop-down as a player would: a click at its
    // centre opens it, a click on the option's row chooses it, both through
    // the hit test. False, with the reason, when either click would miss.
    bool choose(Dropdown& dropdown, int option, const Canvas& canvas, std::string& why);

    // What the buttons' looks follow; compared, never followed.
    SceneObject* hovered() const { return hovered_; }
    SceneObject* held() const { return held_; }
    // The drop-down whose list is open (nullptr when none or gone) and the row
    // under the pointer (-1 when none).
    Dropdown* openDropdown() const;
    int hoveredRow() const { return openDropdown() ? hoveredRow_ : -1; }

    WidgetActs* acts = nullptr;  // none: nobody is told

private:
    // The open list's rows, false (and the list closed) when its drop-down
    // can no longer show one.
    bool openList(const Canvas& canvas, DropdownList& list);

    SceneObject* hovered_ = nullptr;
    SceneObject* held_ = nullptr;
    Ref<Slider> dragging_;
    mutable Ref<Dropdown> open_;
    int hoveredRow_ = -1;
};

}  // namespace engine::desktop
