// The desktop notifier's worker, and its libnotify sender.
#include "engine/linux/DesktopNotifier.h"

#ifdef SURGEON_LIBNOTIFY
#include <libnotify/notify.h>
#endif

#include <utility>

#include "platform/Log.h"

namespace engine::linux_desktop {

DesktopNotifier::DesktopNotifier(Sender send) : send_(std::move(send)) {
    if (send_) thread_ = std::thread([this] { loop(); });
}

DesktopNotifier::~DesktopNotifier() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void DesktopNotifier::post(std::string title, std::string text) {
    if (!send_) return;
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= kMaxQueued) return;
        queue_.push_back({std::move(title), std::move(text)});
    }
    wake_.notify_one();
}

void DesktopNotifier::drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !send_ || (queue_.empty() && !busy_); });
}

void DesktopNotifier::loop() {
    std::vector<Item> batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) break;
        batch.swap(queue_);
        busy_ = true;
        lock.unlock();
        for (const Item& item : batch) {
            std::string why;
            // A service that refused once is asked again next time (it may
            // have started since), but said to be missing only once.
            if (!send_(item.title, item.text, why) && !failed_) {
                failed_ = true;
                Log::info("notifications: the desktop's notification service cannot show reminders (" + why +
                          "); they are logged only");
            }
        }
        batch.clear();
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
    busy_ = false;
    idle_.notify_all();
}

DesktopNotifier::Sender libnotifySender() {
#ifdef SURGEON_LIBNOTIFY
    return [](const std::string& title, const std::string& text, std::string& why) {
        // Only the worker calls this, so libnotify is set up there once.
        static const bool ready = notify_init("Surgeon");
        if (!ready) return why = "it could not be set up", false;
        NotifyNotification* n = notify_notification_new(title.c_str(), text.c_str(), "dialog-information");
        GError* error = nullptr;
        const bool shown = notify_notification_show(n, &error);
        if (!shown) why = error && error->message ? error->message : "no answer";
        if (error) g_error_free(error);
        g_object_unref(G_OBJECT(n));
        return shown;
    };
#else
    return {};
#endif
}

}  // namespace engine::linux_desktop
