// Where widgets sit in the window and which one the pointer is over. Pure
// arithmetic on the scene tree, shared by the drawing, the mouse and the
// input file's `press`, so all three agree on every rectangle.
#pragma once

#include "platform/Math.h"

class Button;
class Slider;
class SceneObject;

namespace engine::desktop {

inline constexpr float kReferenceWidth = 1280, kReferenceHeight = 720;

// The window in pixels and how many pixels one reference unit takes: the
// geometric mean of the width and height ratios, so a wider or taller window
// neither crops nor squashes the layout much.
struct Canvas {
    float width = kReferenceWidth, height = kReferenceHeight;
    float scale = 1;
    float textScale = 1;  // the player's text size (PlayerSettings::textScale)
};
// The window's canvas, with the text size of the player's settings in force.
Canvas canvasFor(int widthPixels, int heightPixels);

// The pixel size a label of `fontSize` reference units is drawn at: the
// layout's scale times the player's text size. Rectangles do not grow with
// it; a larger text wraps sooner within them.
inline float textPixels(float fontSize, const Canvas& canvas) { return fontSize * canvas.scale * canvas.textScale; }

// Window pixels, origin bottom-left.
struct ScreenRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool contains(Vec2 p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }
    Vec2 centre() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
};

// The object's rectangle, laid out inside its nearest ancestor's that has a
// layout (the window when none has). False when the object has no layout.
bool layoutRect(const SceneObject& object, const Canvas& canvas, ScreenRect& out);

// The topmost widget (image, button, slider or drop-down with a layout,
// active in the hierarchy) under the point: later objects draw over earlier
// ones. nullptr when the point is over no widget or outside the window.
SceneObject* widgetAt(Vec2 pixel, const Canvas& canvas);

// The button a click at `pixel` presses: the topmost widget's own button, or
// the nearest one above it in the tree. nullptr when none.
Button* buttonAt(Vec2 pixel, const Canvas& canvas);

// The open list of a drop-down laid out at `field`: one row per option, each
// as tall as the field and as wide, option 0 at the top. It opens below the
// field, or above it when only that side has room for every row (when
// neither has, the side with more room).
struct DropdownList {
    ScreenRect box;
    float rowHeight = 0;
    int rows = 0;
    ScreenRect row(int i) const {
        return {box.x0, box.y1 - rowHeight * static_cast<float>(i + 1), box.x1, box.y1 - rowHeight * static_cast<float>(i)};
    }
    // The row under the point, or -1.
    int rowAt(Vec2 p) const;
};
DropdownList dropdownList(const ScreenRect& field, int options, const Canvas& canvas);

// The value a slider laid out at `rect` takes with the pointer at `pixel`:
// its range spread from the left edge to the right, clamped at both ends.
float sliderValueAt(const Slider& slider, const ScreenRect& rect, Vec2 pixel);

}  // namespace engine::desktop
