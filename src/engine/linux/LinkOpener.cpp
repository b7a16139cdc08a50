#include "engine/linux/LinkOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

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
    // posix_spawnp is fork and exec without the hazards of running code in a
    // forked copy of a threaded process; the address is the opener's one
    // argument, never a shell's command line.
    std::string program = program_;
    char* argv[] = {program.data(), address.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener must not read the game's terminal input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return why = "cannot start " + program_ + ": " + std::strerror(failed), false;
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
