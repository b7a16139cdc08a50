// Where diagnostic lines go. The runner prints them; tests capture them.
#pragma once

#include <functional>
#include <string_view>

namespace engine {
using LogSink = std::function<void(bool isError, std::string_view line)>;
// Replaces the sink; returns the previous one. The default prints information
// lines as they are and error lines prefixed with "error: " on standard output.
LogSink setLogSink(LogSink sink);
}  // namespace engine
