// Network reachability on Linux, read from the kernel's tables: a network is
// reachable when an interface other than the loopback is up and carries a
// default route. No process is spawned; the answer is read again at most once
// a second and cached, and reading allocates nothing, so asking every frame
// is cheap. The desktop back-end answers Application::isNetworkReachable with it.
#pragma once

#include <string>

namespace engine::linux_desktop {

class Reachability {
public:
    // The route table and the interfaces' folder; tests point them at fixtures.
    explicit Reachability(std::string routeTable = "/proc/net/route", std::string interfaces = "/sys/class/net",
                          double refreshSeconds = 1.0);

    // The cached answer, read again when `now` (seconds, any steady clock) is
    // at least the refresh interval past the last reading.
    bool reachable(double now);
    // Reads the tables now, bypassing the cache.
    bool readNow() const;

private:
    bool interfaceUp(const char* name) const;
    std::string routeTable_, interfaces_;
    double refresh_;
    double readAt_ = 0;
    bool read_ = false;
    bool cached_ = false;
};

}  // namespace engine::linux_desktop
