// The diagnostic log: one sink, secrets masked before any line leaves.
#include "engine/LogSink.h"
#include "platform/Log.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace engine {
namespace {
// Lines come from the frame loop and from service workers; one lock keeps
// them whole and in one order. It is recursive because a sink may log.
std::recursive_mutex& logMutex() {
    static std::recursive_mutex m;
    return m;
}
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

bool holdsSecret(std::string_view line) {
    for (const std::string& secret : secrets())
        if (line.find(secret) != std::string_view::npos) return true;
    return false;
}

// Replaces in place, one secret after another; "***" cannot re-create a
// secret because no secret contains it.
void maskInto(std::string& text) {
    for (const std::string& secret : secrets())
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
            text.replace(at, secret.size(), "***");
}

void emit(bool isError, std::string_view line) {
    std::lock_guard lock(logMutex());
    // The common case (no secret, or none in this line) hands the caller's
    // text straight on. A masked line is built in a buffer kept between
    // lines, so logging in a frame does not allocate once it has grown; a
    // sink that logs from inside gets a buffer of its own.
    if (secrets().empty() || !holdsSecret(line)) {
        sink()(isError, line);
        return;
    }
    static std::string buffer;
    static bool busy = false;
    if (busy) {
        std::string own(line);
        maskInto(own);
        sink()(isError, own);
        return;
    }
    struct Hold {
        Hold() { busy = true; }
        ~Hold() { busy = false; }
    } hold;
    buffer.assign(line.data(), line.size());
    maskInto(buffer);
    sink()(isError, buffer);
}
}  // namespace

std::unique_lock<std::recursive_mutex> holdLog() { return std::unique_lock(logMutex()); }

LogSink setLogSink(LogSink s) {
    std::lock_guard lock(logMutex());
    LogSink old = std::move(sink());
    sink() = s ? std::move(s) : LogSink(printLine);
    return old;
}
}  // namespace engine

namespace Log {
void info(std::string_view line) { engine::emit(false, line); }
void error(std::string_view line) { engine::emit(true, line); }
void registerSecret(std::string_view value) {
    // Too short to mask without mangling ordinary text, or the mask itself.
    if (value.size() < 3 || value.find("***") != std::string_view::npos) return;
    std::lock_guard lock(engine::logMutex());
    for (const std::string& known : engine::secrets())
        if (known == value) return;
    engine::secrets().emplace_back(value);
}
std::string masked(std::string_view line) {
    std::string out(line);
    std::lock_guard lock(engine::logMutex());
    if (!engine::secrets().empty()) engine::maskInto(out);
    return out;
}
}  // namespace Log
