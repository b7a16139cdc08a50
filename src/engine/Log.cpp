// The diagnostic log: one sink, secrets masked before any line leaves.
#include "engine/LogSink.h"
#include "platform/Log.h"

#include <cstdio>
#include <string>
#include <vector>

namespace engine {
namespace {
void printLine(bool isError, std::string_view line) {
    if (isError) std::fputs("error: ", stdout);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
LogSink& sink() {
    static LogSink s = printLine;
    return s;
}
std::vector<std::string>& secrets() {
    static std::vector<std::string> s;
    return s;
}

std::string mask(std::string_view line) {
    std::string out(line);
    for (const std::string& secret : secrets())
        for (std::size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + 3))
            out.replace(at, secret.size(), "***");
    return out;
}

void emit(bool isError, std::string_view line) {
    for (const std::string& secret : secrets())
        if (line.find(secret) != std::string_view::npos) {
            const std::string masked = mask(line);
            sink()(isError, masked);
            return;
        }
    sink()(isError, line);
}
}  // namespace

LogSink setLogSink(LogSink s) {
    LogSink old = std::move(sink());
    sink() = s ? std::move(s) : LogSink(printLine);
    return old;
}
}  // namespace engine

namespace Log {
void info(std::string_view line) { engine::emit(false, line); }
void error(std::string_view line) { engine::emit(true, line); }
std::string masked(std::string_view line) { return engine::mask(line); }
void registerSecret(std::string_view value) {
    // Too short to mask without mangling ordinary text, or the mask itself.
    if (value.size() < 3 || value.find("***") != std::string_view::npos) return;
    engine::secrets().emplace_back(value);
}
}  // namespace Log
