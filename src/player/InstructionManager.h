// The instruction line at the top of the screen ("pick up the scalpel"):
// written out letter by letter like a subtitle, without any button.
#pragma once

#include "player/TextReveal.h"

class InstructionManager : public LetterByLetterLine {
public:
    using Base = LetterByLetterLine;
    // Leaves the label with no text at all, as before the first instruction.
    void ResetInstrauction() { subtitleText->clearToAbsent(); }

    static void reflect(Reflect<InstructionManager>& r) {
        r.op("ResetInstrauction", &InstructionManager::ResetInstrauction);
    }
};
