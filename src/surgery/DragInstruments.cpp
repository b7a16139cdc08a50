// Pointer-following instruments: one screen-to-world conversion and one ray
// cast per frame each.
#include "surgery/DragInstruments.h"

#include <algorithm>
#include <cstdint>

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Time.h"
#include "player/EventWiring.h"

namespace {

// The pointer at depth 0 through the main camera. The operating views use an
// orthographic camera, under which distinct pointer positions give distinct
// points at that depth.
Vec3 pointerInWorld() {
    Camera* camera = Camera::main();
    if (!camera) throw SceneFault{SceneFault::Kind::Missing, nullptr, "no active camera tagged \"MainCamera\""};
    const Vec2 pointer = Input::pointerPosition();
    return camera->screenToWorldPoint({pointer.x, pointer.y, 0});
}

// Covers three times the frame time's share of the remaining way; a slow
// frame (a third of a second or more) jumps all the way.
Vec3 glide(SceneObject& o, Vec3 target) {
    const float t = std::clamp(Time::deltaTime() * 3, 0.f, 1.f);
    const Vec3 from = o.position();
    const Vec3 to = from + (target - from) * t;
    o.setPosition(to);
    return to;
}

Vec3 down(const SceneObject& o) { return o.rotation() * Vec3{0, -1, 0}; }

}  // namespace

void DragInstrumentsScript::update() {
    if (!isAllowedToMove) return;
    SceneObject& self = object();
    const Vec3 p = pointerInWorld();
    const Vec3 target{std::clamp(p.x - tempX, -kHalfExtent, kHalfExtent), self.position().y,
                      std::clamp(p.z, -kHalfExtent, kHalfExtent)};
    mousePOsX = p.x;
    const Vec3 at = glide(self, target);
    const auto hit = Physics::raycast(at, down(self), kRayLength, static_cast<std::uint32_t>(detactablelayer));
    if (!hit) return;
    SceneObject& found = *hit->object;
    if (found.tag() == tagNameOther) {
        Log::info(found.tag());
        isAllowedToMove = false;
        Ref<ButtonEventsAssign> button = found.getComponent<ButtonEventsAssign>();
        // The target is whatever carries the tag, so the fault names that field.
        if (!button)
            throw SceneFault{SceneFault::Kind::Missing, &tagNameOther,
                             "\"" + found.path() + "\" has no ButtonEventsAssign"};
        button->AssignEvents();
    }
    Log::info(found.name());
}

void DragInstrumentsScript::reflect(Reflect<DragInstrumentsScript>& r) {
    r.field("moveDir", &DragInstrumentsScript::moveDir)
        .field("speed", &DragInstrumentsScript::speed)
        .field("detactablelayer", &DragInstrumentsScript::detactablelayer)
        .field("isAllowedToMove", &DragInstrumentsScript::isAllowedToMove)
        .field("tagNameOther", &DragInstrumentsScript::tagNameOther)
        .field("mousePOsX", &DragInstrumentsScript::mousePOsX)
        .field("tempX", &DragInstrumentsScript::tempX);
    r.op("inti", &DragInstrumentsScript::inti).op("DiierntailMouseXValue", &DragInstrumentsScript::DiierntailMouseXValue);
}

void MouseFollownew::update() {
    SceneObject& self = object();
    const Vec3 p = pointerInWorld();
    const Vec3 target{std::clamp(p.x, -kHalfExtent, kHalfExtent), self.position().y,
                      std::clamp(p.z, -kHalfExtent, kHalfExtent)};
    const Vec3 at = glide(self, target);
    if (const auto hit = Physics::raycast(at, down(self), kRayLength)) Log::info(hit->object->name());
}
