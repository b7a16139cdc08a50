// Reachability read from route and interface tables laid out like the kernel's.
#include "engine/linux/Reachability.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using engine::linux_desktop::Reachability;

// Column order for the rows below: the interface name comes first, then destination, gateway and
// flags, with the mask in eighth place.
constexpr const char* kHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// The directory stands in for the kernel's files: "route" is the routing table, and "net" holds
// one directory per interface with its "flags" and "operstate".
class Tables : public ::testing::Test {
protected:
    Tables() {
        root = fs::temp_directory_path() / ("surgeon-net-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "net");
    }
    ~Tables() override { fs::remove_all(root); }
    // Opening the stream truncates the file, so each call replaces the whole table. An empty
    // argument leaves the header alone, which is the "no routes" case.
    void routes(const std::string& lines) { std::ofstream(root / "route") << kHeader << lines; }
    // Calling it again for the same name overwrites both files, which is how a test takes an
    // interface down or brings it back.
    void iface(const std::string& name, const char* flags, const char* operstate) {
        fs::create_directories(root / "net" / name);
        std::ofstream(root / "net" / name / "flags") << flags << "\n";
        std::ofstream(root / "net" / name / "operstate") << operstate << "\n";
    }
    Reachability reader(double refresh = 1.0) {
        return Reachability((root / "route").string(), (root / "net").string(), refresh);
    }
    fs::path root;
};

// Rows lack the interface name, which the tests put in front. Zero destination and zero mask make
// this the default route.
const std::string kDefaultVia = "\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
// Destination and mask are not zero here, so the route covers one network and does not lead out to
// the rest.
const std::string kLocalNet = "\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";

TEST_F(Tables, ADefaultRouteOnALiveInterfaceIsReachable) {
    struct Case {
        const char* name;
        std::string routes;
        const char* flags;
        const char* operstate;
        bool reachable;
    };
    // Most rows spoil one thing in the working first row. The lowest flag bit means up, for
    // interfaces (0x1003 against 0x1002) as for routes (0003 against 0002). An operstate of
    // "unknown" is accepted, but "down" is refused even when the flag says up.
    const Case cases[] = {
        {"default route, interface up", "wlan0" + kDefaultVia, "0x1003", "up", true},
        {"operstate unknown (a tunnel)", "wlan0" + kDefaultVia, "0x1091", "unknown", true},
        {"only a local network route", "wlan0" + kLocalNet, "0x1003", "up", false},
        {"interface down", "wlan0" + kDefaultVia, "0x1002", "down", false},
        {"up but the link is lost", "wlan0" + kDefaultVia, "0x1003", "down", false},
        {"loopback only", "lo" + kDefaultVia, "0x9", "unknown", false},
        {"route not up", "wlan0\t00000000\t0101A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n", "0x1003", "up", false},
        {"no routes", "", "0x1003", "up", false},
        {"garbage", "wlan0 ???\n\n\n", "0x1003", "up", false},
    };
    for (const Case& c : cases) {
        routes(c.routes);
        iface("wlan0", c.flags, c.operstate);
        iface("lo", "0x9", "unknown");
        // A new reader for each case, and readNow() rather than reachable(), so that no answer is
        // carried over from the case before.
        EXPECT_EQ(reader().readNow(), c.reachable) << c.name;
    }
}

TEST_F(Tables, MissingTablesMeanNoNetwork) {
    // At this point the net directory is there but empty, and the route file does not exist.
    EXPECT_FALSE(reader().readNow());
    routes("eth0" + kDefaultVia);
    EXPECT_FALSE(reader().readNow()) << "a route over an interface the kernel does not list";
}

TEST_F(Tables, TheAnswerIsCachedForTheRefreshIntervalThenReadAgain) {
    routes("eth0" + kDefaultVia);
    iface("eth0", "0x1003", "up");
    // Time is passed in by the caller, so the test steps through the interval without sleeping.
    Reachability r = reader(1.0);
    EXPECT_TRUE(r.reachable(10.0));
    iface("eth0", "0x1002", "down");
    EXPECT_TRUE(r.reachable(10.5)) << "within the second the cached answer stands";
    // Exactly one interval after the reading at 10.0 counts as expired. The cached answer given at
    // 10.5 did not extend it.
    EXPECT_FALSE(r.reachable(11.0));
    iface("eth0", "0x1003", "up");
    // The reading at 11.0 started a new interval, which is over by 12.1.
    EXPECT_TRUE(r.reachable(12.1));
}

}  // namespace
