// The file-writing seam (engine/fs/Files.h): every system call that a full or
// failing disk can refuse goes through the few wrappers at the top, which is
// where the test hook makes them fail.
#include "engine/fs/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <system_error>

namespace engine::files {

namespace {

// ---- The failure plan ----------------------------------------------------------------

struct Plan {
    int calls = 0;
    int failFrom = 0;   // 0: never
    int failCount = 0;  // < 0: for ever
    int error = ENOSPC;
};

std::mutex g_planMutex;
std::array<Plan, kSteps> g_plan;

// The error this call of `step` is to fail with, or 0.
int planned(Step step) {
    std::lock_guard lock(g_planMutex);
    Plan& p = g_plan[static_cast<std::size_t>(step)];
    const int call = ++p.calls;
    if (p.failFrom == 0 || call < p.failFrom) return 0;
    if (p.failCount >= 0 && call >= p.failFrom + p.failCount) return 0;
    return p.error;
}

// ---- The system calls, each a step ---------------------------------------------------

int openFile(const char* path, int flags, mode_t mode) {
    if (const int err = planned(Step::Open)) {
        errno = err;
        return -1;
    }
    return ::open(path, flags, mode);
}

// Half of what was asked is written before the failure, as when the disk
// fills up during the write: the caller must cope with bytes that landed.
ssize_t writeSome(int fd, const iovec* iov, int count) {
    if (const int err = planned(Step::Write)) {
        std::size_t total = 0;
        for (int i = 0; i < count; ++i) total += iov[i].iov_len;
        std::size_t half = total / 2;
        for (int i = 0; i < count && half > 0; ++i) {
            const std::size_t n = std::min(half, iov[i].iov_len);
            if (::write(fd, iov[i].iov_base, n) != static_cast<ssize_t>(n)) break;
            half -= n;
        }
        errno = err;
        return -1;
    }
    return ::writev(fd, iov, count);
}

int syncFile(int fd) {
    if (const int err = planned(Step::Sync)) {
        errno = err;
        return -1;
    }
    return ::fsync(fd);
}

int renameFile(const char* from, const char* to) {
    if (const int err = planned(Step::Rename)) {
        errno = err;
        return -1;
    }
    return ::rename(from, to);
}

std::string errnoText(int err) { return std::generic_category().message(err); }

std::filesystem::path directoryOf(const std::filesystem::path& file) {
    auto dir = file.parent_path();
    return dir.empty() ? std::filesystem::path(".") : dir;
}

bool isDirectory(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Writes all of `iov`, going on after short writes. The error text, or nullopt.
Problem writeAll(int fd, iovec* iov, int count, const std::string& what) {
    while (count > 0) {
        const ssize_t n = writeSome(fd, iov, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return "writing " + what + ": " + errnoText(errno);
        }
        auto left = static_cast<std::size_t>(n);
        while (count > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<char*>(iov->iov_base) + left;
            iov->iov_len -= left;
        }
    }
    return std::nullopt;
}

// Where the last line of the open file `fd` of `size` bytes ends: the offset
// just past its last line break, or 0 when it has none.
off_t endOfLastWholeLine(int fd, off_t size) {
    char chunk[4096];
    off_t end = size;
    while (end > 0) {
        const off_t start = end > static_cast<off_t>(sizeof chunk) ? end - static_cast<off_t>(sizeof chunk) : 0;
        const ssize_t n = ::pread(fd, chunk, static_cast<std::size_t>(end - start), start);
        if (n <= 0) return -1;
        for (ssize_t i = n; i > 0; --i)
            if (chunk[i - 1] == '\n') return start + i;
        end = start;
    }
    return 0;
}

}  // namespace

// ---- Whole files ---------------------------------------------------------------------

std::filesystem::path followLinks(std::filesystem::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
        std::filesystem::path next = std::filesystem::read_symlink(path, ec);
        if (ec) return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;  // a loop: the open or rename fails and says so
}

Problem syncDirectory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return "opening directory " + dir.string() + ": " + errnoText(errno);
    Problem problem;
    if (syncFile(fd) != 0) problem = "syncing directory " + dir.string() + ": " + errnoText(errno);
    ::close(fd);
    return problem;
}

Problem replace(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path target = followLinks(path);
    if (isDirectory(target)) return target.string() + " is a directory";
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    const std::string tmp = temporary.string();
    const int fd = openFile(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return "creating " + tmp + ": " + errnoText(errno);

    iovec iov{const_cast<char*>(bytes.data()), bytes.size()};
    Problem problem = writeAll(fd, &iov, 1, tmp);
    if (!problem && syncFile(fd) != 0) problem = "syncing " + tmp + ": " + errnoText(errno);
    // A failed close can report a delayed write error (network file systems).
    if (::close(fd) != 0 && !problem && errno != EINTR) problem = "closing " + tmp + ": " + errnoText(errno);
    if (!problem && renameFile(tmp.c_str(), target.c_str()) != 0)
        problem = "renaming " + tmp + " over " + target.string() + ": " + errnoText(errno);
    if (problem) {
        ::unlink(tmp.c_str());  // best effort; a leftover is never read, only space
        return problem;
    }
    return syncDirectory(directoryOf(target));
}

// ---- Files of lines ------------------------------------------------------------------

Problem LineAppender::open(const std::string& path, std::size_t* cutBytes) {
    close();
    if (cutBytes) *cutBytes = 0;
    path_ = path;
    // Read and write: a cut-off last line is found by reading the tail.
    const int fd = openFile(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return "opening " + path + ": " + errnoText(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return path + " is not a regular file";
    }
    if (info.st_size > 0) {
        const off_t keep = endOfLastWholeLine(fd, info.st_size);
        if (keep < 0) {
            const int err = errno;
            ::close(fd);
            return "reading " + path + ": " + errnoText(err);
        }
        if (keep < info.st_size) {
            if (::ftruncate(fd, keep) != 0) {
                const int err = errno;
                ::close(fd);
                return "cutting " + path + " back to its last whole line: " + errnoText(err);
            }
            if (cutBytes) *cutBytes = static_cast<std::size_t>(info.st_size - keep);
        }
    }
    fd_ = fd;
    return std::nullopt;
}

Problem LineAppender::append(std::string_view line) {
    if (fd_ < 0) return path_ + " is not open";
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) return "appending to " + path_ + ": " + errnoText(errno);
    char newline = '\n';
    iovec iov[2] = {{const_cast<char*>(line.data()), line.size()}, {&newline, 1}};
    Problem problem = writeAll(fd_, iov, 2, path_);
    if (!problem) return std::nullopt;
    if (::ftruncate(fd_, end) != 0)
        *problem += "; it could not be cut back to its last whole line (" + errnoText(errno) + ")";
    return problem;
}

void LineAppender::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// ---- Test hooks ----------------------------------------------------------------------

void failStep(Step step, int nth, int error, int count) {
    std::lock_guard lock(g_planMutex);
    Plan& p = g_plan[static_cast<std::size_t>(step)];
    p.calls = 0;
    p.failFrom = nth < 1 ? 1 : nth;
    p.failCount = count;
    p.error = error;
}

void clearFailures() {
    std::lock_guard lock(g_planMutex);
    g_plan = {};
}

int stepCount(Step step) {
    std::lock_guard lock(g_planMutex);
    return g_plan[static_cast<std::size_t>(step)].calls;
}

const char* stepName(Step step) {
    switch (step) {
        case Step::Open:
            return "open";
        case Step::Write:
            return "write";
        case Step::Sync:
            return "fsync";
        case Step::Rename:
            return "rename";
    }
    return "?";
}

}  // namespace engine::files
