// Animation state: controllers with parameters and states, and timelines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Reflect.h"

// One event of a clip: at `time` seconds into the clip, `call` runs.
struct ClipEvent {
    float time = 0;
    SceneEvent call;

    static void reflect(Reflect<ClipEvent>& r);
};

// The motion an animator state plays: `length` seconds at speed 1, once or
// looping, with events at given times. Scene data, like every field.
struct AnimationClip {
    std::string state;
    float length = 0;
    bool loop = false;
    float speed = 1;  // on top of the animator's own
    List<ClipEvent> events;

    static void reflect(Reflect<AnimationClip>& r);
};

// An animation controller: named parameters, and states that play clips.
//
// play(state) starts that state's clip from its beginning (from its end when
// the clip plays backwards). Each frame the clip advances by the scaled frame
// time times both speeds, and every event whose time it passes in that frame
// fires once, in time order, all of them if the frame spans several; an event
// at the clip's start fires on its first frame. A looping clip begins a new
// pass at its end and fires its events again; any other clip ends there and
// the state stays. A state without a clip only names the state.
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

    // The current state's clip, if it has one.
    const AnimationClip* currentClip() const;
    bool isPlaying() const { return playing_; }
    // Seconds into the current pass of the clip.
    float clipTime() const { return static_cast<float>(time_); }
    // Passes played so far plus the share of the current one: 1 once a clip
    // that does not loop has ended.
    float normalizedTime() const;

    float speed = 1;
    List<AnimationClip> clips;

    // A looping clip much shorter than a frame plays this many passes in that
    // frame at most, each firing its events; the passes beyond are skipped.
    static constexpr int kMaxPassesPerFrame = 8;
    // Parameters held without growing.
    static constexpr std::size_t kReservedParams = 8;

    static void reflect(Reflect<Animator>& r);

protected:
    void awake() override;
    void update() override;

private:
    struct Param {
        std::string name;
        float value;  // ints and bools are stored exactly in a float
    };
    Param* param(std::string_view name);
    const Param* param(std::string_view name) const;
    void begin(std::size_t clip, float rate);
    // Fires the events of the current pass up to the clip time; false when
    // one of them started another state (or stopped this one).
    bool fireDue(const AnimationClip& clip, bool forward);

    std::vector<Param> params_;
    std::string state_;
    std::size_t clip_ = 0;
    bool hasClip_ = false;
    bool playing_ = false;
    bool forward_ = true;
    double time_ = 0;
    std::size_t fired_ = 0;      // events of this pass already fired, in the direction of play
    std::uint32_t passes_ = 0;   // completed passes of a looping clip
    std::uint32_t playCount_ = 0;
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
