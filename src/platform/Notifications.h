// Local notifications and the run-time permission service. Times are local
// wall-clock seconds (Notifications::now()), never game time: a paused game
// does not hold a reminder back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Notifications {

enum class Status : int { Unavailable = -1, Unknown = 0, Scheduled = 1, Delivered = 2 };
// The service's scale.
enum class Importance : int { None = 0, Low = 2, Default = 3, High = 4 };

struct Channel {
    std::string id, name, description;
    Importance importance = Importance::Default;
};

struct Notification {
    std::string title, text;
    std::int64_t fireTime = 0;       // local wall clock, seconds
    std::int64_t repeatSeconds = 0;  // 0: fires once
    std::string smallIcon, largeIcon;
    bool showTimestamp = false;
};

// Seconds of the local wall clock.
std::int64_t now();

void registerChannel(const Channel& channel);
// Schedules on `channel`; returns the new id.
int send(const Notification& n, std::string_view channel);
// Schedules under `id`, replacing whatever was scheduled or shown under it.
void sendWithId(const Notification& n, std::string_view channel, int id);
Status status(int id);
// Withdraws a scheduled notification, or removes a shown one.
void cancel(int id);
// Replaces the scheduled notification of `id`.
void replace(int id, const Notification& n, std::string_view channel);
// The id of a scheduled repeating notification with this title and interval,
// or -1.
int findRepeating(std::string_view title, std::int64_t repeatSeconds);

}  // namespace Notifications

namespace Permissions {
bool granted(std::string_view permission);
// Asks the player; the answer comes later and is not reported.
void request(std::string_view permission);
}  // namespace Permissions
