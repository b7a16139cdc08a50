// Decoding a subtitle into reveal steps (see TextReveal.h for why the steps
// follow 16-bit text units).
#include "player/TextReveal.h"

#include "platform/PlayerSettings.h"

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the UTF-8 sequence a lead byte opens, and the range its second
// byte must fall in (narrower for the leads that could otherwise spell an
// overlong form, a surrogate or a value past U+10FFFF). 0: not a lead byte.
struct Lead {
    int length;
    unsigned char secondLow, secondHigh;
};

Lead leadOf(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}
}  // namespace

List<std::string> splitIntoRevealSteps(std::string_view s) {
    List<std::string> steps;
    steps.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            steps.emplace_back(1, s[i]);
            ++i;
            continue;
        }
        const Lead lead = leadOf(b0);
        if (lead.length == 0) {
            steps.emplace_back(kReplacement);
            ++i;
            continue;
        }
        // Take continuation bytes while they fit; a sequence cut short is
        // replaced as one unit and decoding resumes at the byte that broke it.
        int taken = 1;
        unsigned char low = lead.secondLow, high = lead.secondHigh;
        while (taken < lead.length && i + static_cast<std::size_t>(taken) < s.size()) {
            const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(taken)]);
            if (b < low || b > high) break;
            low = 0x80;
            high = 0xBF;
            ++taken;
        }
        if (taken < lead.length) {
            steps.emplace_back(kReplacement);
        } else {
            // Every well-formed four-byte sequence lies beyond the basic plane.
            if (lead.length == 4) steps.emplace_back();
            steps.emplace_back(s.substr(i, static_cast<std::size_t>(lead.length)));
        }
        i += static_cast<std::size_t>(taken);
    }
    return steps;
}

void LetterByLetterLine::AddSubtitle(std::string sentance) {
    stopAllSequences();
    startSequence(TimedSequence(std::move(sentance)), "TimedSequence");
}

void LetterByLetterLine::ClearSubtitle() { subtitleText->setText(""); }

// Letter k shows (k + 1) × wait seconds after the start, so a sentence of n
// letters takes n × wait and its end comes with the last letter. The
// player's subtitle speed stretches or shortens each wait as it comes, or
// shows what is left at once; the end still comes with the last letter.
Task LetterByLetterLine::TimedSequence(std::string sentance) {
    subtitleText->setText("");
    subtitleText->reserve(sentance.size());
    Arr = splitIntoRevealSteps(sentance);
    for (std::size_t i = 0; i < Arr.size(); ++i) {
        if (const float pause = PlayerSettings::letterWait(wait); pause >= 0) {
            co_await ::wait(pause);
        } else {
            for (; i < Arr.size(); ++i) subtitleText->append(Arr[i]);
            break;
        }
        // Appended to what the label holds now, so a prefix another script
        // wrote meanwhile stays in front.
        subtitleText->append(Arr[i]);
    }
    writtenOut();
}

void LetterByLetterLine::reflect(Reflect<LetterByLetterLine>& r) {
    r.field("subtitle", &LetterByLetterLine::subtitle)
        .field("subtitleText", &LetterByLetterLine::subtitleText)
        .field("Arr", &LetterByLetterLine::Arr)
        .field("wait", &LetterByLetterLine::wait)
        .atLeast(0);
    r.op("AddSubtitle", &LetterByLetterLine::AddSubtitle).op("ClearSubtitle", &LetterByLetterLine::ClearSubtitle);
}
