// The user's state folder (platform/StateFolder.h).
#include "platform/StateFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/StateFolderSetting.h"
#include "platform/Log.h"

namespace {

// One process-wide choice of folder and its cached outcome: setStateFolder replaces the choice and
// clears the outcome, and the next path() call works it out again and keeps it, success or failure
// alike.
struct Folder {
    std::string chosen;    // set by --state; empty: the XDG rule
    std::string resolved;  // made and checked, or empty
    bool tried = false;
};

Folder& folder() {
    static Folder f;
    return f;
}

// An absolute XDG_STATE_HOME wins, then HOME, then the password entry's home. With HOME=/home/u
// and no XDG value the result is /home/u/.local/state/surgeon; with no home at all it is empty.
std::string defaultFolder() {
    // The XDG rules say a relative value is to be ignored, as if unset.
    if (const char* stateHome = std::getenv("XDG_STATE_HOME"); stateHome && stateHome[0] == '/')
        return (std::filesystem::path(stateHome) / "surgeon").string();
    std::string home;
    if (const char* fromEnv = std::getenv("HOME"); fromEnv && fromEnv[0] != '\0') home = fromEnv;
    else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) home = entry->pw_dir;
    if (home.empty()) return {};
    return (std::filesystem::path(home) / ".local" / "state" / "surgeon").string();
}

}  // namespace

namespace engine {
void setStateFolder(const std::string& dir) {
    Folder& f = folder();
    f.chosen = dir;
    f.resolved.clear();
    f.tried = false;
}
}  // namespace engine

namespace StateFolder {

const std::string& path() {
    Folder& f = folder();
    if (f.tried) return f.resolved;
    // Set before the attempt, so a failure is logged once and later calls return the empty path
    // without trying again.
    f.tried = true;
    const std::string wanted = f.chosen.empty() ? defaultFolder() : f.chosen;
    if (wanted.empty()) {
        Log::error("state folder: no home folder to keep the game's state in");
        return f.resolved;
    }
    std::error_code ec;
    std::filesystem::create_directories(wanted, ec);
    // This test decides, not the error code above: a folder that already exists passes, and a
    // plain file of that name fails.
    if (!std::filesystem::is_directory(wanted, ec)) {
        Log::error("state folder: " + wanted + " cannot be made or is not a folder");
        return f.resolved;
    }
    f.resolved = wanted;
    while (f.resolved.size() > 1 && f.resolved.back() == '/') f.resolved.pop_back();
    return f.resolved;
}

// Empty when there is no folder, so callers must test for it; otherwise they would take the bare
// name as a path.
std::string file(const std::string& name) {
    const std::string& dir = path();
    if (dir.empty()) return {};
    return dir + "/" + name;
}

}  // namespace StateFolder
