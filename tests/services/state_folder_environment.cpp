// Keeps every test of this binary, and every runner it starts, out of the
// user's real state folder: XDG_STATE_HOME points at a folder of the process's
// own, removed at exit.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
struct OwnStateHome {
    std::filesystem::path dir;
    OwnStateHome() {
        dir = std::filesystem::temp_directory_path() / ("surgeon-tests-state-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
    }
    ~OwnStateHome() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};
const OwnStateHome ownStateHome;
}  // namespace
