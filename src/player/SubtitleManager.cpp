// The subtitle line and the button it unlocks.
#include "player/SubtitleManager.h"

#include "player/EventWiring.h"

void SubtitleManager::AssignEventToIndexObject(int index) {
    buttonEventsOnChild(ButtonEeventsParent, index).AssignEvents();
    // Closes the gate on a direct call from scene data too, so the next line written out makes no
    // button live until the gate is opened again.
    IsButtonEventsAllowed = false;
}

void SubtitleManager::reflect(Reflect<SubtitleManager>& r) {
    // The lower bound of -1 belongs to activeChildIndex, the field named just before it.
    r.field("ButtonEeventsParent", &SubtitleManager::ButtonEeventsParent)
        .field("activeChildIndex", &SubtitleManager::activeChildIndex)
        .atLeast(-1)
        .field("IsButtonEventsAllowed", &SubtitleManager::IsButtonEventsAllowed);
    r.op("ChildIndexSet", &SubtitleManager::ChildIndexSet)
        .op("ButtonEventsAllowed", &SubtitleManager::ButtonEventsAllowed)
        .op("AssignEventToIndexObject", &SubtitleManager::AssignEventToIndexObject);
}
