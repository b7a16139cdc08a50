// The twelve-hour and ten-minute reminders over the schedule kept in the
// state folder, on the fixed wall clock.
#include <fstream>

#include "services/NotificationManager.h"
#include "services/ServicesTest.h"

namespace {

using Notifications::Status;
constexpr std::int64_t kMinute = 60, kHour = 3600;

class Reminders : public ServicesTest {
protected:
    void create(const char* id = "n") {
        load(std::string(R"({ "name": "Menu", "objects": [
            { "id": ")") + id + R"(", "name": "Notifications", "components": { "NotificationManager": {} } } ] })");
    }
    NotificationManager& manager() { return component<NotificationManager>("Notifications"); }
    static std::int64_t start() { return engine::notifications::kHeadlessStart; }
    // A restart of the game: what is in memory is gone, the file stays.
    void restart() {
        const std::int64_t now = Notifications::now();
        engine::notifications::reset();
        engine::notifications::advanceClock(now - start());
    }
    std::filesystem::path scheduleFile() const { return state / "notifications.json"; }
};

TEST_F(Reminders, CreationSchedulesTheTwelveHourReminderEveryTwelveHours) {
    create();
    const int id = manager().idRef;
    EXPECT_EQ(Notifications::status(id), Status::Scheduled);
    EXPECT_EQ(Notifications::findRepeating("Hurry up dr. it's emergency", 12 * kHour), id);
    engine::notifications::advanceClock(12 * kHour - 1);
    EXPECT_EQ(count("notification: shown " + std::to_string(id) + " \"Hurry up dr. it's emergency\" \"Welcome back doc.\""), 0);
    engine::notifications::advanceClock(1);
    EXPECT_EQ(count("notification: shown " + std::to_string(id) + " \"Hurry up dr. it's emergency\" \"Welcome back doc.\""), 1);
    EXPECT_EQ(Notifications::status(id), Status::Scheduled) << "it repeats";
    engine::notifications::advanceClock(12 * kHour);
    EXPECT_EQ(count("notification: shown " + std::to_string(id) + " \"Hurry up dr. it's emergency\" \"Welcome back doc.\""), 2);
}

TEST_F(Reminders, LeavingAndComingBack) {
    struct Case {
        const char* what;
        std::int64_t away;
        Status after;  // of the pause reminder once back
        int shown;
    };
    const Case cases[] = {
        {"back within ten minutes: withdrawn", 5 * kMinute, Status::Unknown, 0},
        {"back just before it fires", 10 * kMinute - 1, Status::Unknown, 0},
        {"back after fifteen minutes: delivered and left", 15 * kMinute, Status::Delivered, 1},
    };
    for (const Case& c : cases) {
        engine::notifications::reset();
        lines.clear();
        create();
        e.setApplicationPaused(true);
        EXPECT_EQ(manager().idRef, NotificationManager::kPauseId) << c.what;
        EXPECT_EQ(Notifications::status(NotificationManager::kPauseId), Status::Scheduled) << c.what;
        engine::notifications::advanceClock(c.away);
        e.setApplicationPaused(false);
        EXPECT_EQ(Notifications::status(NotificationManager::kPauseId), c.after) << c.what;
        EXPECT_EQ(count("notification: shown 10000 \"Hurry up dr. it's emergency\" \"Welcome back doc.\""), c.shown)
            << c.what;
        e.setApplicationPaused(true);
        e.setApplicationPaused(false);
    }
}

TEST_F(Reminders, TwoDeparturesLeaveOnePauseReminderTimedFromTheSecond) {
    create();
    e.setApplicationPaused(true);
    engine::notifications::advanceClock(6 * kMinute);
    // The return never reached the game (it was killed): the next departure
    // replaces the reminder.
    e.app().paused = false;
    e.setApplicationPaused(true);
    engine::notifications::advanceClock(6 * kMinute);
    EXPECT_EQ(count("notification: shown 10000 \"Hurry up dr. it's emergency\" \"Welcome back doc.\""), 0)
        << "twelve minutes after the first departure, six after the second";
    engine::notifications::advanceClock(4 * kMinute);
    EXPECT_EQ(count("notification: shown 10000 \"Hurry up dr. it's emergency\" \"Welcome back doc.\""), 1);
}

TEST_F(Reminders, ASecondCreationReplacesTheTwelveHourReminder) {
    create();
    const int first = manager().idRef;
    restart();
    create("m");
    const int second = manager().idRef;
    EXPECT_NE(first, second);
    EXPECT_EQ(Notifications::status(first), Status::Unknown);
    EXPECT_EQ(Notifications::status(second), Status::Scheduled);
    engine::notifications::advanceClock(12 * kHour);
    EXPECT_EQ(count("notification: shown " + std::to_string(first) + " \"Hurry up dr. it's emergency\" \"Welcome back doc.\""), 0);
    EXPECT_EQ(count("notification: shown " + std::to_string(second) + " \"Hurry up dr. it's emergency\" \"Welcome back doc.\""), 1);
}

TEST_F(Reminders, DailyRewardSendsNothingAndAsksAboutThePreviousId) {
    create();
    const int id = manager().idRef;
    engine::notifications::advanceClock(12 * kHour);  // the reminder fires; it repeats, so it stays scheduled
    lines.clear();
    manager().SendNotificationAndroid("t", "x", TimeState::Seconds, false, 0, 0, 5, NotificationType::dailyReward,
                                      "icon_small", "icon_large");
    EXPECT_EQ(manager().idRef, id);
    EXPECT_EQ(manager().notificationType, NotificationType::dailyReward);
    // Step 7 replaced the scheduled reminder of idRef with the notification
    // just built: five seconds, no repeat.
    engine::notifications::advanceClock(5);
    EXPECT_EQ(count("notification: shown " + std::to_string(id) + " \"t\" \"x\""), 1);
    EXPECT_EQ(Notifications::findRepeating("Hurry up dr. it's emergency", 12 * kHour), -1);
}

TEST_F(Reminders, TheScheduleSurvivesARestartAndAMissedRepeatShowsOnceAtTheNextStart) {
    create();
    const int id = manager().idRef;
    restart();
    engine::notifications::advanceClock(36 * kHour + 5);  // three intervals pass while the game is closed
    EXPECT_EQ(Notifications::status(id), Status::Scheduled);
    EXPECT_EQ(count("notification: shown " + std::to_string(id) + " \"Hurry up dr. it's emergency\" \"Welcome back doc.\""), 1);
    engine::notifications::advanceClock(12 * kHour - 6);
    EXPECT_EQ(count("notification: shown " + std::to_string(id) + " \"Hurry up dr. it's emergency\" \"Welcome back doc.\""), 1);
    engine::notifications::advanceClock(1);
    EXPECT_EQ(count("notification: shown " + std::to_string(id) + " \"Hurry up dr. it's emergency\" \"Welcome back doc.\""), 2);
}

TEST_F(Reminders, ACorruptScheduleIsKeptAsideWithOneErrorLine) {
    // Numbers past what the schedule counts with are refused, not wrapped.
    const std::string entry = R"({"id": 1, "channel": "c", "title": "t", "text": "x", "repeatSeconds": 1,
        "smallIcon": "", "largeIcon": "", "showTimestamp": false, "shown": false, "fireTime": )";
    const std::string bad[] = {
        "{ not json",
        R"({"nextId": 3, "notifications": [{"id": 1}]})",
        R"([1, 2])",
        R"({"nextId": 29223372036854775807, "notifications": []})",
        R"({"nextId": 2147483647, "notifications": []})",
        R"({"nextId": 0, "notifications": []})",
        R"({"nextId": -5, "notifications": []})",
        R"({"nextId": 2.5, "notifications": []})",
        R"({"nextId": 2, "notifications": [)" + entry + "-9223372036854775808}]}",
        R"({"nextId": 2, "notifications": [)" + entry + "1e300}]}",
    };
    for (const std::string& text : bad) {
        engine::notifications::reset();
        errors.clear();
        std::filesystem::create_directories(state);
        std::filesystem::remove(state / "notifications.json.bad");
        std::ofstream(scheduleFile()) << text;
        create();
        ASSERT_EQ(errors.size(), 1u) << text;
        EXPECT_NE(errors[0].find("notifications.json cannot be read"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("kept aside as notifications.json.bad"), std::string::npos) << errors[0];
        std::ifstream kept(state / "notifications.json.bad");
        std::string keptText((std::istreambuf_iterator<char>(kept)), {});
        EXPECT_EQ(keptText, text);
        EXPECT_EQ(Notifications::status(manager().idRef), Status::Scheduled) << "the game goes on";
    }
}

TEST_F(Reminders, RefusedPermissionStillSchedules) {
    engine::notifications::setPermissionAnswer(false);
    create();
    EXPECT_EQ(count("permission: requested android.permission.POST_NOTIFICATIONS"), 1);
    EXPECT_EQ(Notifications::status(manager().idRef), Status::Scheduled);
}

}  // namespace
