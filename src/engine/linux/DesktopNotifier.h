// Showing reminders through the desktop's notification service. Posting only
// queues the reminder; one worker thread hands it to the service, so a slow or
// missing D-Bus never holds up a frame. Without a service every reminder is
// still logged by the schedule; the notifier says once that it shows none.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::linux_desktop {

class DesktopNotifier {
public:
    // Runs on the worker: shows one reminder, or returns false with the reason.
    using Sender = std::function<bool(const std::string& title, const std::string& text, std::string& why)>;
    // Reminders waiting beyond this are dropped: the service is not keeping up.
    static constexpr std::size_t kMaxQueued = 8;

    explicit DesktopNotifier(Sender send);
    // Reminders still queued are dropped. One being shown is waited for a
    // moment (kStopWaitMilliseconds); a service that hangs longer is left to
    // its worker, which ends with the process, so quitting never hangs on it.
    ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;
    static constexpr int kStopWaitMilliseconds = 300;

    // Never blocks on the service.
    void post(std::string title, std::string text);
    // Waits until the worker has handled everything posted so far (tests).
    void drain();

private:
    struct Item {
        std::string title, text;
    };
    // Shared with the worker, which may outlive the notifier (above).
    struct Shared {
        Sender send;
        std::mutex mutex;
        std::condition_variable wake, idle;
        std::vector<Item> queue;
        std::atomic<bool> stop{false};
        bool busy = false, failed = false;
    };
    static void loop(std::shared_ptr<Shared> s);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

// The desktop's own service through libnotify, or an empty sender when the
// build has none (the caller then logs only).
DesktopNotifier::Sender libnotifySender();

}  // namespace engine::linux_desktop
