// The reflected fields of the drawing components; the headless back-end only
// keeps them, the desktop one draws with them.
#include "platform/Render.h"

void Material::reflect(Reflect<Material>& r) {
    // The quoted names are the keys a scene file uses. Changing one breaks existing files, while
    // the C++ member can be renamed freely.
    r.field("baseColor", &Material::baseColor)
        .field("emissive", &Material::emissive)
        .field("texture", &Material::texture);
}

void MeshSize::reflect(Reflect<MeshSize>& r) { r.field("size", &MeshSize::size).field("center", &MeshSize::center); }

void Light::reflect(Reflect<Light>& r) {
    // Each atLeast applies to the field described just before it, so its place in the chain
    // matters: here intensity and range may not go below 0, while color has no such limit.
    r.field("type", &Light::type)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .atLeast(0)
        .field("range", &Light::range)
        .atLeast(0)
        .field("shadows", &Light::shadows);
}

void RectTransform::reflect(Reflect<RectTransform>& r) {
    r.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("sizeDelta", &RectTransform::sizeDelta)
        .field("anchoredPosition", &RectTransform::anchoredPosition);
}

void Graphic::reflect(Reflect<Graphic>& r) {
    r.field("color", &Graphic::color)
        .field("fontSize", &Graphic::fontSize)
        .atLeast(1)
        .field("alignment", &Graphic::alignment)
        .field("wrap", &Graphic::wrap)
        .field("fillMethod", &Graphic::fillMethod);
}
