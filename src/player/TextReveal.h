// Cuts a subtitle into the steps in which it is written out on screen.
//
// Subtitles are revealed one 16-bit text unit per step, the pace the writers
// timed their lines against. Our labels hold UTF-8, so the sentence is decoded
// and each step carries whole UTF-8 text: a character of the basic plane is
// one step; a character beyond it (most emoji) is two 16-bit units and so
// takes two steps, the first adding nothing and the second adding the whole
// character. That keeps the timing of a line unchanged while the label never
// holds half a character. Bytes that are not valid UTF-8 become U+FFFD, one
// per maximal ill-formed run, so a bad line still shows and never breaks the
// label's text.
#pragma once

#include <string>
#include <string_view>

#include "platform/Handle.h"

List<std::string> splitIntoRevealSteps(std::string_view utf8);

#include "platform/Reflect.h"
#include "platform/UI.h"

// A text line written out letter by letter: the subtitle and the instruction
// line share it. A new sentence always restarts the write-out.
class LetterByLetterLine : public Behaviour {
public:
    Ref<SceneObject> subtitle;  // the panel behind the line; kept for the scene data, not read
    Ref<Text> subtitleText;
    List<std::string> Arr;      // the sentence cut into reveal steps
    float wait = 0.5f;          // seconds of game time between two letters, at the player's normal speed

    // Replaces whatever is being written with this sentence; an unfinished
    // write-out is abandoned with whatever its end would have done.
    void AddSubtitle(std::string sentance);
    void ClearSubtitle();

    static void reflect(Reflect<LetterByLetterLine>& r);

protected:
    // Runs at once after the last letter is shown.
    virtual void writtenOut() {}

private:
    Task TimedSequence(std::string sentance);
};
