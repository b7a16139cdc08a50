// How the game writes its own files (the preference store, the reminders'
// schedule, the client id, screenshots, the JSON-lines records), so that a
// full disk, a failing one or a kill at any moment never leaves one of them
// half written. docs/files.md says how to write a new one.
//
// Two ways in:
//   - replace(): the whole file at once. The bytes go to <file>.tmp, which is
//     written, checked, fsynced and closed, then renamed over <file>, and the
//     folder is fsynced. At every moment <file> is its old self or the new
//     bytes, whole. On any failure the old file stays, the temporary goes, and
//     the caller gets one text saying what failed.
//   - LineAppender: one record line at a time at the end of a file of lines.
//     A line either lands whole or the file is cut back to where it ended, so
//     the file always ends at a whole line; a file found ending in a cut-off
//     line (a crash or a power cut during an append) is cut back to its last
//     whole line when it is opened.
//
// Every step that can fail on a full disk goes through one place, so tests
// can make the n-th of them fail (failStep) without a full disk or a
// privilege to make one.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::files {

// What went wrong, for the caller's one line ("writing F.tmp: No space left
// on device"); nullopt when the step worked.
using Problem = std::optional<std::string>;

// Replaces `path` (the file a symbolic link there leads to, so the link stays
// a link) with `bytes`. The folder must exist. A directory at the path is
// refused and left as it is.
Problem replace(const std::filesystem::path& path, std::string_view bytes);

// Where `path` leads after the symbolic links of its last component, whether
// or not the end exists yet.
std::filesystem::path followLinks(std::filesystem::path path);

// Makes a rename in `dir` durable: until the folder is synced, a power cut can
// still undo it.
Problem syncDirectory(const std::filesystem::path& dir);

// An open file of lines that only grows at its end. Not thread-safe; one
// writer thread owns it. Appending allocates nothing.
class LineAppender {
public:
    LineAppender() = default;
    ~LineAppender() { close(); }
    LineAppender(const LineAppender&) = delete;
    LineAppender& operator=(const LineAppender&) = delete;

    // Opens `path` for appending, creating it. A file whose last line is cut
    // off is cut back first; `cutBytes` (when given) gets how many bytes went.
    Problem open(const std::string& path, std::size_t* cutBytes = nullptr);
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // Appends `line` and a line break. On failure the file is cut back to
    // where it ended; only if even that fails can it end in a cut-off line,
    // which the next open cuts back.
    Problem append(std::string_view line);
    void close();

private:
    int fd_ = -1;
    std::string path_;
};

// ---- Test hooks ------------------------------------------------------------------

// The steps of the seam that a full or failing disk can refuse.
enum class Step { Open, Write, Sync, Rename };
inline constexpr int kSteps = 4;

// From the `nth` call of `step` on (1: the very next one), `count` calls fail
// with `error` (count < 0: every later call, as a disk that stays full). A
// failed write first writes half of what it was given, as a disk that fills
// up part way through does. Counting starts afresh at each call.
void failStep(Step step, int nth, int error = ENOSPC, int count = -1);
// No step fails any more, and the counts start again at 0.
void clearFailures();
// Calls of `step` since the last clearFailures() (or failStep of that step),
// so that a test can aim at each of them in turn.
int stepCount(Step step);

const char* stepName(Step step);

}  // namespace engine::files
