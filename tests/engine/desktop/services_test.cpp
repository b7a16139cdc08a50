// The window's services: the application pauses while the window is
// minimised or unfocused, and played by hand the due reminders of each frame
// go to the desktop's notification service with the real wall clock.
#ifdef SURGEON_DESKTOP
#include "engine/desktop/Services.h"

#include <ctime>
#include <mutex>

#include "engine/services/NotificationSchedule.h"
#include "platform/Notifications.h"
#include "services/ServicesTest.h"

using engine::desktop::DesktopServices;
using engine::desktop::PauseFollower;

namespace {

// Checks the pause rule, the reminders and the reminder clock by feeding them events directly. The
// first test gives lists of SDL window events to a bare PauseFollower; the others build
// DesktopServices with a flag, true for play by hand and false for an input file, and a sender
// that writes down what it is given. Window events or frame ends go into the services, and the
// results are read from the application's paused flag and the Notifications functions. The
// notification clock is shared state, so the order of building the services, setting the clock and
// reading it matters.
TEST(PauseFollowerTest, PausedWhileMinimisedOrUnfocused) {
    struct Case {
        const char* what;
        std::vector<Uint8> events;
        bool paused;
    };
    // Lost focus and minimising are kept apart, and either one pauses. Restored without focus, the
    // lost focus still holds; focused while minimised, the window is still down. Looking at the
    // last event alone would get both rows wrong.
    const Case cases[] = {
        {"nothing happened", {}, false},
        {"minimised", {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED}, true},
        {"minimised and restored",
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED},
         false},
        {"restored but not yet focused", {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
         true},
        {"focused but still minimised", {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_GAINED}, true},
        {"another window took the focus", {SDL_WINDOWEVENT_FOCUS_LOST}, true},
        {"moving and resizing change nothing", {SDL_WINDOWEVENT_MOVED, SDL_WINDOWEVENT_RESIZED}, false},
    };
    for (const Case& c : cases) {
        PauseFollower f;
        for (Uint8 ev : c.events) f.onWindowEvent(ev);
        EXPECT_EQ(f.paused(), c.paused) << c.what;
    }
}

class WindowServices : public ServicesTest {
protected:
    void loadManager() {
        load(R"({ "name": "Paused", "objects": [
            { "id": "n", "name": "Notifications", "components": { "NotificationManager": {} } } ] })");
        frames(1);
    }
    static SDL_WindowEvent windowEvent(Uint8 id) {
        SDL_WindowEvent ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.event = id;
        return ev;
    }
    // The sender captures the fixture, which outlives the services built inside a test body. It
    // takes the lock because delivery may run on another thread than the test's.
    DesktopServices::Sender record() {
        return [this](const std::string& title, const std::string& text, std::string&) {
            std::lock_guard lock(m);
            shown.push_back(title + "|" + text);
            return true;
        };
    }
    std::mutex m;
    std::vector<std::string> shown;
};

TEST_F(WindowServices, PlayedByHandMinimisingPausesTheApplicationAndTheReminderFollows) {
    DesktopServices s(true, record());
    loadManager();
    s.windowEvent(e, windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(e.app().paused);
    EXPECT_EQ(Notifications::status(10000), Notifications::Status::Scheduled);
    // No focus loss was sent, so restoring alone is enough to end the pause.
    s.windowEvent(e, windowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_FALSE(e.app().paused);
    EXPECT_EQ(Notifications::status(10000), Notifications::Status::Unknown) << "withdrawn on coming back";
}

TEST_F(WindowServices, WithAnInputFileTheWindowNeverPausesTheGame) {
    DesktopServices s(false, record());
    loadManager();
    s.windowEvent(e, windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    s.windowEvent(e, windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_FALSE(e.app().paused);
    EXPECT_EQ(Notifications::status(10000), Notifications::Status::Unknown);
}

TEST_F(WindowServices, EachFrameShowsWhatHasComeDueOnTheDesktopToo) {
    DesktopServices s(true, record());
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&t, &local);
    // The reminder clock counts local seconds: system time plus the zone's offset, so t + 3600 in
    // a zone one hour ahead. Five seconds allow for the time between the two readings.
    EXPECT_NEAR(static_cast<double>(Notifications::now()), static_cast<double>(t + local.tm_gmtoff), 5.0)
        << "the reminders run on the real local clock";
    Notifications::Notification due;
    due.title = "Hurry up dr. it's emergency";
    due.text = "Welcome back doc.";
    // One second in the past, so the reminder is due at the first frame end and the test need not
    // wait.
    due.fireTime = Notifications::now() - 1;
    const int id = Notifications::send(due, "channel_id");
    s.afterFrame();
    // Drained before the sender's record is read, or a delivery still under way could be missed.
    s.notifier()->drain();
    EXPECT_EQ(count("notification: shown " + std::to_string(id) + " \"Hurry up dr. it's emergency\" \"Welcome back doc.\""),
              1);
    std::lock_guard lock(m);
    EXPECT_EQ(shown, (std::vector<std::string>{"Hurry up dr. it's emergency|Welcome back doc."}));
}

// Played by hand the wall clock is moved on to the system's once a frame, in
// whole seconds and never back, and says how far, for the recording.
TEST_F(WindowServices, PlayedByHandTheClockFollowsTheSystemsOnlyForwards) {
    struct Row {
        const char* what;
        bool live;
        std::int64_t offset;  // the game's clock against the system's, before the frame
        bool follows;         // moved on to the system's
    };
    const Row rows[] = {
        {"behind: moved on", true, -3600, true},
        {"ahead (the system's set back): held", true, 120, false},
        {"with an input file: never moved", false, -3600, false},
    };
    for (const Row& r : rows) {
        DesktopServices s(r.live, record());
        // Set after the services are built, since building live ones moves the clock too and would
        // wipe out the offset. At -3600 the clock starts an hour behind and followClock should
        // report about 3600.
        const std::int64_t start = engine::notifications::systemNow() + r.offset;
        engine::notifications::setClock(start);
        const std::int64_t moved = s.followClock();
        const std::int64_t now = engine::notifications::systemNow();
        if (r.follows) {
            EXPECT_NEAR(static_cast<double>(moved), static_cast<double>(-r.offset), 2.0) << r.what;
            EXPECT_NEAR(static_cast<double>(Notifications::now()), static_cast<double>(now), 2.0) << r.what;
        } else {
            EXPECT_EQ(moved, 0) << r.what;
        }
        // Exact, without the tolerance used above: the reminder clock stands still between steps,
        // so start plus the reported move must match to the second, also when the move is 0.
        EXPECT_EQ(Notifications::now(), start + moved) << r.what << ": the step said is the step taken";
    }
}

TEST_F(WindowServices, WithAnInputFileTheClockIsTheFixedOneAndNothingGoesToTheDesktop) {
    {
        // The inner block ends these services before the live ones are built, so the two never act
        // on the shared clock together.
        DesktopServices s(false, record());
        EXPECT_EQ(Notifications::now(), engine::notifications::kHeadlessStart);
        EXPECT_EQ(s.notifier(), nullptr);
    }
    DesktopServices live(true, record());
    EXPECT_NE(Notifications::now(), engine::notifications::kHeadlessStart);
}

}  // namespace
#endif
