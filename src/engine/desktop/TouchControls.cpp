/*
 * Turns one held pointer into a joystick, a look drag or a jump. On a press, step() picks the
 * control that owns the pointer and keeps it until release, wherever the pointer goes; feed() then
 * writes that control's values to the input layer, so it belongs after step() in a frame. Drawing
 * and hit testing share layout(), with y growing upwards from the window's bottom edge.
 */
#include "engine/desktop/TouchControls.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/desktop/InputMap.h"

namespace engine::desktop {
namespace {

// Reference units from the window's bottom corners.
constexpr float kStickCentre = 170, kStickRadius = 110, kJumpCentre = 150, kJumpHalf = 70;

}  // namespace

TouchControls::Places TouchControls::layout(const Canvas& canvas) {
    const float k = canvas.scale;
    Places p;
    p.centre = {kStickCentre * k, kStickCentre * k};
    p.radius = kStickRadius * k;
    p.stick = {p.centre.x - p.radius, p.centre.y - p.radius, p.centre.x + p.radius, p.centre.y + p.radius};
    // At scale 1 and width 1280 the centre is at x 1130, so the button spans 1060..1200 across and
    // 80..220 up.
    const Vec2 jump{canvas.width - kJumpCentre * k, kJumpCentre * k};
    p.jump = {jump.x - kJumpHalf * k, jump.y - kJumpHalf * k, jump.x + kJumpHalf * k, jump.y + kJumpHalf * k};
    p.look = {canvas.width * 0.5f, 0, canvas.width, canvas.height};
    return p;
}

bool TouchControls::step(Vec2 p, bool down, bool pressed, bool overWidget, const Canvas& canvas) {
    if (!shown || !down) {
        grab_ = Grab::None;
        stick_ = drag_ = {};
        return false;
    }
    const Places at = layout(canvas);
    if (pressed) {
        // The jump button lies inside the look half, so it has to be tested first.
        if (at.stick.contains(p)) grab_ = Grab::Stick;
        else if (at.jump.contains(p)) grab_ = Grab::Jump;
        else if (at.look.contains(p) && !overWidget) grab_ = Grab::Look;
        else grab_ = Grab::None;
        last_ = p;
    }
    drag_ = {};
    if (grab_ == Grab::Stick) {
        Vec2 d{(p.x - at.centre.x) / at.radius, (p.y - at.centre.y) / at.radius};
        // Past the base's edge the stick stays full in that direction.
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        if (length > 1) d = {d.x / length, d.y / length};
        stick_ = d;
    } else if (grab_ == Grab::Look) {
        drag_ = {p.x - last_.x, p.y - last_.y};
        last_ = p;
    }
    return grab_ != Grab::None;
}

Vec2 TouchControls::knob(const Canvas& canvas) const {
    const Places at = layout(canvas);
    return {at.centre.x + stick_.x * at.radius, at.centre.y + stick_.y * at.radius};
}

void TouchControls::feed(InputSource& touch, float frameSeconds, float sensitivity, bool invertY) {
    // The owner at the last feed: after a release it gets one more write, of zeros or button up,
    // and then the layer is left alone.
    const Grab was = fed_;
    fed_ = grab_;
    if (grab_ == Grab::Stick || was == Grab::Stick) {
        touch.setAxis("Horizontal", stick_.x);
        touch.setAxis("Vertical", stick_.y);
    }
    if (grab_ == Grab::Look || was == Grab::Look) {
        touch.setAxis("Mouse X", lookAxis(drag_.x, frameSeconds, sensitivity));
        touch.setAxis("Mouse Y", lookAxis(invertY ? -drag_.y : drag_.y, frameSeconds, sensitivity));
    }
    if (grab_ == Grab::Jump || was == Grab::Jump) touch.setButton("Jump", grab_ == Grab::Jump);
}

}  // namespace engine::desktop
