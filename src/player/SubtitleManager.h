// The subtitle line under the patient: writes a sentence out letter by letter
// and, once it is fully shown, can hand the player the button that continues
// the scene (one of the buttons under ButtonEeventsParent).
#pragma once

#include "player/TextReveal.h"

class SubtitleManager : public LetterByLetterLine {
public:
    using Base = LetterByLetterLine;
    Ref<SceneObject> ButtonEeventsParent;
    int activeChildIndex = 0;
    bool IsButtonEventsAllowed = false;

    void ChildIndexSet(int index) { activeChildIndex = index; }
    void ButtonEventsAllowed(bool allowed) { IsButtonEventsAllowed = allowed; }
    // Makes the button on child `index` live. The caller decides whether it
    // is allowed; this only closes the gate afterwards.
    void AssignEventToIndexObject(int index);

    static void reflect(Reflect<SubtitleManager>& r);

protected:
    // One subtitle makes at most one button live: the gate closes after it.
    void writtenOut() override {
        if (IsButtonEventsAllowed) AssignEventToIndexObject(activeChildIndex);
    }
};
