// The headless models of animation: controllers whose states play clips with
// events, and timelines.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/Internals.h"
#include "platform/Animation.h"
#include "platform/Time.h"

// ---- Clips ---------------------------------------------------------------------

void ClipEvent::reflect(Reflect<ClipEvent>& r) { r.field("time", &ClipEvent::time).atLeast(0).field("call", &ClipEvent::call); }

void AnimationClip::reflect(Reflect<AnimationClip>& r) {
    r.field("state", &AnimationClip::state)
        .field("length", &AnimationClip::length)
        .atLeast(0)
        .field("loop", &AnimationClip::loop)
        .field("speed", &AnimationClip::speed)
        .field("events", &AnimationClip::events);
}

namespace {
std::string seconds(float s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(s));
    return text;
}

// Events in time order; those written at one time keep their written order.
// Insertion sort: clips are short, a sorted list costs one look at each event
// and nothing moves, and it never allocates.
void sortEvents(List<ClipEvent>& events) {
    for (std::size_t i = 1; i < events.size(); ++i) {
        if (!(events[i].time < events[i - 1].time)) continue;
        ClipEvent moving = std::move(events[i]);
        std::size_t j = i;
        for (; j > 0 && moving.time < events[j - 1].time; --j) events[j] = std::move(events[j - 1]);
        events[j] = std::move(moving);
    }
}
}  // namespace

// ---- Animator ------------------------------------------------------------------

Animator::Param* Animator::param(std::string_view n) {
    for (Param& p : params_)
        if (p.name == n) return &p;
    return nullptr;
}
const Animator::Param* Animator::param(std::string_view n) const {
    for (const Param& p : params_)
        if (p.name == n) return &p;
    return nullptr;
}
void Animator::setFloat(std::string_view n, float v) {
    if (Param* p = param(n)) p->value = v;
    else params_.push_back({std::string(n), v});
}
void Animator::setInteger(std::string_view n, int v) { setFloat(n, static_cast<float>(v)); }
void Animator::setBool(std::string_view n, bool v) { setFloat(n, v ? 1.f : 0.f); }
float Animator::getFloat(std::string_view n) const {
    const Param* p = param(n);
    return p ? p->value : 0;
}
int Animator::getInteger(std::string_view n) const { return static_cast<int>(getFloat(n)); }
bool Animator::getBool(std::string_view n) const { return getFloat(n) != 0; }

const AnimationClip* Animator::currentClip() const { return hasClip_ && clip_ < clips.size() ? &clips[clip_] : nullptr; }

float Animator::normalizedTime() const {
    const AnimationClip* c = currentClip();
    if (!c) return 0;
    if (c->length <= 0) return playing_ ? 0.f : 1.f;
    const double share = forward_ ? time_ / c->length : 1 - time_ / c->length;
    return static_cast<float>(passes_ + share);
}

void Animator::begin(std::size_t clip, float rate) {
    AnimationClip& c = clips[clip];
    sortEvents(c.events);
    // Checked here rather than left to never fire: a cut or a hand-over that
    // silently never happens would leave the level stuck with no word why.
    if (!c.events.empty() && c.events.back().time > c.length)
        throw SceneFault{SceneFault::Kind::IndexOutOfRange, &c.events.back(),
                         "clip \"" + c.state + "\": event at " + seconds(c.events.back().time) +
                             " s lies beyond its length of " + seconds(c.length) + " s"};
    clip_ = clip;
    hasClip_ = true;
    playing_ = true;
    forward_ = rate >= 0;
    time_ = forward_ ? 0 : c.length;
    fired_ = 0;
    passes_ = 0;
}

void Animator::play(const std::string& s) {
    ++playCount_;
    state_.assign(s);
    hasClip_ = false;
    playing_ = false;
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].state == s) {
            begin(i, speed * clips[i].speed);
            return;
        }
}

// A state written in scene data is playing when the scene starts.
void Animator::awake() {
    // Room for the parameters a controller is given, made as it wakes, so
    // that the first set of one during play allocates nothing (a short name
    // keeps within its string).
    params_.reserve(kReservedParams);
    if (state_.empty()) return;
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].state == state_) {
            begin(i, speed * clips[i].speed);
            return;
        }
}

bool Animator::fireDue(const AnimationClip& clip, bool forward) {
    const std::uint32_t serial = playCount_;
    const std::size_t n = clip.events.size();
    while (fired_ < n) {
        const ClipEvent& ev = clip.events[forward ? fired_ : n - 1 - fired_];
        if (forward ? ev.time > time_ : ev.time < time_) break;
        ++fired_;
        ev.call.invoke();
        // The call may have started another state, or switched this one off.
        if (playCount_ != serial || !playing_ || !isActiveAndEnabled()) return false;
    }
    return true;
}

void Animator::update() {
    if (!playing_) return;
    AnimationClip& clip = clips[clip_];
    const float rate = speed * clip.speed;
    const bool forward = rate >= 0;
    if (forward != forward_) {
        // Turned round mid-pass: what lies behind has fired, what lies ahead
        // in the new direction has not.
        forward_ = forward;
        std::size_t behind = 0;
        for (const ClipEvent& ev : clip.events)
            if (forward ? ev.time < time_ : ev.time <= time_) ++behind;
        fired_ = forward ? behind : clip.events.size() - behind;
    }
    const double length = clip.length;
    time_ += static_cast<double>(Time::deltaTime()) * rate;
    for (int pass = 0;; ++pass) {
        const bool ends = forward ? time_ >= length : time_ <= 0;
        const double reached = time_;
        if (ends) time_ = forward ? length : 0;
        if (!fireDue(clip, forward)) return;
        if (!ends) return;
        if (!clip.loop || length <= 0) {
            playing_ = false;
            return;
        }
        // A new pass begins where the last one ran over.
        ++passes_;
        fired_ = 0;
        time_ = forward ? reached - length : reached + length;
        if (pass + 1 >= kMaxPassesPerFrame) {
            // The passes beyond the last one played are skipped, not queued.
            time_ = forward ? std::fmod(time_, length) : length - std::fmod(length - time_, length);
            fireDue(clip, forward);
            return;
        }
    }
}

void Animator::reflect(Reflect<Animator>& r) {
    r.field("speed", &Animator::speed).field("state", &Animator::state_).field("clips", &Animator::clips);
    r.op("Play", &Animator::play);
}

// ---- Timelines -----------------------------------------------------------------

void TimelinePlayer::play() {
    if (!playing_ && time_ >= duration) time_ = 0;
    playing_ = true;
}
void TimelinePlayer::pause() { playing_ = false; }
void TimelinePlayer::stop() {
    playing_ = false;
    time_ = 0;
}
void TimelinePlayer::onEnable() {
    if (playOnAwake) play();
}
void TimelinePlayer::update() {
    if (!playing_) return;
    time_ += Time::deltaTime();
    if (time_ + 1e-6 < duration) return;
    time_ = duration;
    playing_ = false;
    stopped.invoke();
    if (deactivateOnEnd) object().setActive(false);
}
void TimelinePlayer::reflect(Reflect<TimelinePlayer>& r) {
    r.field("duration", &TimelinePlayer::duration)
        .atLeast(0)
        .field("playOnAwake", &TimelinePlayer::playOnAwake)
        .field("deactivateOnEnd", &TimelinePlayer::deactivateOnEnd)
        .field("stopped", &TimelinePlayer::stopped);
    r.op("Play", &TimelinePlayer::play).op("Pause", &TimelinePlayer::pause).op("Stop", &TimelinePlayer::stop);
}
