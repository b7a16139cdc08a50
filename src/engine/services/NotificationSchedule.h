// The engine's side of platform/Notifications.h: the schedule, kept in the
// state folder as "notifications.json" so reminders survive a restart.
//
// On the desktop, reminders are delivered only while the game runs: due ones
// are shown (and logged) when the engine looks, and a repeat missed while the
// game was closed is shown once at the next start. Headless, the wall clock
// starts at a fixed time and only moves when told (`clock +10m`).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace engine::notifications {

// The fixed start of the headless wall clock: 2026-01-01 09:00:00.
inline constexpr std::int64_t kHeadlessStart = 1767258000;

// Fixed clock (the default): starts at kHeadlessStart; moved by advanceClock,
// or set by setClock (an input file's `clock-start`, or a window that moves it
// after the system's clock a frame at a time, so its steps can be recorded).
// Real clock: the system's local time.
void useRealClock(bool on);
bool usingRealClock();
void advanceClock(std::int64_t seconds);
void setClock(std::int64_t localSeconds);
// The system's local wall clock, in seconds, whichever clock is in force.
std::int64_t systemNow();
// Shows what has come due. Cheap when nothing has: no allocation.
void deliverDue();
// Called with every reminder shown, after its log line: the desktop hands
// it to its own notification service. Empty: logged only (the default).
using ShownHook = std::function<void(int id, const std::string& title, const std::string& text)>;
void setShownHook(ShownHook hook);
// Forgets the schedule in memory (the next use reads the file again), and
// puts the fixed clock back at its start; the permission is not granted.
void reset();
// The permission service's answer to the next request.
void setPermissionAnswer(bool grant);

}  // namespace engine::notifications
