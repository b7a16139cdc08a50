/*
 * Turns the pointer's position and button state into widget actions, one step a frame. An open
 * list takes the step first and ends it; otherwise the widget under the pointer is found, a fresh
 * press is given to it, and a held slider follows. The list's drop-down and the slider are kept as
 * Refs and checked again in each step, so a widget that vanishes just ends the action. choose
 * plays its clicks through the same steps.
 */
#include "engine/desktop/Pointer.h"

#include "platform/Object.h"
#include "platform/UI.h"

namespace engine::desktop {

Dropdown* WidgetPointer::openDropdown() const {
    Dropdown* d = open_.get();
    if (d && d->isActiveAndEnabled()) return d;
    // Switched off or gone: the list is closed for good, not just hidden.
    open_ = {};
    return nullptr;
}

bool WidgetPointer::openList(const Canvas& canvas, DropdownList& list) {
    Dropdown* d = openDropdown();
    ScreenRect field;
    if (!d || !layoutRect(d->object(), canvas, field)) {
        open_ = {};
        return false;
    }
    list = dropdownList(field, static_cast<int>(d->options.size()), canvas);
    return true;
}

bool WidgetPointer::closeList() {
    const bool wasOpen = openDropdown() != nullptr;
    open_ = {};
    hoveredRow_ = -1;
    return wasOpen;
}

void WidgetPointer::step(Vec2 p, bool down, bool pressed, const Canvas& canvas) {
    if (!down) dragging_ = {};
    if (DropdownList list; openList(canvas, list)) {
        // The list covers everything under it; a press anywhere is its own.
        hoveredRow_ = list.rowAt(p);
        hovered_ = hoveredRow_ >= 0 ? nullptr : widgetAt(p, canvas);
        if (pressed) {
            // Fetched before closeList empties open_, since the option is set afterwards.
            Dropdown* d = openDropdown();
            const int row = hoveredRow_;
            closeList();
            // Closed first, so what the change event shows sees the list gone.
            if (row >= 0) {
                if (acts) acts->choosing(*d, row);
                d->setValue(row);
            }
        }
        held_ = nullptr;
        return;
    }
    hovered_ = widgetAt(p, canvas);
    if (pressed) {
        dragging_ = hovered_ ? hovered_->getComponent<Slider>() : Ref<Slider>();
        Ref<Dropdown> d = hovered_ ? hovered_->getComponent<Dropdown>() : Ref<Dropdown>();
        if (d && d->isActiveAndEnabled()) open_ = d;
        else if (Button* b = buttonAt(p, canvas)) {
            if (acts) acts->pressing(*b);
            const bool fired = b->click();
            if (acts) acts->pressed(fired);
        }
    }
    ScreenRect r;
    // Checked after the press, whose handlers may have switched the slider off. On the frame of
    // the press the slider already takes the value under the pointer.
    if (Slider* s = dragging_.get(); s && s->isActiveAndEnabled() && layoutRect(s->object(), canvas, r)) {
        const float v = sliderValueAt(*s, r, p);
        if (acts && v != s->value()) acts->sliding(*s, v);
        s->setValue(v);
    }
    held_ = down ? hovered_ : nullptr;
}

bool WidgetPointer::choose(Dropdown& dropdown, int option, const Canvas& canvas, std::string& why) {
    ScreenRect field;
    if (!layoutRect(dropdown.object(), canvas, field)) return why = "has no place on screen", false;
    if (!dropdown.isActiveAndEnabled()) return why = "is not live", false;
    if (widgetAt(field.centre(), canvas) != &dropdown.object()) return why = "is covered or off screen", false;
    if (option < 0 || static_cast<std::size_t>(option) >= dropdown.options.size())
        return why = "has no option " + std::to_string(option), false;
    // A list left open would take the first press as its own and close, and the drop-down would
    // not open. Each press is paired with a release, which leaves nothing held.
    closeList();
    step(field.centre(), true, true, canvas);
    step(field.centre(), false, false, canvas);
    DropdownList list;
    if (!openList(canvas, list)) return why = "does not open", false;
    const Vec2 at = list.row(option).centre();
    // A row outside the canvas cannot be clicked, so the list opened above is closed again before
    // failing.
    if (!ScreenRect{0, 0, canvas.width, canvas.height}.contains(at)) {
        closeList();
        return why = "option " + std::to_string(option) + " is off screen", false;
    }
    step(at, true, true, canvas);
    step(at, false, false, canvas);
    return true;
}

}  // namespace engine::desktop
