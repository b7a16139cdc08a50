// Where diagnostic lines go. The runner prints them; tests capture them.
#pragma once

#include <functional>
#include <mutex>
#include <string_view>

namespace engine {
using LogSink = std::function<void(bool isError, std::string_view line)>;
// Replaces the sink; returns the previous one. The default prints information
// lines as they are and error lines prefixed with "error: " on standard output.
LogSink setLogSink(LogSink sink);
// Holds the log: until the lock is released no line reaches the sink. A sink
// that collects lines is called from service workers too (the analytics
// writer says when its file fails), so whoever reads what it collected on
// the frame loop holds this meanwhile.
std::unique_lock<std::recursive_mutex> holdLog();
}  // namespace engine
