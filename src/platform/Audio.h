// Sound: audio sources and the global listener volume.
#pragma once

#include <string>

#include "platform/Reflect.h"

class AudioSource : public Behaviour {
public:
    std::string clip;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    void play() { playing_ = true; }
    void pause() { playing_ = false; }
    void stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }

    static void reflect(Reflect<AudioSource>& r);

protected:
    void onEnable() override;
    void onDisable() override { playing_ = false; }

private:
    bool playing_ = false;
};

namespace AudioListener {
float volume();
void setVolume(float v);  // kept within [0, 1]
}  // namespace AudioListener
