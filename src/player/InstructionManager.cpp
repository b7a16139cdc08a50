// The instruction line: the same letter-by-letter write-out as subtitles.
#include "player/InstructionManager.h"

#include "player/TextReveal.h"

void InstructionManager::AddSubtitle(std::string sentance) {
    stopAllSequences();
    startSequence(TimedSequence(std::move(sentance)), "TimedSequence");
}

void InstructionManager::ClearSubtitle() { subtitleText->setText(""); }

void InstructionManager::ResetInstrauction() { subtitleText->clearToAbsent(); }

Task InstructionManager::TimedSequence(std::string sentance) {
    subtitleText->setText("");
    Arr = splitIntoRevealSteps(sentance);
    for (std::size_t i = 0; i < Arr.size(); ++i) {
        co_await ::wait(wait);
        // Appended to what the label holds now, so a prefix another script
        // wrote meanwhile stays in front.
        subtitleText->append(Arr[i]);
    }
}

void InstructionManager::reflect(Reflect<InstructionManager>& r) {
    r.field("subtitle", &InstructionManager::subtitle)
        .field("subtitleText", &InstructionManager::subtitleText)
        .field("Arr", &InstructionManager::Arr)
        .field("wait", &InstructionManager::wait);
    r.op("AddSubtitle", &InstructionManager::AddSubtitle)
        .op("ClearSubtitle", &InstructionManager::ClearSubtitle)
        .op("ResetInstrauction", &InstructionManager::ResetInstrauction);
}
