// The desktop notifier: reminders reach the service on its worker, in order,
// posting never waits for the service, and a service that cannot show them is
// said once.
#include "engine/linux/DesktopNotifier.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "TestSupport.h"

using engine::linux_desktop::DesktopNotifier;

namespace {

using Notifier = EngineTest;

// Lambdas play the part of the desktop service here: they return true for a reminder shown, or
// false with a reason in the last argument. A test posts reminders, the notifier's worker thread
// passes them to the lambda, and drain() waits for that work, so results are compared after it.
// Two tests hold the worker inside the lambda with a condition variable, to examine a full queue
// and the notifier's destruction.
struct Shown {
    std::mutex m;
    std::vector<std::string> texts;
    std::vector<std::thread::id> threads;
};

TEST_F(Notifier, RemindersReachTheServiceOnItsWorkerInOrder) {
    Shown shown;
    DesktopNotifier n([&](const std::string& title, const std::string& text, std::string&) {
        std::lock_guard lock(shown.m);
        shown.texts.push_back(title + "|" + text);
        shown.threads.push_back(std::this_thread::get_id());
        return true;
    });
    n.post("Hurry up", "first");
    n.post("Hurry up", "second");
    n.drain();
    // Posting again after a drain shows that the worker goes on serving once its queue has run
    // empty.
    n.post("Again", "third");
    n.drain();
    // Read without the mutex, which relies on drain() returning only when the worker is done with
    // the posted reminders.
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"Hurry up|first", "Hurry up|second", "Again|third"}));
    for (const auto& id : shown.threads) EXPECT_NE(id, std::this_thread::get_id());
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(Notifier, AServiceThatHangsHoldsNothingUpAndTheQueueIsBounded) {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false;
    std::atomic<int> calls{0};
    DesktopNotifier n([&](const std::string&, const std::string&, std::string&) {
        std::unique_lock lock(m);
        entered = true;
        cv.notify_all();
        // Waiting gives up the mutex, which lets the test see entered and set release. Once
        // release is true, later calls pass straight through.
        cv.wait(lock, [&] { return release; });
        ++calls;
        return true;
    });
    n.post("t", "held by the service");
    {
        std::unique_lock lock(m);
        // Makes sure the first reminder has left the queue; if it still took up a place there, the
        // final count would be one lower.
        cv.wait(lock, [&] { return entered; });
    }
    // The worker is stuck inside the service: these return at once, and
    // those beyond the queue's room are dropped.
    for (std::size_t i = 0; i < DesktopNotifier::kMaxQueued + 3; ++i) n.post("t", std::to_string(i));
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    // Must follow the release, since the worker cannot finish its queue while it is held.
    n.drain();
    // One reminder was in the service and kMaxQueued were waiting; the 3 posted beyond that never
    // arrive.
    EXPECT_EQ(calls.load(), static_cast<int>(1 + DesktopNotifier::kMaxQueued));
}

TEST_F(Notifier, QuittingDoesNotWaitForAServiceThatHangs) {
    // Kept by the worker, which outlives the notifier while the service hangs.
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        bool entered = false, release = false;
    };
    // Shared with the lambda by value, so the mutex and condition variable live as long as the
    // worker still needs them.
    auto gate = std::make_shared<Gate>();
    std::atomic<int> after{0};
    {
        DesktopNotifier n([gate, &after](const std::string& title, const std::string&, std::string&) {
            std::unique_lock lock(gate->m);
            gate->entered = true;
            gate->cv.notify_all();
            gate->cv.wait(lock, [&] { return gate->release; });
            if (title != "held") ++after;
            return true;
        });
        n.post("held", "inside the service");
        n.post("queued", "never shown: the game ends first");
        // Declared after the notifier and therefore destroyed before it, so the mutex is free by
        // the time the notifier goes.
        std::unique_lock lock(gate->m);
        gate->cv.wait(lock, [&] { return gate->entered; });
    }  // the notifier is gone although its service has not answered
    {
        std::lock_guard lock(gate->m);
        gate->release = true;
    }
    gate->cv.notify_all();
    EXPECT_EQ(after.load(), 0);
}

TEST_F(Notifier, AServiceThatCannotShowIsSaidOnceAndAskedAgain) {
    std::atomic<int> asked{0};
    DesktopNotifier n([&](const std::string&, const std::string&, std::string& why) {
        ++asked;
        why = "no session bus";
        return false;
    });
    n.post("a", "b");
    n.drain();
    n.post("c", "d");
    n.drain();
    // A refusal does not stop later attempts: both reminders were offered, yet the reason is
    // logged a single time.
    EXPECT_EQ(asked.load(), 2);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "notifications: the desktop's notification service cannot show reminders (no session bus); "
                         "they are logged only"}));
}

TEST_F(Notifier, WithoutAServicePostingDoesNothing) {
    DesktopNotifier n{DesktopNotifier::Sender{}};
    n.post("a", "b");
    // Must return even though there is no service to take the reminder.
    n.drain();
    EXPECT_TRUE(lines.empty());
}

}  // namespace
