// The window's services end to end: played by hand the reminders run on the
// system's clock, and a repeat missed while the game was closed is shown once
// at the start; with an input file the clock is the headless one. Without a
// display these skip themselves.
#ifdef SURGEON_DESKTOP
#include <nlohmann/json.hpp>

#include <ctime>
#include <vector>

#include "engine/desktop/WindowTest.h"
#include "engine/services/NotificationSchedule.h"

namespace {

class WindowServicesRun : public desktop_test::WindowRunTest {
protected:
    std::string args() const {
        return "--window --frames 20 --state " + (dir / "state").string() + " --prefs " + (dir / "p.txt").string();
    }
    nlohmann::json stored() { return nlohmann::json::parse(read("state/notifications.json")); }
    static std::int64_t localNow() {
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&t, &local);
        return static_cast<std::int64_t>(t) + local.tm_gmtoff;
    }
};

TEST_F(WindowServicesRun, PlayedByHandTheRemindersRunOnTheSystemsClockAndWithAFileOnTheFixedOne) {
    const std::string menu = (kContent / "scenes/MainMenu.jsonc").string();
    const std::string input =
        write("menu.txt", "scene scenes/MainMenu.jsonc\n20 expect log \"analytics: UserInLevel\"\n");
    struct Row {
        const char* what;
        std::string how;
        bool realClock;
    };
    const Row rows[] = {{"played by hand", "--scene " + menu, true}, {"with an input file", "--input " + input, false}};
    for (const Row& r : rows) {
        std::filesystem::remove_all(dir / "state");
        const std::int64_t before = localNow();
        const RunResult run = runSurgeon(args() + " " + r.how);
        ASSERT_EQ(run.status, 0) << r.what << "\n" << run.out;
        const nlohmann::json s = stored();
        // Played by hand, the window pauses the game when it loses the focus,
        // which another window on the same display may take; that pause's
        // ten-minute reminder is not what this row checks.
        std::vector<std::int64_t> twelveHour;
        for (const auto& n : s["notifications"]) {
            const std::int64_t at = n["fireTime"].get<std::int64_t>();
            if (!r.realClock || at >= before + 11 * 3600) twelveHour.push_back(at);
        }
        ASSERT_EQ(twelveHour.size(), 1u) << r.what << s.dump();
        const std::int64_t fire = twelveHour[0];
        if (r.realClock) {
            EXPECT_GE(fire, before + 12 * 3600) << r.what;
            EXPECT_LE(fire, localNow() + 12 * 3600) << r.what;
        } else {
            EXPECT_EQ(fire, engine::notifications::kHeadlessStart + 12 * 3600) << r.what;
        }
    }
}

TEST_F(WindowServicesRun, ARepeatMissedWhileTheGameWasClosedIsShownOnceAtTheStart) {
    // A reminder every hour, last due three and a half hours ago.
    const std::int64_t now = localNow();
    std::filesystem::create_directories(dir / "state");
    const nlohmann::json schedule = {
        {"nextId", 8},
        {"notifications",
         {{{"id", 7}, {"channel", "channel_id"}, {"title", "Back to the ward"}, {"text", "Patients wait."},
           {"fireTime", now - 3 * 3600 - 1800}, {"repeatSeconds", 3600}, {"smallIcon", "icon_small"},
           {"largeIcon", "icon_large"}, {"showTimestamp", true}, {"shown", false}}}}};
    write("state/notifications.json", schedule.dump());
    const std::string scene = write("Quiet.jsonc", R"({ "name": "Quiet", "objects": [
        { "id": "n", "name": "Notifications", "components": { "NotificationManager": {} } } ] })");
    const RunResult run = runSurgeon(args() + " --scene " + scene);
    ASSERT_EQ(run.status, 0) << run.out;
    std::size_t shown = 0;
    for (std::size_t at = run.out.find("notification: shown 7 \"Back to the ward\" \"Patients wait.\"");
         at != std::string::npos; at = run.out.find("notification: shown 7 ", at + 1))
        ++shown;
    EXPECT_EQ(shown, 1u) << run.out;
    const nlohmann::json after = stored();
    for (const auto& n : after["notifications"])
        if (n["id"] == 7) {
            const std::int64_t next = n["fireTime"].get<std::int64_t>();
            EXPECT_GT(next, now) << "the next one lies ahead";
            EXPECT_LE(next, now + 3600 + 60) << "and keeps the interval";
        }
}

}  // namespace
#endif
