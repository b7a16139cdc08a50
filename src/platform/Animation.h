// Animation state: controllers with parameters and states, and timelines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Reflect.h"

class Animator : public Behaviour {
public:
    void setInteger(std::string_view name, int v);
    void setBool(std::string_view name, bool v);
    void setFloat(std::string_view name, float v);
    int getInteger(std::string_view name) const;
    bool getBool(std::string_view name) const;
    float getFloat(std::string_view name) const;
    void play(const std::string& state);
    const std::string& currentState() const { return state_; }
    float speed = 1;

    static void reflect(Reflect<Animator>& r);

private:
    struct Param {
        std::string name;
        float value;  // ints and bools are stored exactly in a float
    };
    Param* param(std::string_view name);
    const Param* param(std::string_view name) const;
    std::vector<Param> params_;
    std::string state_;
};

// Plays a timeline of `duration` seconds of scaled time. At its end it fires
// `stopped` and, when `deactivateOnEnd` is set, switches its object off.
class TimelinePlayer : public Behaviour {
public:
    float duration = 0;
    bool playOnAwake = false;
    bool deactivateOnEnd = false;
    SceneEvent stopped;

    void play();
    void pause();
    void stop();
    bool isPlaying() const { return playing_; }
    double time() const { return time_; }

    static void reflect(Reflect<TimelinePlayer>& r);

protected:
    void onEnable() override;
    void update() override;

private:
    bool playing_ = false;
    double time_ = 0;
};
