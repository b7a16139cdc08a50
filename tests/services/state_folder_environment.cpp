// Keeps every test of this binary, and every runner it starts, out of the
// user's real state and config folders: XDG_STATE_HOME and XDG_CONFIG_HOME
// point at folders of the process's own, removed at exit. So the player's own
// settings and keys never change what a test sees.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
struct OwnStateHome {
    std::filesystem::path dir;
    OwnStateHome() {
        dir = std::filesystem::temp_directory_path() / ("surgeon-tests-state-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "config");
        ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    }
    ~OwnStateHome() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};
const OwnStateHome ownStateHome;
}  // namespace
