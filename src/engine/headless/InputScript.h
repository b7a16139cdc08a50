// The headless runner's input file: which scene it plays, what the store
// holds before the first frame, what the player does by frame number, and
// what must be true at a frame. docs/runner.md has the table of every form.
//
//   scene scenes/Gameplay.jsonc                the scene (relative to the content root)
//   pref Level 1                               a stored value before the first frame
//   setting adsGraceSeconds 0                  a build setting over the settings file's
//   player-setting subtitleSpeed instant       a player's setting over the player's file
//   binding jump J                             a control's keys for this run
//   60  press Hud/ActionButton                 a command, just before frame 60 runs
//   160 expect log "level 1"                   a check, just after frame 160 ran
//
// A recording of a window run (engine/record/) carries what a window run
// differs in besides: the seed, the screen's size, the wall clock's start,
// each frame's time (`12 dt 0.016667`) and, for a window replaying it, that
// its pointer only points (`pointer-clicks off`).
//
// Comments: a `#` at the start of a line (after optional blanks), or a `#`
// after a blank and followed by a blank or the end of the line. Any other `#`
// belongs to its word, so `#Panel/Button` stays an object argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Controls.h"

struct TypeInfo;
struct FieldInfo;

namespace engine {

struct InputCommand {
    enum class Kind {
        Press, Call,
        Choose,  // a drop-down's option `number`, as a click on it would
        Axis, Button, Pointer, PointerDown, PointerUp, KeyDown, KeyUp,  // the device input
        TouchAxis, TouchButton, TouchKeyDown, TouchKeyUp, TouchPointerDown, TouchPointerUp,  // the touch layer
        Network, App, Quit,
        DialogAnswer, ReviewOutcome,  // the pop-ups and the review flow's stand-in
        Clock,                        // the wall clock of the notifications: `number` seconds on
        AdFail, AdClose, AdClick, AdWatchToEnd,  // the house-ad network: `number` failures, format in `type`, code in `arg`;
                                                 // AdClick: the view's format in `type`, empty for whichever is shown
        Step,   // the real frame time from this frame on: `x` seconds
        Screen  // the screen's size from this frame on: `x` by `y` pixels (whole numbers)
    };
    std::uint64_t frame = 0;
    Kind kind = Kind::Quit;
    int line = 0;
    std::string path, type, op, arg;  // Axis, Button and their touch forms: the name in `path`;
                                      // ReviewOutcome: the step in `op`, the error name in `arg`
    bool hasArg = false;
    bool keyOnly = false;  // KeyDown, KeyUp: the key alone, feeding no action (a file with `key-actions off`)
    float x = 0, y = 0;
    int number = 0;
    bool on = false;
};

struct Expectation {
    enum class Kind { Log, Active, Inactive, Pref, Text, Value };
    std::uint64_t frame = 0;
    Kind kind = Kind::Log;
    int line = 0;
    std::string path;  // object path, or the preference key
    std::string text;  // Log: the text a line contains; Text: the label's whole text
    const TypeInfo* type = nullptr;    // Value
    const FieldInfo* field = nullptr;  // Value: a Float, Int or Bool field of `type`
    double value = 0;                  // Pref, Value
};

struct InputScript {
    std::string fileName;  // as given, for messages
    std::string scene;     // empty when the file names none
    std::vector<std::pair<std::string, int>> prefs;
    // Build settings that stand over the settings file's for this run, in order.
    std::vector<std::pair<std::string, std::string>> settings;
    // The player's settings that stand over the player's file for this run.
    std::vector<std::pair<std::string, std::string>> playerSettings;
    // `binding CONTROL [KEY [KEY]]`: the run's keys are the defaults with
    // these controls changed, whatever the player's file holds.
    struct Binding {
        Control control;
        KeyCode keys[kKeysPerControl] = {};
    };
    std::vector<Binding> bindings;
    bool keyActions = true;  // `key-actions off`: a key feeds no action (a recording's); its commands say so too
    // The analytics service's dependency answers (`analytics-deps`): the
    // first check's and every later one's; empty: Available.
    std::string analyticsFirst, analyticsRecheck;
    std::optional<std::uint32_t> seed;        // `seed N`: the game's random numbers; --seed wins
    int screenWidth = 0, screenHeight = 0;    // `screen W H` before the first frame; 0: 1280x720
    std::optional<std::int64_t> clockStart;   // `clock-start`: the wall clock's first reading, local seconds
    bool pointerClicks = true;                // `pointer-clicks off`: a window's pointer clicks nothing
    std::vector<InputCommand> commands;      // by frame, file order within a frame
    std::vector<Expectation> expectations;   // by frame, file order within a frame
    std::uint64_t lastFrame = 0;             // the highest frame any line names
};

// Parses the whole file; on a bad line, returns false with "FILE:LINE: why".
// Types and fields named by `expect value` are looked up in the type
// registry, which must be filled first.
bool parseInputScript(std::string_view text, const std::string& fileName, InputScript& out, std::string& error);

// Reads and parses a file. A path that is not a regular file (a directory, a
// FIFO) is refused without being opened, so a reader never waits on it.
bool readInputScript(const std::string& path, InputScript& out, std::string& error);

// The local wall clock as a `clock-start` line writes it, 2026-01-01T09:00:00
// (seconds since 1970 as the local clock reads them), and back.
bool parseWallClock(std::string_view text, std::int64_t& seconds);
std::string wallClockText(std::int64_t seconds);

class Engine;
// Applies the commands of `frame` to the engine (before the frame runs);
// `cursor` walks `commands` across calls. A `dt` line sets `*step` (left
// alone without one, or when `step` is null). A `key-down` or `key-up` also
// moves the input of the control that holds the key, as the window's
// keyboard does, unless the file said `key-actions off`; a `key-down` while
// a control listens for a key is that control's answer, and holds nothing.
void applyInput(Engine& engine, const std::vector<InputCommand>& commands, std::uint64_t frame, std::size_t& cursor,
                float* step = nullptr);

// Every line logged during a run, in one buffer, so that keeping them costs
// an allocation only when the buffer grows.
class LogLines {
public:
    void add(bool isError, std::string_view line);
    std::size_t size() const { return starts_.size(); }
    std::string_view operator[](std::size_t i) const;
    // The first line at or after `from` that contains `text`, or size().
    std::size_t find(std::string_view text, std::size_t from) const;

private:
    std::string text_;                 // the lines, each ending in '\n'
    std::vector<std::size_t> starts_;  // where each line starts in text_
};

// Checks one expectation against the running engine. `logCursor` is the first
// log line an `expect log` looks at; it moves past the line that satisfied it.
// On failure, returns false with what was expected and what was seen.
bool checkExpectation(const Expectation& x, const LogLines& log, std::size_t& logCursor, std::string& failure);

}  // namespace engine
