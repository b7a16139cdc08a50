// The instruction line at the top of the screen ("pick up the scalpel"):
// written out letter by letter like a subtitle, without any button.
#pragma once

#include <string>

#include "platform/Reflect.h"
#include "platform/UI.h"

class InstructionManager : public Behaviour {
public:
    Ref<SceneObject> subtitle;  // the panel behind the line; kept for the scene data, not read
    Ref<Text> subtitleText;
    float wait = 0.5f;          // seconds of game time between two letters

    // Replaces whatever is being written with this sentence.
    void AddSubtitle(std::string sentance);
    void ClearSubtitle();
    // Leaves the label with no text at all, as before the first instruction.
    void ResetInstrauction();

    static void reflect(Reflect<InstructionManager>& r);

private:
    Task TimedSequence(std::string sentance);

    List<std::string> Arr;  // the sentence cut into reveal steps
};
