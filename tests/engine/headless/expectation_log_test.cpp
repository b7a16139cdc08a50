// The runner's log, checked on the frame loop while a service worker logs
// into it (the analytics writer says when its file fails): the lines an
// expectation reads never change under it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine/LogSink.h"
#include "engine/Session.h"
#include "engine/headless/InputScript.h"
#include "platform/Log.h"

namespace {

TEST(ExpectationLog, AWorkerLoggingWhileTheFramesAreCheckedLeavesEveryLineWhole) {
    engine::InputScript script;
    std::string error;
    std::string text = "scene scenes/Gameplay.jsonc\n";
    for (int f = 1; f <= 3000; ++f) text += std::to_string(f) + " expect log \"frame line " + std::to_string(f) + "\"\n";
    ASSERT_TRUE(engine::parseInputScript(text, "worker.txt", script, error)) << error;

    engine::RunOutput out(false, true);
    engine::LogSink previous = engine::setLogSink([&out](bool isError, std::string_view line) { out.logged(isError, line); });
    std::atomic<bool> stop{false};
    std::atomic<int> said{0};
    // Long lines, so that the collected text must grow (and move) often.
    std::thread worker([&stop, &said] {
        const std::string line = "analytics: worker line " + std::string(200, 'w');
        while (!stop.load()) {
            Log::info(line);
            said.fetch_add(1);
        }
    });
    while (said.load() < 1000) std::this_thread::yield();
    {
        engine::ExpectationRun checks(script, out);
        for (std::uint64_t f = 1; f <= 3000; ++f) {
            Log::info("frame line " + std::to_string(f));
            checks.checkThrough(f);
        }
        stop.store(true);
        worker.join();
        checks.finish();
        EXPECT_FALSE(checks.failed());
    }
    engine::setLogSink(std::move(previous));
}

}  // namespace
