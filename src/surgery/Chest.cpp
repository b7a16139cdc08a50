// The chest's opening steps and their completion.
#include "surgery/Chest.h"

void ChestCaster::Cheastcomplete() {
    if (isdone) return;
    chestOpenEventComplete.invoke();
    isdone = true;
}

void ChestCaster::reflect(Reflect<ChestCaster>& r) {
    r.field("chestcollider", &ChestCaster::chestcollider)
        .field("colliderIndex", &ChestCaster::colliderIndex)
        .atLeast(0)
        .field("chestOpenEventComplete", &ChestCaster::chestOpenEventComplete);
    r.op("Cheastcomplete", &ChestCaster::Cheastcomplete);
}

void ChestOpenEvents::Destroy() {
    // The rays touch the collider every frame they rest on it; only the
    // first touch counts.
    if (!calledOnce) return;
    ChestCaster& caster = *chestCaster;
    const int i = caster.colliderIndex;
    const int n = static_cast<int>(caster.chestcollider.size());
    calledOnce = false;
    PlayerskinnedMeshRenderer->setBlendShapeWeight(i, 100);
    if (i > n - 2) {
        // The last step: its collider stays where it is.
        caster.Cheastcomplete();
        return;
    }
    caster.colliderIndex = i + 1;
    caster.chestcollider[static_cast<std::size_t>(i) + 1]->setActive(true);
    World::destroy(object());
}

void ChestOpenEvents::reflect(Reflect<ChestOpenEvents>& r) {
    r.field("chestCaster", &ChestOpenEvents::chestCaster)
        .field("PlayerskinnedMeshRenderer", &ChestOpenEvents::PlayerskinnedMeshRenderer)
        .field("calledOnce", &ChestOpenEvents::calledOnce);
    r.op("Destroy", &ChestOpenEvents::Destroy);
}
