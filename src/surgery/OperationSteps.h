// Pieces shared by the two cutting controllers: checked list entries, the
// follow-up object's delayed trigger, the controller's sounds and the tool
// that follows the pointer.
#pragma once

#include <string>

#include "platform/Audio.h"
#include "platform/Physics.h"
#include "platform/Reflect.h"

class DelayTriggerEvent;

namespace surgery {

// Entry `index` of a scene-data list; a negative index is named as written
// rather than as the huge unsigned number it would become.
template <class T>
T& entryAt(List<T>& list, int index) {
    if (index < 0)
        throw SceneFault{
            SceneFault::Kind::IndexOutOfRange, &list,
            "index " + std::to_string(index) + " is out of range (" + std::to_string(list.size()) + " entries)"};
    return list[static_cast<std::size_t>(index)];
}

// The DelayTriggerEvent on `o`. `where` is the field that named the object, so
// the fault line says which entry lacked it.
DelayTriggerEvent& delayTriggerOn(SceneObject& o, const void* where);

// Sets clip `index` of `clips` on `source` and plays it.
void playClip(const Ref<AudioSource>& source, List<std::string>& clips, int index);

// The pointer's world point at the tool's height, seen through `camera`.
Vec3 pointerAtHeightOf(const Ref<Camera>& camera, const SceneObject& tool);

// The primary button of the device: "Fire1", or pointer button 0, which a
// mouse or the first finger on the screen presses.
bool primaryHeld();

// The tool jumps to `p` in the horizontal plane, keeping its own height.
void moveToolTo(SceneObject& tool, Vec3 p);

}  // namespace surgery
