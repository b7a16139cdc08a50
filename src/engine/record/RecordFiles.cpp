// The recording's files (engine/record/RecordFiles.h).
#include "engine/record/RecordFiles.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/Log.h"
#include "platform/StateFolder.h"

namespace engine::record {
namespace {

// Moves the recordings of earlier runs along, then copies a run's lines to its files from a second
// thread. put() fills the current chunk, handOver() queues it and takes a free one, and run()
// writes queued chunks and returns them to the free list. The queue and the free list are shared
// under `m_`; a chunk's bytes need no lock, as only one thread holds the chunk at a time. The
// writer leaves its error messages for report(), which logs them on the frame loop.
std::string lastRunFile(const std::string& dir, int earlier) {
    return dir + (earlier == 0 ? std::string("/last.txt") : "/last-" + std::to_string(earlier) + ".txt");
}

}  // namespace

std::vector<RecordTarget> lastRunTarget() {
    namespace fs = std::filesystem;
    const std::string dir = StateFolder::file("recordings");
    if (dir.empty()) return {};
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) {
        Log::error("recording: " + dir + " cannot be made; this run is not recorded");
        return {};
    }
    // Oldest first, so that a name is free before a file moves onto it: last-2 is removed, last-1
    // becomes last-2, then last becomes last-1.
    fs::remove(lastRunFile(dir, kEarlierRuns), ec);
    for (int i = kEarlierRuns; i >= 1; --i) {
        const std::string from = lastRunFile(dir, i - 1), to = lastRunFile(dir, i);
        // symlink_status does not follow a link, so a link whose target is gone is still moved on.
        if (!fs::exists(fs::symlink_status(from, ec))) continue;
        fs::rename(from, to, ec);
        if (ec) Log::error("recording: " + from + " cannot be moved to " + to + " (" + ec.message() + "); it is written over");
    }
    return {{lastRunFile(dir, 0), kLastRunBytes}};
}

RecordFiles::RecordFiles(std::vector<RecordTarget> targets) {
    for (RecordTarget& t : targets) {
        auto f = std::make_unique<File>();
        // Afresh: an earlier recording under the name is replaced whole, never
        // appended to.
        files::Problem problem = files::replace(t.path, "");
        if (!problem) problem = f->out.open(t.path);
        if (problem) {
            Log::error("recording: " + t.path + " cannot be written (" + *problem + "); the run is not recorded there");
            continue;
        }
        f->target = std::move(t);
        targets_.push_back(std::move(f));
    }
    if (targets_.empty()) return;
    for (std::size_t i = 0; i < kChunks; ++i) {
        chunks_[i].bytes = std::make_unique<char[]>(kChunkBytes);
        // Chunk 0 is the one being filled, so 1 to 7 start out free.
        if (i > 0) free_[freeCount_++] = static_cast<int>(i);
    }
    thread_ = std::thread([this] { run(); });
}

RecordFiles::~RecordFiles() { close(); }

void RecordFiles::put(std::string_view line) {
    if (!writing()) return;
    // The extra byte is the line break, so the longest line that fits is 65535 bytes. The comment
    // put in place of a longer one is short, so the call does not repeat.
    if (line.size() + 1 > kChunkBytes) {
        put("# a line too long to record was left out here");
        return;
    }
    if (chunks_[static_cast<std::size_t>(current_)].size + line.size() + 1 > kChunkBytes) {
        handOver();
        if (stopped_) return;
    }
    Chunk& c = chunks_[static_cast<std::size_t>(current_)];
    std::memcpy(c.bytes.get() + c.size, line.data(), line.size());
    c.size += line.size();
    c.bytes[c.size++] = '\n';
}

void RecordFiles::handOver() {
    // An empty chunk must not be queued: write() takes one off its size.
    if (chunks_[static_cast<std::size_t>(current_)].size == 0) return;
    {
        std::unique_lock lock(m_);
        // Every chunk waits for the disk: the frame waits a little for one,
        // then, rather than hold the game up longer or leave a hole in the
        // middle, the recording ends with what is in.
        if (freeCount_ == 0) freed_.wait_for(lock, kWaitForDisk, [&] { return freeCount_ > 0; });
        if (freeCount_ == 0) {
            // Set under the lock because the writer reads it there. The chunk being filled is
            // given up, and the woken writer adds its closing comment after what was already
            // queued.
            stopped_ = true;
            failures_.push_back("recording: the files fall behind the game; the recording stops here");
            failed_ = true;
            wake_.notify_all();
            return;
        }
        // The queue is a ring: with the head at 6 and 3 waiting, the next goes to slot 9 % 8 = 1.
        queue_[(queueHead_ + queued_) % kChunks] = current_;
        ++queued_;
        current_ = free_[--freeCount_];
        chunks_[static_cast<std::size_t>(current_)].size = 0;
    }
    wake_.notify_all();
}

void RecordFiles::frameDone() {
    if (!writing()) return;
    if (chunks_[static_cast<std::size_t>(current_)].size >= kChunkBytes / 2) handOver();
    // The flag spares a quiet frame the lock; relaxed order is enough, as report() takes the
    // messages under the lock.
    if (failed_.load(std::memory_order_relaxed)) report();
}

void RecordFiles::report() {
    std::vector<std::string> said;
    {
        std::lock_guard lock(m_);
        said.swap(failures_);
        failed_ = false;
    }
    for (const std::string& line : said) Log::error(line);
}

// A second call does nothing, so the destructor may follow an explicit one. The writer leaves only
// once the queue is empty, and the files are closed after the join because it uses them until
// then.
void RecordFiles::close() {
    if (!thread_.joinable()) return;
    if (!stopped_) handOver();
    {
        std::lock_guard lock(m_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    report();
    for (auto& f : targets_) f->out.close();
    stopped_ = true;
}

void RecordFiles::run() {
    std::unique_lock lock(m_);
    bool toldBehind = false;
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || queued_ > 0 || (stopped_ && !toldBehind); });
        if (queued_ == 0) {
            // Everything handed over is written: a recording cut short says so last.
            if (stopped_ && !toldBehind) {
                toldBehind = true;
                lock.unlock();
                for (auto& f : targets_)
                    if (!f->done) f->out.append("# the recording stops here: its files fell behind the game");
                lock.lock();
                continue;
            }
            if (stop_) return;
            continue;
        }
        const int i = queue_[queueHead_];
        queueHead_ = (queueHead_ + 1) % kChunks;
        --queued_;
        // Unlocked while writing, so that the frame loop can hand over meanwhile; chunk `i` is in
        // neither list until it is done.
        lock.unlock();
        for (auto& f : targets_)
            if (!f->done) write(*f, chunks_[static_cast<std::size_t>(i)]);
        lock.lock();
        free_[freeCount_++] = i;
        freed_.notify_all();
    }
}

void RecordFiles::write(File& f, const Chunk& c) {
    // Room is kept for the line that says where a limited file stops.
    constexpr std::size_t kLastLine = 128;
    // With a limit of 8388608, a full chunk of 65536 is still taken when 8322944 bytes are
    // written, but not at one byte more.
    if (f.target.limit > 0 && f.written + c.size + kLastLine > f.target.limit) {
        f.out.append("# the recording stops here: the file has reached its " + std::to_string(f.target.limit) +
                     " bytes");
        f.done = true;
        return;
    }
    // Chunks hold whole lines; the appender adds the last line break itself.
    if (const files::Problem problem = f.out.append(std::string_view(c.bytes.get(), c.size - 1))) {
        std::lock_guard lock(m_);
        failures_.push_back("recording: " + f.target.path + " cannot be written (" + *problem +
                            "); the recording there stops");
        failed_ = true;
        f.done = true;
        return;
    }
    f.written += c.size;
}

}  // namespace engine::record
