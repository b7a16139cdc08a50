// Shared steps of the cutting controllers.
#include "surgery/OperationSteps.h"

#include "platform/Input.h"
#include "player/EventWiring.h"

namespace surgery {

DelayTriggerEvent& delayTriggerOn(SceneObject& o, const void* where) {
    Ref<DelayTriggerEvent> trigger = o.getComponent<DelayTriggerEvent>();
    if (!trigger) throw SceneFault{SceneFault::Kind::Missing, where, "\"" + o.path() + "\" has no DelayTriggerEvent"};
    return *trigger;
}

void playClip(const Ref<AudioSource>& source, List<std::string>& clips, int index) {
    const std::string& clip = entryAt(clips, index);
    AudioSource& s = *source;
    // Same clip again (the usual case): no copy, so a cut costs no allocation.
    if (s.clip != clip) s.clip = clip;
    s.play();
}

Vec3 pointerAtHeightOf(const Ref<Camera>& camera, const SceneObject& tool) {
    const Vec2 pointer = Input::pointerPosition();
    return camera->screenToWorldPoint(Vec3{pointer.x, pointer.y, tool.position().y});
}

bool primaryHeld() { return Input::getButton("Fire1") || Input::getMouseButton(0); }

void moveToolTo(SceneObject& tool, Vec3 p) { tool.setPosition(Vec3{p.x, tool.position().y, p.z}); }

}  // namespace surgery
