// Where a recording's lines go while the game runs: a fixed pool of chunks
// filled on the frame loop, each full one handed to a writer thread that
// appends it to every file of the recording through the file seam
// (engine/fs/Files.h), so that the frame neither waits for the disk nor
// allocates. A file may have a size limit: the chunk that would pass it is
// not written, a last comment line says where the recording stops, and what
// is there replays up to it. A file that cannot be written is one error line
// (on the frame loop) and is left alone from then on; the game goes on. When
// the disk falls so far behind that every chunk waits for it, the frame
// waits for one a little, then the recording stops there, whole, with a
// last line saying so.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/fs/Files.h"
#include "engine/record/Recorder.h"

namespace engine::record {

inline constexpr std::size_t kChunkBytes = 64 * 1024;
inline constexpr std::size_t kChunks = 8;
// How long a frame waits for the disk when every chunk is still being
// written, before the recording stops.
inline constexpr std::chrono::milliseconds kWaitForDisk{500};

// The state folder's recordings of the last runs: "recordings/last.txt",
// and the ones before it as last-1.txt and last-2.txt, each at most this big.
inline constexpr std::size_t kLastRunBytes = 8 * 1024 * 1024;
inline constexpr int kEarlierRuns = 2;

struct RecordTarget {
    std::string path;
    std::size_t limit = 0;  // bytes; 0: none
};

// Makes room for this run's recording in the state folder: the oldest goes,
// each other moves one place on. The target, or none (with one error line
// when the folder cannot be used; the state folder says so itself when it
// cannot be made).
std::vector<RecordTarget> lastRunTarget();

class RecordFiles final : public LineSink {
public:
    // Starts each file afresh; one that cannot be is one error line and left out.
    explicit RecordFiles(std::vector<RecordTarget> targets);
    ~RecordFiles() override;
    RecordFiles(const RecordFiles&) = delete;
    RecordFiles& operator=(const RecordFiles&) = delete;

    void put(std::string_view line) override;
    // Hands the chunk over once it is half full, and says what the writer
    // could not write since the last frame.
    void frameDone() override;
    // Hands over what is left, waits for the writer and closes the files.
    void close();
    // Whether any file still takes lines.
    bool writing() const { return !targets_.empty() && !stopped_; }

private:
    struct Chunk {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };
    struct File {
        RecordTarget target;
        files::LineAppender out;
        std::size_t written = 0;
        bool done = false;  // failed, or reached its limit
    };

    void handOver();
    void run();
    void write(File& f, const Chunk& c);
    void report();

    std::vector<std::unique_ptr<File>> targets_;
    std::array<Chunk, kChunks> chunks_;
    int current_ = 0;  // the chunk the frame loop fills
    bool stopped_ = false;  // the writer fell behind: nothing more is taken

    std::mutex m_;
    std::condition_variable wake_, freed_;
    std::array<int, kChunks> queue_{};  // chunks to write, in order
    std::size_t queueHead_ = 0, queued_ = 0;
    std::array<int, kChunks> free_{};
    std::size_t freeCount_ = 0;
    bool busy_ = false, stop_ = false;
    std::vector<std::string> failures_;  // the writer's, for the frame loop to log
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

}  // namespace engine::record
