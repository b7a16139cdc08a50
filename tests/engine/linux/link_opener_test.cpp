// The desktop's link opener, run against a stand-in for xdg-open that writes
// down what it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/linux/LinkOpener.h"

namespace {

namespace fs = std::filesystem;
using engine::linux_desktop::LinkOpener;

class Opener : public ::testing::Test {
protected:
    Opener() {
        // The process id and the test name together keep test processes running side by side from
        // sharing a directory. A process id can come round again, so leftovers are removed before
        // the directory is made.
        dir = fs::temp_directory_path() / ("surgeon-open-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        program = (dir / "opener").string();
        // Writes its argument count and each argument on a line of its own.
        std::ofstream(program) << "#!/bin/sh\nout=\"$(dirname \"$0\")/seen\"\necho \"$#\" > \"$out.tmp\"\n"
                                  "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
                                  "mv \"$out.tmp\" \"$out\"\n";
        ::chmod(program.c_str(), 0755);
    }
    ~Opener() override { fs::remove_all(dir); }
    // What the stand-in saw, once it has run (a few seconds at most).
    std::string seen() {
        // Polls up to 500 times at 10 ms, about 5 seconds. The script fills seen.tmp and renames
        // it as its last act, so once seen exists it is complete. If it never appears the file
        // cannot be opened and the result is an empty string.
        for (int i = 0; i < 500 && !fs::exists(dir / "seen"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(dir / "seen");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    std::string program;
};

TEST_F(Opener, TheAddressIsOneArgumentAndNeverReadByAShell) {
    LinkOpener opener(program, "https://web.store/?id=");
    std::string why;
    // A shell would cut this address at the &, run what stands in $( ) and strip the quotes.
    const std::string url = "https://vantrell.example/a?b=$(touch%20pwned)&c='x'";
    ASSERT_TRUE(opener.open(url, why)) << why;
    // The leading 1 is the script's argument count, and the address must come back character for
    // character.
    EXPECT_EQ(seen(), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST_F(Opener, TheStoreSchemeOpensTheStoresWebPage) {
    LinkOpener opener(program, "https://web.store/?id=");
    std::string why;
    // The id from the store link is put after the prefix given to the constructor.
    ASSERT_TRUE(opener.open("market://details?id=com.vantrell.surgeon", why)) << why;
    EXPECT_EQ(seen(), "1\nhttps://web.store/?id=com.vantrell.surgeon\n");
}

TEST_F(Opener, ARefusedLinkStartsNothing) {
    LinkOpener opener(program);
    std::string why;
    EXPECT_FALSE(opener.open("file:///etc/passwd", why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(opener.running(), 0u);
}

TEST_F(Opener, OpeningReturnsAtOnceAndEndedOpenersAreReapedLater) {
    const std::string slow = (dir / "slow").string();
    // Two seconds of sleep against a limit of one second below: an open() that waited for its
    // child would clearly miss the limit.
    std::ofstream(slow) << "#!/bin/sh\nsleep 2\n";
    ::chmod(slow.c_str(), 0755);
    LinkOpener opener(slow);
    std::string why;
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(opener.open("https://vantrell.example/", why)) << why;
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000)) << "the frame never waits";
    opener.reap();
    // Calling reap() while the script still sleeps must neither block nor drop the child from the
    // count.
    EXPECT_EQ(opener.running(), 1u) << "still running: not reaped, not waited for";

    LinkOpener quick(program);
    ASSERT_TRUE(quick.open("https://vantrell.example/", why));
    seen();
    // seen() returns once the file is renamed, which can be just before the script's process ends,
    // so reaping is retried for up to 2 seconds.
    for (int i = 0; i < 200 && quick.running() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        quick.reap();
    }
    EXPECT_EQ(quick.running(), 0u);
}

TEST_F(Opener, AMissingOpenerProgramIsRefusedWithItsReason) {
    LinkOpener opener((dir / "no-such-program").string());
    std::string why;
    // glibc reports a program it cannot start either at once or as the
    // child's exit status 127; neither leaves a child behind.
    if (!opener.open("https://vantrell.example/", why)) {
        EXPECT_NE(why.find("no-such-program"), std::string::npos) << why;
    }
    // If the child was started and then failed, it stays counted until reap() collects it; with
    // nothing running the loop does not turn at all.
    for (int i = 0; i < 200 && opener.running() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        opener.reap();
    }
    EXPECT_EQ(opener.running(), 0u);
}

}  // namespace
