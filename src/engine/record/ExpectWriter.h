// Turning a played input file into a self-checking one: at chosen frames of
// a headless run, `expect` lines for what a level designer checks (the
// panels switched on or off, the texts shown, the stored keys), each against
// the frame before it, so that each block says what changed there. The run's
// file with those lines after it is then a level's input file to trim by
// hand (docs/runner.md).
//
// The frames: the one before each `press` and `choose` of the file (what the
// player saw when pressing), any asked for, and the last frame that ran,
// whose block holds every key the run stored.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/prefs/FilePreferenceStore.h"

namespace engine {
struct InputScript;
}

namespace engine::record {

class ExpectWriter {
public:
    // `extra`: frames asked for besides (--expect-at). `store`: the run's
    // store, read at each chosen frame.
    ExpectWriter(const InputScript& script, const std::vector<std::uint64_t>& extra,
                 const InMemoryPreferenceStore::Entries& store);
    // The state the first frame starts from (after the first scene loaded).
    void begin();
    // After `frame` ran (and its checks): its block, when it is a chosen one
    // or `last`, the last frame the run plays.
    void after(std::uint64_t frame, bool last);
    // The lines to append to the file: one comment and block per chosen frame.
    const std::string& lines() const { return lines_; }

private:
    struct Seen {
        std::string parent;  // the parent's path; empty for a root
        bool active = false;
        bool ui = false;  // a widget or panel (it has a layout)
        bool hasText = false;
        std::string text;
    };
    // The objects a path names, in scene order, and where each is by path.
    struct World {
        std::vector<std::pair<std::string, Seen>> list;
        std::map<std::string, std::size_t> at;
        const Seen* find(const std::string& path) const;
    };

    World look() const;
    void block(std::uint64_t frame, const std::string& why, bool wholeStore);

    std::map<std::uint64_t, std::string> chosen_;  // frame: why it is chosen
    const InMemoryPreferenceStore::Entries& store_;
    World before_;
    InMemoryPreferenceStore::Entries storeAtStart_, storeBefore_;
    std::string lines_;
};

// Parses --expect-at's list, "120,300": frames from 1, comma-separated.
bool parseFrameList(const std::string& text, std::vector<std::uint64_t>& out);

}  // namespace engine::record
