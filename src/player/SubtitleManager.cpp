// The subtitle line: letter-by-letter write-out and the button it unlocks.
#include "player/SubtitleManager.h"

#include "player/EventWiring.h"
#include "player/TextReveal.h"

void SubtitleManager::AddSubtitle(std::string sentance) {
    // A new line wins: the old write-out is dropped, and with it the button it
    // would have made live at its end.
    stopAllSequences();
    startSequence(TimedSequence(std::move(sentance)), "TimedSequence");
}

void SubtitleManager::ClearSubtitle() { subtitleText->setText(""); }

void SubtitleManager::AssignEventToIndexObject(int index) {
    buttonEventsOnChild(ButtonEeventsParent, index).AssignEvents();
    IsButtonEventsAllowed = false;
}

Task SubtitleManager::TimedSequence(std::string sentance) {
    subtitleText->setText("");
    Arr = splitIntoRevealSteps(sentance);
    for (std::size_t i = 0; i < Arr.size(); ++i) {
        co_await ::wait(wait);
        // Appended to what the label holds now, so a prefix another script
        // wrote meanwhile stays in front.
        subtitleText->append(Arr[i]);
    }
    if (IsButtonEventsAllowed) AssignEventToIndexObject(activeChildIndex);
}

void SubtitleManager::reflect(Reflect<SubtitleManager>& r) {
    r.field("subtitle", &SubtitleManager::subtitle)
        .field("subtitleText", &SubtitleManager::subtitleText)
        .field("Arr", &SubtitleManager::Arr)
        .field("wait", &SubtitleManager::wait)
        .field("ButtonEeventsParent", &SubtitleManager::ButtonEeventsParent)
        .field("activeChildIndex", &SubtitleManager::activeChildIndex)
        .field("IsButtonEventsAllowed", &SubtitleManager::IsButtonEventsAllowed);
    r.op("AddSubtitle", &SubtitleManager::AddSubtitle)
        .op("ClearSubtitle", &SubtitleManager::ClearSubtitle)
        .op("ChildIndexSet", &SubtitleManager::ChildIndexSet)
        .op("ButtonEventsAllowed", &SubtitleManager::ButtonEventsAllowed)
        .op("AssignEventToIndexObject", &SubtitleManager::AssignEventToIndexObject);
}
