/*
 * Schedules the reminders through the platform's notification service. Awaking runs a chain:
 * permission request, channel registration, then the repeating reminder; pausing and resuming the
 * application add and withdraw the other one. They share SendNotificationAndroid, which works out
 * the times, sends under a fixed or a service-given id and then acts on that id's status. `idRef`
 * holds the latest id, so each such send overwrites it.
 */
#include "services/NotificationManager.h"

namespace {
constexpr const char* kChannelId = "channel_id";
constexpr const char* kPermission = "android.permission.POST_NOTIFICATIONS";
constexpr const char* kTitle = "Hurry up dr. it's emergency";
constexpr const char* kText = "Welcome back doc.";
// Has to match the 12 hours CreateChannel passes on (43200 seconds): the earlier reminder is
// looked up by title and this interval.
constexpr std::int64_t kTwelveHours = 12 * 3600;
}  // namespace

void NotificationManager::awake() {
    if (!Instance) Instance = Ref<NotificationManager>(this);
    RequestAuthorizationAndroid();
}

void NotificationManager::RequestAuthorizationAndroid() {
    // The answer is not awaited: a refusal only keeps the reminders from
    // being shown, they are scheduled all the same.
    if (!Permissions::granted(kPermission)) Permissions::request(kPermission);
    CreateChannel();
}

// The channel is registered first because the reminder sent below names it by id.
void NotificationManager::CreateChannel() {
    Notifications::registerChannel(
        {kChannelId, "Default Channel", "Generic notifications", Notifications::Importance::Default});
    // With the schedule kept across runs, a reminder per creation would pile
    // up without end: the new one takes the place of the one before.
    if (const int earlier = Notifications::findRepeating(kTitle, kTwelveHours); earlier >= 0)
        Notifications::cancel(earlier);
    SendNotificationAndroid(kTitle, kText, TimeState::Hours, true, 12, 0, 0, NotificationType::General, "icon_small",
                            "icon_large");
}

// The first firing uses just the unit `TState` selects, while the repeat interval adds up all
// three. Hours with 12, 0, 0 gives 43200 seconds for both; Hours with 1, 30, 0 would first fire
// after 3600 seconds and then repeat every 5400.
void NotificationManager::SendNotificationAndroid(std::string Title, std::string Text, TimeState TState, bool repeat,
                                                  int hours, int minutes, int second, NotificationType Notification,
                                                  std::string smallIcon, std::string LargeIcon) {
    notificationType = Notification;
    timeState = TState;
    Notifications::Notification n;
    n.title = std::move(Title);
    n.text = std::move(Text);
    // Widening before the multiplication keeps a large hour count from overflowing int. Without
    // `repeat` the field keeps its default.
    if (repeat) n.repeatSeconds = std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60 + second;
    const std::int64_t now = Notifications::now();
    switch (TState) {
        case TimeState::Hours: n.fireTime = now + std::int64_t{hours} * 3600; break;
        case TimeState::Minute: n.fireTime = now + std::int64_t{minutes} * 60; break;
        case TimeState::Seconds: n.fireTime = now + second; break;
    }
    n.smallIcon = std::move(smallIcon);
    n.largeIcon = std::move(LargeIcon);
    n.showTimestamp = true;
    switch (Notification) {
        // The fixed id lets onApplicationPause find this reminder again without `idRef`, which
        // another send may have changed by then.
        case NotificationType::pause:
            idRef = kPauseId;
            Notifications::sendWithId(n, kChannelId, kPauseId);
            break;
        case NotificationType::General: idRef = Notifications::send(n, kChannelId); break;
        case NotificationType::dailyReward:
        case NotificationType::other: break;
    }
    switch (Notifications::status(idRef)) {
        case Notifications::Status::Delivered: Notifications::cancel(idRef); break;
        case Notifications::Status::Scheduled: Notifications::replace(idRef, n, kChannelId); break;
        default: break;
    }
}

void NotificationManager::onApplicationPause(bool paused) {
    if (paused) {
        SendNotificationAndroid(kTitle, kText, TimeState::Minute, false, 0, 10, 0, NotificationType::pause,
                                "icon_small", "icon_large");
        return;
    }
    // Reached on resuming. Only a reminder still waiting is cancelled; with any other status
    // nothing happens.
    if (Notifications::status(kPauseId) == Notifications::Status::Scheduled) Notifications::cancel(kPauseId);
}

void NotificationManager::callthisNotication() {
    SendNotificationAndroid("its importaant", "A reminder every fifteen seconds, for trying notifications out.",
                            TimeState::Seconds, true, 0, 0, 15, NotificationType::General, "icon_small", "icon_large");
}

void NotificationManager::CreateIOsNotification(std::string, std::string, std::string, int, int, int, std::string,
                                                bool, NotificationType) {}

void NotificationManager::reflect(Reflect<NotificationManager>& r) {
    r.field("idRef", &NotificationManager::idRef);
    r.op("RequestAuthorizationAndroid", &NotificationManager::RequestAuthorizationAndroid)
        .op("CreateChannel", &NotificationManager::CreateChannel)
        .op("callthisNotication", &NotificationManager::callthisNotication);
}
