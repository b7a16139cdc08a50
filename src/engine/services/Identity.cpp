// The application's and the device's identity. The client id is drawn from
// the operating system's entropy (never the seeded game random, never a
// hardware or machine identifier) the first time it is needed, and kept in
// the state folder so it stays the same for this installation.
#include "engine/services/Identity.h"

#include <sys/random.h>

#include <cstdio>
#include <fstream>
#include <mutex>

#include "engine/fs/Files.h"
#include "platform/Identity.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/StateFolder.h"

namespace {

constexpr const char* kClientIdFile = "client-id";

std::mutex g_mutex;
std::string g_override, g_kept;

bool freshClientId(std::string& out) {
    unsigned char b[16];
    std::size_t got = 0;
    while (got < sizeof b) {
        const ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    out = text;
    return true;
}

const std::string& keptClientId() {
    if (!g_kept.empty()) return g_kept;
    const std::string path = StateFolder::file(kClientIdFile);
    if (!path.empty()) {
        std::ifstream in(path);
        std::string line;
        if (in && std::getline(in, line) && engine::isClientId(line)) return g_kept = line;
    }
    if (!freshClientId(g_kept)) {
        Log::error("identity: the system gave no random bytes for a client id; hits carry none");
        return g_kept;
    }
    Log::registerSecret(g_kept);
    if (path.empty()) return g_kept;
    // Written whole or not at all: an empty or cut-off file would make the
    // next run draw another id without a word.
    if (const engine::files::Problem problem = engine::files::replace(path, g_kept + '\n'))
        Log::error("identity: " + std::string(kClientIdFile) + " cannot be written in the state folder (" + *problem +
                   "); the client id lasts for this run only");
    return g_kept;
}

}  // namespace

namespace engine {
void setClientIdOverride(const std::string& id) {
    std::lock_guard lock(g_mutex);
    g_override = id;
    g_kept.clear();  // the next use reads the state folder again
    if (!id.empty()) Log::registerSecret(id);
}
bool isClientId(const std::string& t) {
    if (t.size() != 36) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (t[i] == '-')) return false;
        if (!dash && !((t[i] >= '0' && t[i] <= '9') || (t[i] >= 'a' && t[i] <= 'f'))) return false;
    }
    return t[14] == '4';
}
}  // namespace engine

namespace Identity {

const std::string& applicationId() { return Settings::get("storeId"); }
const std::string& productName() { return Settings::get("productName"); }
const std::string& version() {
    static const std::string v = "1.0.3";
    return v;
}
const std::string& deviceModel() {
    static const std::string m = [] {
        Log::registerSecret("Desktop Computer");
        return std::string("Desktop Computer");
    }();
    return m;
}
const std::string& deviceName() {
    static const std::string n = [] {
        Log::registerSecret("Surgeon Player");
        return std::string("Surgeon Player");
    }();
    return n;
}
const std::string& deviceType() {
    static const std::string t = "Desktop";
    return t;
}
const std::string& clientId() {
    std::lock_guard lock(g_mutex);
    if (!g_override.empty()) return g_override;
    const std::string& id = keptClientId();
    Log::registerSecret(id);
    return id;
}

}  // namespace Identity
