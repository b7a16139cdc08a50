/*
 * Turns anchors, pivots and offsets into window-pixel rectangles and answers pointer questions
 * from them. `canvasFor` fixes the scale; `layoutRect` works each rectangle out afresh from its
 * ancestors. `widgetAt` tests those rectangles and `buttonAt` climbs from its answer, while the
 * drop-down and slider functions start from a rectangle already laid out.
 */
#include "engine/desktop/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "platform/PlayerSettings.h"
#include "platform/Render.h"
#include "platform/UI.h"

namespace engine::desktop {

Canvas canvasFor(int widthPixels, int heightPixels) {
    Canvas c;
    // A size of zero or less counts as 1, which keeps the scale above zero. A 1920 by 1080 window
    // gives sqrt(1.5 * 1.5) = 1.5.
    c.width = static_cast<float>(widthPixels > 0 ? widthPixels : 1);
    c.height = static_cast<float>(heightPixels > 0 ? heightPixels : 1);
    c.scale = std::sqrt((c.width / kReferenceWidth) * (c.height / kReferenceHeight));
    if (Engine::hasCurrent()) c.textScale = PlayerSettings::textScale(PlayerSettings::textSize());
    return c;
}

bool layoutRect(const SceneObject& object, const Canvas& canvas, ScreenRect& out) {
    Ref<RectTransform> rt = object.getComponent<RectTransform>();
    if (!rt) return false;
    ScreenRect parent{0, 0, canvas.width, canvas.height};
    // The recursion places an ancestor inside its own ancestors first. One without a layout
    // returns false before writing, so the window's rectangle stands until a call succeeds.
    for (SceneObject* p = object.parent(); p; p = p->parent())
        if (layoutRect(*p, canvas, parent)) break;
    const float pw = parent.x1 - parent.x0, ph = parent.y1 - parent.y0;
    const float ax0 = parent.x0 + rt->anchorMin.x * pw, ax1 = parent.x0 + rt->anchorMax.x * pw;
    const float ay0 = parent.y0 + rt->anchorMin.y * ph, ay1 = parent.y0 + rt->anchorMax.y * ph;
    const float w = ax1 - ax0 + rt->sizeDelta.x * canvas.scale;
    const float h = ay1 - ay0 + rt->sizeDelta.y * canvas.scale;
    // With anchors and pivot at 0.5, no offset and a sizeDelta 200 wide at scale 1, a 1280 window
    // puts px at 640 and the sides at 540 and 740.
    const float px = ax0 + (ax1 - ax0) * rt->pivot.x + rt->anchoredPosition.x * canvas.scale;
    const float py = ay0 + (ay1 - ay0) * rt->pivot.y + rt->anchoredPosition.y * canvas.scale;
    out.x0 = px - w * rt->pivot.x;
    out.y0 = py - h * rt->pivot.y;
    out.x1 = out.x0 + w;
    out.y1 = out.y0 + h;
    return true;
}

namespace {
bool isWidget(const SceneObject& o) {
    return o.getComponent<Image>() || o.getComponent<Button>() || o.getComponent<Slider>() ||
           o.getComponent<Dropdown>();
}
}  // namespace

SceneObject* widgetAt(Vec2 pixel, const Canvas& canvas) {
    SceneObject* top = nullptr;
    ScreenRect r{0, 0, canvas.width, canvas.height};
    // Off the window there is nothing to press, whatever is laid out there.
    if (!r.contains(pixel)) return nullptr;
    for (SceneObject* o : Engine::current().objects()) {
        if (!o->activeInHierarchy() || o->destroyQueued() || !isWidget(*o)) continue;
        if (layoutRect(*o, canvas, r) && r.contains(pixel)) top = o;
    }
    return top;
}

Button* buttonAt(Vec2 pixel, const Canvas& canvas) {
    // Only the topmost widget's ancestors are tried: an image with no button above it in the tree
    // blocks a button drawn beneath it.
    for (SceneObject* o = widgetAt(pixel, canvas); o; o = o->parent())
        if (Ref<Button> b = o->getComponent<Button>()) return b.get();
    return nullptr;
}

DropdownList dropdownList(const ScreenRect& field, int options, const Canvas& canvas) {
    DropdownList list;
    list.rows = options > 0 ? options : 0;
    list.rowHeight = field.y1 - field.y0;
    const float height = list.rowHeight * static_cast<float>(list.rows);
    const float roomBelow = field.y0, roomAbove = canvas.height - field.y1;
    // A field from y 100 to 130 with 5 options needs 150 but has 100 below, so in a 720 high
    // window the box spans 130 to 280.
    const bool above = height > roomBelow && (height <= roomAbove || roomAbove > roomBelow);
    list.box = above ? ScreenRect{field.x0, field.y1, field.x1, field.y1 + height}
                     : ScreenRect{field.x0, field.y0 - height, field.x1, field.y0};
    return list;
}

int DropdownList::rowAt(Vec2 p) const {
    if (rows == 0 || rowHeight <= 0 || !box.contains(p)) return -1;
    const int i = static_cast<int>((box.y1 - p.y) / rowHeight);
    // A point exactly on the bottom edge divides to `rows`, one past the last row.
    return std::clamp(i, 0, rows - 1);
}

float sliderValueAt(const Slider& slider, const ScreenRect& rect, Vec2 pixel) {
    const float width = rect.x1 - rect.x0;
    // A rectangle without width gives minValue instead of dividing by zero.
    const float t = width > 0 ? std::clamp((pixel.x - rect.x0) / width, 0.f, 1.f) : 0.f;
    return slider.minValue + t * (slider.maxValue - slider.minValue);
}

}  // namespace engine::desktop
