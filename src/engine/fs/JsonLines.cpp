// The JSON-lines reader (engine/fs/JsonLines.h).
#include "engine/fs/JsonLines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/Log.h"

namespace engine::files {

namespace {
// Records are small and the files are read by tools and tests, never on the
// frame; the cap keeps a stray huge file from being read whole.
constexpr std::size_t kMaxBytes = 64u * 1024u * 1024u;
}  // namespace

// The views in the result point into `bytes`, so the caller must keep that buffer alive while
// using them. For "a\n\nb" the lines are "a" and "" (an empty line is still a line) and `cutOff`
// is "b". When the last byte is a line break, `at` reaches the end and `cutOff` stays empty.
WholeLines splitWholeLines(std::string_view bytes) {
    WholeLines out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) {
            out.cutOff = bytes.substr(at);
            break;
        }
        out.lines.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

JsonLines parseJsonLines(std::string_view bytes) {
    JsonLines out;
    const WholeLines split = splitWholeLines(bytes);
    out.cutOff = !split.cutOff.empty();
    std::size_t number = 0;
    for (std::string_view line : split.lines) {
        ++number;
        // With exceptions off, a line that does not parse comes back as a discarded value. An
        // array or a bare number parses but is skipped as well; an empty line does not parse, so
        // it counts as bad.
        nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        if (record.is_discarded() || !record.is_object()) {
            if (out.badLines++ == 0) out.firstBadLine = number;
            continue;
        }
        out.records.push_back(std::move(record));
    }
    return out;
}

std::vector<nlohmann::json> readJsonLines(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer; this way the open returns and
    // the regular-file test below refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) Log::error(path + ": cannot be read (" + std::generic_category().message(errno) + ")");
        return {};
    }
    struct stat info {};
    std::string bytes;
    std::string problem;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "is not a regular file";
    } else if (static_cast<std::uintmax_t>(info.st_size) > kMaxBytes) {
        problem = "is larger than " + std::to_string(kMaxBytes) + " bytes";
    } else {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t used = 0;
        // One read may bring fewer bytes than asked for, so the loop goes on from `used`. An
        // interrupted call is tried again; end of file or another error stops the loop.
        while (used < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            used += static_cast<std::size_t>(n);
        }
        bytes.resize(used);  // a file that shrank meanwhile ends where the read did
    }
    ::close(fd);
    if (!problem.empty()) {
        Log::error(path + ": " + problem + "; no records read");
        return {};
    }
    JsonLines parsed = parseJsonLines(bytes);
    if (parsed.cutOff || parsed.badLines > 0) {
        std::string line = path + ": skipped ";
        if (parsed.badLines > 0)
            line += parsed.badLines == 1
                        ? "1 line that is not a record (line " + std::to_string(parsed.firstBadLine) + ")"
                        : std::to_string(parsed.badLines) + " lines that are not records (the first at line " +
                              std::to_string(parsed.firstBadLine) + ")";
        if (parsed.cutOff) line += std::string(parsed.badLines > 0 ? " and " : "") + "a cut-off last line";
        Log::error(line);
    }
    return std::move(parsed.records);
}

}  // namespace engine::files
