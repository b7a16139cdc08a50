// The desktop notifier's worker, and its libnotify sender.
#include "engine/linux/DesktopNotifier.h"

#ifdef SURGEON_LIBNOTIFY
#include <libnotify/notify.h>
#endif

#include <chrono>
#include <utility>

#include "platform/Log.h"

namespace engine::linux_desktop {

// With an empty sender no thread starts; post() then returns at once and drain() has nothing to
// wait for.
DesktopNotifier::DesktopNotifier(Sender send) : shared_(std::make_shared<Shared>()) {
    shared_->send = std::move(send);
    if (shared_->send) thread_ = std::thread(&DesktopNotifier::loop, shared_);
}

DesktopNotifier::~DesktopNotifier() {
    if (!thread_.joinable()) return;
    bool idle = false;
    {
        std::unique_lock lock(shared_->mutex);
        shared_->stop = true;
        shared_->queue.clear();
        shared_->wake.notify_all();
        // The wait gives up the mutex, which the worker needs in order to clear `busy`. If nothing
        // is being shown it returns immediately.
        idle = shared_->idle.wait_for(lock, std::chrono::milliseconds(kStopWaitMilliseconds),
                                      [this] { return !shared_->busy; });
    }
    // Done after the lock is released, because the worker takes the mutex again before it sees
    // `stop` and ends. A detached worker keeps its own reference to the shared state.
    if (idle) thread_.join();
    else thread_.detach();
}

void DesktopNotifier::post(std::string title, std::string text) {
    if (!shared_->send) return;
    {
        std::lock_guard lock(shared_->mutex);
        // The batch the worker has already taken is not counted, so 8 reminders can wait besides
        // the ones being shown.
        if (shared_->queue.size() >= kMaxQueued) return;
        shared_->queue.push_back({std::move(title), std::move(text)});
    }
    shared_->wake.notify_one();
}

void DesktopNotifier::drain() {
    std::unique_lock lock(shared_->mutex);
    // An empty queue is not enough: the worker empties it before it sends, and `busy` covers that
    // stretch.
    shared_->idle.wait(lock, [this] { return !shared_->send || (shared_->queue.empty() && !shared_->busy); });
}

// Static, with its own shared_ptr, so that it never touches the notifier, which may be gone.
void DesktopNotifier::loop(std::shared_ptr<Shared> s) {
    std::vector<Item> batch;
    std::unique_lock lock(s->mutex);
    for (;;) {
        s->wake.wait(lock, [&] { return s->stop || !s->queue.empty(); });
        if (s->stop) break;
        batch.swap(s->queue);
        // Set under the same lock as the swap, so no one can see an empty queue and an idle worker
        // while a batch is pending.
        s->busy = true;
        // Sending without the lock lets post() carry on while the service is slow.
        lock.unlock();
        for (const Item& item : batch) {
            if (s->stop) break;  // the game has ended: what is left is dropped
            std::string why;
            // A service that refused once is asked again next time (it may
            // have started since), but said to be missing only once.
            if (!s->send(item.title, item.text, why) && !s->failed) {
                s->failed = true;
                Log::info("notifications: the desktop's notification service cannot show reminders (" + why +
                          "); they are logged only");
            }
        }
        batch.clear();
        lock.lock();
        s->busy = false;
        // Wakes both drain() and a destructor waiting for the current batch.
        s->idle.notify_all();
    }
}

DesktopNotifier::Sender libnotifySender() {
#ifdef SURGEON_LIBNOTIFY
    return [](const std::string& title, const std::string& text, std::string& why) {
        // Only the worker calls this, so libnotify is set up there once.
        static const bool ready = notify_init("Surgeon");
        // A failed set-up is remembered by the static, so later calls fail with the same reason
        // without trying again.
        if (!ready) return why = "it could not be set up", false;
        NotifyNotification* n = notify_notification_new(title.c_str(), text.c_str(), "dialog-information");
        GError* error = nullptr;
        const bool shown = notify_notification_show(n, &error);
        // The message belongs to `error`, so it is copied into `why` before the error is freed. A
        // failure without an error object still gets a reason.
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
