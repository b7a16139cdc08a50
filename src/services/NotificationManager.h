// The reminders that call the player back: one every twelve hours from the
// manager's creation, and one ten minutes after the player leaves the game,
// withdrawn when the player comes back before it fires.
#pragma once

#include <string>

#include "platform/Notifications.h"
#include "platform/Reflect.h"

enum class NotificationType { pause = 0, General = 1, dailyReward = 2, other = 3 };
enum class TimeState { Seconds = 0, Minute = 1, Hours = 2 };

class NotificationManager : public Behaviour {
public:
    static inline Ref<NotificationManager> Instance;
    NotificationType notificationType = NotificationType::pause;
    TimeState timeState = TimeState::Seconds;
    int idRef = 0;
    Notifications::Status notificationStatus = Notifications::Status::Unknown;

    static constexpr int kPauseId = 10000;

    void SendNotificationAndroid(std::string Title, std::string Text, TimeState TState, bool repeat, int hours,
                                 int minutes, int second, NotificationType Notification, std::string smallIcon,
                                 std::string LargeIcon);
    void RequestAuthorizationAndroid();
    void CreateChannel();
    void callthisNotication();
    void CreateIOsNotification(std::string notTitle, std::string notBody, std::string notSubtitle, int hours,
                               int minutes, int second, std::string identifier, bool repeat,
                               NotificationType Notification);

    static void reflect(Reflect<NotificationManager>& r);

protected:
    void awake() override;
    void onApplicationPause(bool paused) override;
};
