// Opening links on the Linux desktop: the checked address goes to xdg-open as
// its one argument, through posix_spawnp (fork and exec in one call; never a
// shell, so nothing in the address is ever read as a command), and the frame
// never waits for it: the children are reaped later without blocking.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace engine::linux_desktop {

class LinkOpener {
public:
    // The opener program, looked up on PATH; tests give one of their own.
    explicit LinkOpener(std::string program = "xdg-open", std::string storeWebPage = "");
    ~LinkOpener();

    // Checks and maps the link (the store scheme to the store's web page), then
    // starts the opener. False, with the reason, when refused or not started.
    bool open(std::string_view url, std::string& why);
    // Collects the openers that have ended; never waits. Call it now and then
    // (the back-end does on every frame).
    void reap();
    std::size_t running() const { return children_.size(); }

private:
    std::string program_, storeWebPage_;
    std::vector<pid_t> children_;
};

}  // namespace engine::linux_desktop
