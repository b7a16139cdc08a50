// The services as the window runs them. Played by hand (no input file), the
// desktop is the real thing: the wall clock of the reminders follows the
// system's, a hit is done when its transfer is, a due reminder is also shown
// by the desktop's notification service, and minimising the window or
// leaving it pauses the application. With an input file all of that stays as
// headless, so a run replays exactly.
//
// What a played run's recording must hold to replay exactly is kept
// recordable: the wall clock is moved on after the system's once a frame, in
// whole seconds and never back (followClock, whose steps the recording
// writes as `clock` lines), and the analytics dependency check is waited for, so its line comes
// where a replay has it. When a hit counts as done shows in no line and no
// stored value, so it stays the transfer's.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "engine/linux/DesktopNotifier.h"

namespace engine {
class Engine;
}

namespace engine::desktop {

// Whether the application is paused, from the window's events: it is while
// the window is minimised or has lost the keyboard focus.
class PauseFollower {
public:
    // The state after `event` (an SDL_WindowEventID).
    bool onWindowEvent(Uint8 event);
    bool paused() const { return minimised_ || unfocused_; }

private:
    bool minimised_ = false, unfocused_ = false;
};

class DesktopServices {
public:
    using Sender = linux_desktop::DesktopNotifier::Sender;
    // Sets the service switches; call before the session starts. `show`
    // hands a due reminder to the desktop (libnotifySender() in the game).
    DesktopServices(bool live, linux_desktop::DesktopNotifier::Sender show);
    // Puts the switches back as headless has them.
    ~DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    void windowEvent(Engine& e, const SDL_WindowEvent& event);
    // Played by hand, moves the wall clock on to the system's (once a frame,
    // before the input) and returns the seconds it moved; else 0.
    std::int64_t followClock();
    // After each frame: what the headless runner calls after it.
    void afterFrame();
    linux_desktop::DesktopNotifier* notifier() { return notifier_.get(); }

private:
    bool live_;
    std::int64_t lastSystemTime_ = 0;  // std::time at the last look
    PauseFollower pause_;
    std::unique_ptr<linux_desktop::DesktopNotifier> notifier_;
};

}  // namespace engine::desktop
