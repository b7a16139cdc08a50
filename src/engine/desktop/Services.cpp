// The window's side of the services (Services.h).
#include "engine/desktop/Services.h"

#include <ctime>

#include "engine/Engine.h"
#include "engine/http/HttpClient.h"
#include "engine/services/AnalyticsService.h"
#include "engine/services/NotificationSchedule.h"
#include "platform/Log.h"
#include "platform/Notifications.h"

namespace engine::desktop {

bool PauseFollower::onWindowEvent(Uint8 event) {
    switch (event) {
        case SDL_WINDOWEVENT_MINIMIZED: minimised_ = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: minimised_ = false; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: unfocused_ = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: unfocused_ = false; break;
        default: break;
    }
    return paused();
}

DesktopServices::DesktopServices(bool live, linux_desktop::DesktopNotifier::Sender show) : live_(live) {
    notifications::useRealClock(false);
    if (live) notifications::setClock(notifications::systemNow());
    http::completeOnTransfer(live);
    analytics::runDetached(false);
    if (!live) return;
    if (!show) {
        Log::info("notifications: this build has no desktop notification service; reminders are logged only");
        return;
    }
    notifier_ = std::make_unique<linux_desktop::DesktopNotifier>(std::move(show));
    notifications::setShownHook([n = notifier_.get()](int, const std::string& title, const std::string& text) {
        n->post(title, text);
    });
}

DesktopServices::~DesktopServices() {
    notifications::setShownHook({});
    notifier_.reset();
    if (live_) notifications::setClock(notifications::kHeadlessStart);
    http::completeOnTransfer(false);
}

std::int64_t DesktopServices::followClock() {
    if (!live_) return 0;
    // The local clock moves by whole seconds; between them there is nothing to do.
    const auto t = static_cast<std::int64_t>(std::time(nullptr));
    if (t == lastSystemTime_) return 0;
    lastSystemTime_ = t;
    // A system clock set back (or summer time ending) holds the game's until
    // it has caught up: the wall clock of the reminders only moves on.
    const std::int64_t step = notifications::systemNow() - Notifications::now();
    if (step <= 0) return 0;
    notifications::advanceClock(step);
    return step;
}

void DesktopServices::windowEvent(Engine& e, const SDL_WindowEvent& event) {
    // An input file's run pauses only where the file says `app pause`.
    if (!live_) return;
    e.setApplicationPaused(pause_.onWindowEvent(event.event));
}

void DesktopServices::afterFrame() { notifications::deliverDue(); }

}  // namespace engine::desktop
