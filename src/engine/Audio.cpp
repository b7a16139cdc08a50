// Audio sources on a real-time clock, and the table of clip lengths.
#include "engine/Audio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "engine/scene/Tree.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace engine::audio {
namespace {

// Files bigger than this are no table of clip lengths.
constexpr off_t kMaxFileBytes = 1 << 20;

// Built on first call and shared by the whole process. The transparent less<> lets clipLength look
// up a string_view without building a std::string.
std::map<std::string, float, std::less<>>& table() {
    static std::map<std::string, float, std::less<>> lengths;
    return lengths;
}

std::string& tableName() {
    static std::string name;
    return name;
}

// Shared exit for each refusal here: it empties the table and its name together, so neither
// outlives the other, and returns false for the caller to pass on. A line of 0 means no line is
// known and is left out of the message.
bool refuse(std::string_view fileName, std::uint32_t line, const std::string& why) {
    table().clear();
    tableName().clear();
    std::string text(fileName);
    if (line) text += ":" + std::to_string(line);
    Log::error(text + ": " + why + "; clips play until stopped");
    return false;
}

}  // namespace

bool setClipLengths(std::string_view text, std::string_view fileName) {
    scenefile::Tree tree;
    std::string syntaxError;
    std::uint32_t errorLine = 0;
    if (!scenefile::parseTree(text, tree, syntaxError, errorLine))
        return refuse(fileName, errorLine, "syntax error: " + syntaxError);
    const scenefile::Node& root = tree.nodes[tree.root];
    if (root.kind != scenefile::NodeKind::Object)
        return refuse(fileName, root.line, "expected an object of clip names to lengths in seconds");
    // Filled aside and moved in after the last entry has passed, so a half-read table is never in
    // force. A refusal on the way still drops the old table, through refuse().
    std::map<std::string, float, std::less<>> lengths;
    for (const scenefile::Node& n : tree.kids(root)) {
        const std::string name(tree.key(n));
        // Stays -1 for a value that is no number, so a string or an object fails the same range
        // check as a negative length.
        double seconds = -1;
        if (n.kind == scenefile::NodeKind::Int)
            seconds = static_cast<double>(n.num.i);
        else if (n.kind == scenefile::NodeKind::UInt)
            seconds = static_cast<double>(n.num.u);
        else if (n.kind == scenefile::NodeKind::Float)
            seconds = n.num.d;
        // Written as a negation so that NaN fails too. The finite test is made on the float that
        // gets stored: 1e39 fits a double but not a float, and is refused.
        if (!(seconds >= 0) || !std::isfinite(static_cast<float>(seconds)))
            return refuse(fileName, n.line, "clip \"" + name + "\": expected a length in seconds, at least 0");
        // emplace leaves an existing entry alone and reports false, which is how a repeated name
        // is noticed.
        if (!lengths.emplace(name, static_cast<float>(seconds)).second)
            return refuse(fileName, n.keyLine, "clip \"" + name + "\" is given twice");
    }
    table() = std::move(lengths);
    tableName() = fileName;
    return true;
}

std::filesystem::path& folder() {
    static std::filesystem::path f;
    return f;
}

bool loadClipLengths(const std::filesystem::path& file) {
    // Set before the file is opened, so it changes even when the load is then refused.
    // setClipLengths leaves it as it is.
    folder() = file.parent_path();
    // Opened without blocking and checked on the descriptor: a FIFO must not
    // wait for a writer, a directory or device is no table.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(file.string(), 0, "cannot open");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
        ::close(fd);
        return refuse(file.string(), 0, "not a regular file of clip lengths");
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // The size was checked before reading, but the file may grow meanwhile; this keeps the
        // text within one buffer of the limit.
        if (text.size() > static_cast<std::size_t>(kMaxFileBytes)) break;
    }
    ::close(fd);
    return setClipLengths(text, file.string());
}

std::vector<std::string> clipNames() {
    std::vector<std::string> names;
    for (const auto& [name, length] : table()) names.push_back(name);
    return names;
}

const std::filesystem::path& clipFolder() { return folder(); }

const std::string& clipTableName() { return tableName(); }

float clipLength(std::string_view clip) {
    const auto& lengths = table();
    const auto it = lengths.find(clip);
    return it == lengths.end() ? -1.f : it->second;
}

}  // namespace engine::audio

// ---- AudioSource ----------------------------------------------------------------

void AudioSource::play() {
    // A paused source with an unchanged clip resumes; anything else starts from the beginning,
    // including play() on a source already playing.
    const double now = Time::realtimeSinceStartup();
    if (state_ == State::Paused && playing_ == clip) {
        // Moves the start so that the elapsed time carries on: paused 2 s in and resumed at 10 s
        // gives a start of 8 s.
        startedAt_ = now - pausedAt_;
    } else {
        // Same clip again (the usual case): the assignment keeps its storage,
        // so replaying costs no allocation.
        if (playing_ != clip) playing_ = clip;
        // Looked up once per start, so a table loaded later does not alter a clip already playing.
        length_ = engine::audio::clipLength(playing_);
        startedAt_ = now;
        // Counts real starts, so a resume leaves it alone.
        ++starts_;
    }
    state_ = State::Playing;
}

void AudioSource::pause() {
    // Settles what happened since the last frame first: a clip that has run out becomes Stopped
    // here and is not paused past its end.
    follow();
    if (state_ != State::Playing) return;
    // Holds seconds already played, not a moment on the clock; play() subtracts it from the new
    // time.
    pausedAt_ = Time::realtimeSinceStartup() - startedAt_;
    state_ = State::Paused;
}

void AudioSource::stop() { state_ = State::Stopped; }

// Brings the state up to date with the clock. Assigning another clip while playing restarts the
// source with that clip, and a clip with a known length stops once its time is up, unless it
// loops.
void AudioSource::follow() {
    if (state_ != State::Playing) return;
    const double now = Time::realtimeSinceStartup();
    if (playing_ != clip) {
        playing_ = clip;
        length_ = engine::audio::clipLength(playing_);
        startedAt_ = now;
        ++starts_;
        return;
    }
    if (loop || length_ < 0) return;
    // The same tolerance as the particle clock: a length that is a whole
    // number of frames ends on its last frame, not one later through rounding.
    if (now - startedAt_ + 1e-6 >= length_) state_ = State::Stopped;
}

// Gives the answer follow() would lead to, but changes nothing, so it is right between frames too.
// Its end test must stay the exact opposite of the one in follow().
bool AudioSource::isPlaying() const {
    if (state_ != State::Playing) return false;
    // A clip changed since the last frame has just started.
    if (playing_ != clip || loop || length_ < 0) return true;
    return Time::realtimeSinceStartup() - startedAt_ + 1e-6 < length_;
}

void AudioSource::update() { follow(); }

// Runs on every enabling. Since onDisable leaves the state Stopped, the clip then starts over
// instead of resuming.
void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() { state_ = State::Stopped; }

void AudioSource::reflect(Reflect<AudioSource>& r) {
    r.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("mute", &AudioSource::mute);
    r.op("Play", &AudioSource::play).op("Pause", &AudioSource::pause).op("Stop", &AudioSource::stop);
}
