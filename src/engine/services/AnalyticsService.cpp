#include "engine/services/AnalyticsService.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "engine/fs/Files.h"
#include "platform/Log.h"
#include "platform/StateFolder.h"

using Analytics::DependencyStatus;

namespace {

constexpr std::string_view kNames[] = {"Available",          "UnavailableDisabled",       "UnavailableInvalid",
                                       "UnavailableMissing", "UnavailablePermission",     "UnavailableUpdaterequired",
                                       "UnavailableUpdating", "UnavailableOther"};

std::mutex g_mutex;
DependencyStatus g_first = DependencyStatus::Available, g_recheck = DependencyStatus::Available;
int g_checks = 0, g_repairs = 0;
std::atomic<bool> g_collection{false}, g_detached{false};
std::atomic<int> g_level{static_cast<int>(Analytics::LogLevel::Info)};

// Runs `job` on a thread of its own; waits for it unless detached.
void onWorker(std::function<void()> job) {
    std::thread t(std::move(job));
    if (g_detached.load()) t.detach();
    else t.join();
}

// Appends lines to the state folder's file, in order, off the frame loop. The
// file is opened when collection is switched on (the caller waits for that),
// and stays open, so writing an event allocates nothing on the writer either.
// Each line goes through the file-writing seam's appender (engine/fs/Files.h).
class Writer {
public:
    ~Writer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    // Opens the file (again, if the state folder has moved) and waits for it.
    void open() {
        std::unique_lock lock(mutex_);
        if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
        const std::size_t asked = ++opensAsked_;
        wake_.notify_all();
        done_.wait(lock, [&] { return opensDone_ >= asked; });
    }
    void add(std::string line) {
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable()) return;  // never opened: collection was never on
            queue_.push_back(std::move(line));
            ++queued_;
        }
        wake_.notify_all();
    }
    void flush() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return written_ == queued_; });
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !queue_.empty() || opensDone_ < opensAsked_; });
            if (opensDone_ < opensAsked_) {
                const std::size_t asked = opensAsked_;
                lock.unlock();
                reopen();
                lock.lock();
                opensDone_ = asked;
                done_.notify_all();
                continue;
            }
            if (queue_.empty() && stop_) return;
            std::string line = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            write(line);
            lock.lock();
            ++written_;
            done_.notify_all();
        }
    }
    void reopen() {
        out_.close();
        const std::string path = StateFolder::file("analytics.jsonl");
        failing_ = false;
        if (path.empty()) return;  // the state folder said why, once
        std::size_t cut = 0;
        if (const engine::files::Problem problem = out_.open(path, &cut)) {
            Log::error("analytics: " + path + " cannot be opened (" + *problem + "); events go unrecorded");
            return;
        }
        // A run killed during an append left half a record: it goes, so the
        // next record starts a line of its own.
        if (cut > 0)
            Log::error("analytics: " + path + " ended in a cut-off record (" + std::to_string(cut) +
                       " bytes); cut it back to its last whole line");
    }
    // A failed append is cut back, so the file stays made of whole lines; a
    // run of failures (a full disk) is said once, and again only once an
    // append has worked in between.
    void write(const std::string& line) {
        if (!out_.isOpen()) return;
        const engine::files::Problem problem = out_.append(line);
        if (problem && !failing_)
            Log::error("analytics: " + out_.path() + " cannot be written (" + *problem +
                       "); events go unrecorded until a write succeeds");
        failing_ = problem.has_value();
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::string> queue_;
    std::size_t queued_ = 0, written_ = 0, opensAsked_ = 0, opensDone_ = 0;
    bool stop_ = false;
    std::thread thread_;
    // The writer thread's own.
    engine::files::LineAppender out_;
    bool failing_ = false;
};

Writer& writer() {
    static Writer w;
    return w;
}

std::string jsonText(std::string_view s) {
    std::string out = "\"";
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

}  // namespace

namespace engine::analytics {
void setCheckOutcomes(DependencyStatus first, DependencyStatus recheck) {
    std::lock_guard lock(g_mutex);
    g_first = first;
    g_recheck = recheck;
    g_checks = 0;
}
std::optional<DependencyStatus> statusFromName(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        if (kNames[i] == name) return static_cast<DependencyStatus>(i);
    return std::nullopt;
}
void runDetached(bool on) { g_detached.store(on); }
int checks() {
    std::lock_guard lock(g_mutex);
    return g_checks;
}
int repairs() {
    std::lock_guard lock(g_mutex);
    return g_repairs;
}
bool collectionEnabled() { return g_collection.load(); }
void flush() { writer().flush(); }
void reset() {
    flush();
    std::lock_guard lock(g_mutex);
    g_first = g_recheck = DependencyStatus::Available;
    g_checks = g_repairs = 0;
    g_collection.store(false);
    g_level.store(static_cast<int>(Analytics::LogLevel::Info));
}
}  // namespace engine::analytics

namespace Analytics {

std::string_view statusName(DependencyStatus status) { return kNames[static_cast<std::size_t>(status)]; }

void checkDependencies(std::function<void(DependencyStatus)> done) {
    DependencyStatus answer;
    {
        std::lock_guard lock(g_mutex);
        answer = g_checks++ == 0 ? g_first : g_recheck;
    }
    onWorker([answer, done = std::move(done)] { done(answer); });
}

void fixDependencies(std::function<void()> done) {
    {
        std::lock_guard lock(g_mutex);
        ++g_repairs;
    }
    onWorker(std::move(done));
}

void setCollectionEnabled(bool on) {
    if (on && !g_collection.load()) writer().open();
    g_collection.store(on);
}
void setLogLevel(LogLevel level) { g_level.store(static_cast<int>(level)); }

void logEvent(std::string_view name, std::string_view parameter, int value) {
    std::string line = "analytics: ";
    line += name;
    line += ' ';
    line += parameter;
    line += '=';
    line += std::to_string(value);
    Log::info(line);
    if (!g_collection.load()) return;
    writer().add("{\"event\":" + jsonText(name) + ",\"params\":{" + jsonText(parameter) + ":" + std::to_string(value) +
                 "}}");
}

}  // namespace Analytics
