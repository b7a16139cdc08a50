// The house network's pacing: a frequency cap kept by the network, as a
// mediation network keeps one on its side. While it holds, a full-screen load
// comes back unfilled and a loaded full-screen advert reports itself not
// ready. It holds for `adsFullscreenInterval` seconds after the last
// full-screen impression (interstitial, rewarded or app-open) and for
// `adsGraceSeconds` after the state folder's first run; both 0 (the built-in
// values) switch it off, and then it keeps no file.
//
// Its times live in "ads-pacing.json" of the state folder, replaced whole on
// every change, so they outlast the run: a restart does not earn a player a
// fresh advert. A missing file is a fresh install; a torn or unreadable one is
// set aside as "ads-pacing.json.bad" and counts as a fresh install too; a time
// ahead of the clock (the clock was set back) counts as now. Each is one line.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// What the state file holds: seconds of the network's wall clock.
struct PacingTimes {
    double firstRun = 0;
    bool hasLast = false;  // a full-screen advert has been shown
    double lastFullscreen = 0;
};

// The file's bytes read into `out`; false, with the reason, when they are not
// a pacing record (not one JSON object, a time missing, not a finite number of
// at least 0).
bool parsePacing(std::string_view bytes, PacingTimes& out, std::string& why);
// The record as the file holds it, one JSON object and a line break.
std::string pacingRecord(const PacingTimes& times);

// The network's wall clock, in seconds: the system's clock in a played
// window; in a run of an input file (headless, or in the window) the fixed
// clock its `clock` steps move, plus the run's real time, so a run is the same
// every time it is played.
double pacingClock();

class Pacing {
public:
    // Takes the settings and, when pacing is on, the state file (made for a
    // fresh install). Only the first call does anything.
    void start(double now);
    bool started() const { return started_; }
    bool on() const { return interval_ > 0 || grace_ > 0; }
    // Seconds until a full-screen advert may be shown; 0 once it may.
    // Allocates nothing.
    double heldFor(double now) const;
    // A full-screen advert was shown at `now`.
    void impression(double now);
    const PacingTimes& times() const { return times_; }

private:
    void save();
    double interval_ = 0, grace_ = 0;
    bool started_ = false;
    PacingTimes times_;
    bool failing_ = false;  // the last write failed, and said so
};

}  // namespace engine
