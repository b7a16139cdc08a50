#include "engine/linux/LinkOpener.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/Platform.h"

namespace engine::linux_desktop {

LinkOpener::LinkOpener(std::string program, std::string storeWebPage)
    : program_(std::move(program)), storeWebPage_(std::move(storeWebPage)) {
    if (storeWebPage_.empty()) storeWebPage_ = "https://play.google.com/store/apps/details?id=";
}

LinkOpener::~LinkOpener() { reap(); }

bool LinkOpener::open(std::string_view url, std::string& why) {
    reap();
    std::string address;
    if (!resolveLink(url, storeWebPage_, address, why)) return false;
    // Everything the child needs is made before fork: after it, only
    // async-signal-safe calls.
    std::string program = program_;
    char* argv[] = {program.data(), address.data(), nullptr};
    const pid_t pid = ::fork();
    if (pid < 0) return why = std::string("cannot start the opener: ") + std::strerror(errno), false;
    if (pid == 0) {
        // The opener must not hold the game's terminal input.
        const int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0) ::dup2(devnull, 0);
        ::execvp(argv[0], argv);
        ::_exit(127);
    }
    children_.push_back(pid);
    return true;
}

void LinkOpener::reap() {
    std::erase_if(children_, [](pid_t pid) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

}  // namespace engine::linux_desktop
