// Per-level object lookups shared by the surgery behaviours.
#include "surgery/LevelObjects.h"

#include <string>

#include "core/GameManager.h"
#include "core/SaveManager.h"

namespace surgery {

int storedLevelIndex() { return GameManager::Instance()->SaveInstance()->GetCurrentLevelIndex(); }

SceneObject& childAt(const Ref<SceneObject>& parent, int index) {
    // Resolved through the caller's field, so a fault names that field.
    return childAt(*parent, index);
}

SceneObject& childAt(SceneObject& parent, int index) {
    // A negative index would otherwise read as a huge one in the message.
    if (index < 0)
        throw SceneFault{SceneFault::Kind::IndexOutOfRange, nullptr,
                         "child index " + std::to_string(index) + " of \"" + parent.path() + "\""};
    return parent.child(static_cast<std::size_t>(index));
}

}  // namespace surgery
