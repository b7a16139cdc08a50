// Opening the patient's chest step by step. The caster holds the chest's
// colliders in opening order; each carries a ChestOpenEvents that the ray
// interactions call when they touch it. Step k opens blend shape k of the
// chest's mesh fully, removes collider k and brings up collider k + 1; the
// last step leaves its collider and fires the completion, once.
#pragma once

#include "platform/Blend.h"
#include "platform/Reflect.h"

class ChestCaster : public Behaviour {
public:
    List<Ref<SceneObject>> chestcollider;
    int colliderIndex = 0;  // the step under way
    SceneEvent chestOpenEventComplete;

    // Fires chestOpenEventComplete the first time only.
    void Cheastcomplete();

    bool completed() const { return isdone; }

    static void reflect(Reflect<ChestCaster>& r);

private:
    bool isdone = false;
};

class ChestOpenEvents : public Behaviour {
public:
    Ref<ChestCaster> chestCaster;
    Ref<SkinnedMeshRenderer> PlayerskinnedMeshRenderer;
    bool calledOnce = true;  // true while this step is still to be used

    // One step of the chest; every later call on this collider does nothing.
    void Destroy();

    static void reflect(Reflect<ChestOpenEvents>& r);
};
