/*
 * Answers whether a default route leads out through a working interface, by parsing two kinds of
 * kernel text files. reachable() keeps the last answer and its time, and calls readNow() when that
 * answer is too old. readNow() picks out a default route row and passes its interface name to
 * interfaceUp(), which checks that interface's flags and link state. A file that cannot be opened
 * counts as no network, except operstate, which is optional.
 */
#include "engine/linux/Reachability.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine::linux_desktop {

namespace {

constexpr unsigned kRouteUp = 0x1;          // RTF_UP
constexpr unsigned long kIfUp = 0x1;        // IFF_UP
constexpr unsigned long kIfLoopback = 0x8;  // IFF_LOOPBACK

// Reads a small file whole into `buf` (NUL-terminated); false when it cannot.
bool readSmall(const char* path, char* buf, std::size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    std::size_t used = 0;
    // A read may return only part of the file, hence the loop; one byte stays free for the
    // terminator, and a longer file is cut without an error.
    while (used + 1 < size) {
        const ssize_t n = ::read(fd, buf + used, size - 1 - used);
        if (n <= 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    buf[used] = '\0';
    return true;
}

}  // namespace

Reachability::Reachability(std::string routeTable, std::string interfaces, double refreshSeconds)
    : routeTable_(std::move(routeTable)), interfaces_(std::move(interfaces)), refresh_(refreshSeconds) {}

bool Reachability::reachable(double now) {
    // A `now` earlier than the last reading also forces a new one, or a clock that restarted would
    // hold the old answer until it caught up.
    if (!read_ || now - readAt_ >= refresh_ || now < readAt_) {
        cached_ = readNow();
        readAt_ = now;
        read_ = true;
    }
    return cached_;
}

bool Reachability::interfaceUp(const char* name) const {
    char path[512];
    char buf[64];
    if (std::snprintf(path, sizeof path, "%s/%s/flags", interfaces_.c_str(), name) >= static_cast<int>(sizeof path))
        return false;
    if (!readSmall(path, buf, sizeof buf)) return false;
    // Base 16 accepts the 0x prefix: 0x1003 has bit 0x1 and not 0x8, so it passes, while 0x9 is
    // refused as loopback.
    const unsigned long flags = std::strtoul(buf, nullptr, 16);
    if (!(flags & kIfUp) || (flags & kIfLoopback)) return false;
    // An interface that is administratively up may still have lost its link.
    if (std::snprintf(path, sizeof path, "%s/%s/operstate", interfaces_.c_str(), name) <
            static_cast<int>(sizeof path) &&
        readSmall(path, buf, sizeof buf)) {
        // Prefixes are compared because the text may end in a newline; other states, such as
        // "unknown", pass.
        if (std::strncmp(buf, "down", 4) == 0 || std::strncmp(buf, "lowerlayerdown", 14) == 0 ||
            std::strncmp(buf, "notpresent", 10) == 0 || std::strncmp(buf, "dormant", 7) == 0)
            return false;
    }
    return true;
}

// /proc/net/route: a header line, then "Iface Destination Gateway Flags RefCnt
// Use Metric Mask ..." with the addresses in hexadecimal.
bool Reachability::readNow() const {
    char table[16384];
    if (!readSmall(routeTable_.c_str(), table, sizeof table)) return false;
    char* line = std::strchr(table, '\n');  // past the header
    while (line && *line) {
        ++line;
        char* end = std::strchr(line, '\n');
        if (end) *end = '\0';
        char iface[64], dest[16], gateway[16], mask[16];
        unsigned flags = 0;
        int refcnt, use, metric;
        // A zero destination with a zero mask is the default route: "eth0 00000000 0102A8C0 0003 0
        // 0 100 00000000" fills all 8 fields and has the up bit set.
        if (std::sscanf(line, "%63s %15s %15s %X %d %d %d %15s", iface, dest, gateway, &flags, &refcnt, &use, &metric,
                        mask) == 8 &&
            std::strcmp(dest, "00000000") == 0 && std::strcmp(mask, "00000000") == 0 && (flags & kRouteUp) &&
            std::strcmp(iface, "lo") != 0 && std::strchr(iface, '/') == nullptr && interfaceUp(iface))
            return true;
        line = end;
    }
    return false;
}

}  // namespace engine::linux_desktop
