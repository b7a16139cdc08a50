// The subtitle line under the patient: writes a sentence out letter by letter
// and, once it is fully shown, can hand the player the button that continues
// the scene (one of the buttons under ButtonEeventsParent).
#pragma once

#include <string>

#include "platform/Reflect.h"
#include "platform/UI.h"

class SubtitleManager : public Behaviour {
public:
    Ref<SceneObject> subtitle;  // the panel behind the line; kept for the scene data, not read
    Ref<Text> subtitleText;
    float wait = 0.5f;          // seconds of game time between two letters
    Ref<SceneObject> ButtonEeventsParent;
    int activeChildIndex = 0;
    bool IsButtonEventsAllowed = false;

    // Replaces whatever is being written with this sentence.
    void AddSubtitle(std::string sentance);
    void ClearSubtitle();
    void ChildIndexSet(int index) { activeChildIndex = index; }
    void ButtonEventsAllowed(bool allowed) { IsButtonEventsAllowed = allowed; }
    // Makes the button on child `index` live. The caller decides whether it
    // is allowed; this only closes the gate afterwards.
    void AssignEventToIndexObject(int index);

    static void reflect(Reflect<SubtitleManager>& r);

private:
    Task TimedSequence(std::string sentance);

    List<std::string> Arr;  // the sentence cut into reveal steps
};
