// Sound: audio sources and the global listener volume.
//
// A source plays its `clip` by name. Sound runs in real time, so a clip plays
// on while the game's time scale is 0; it is heard for the clip's length (a
// table of lengths read at start-up stands in for the sound files), or until
// stopped when its length is not known. Rules in full: docs/audio.md.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Reflect.h"

class AudioSource : public Behaviour {
public:
    std::string clip;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    // Starts `clip` from its beginning; after pause() it goes on from where it
    // was paused instead.
    void play();
    // Holds the clip where it is: not playing until play() is called again.
    void pause();
    void stop();
    // True from play() for the clip's length of real time (always, with
    // `loop`, or for a clip whose length is not known), false while paused or
    // stopped. A different clip set while playing starts over from its own
    // beginning.
    bool isPlaying() const;

    static void reflect(Reflect<AudioSource>& r);

    // What a sound back-end follows: the state, the clip being played, and a
    // count that moves on at every start from the beginning, so that a replay
    // of the same clip is told apart from one that goes on.
    enum class State : unsigned char { Stopped, Playing, Paused };
    State state() const { return state_; }
    const std::string& playingClip() const { return playing_; }
    std::uint32_t starts() const { return starts_; }

protected:
    void onEnable() override;
    void onDisable() override;
    // Notices a new clip and the end of the clip on each frame.
    void update() override;

private:
    void follow();

    State state_ = State::Stopped;
    double startedAt_ = 0;  // real time at which the clip was at its beginning
    double pausedAt_ = 0;   // seconds played when paused
    std::string playing_;   // the clip being played
    float length_ = -1;     // its length; negative: not known
    std::uint32_t starts_ = 0;
};

namespace AudioListener {
float volume();
void setVolume(float v);  // kept within [0, 1]
}  // namespace AudioListener
