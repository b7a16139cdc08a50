// Per-level scene objects: the game keeps one child per level, in level
// order, under a parent that the scene data names.
#pragma once

#include "platform/Reflect.h"

namespace surgery {

// The stored level, as the game manager's progress store gives it. A scene
// without a game manager is a scene-data fault.
int storedLevelIndex();

// Child `index` of `parent`. An empty parent reference, or an index that is
// negative or past the last child, is a scene-data fault that names them.
SceneObject& childAt(const Ref<SceneObject>& parent, int index);
SceneObject& childAt(SceneObject& parent, int index);

}  // namespace surgery
