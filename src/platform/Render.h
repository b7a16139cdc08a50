// How things look when a window draws them: a mesh's material, the lights,
// and the place and look of a widget on screen. The headless back-end keeps
// these as plain data; the desktop back-end draws with them.
#pragma once

#include <string>

#include "platform/Color.h"
#include "platform/Reflect.h"

// The surface of the MeshRenderer on the same object.
class Material : public Behaviour {
public:
    Color baseColor{0.8f, 0.8f, 0.8f, 1};
    Color emissive{0, 0, 0, 1};  // added to the lit colour, unaffected by lights
    // An image file (PNG or JPEG, a path under the content root) multiplied
    // into the base colour through the mesh's texture coordinates; empty: none.
    std::string texture;
    static void reflect(Reflect<Material>& r);
};

// The drawn size and centre of the MeshRenderer on the same object, in the
// object's own space: a visual can match its collider's box without scaling
// the object, which would scale the collider with it.
class MeshSize : public Behaviour {
public:
    Vec3 size = Vec3::one();
    Vec3 center{};
    static void reflect(Reflect<MeshSize>& r);
};

class Light : public Behaviour {
public:
    enum class Kind { Directional, Point };
    // Directional lights shine along the object's forward axis; point lights
    // from its position, fading to nothing at `range`.
    Kind type = Kind::Directional;
    Color color{1, 1, 1, 1};
    float intensity = 1;
    float range = 10;
    // The first active light with this set casts the scene's one shadow.
    bool shadows = false;
    static void reflect(Reflect<Light>& r);
};

// Where a widget sits, in units of the 1280x720 reference screen, which is
// scaled to the window. The rectangle is laid out inside the parent's
// rectangle (the whole screen when the parent has none): the anchors pick
// corners as fractions of the parent (x, y; z unused), `sizeDelta` adds to
// the anchored span, `anchoredPosition` moves the pivot from the anchors'
// reference point, and the pivot is a fraction of the widget's own size.
// y grows upwards, as the pointer's does.
class RectTransform : public Behaviour {
public:
    Vec3 anchorMin{0.5f, 0.5f, 0};
    Vec3 anchorMax{0.5f, 0.5f, 0};
    Vec3 pivot{0.5f, 0.5f, 0};
    Vec3 sizeDelta{100, 100, 0};
    Vec3 anchoredPosition{};
    static void reflect(Reflect<RectTransform>& r);
};

// The look of a widget: its colour (the fill of an image, button or slider,
// the ink of a label) and, for labels, the type size and alignment.
class Graphic : public Behaviour {
public:
    enum class Align { Left, Center, Right };
    Color color{1, 1, 1, 1};
    float fontSize = 28;  // reference units
    Align alignment = Align::Center;
    bool wrap = true;
    // Fills of images: how a fill amount below 1 cuts the rectangle. Radial
    // sweeps clockwise from twelve o'clock round the rectangle's centre.
    enum class Fill { Horizontal, Vertical, Radial };
    Fill fillMethod = Fill::Horizontal;
    static void reflect(Reflect<Graphic>& r);
};
