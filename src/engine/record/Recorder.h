// Keeping what a player did as an input file of the runner's own language
// (docs/runner.md), so that the run replays exactly: headless, or in a window.
//
// The file starts with what the run started from (the scene, the seed, the
// screen, the wall clock, the store's values), then holds per frame only what
// changed: the frame time, the wall clock's steps, pause and resume, the
// screen's size, the held state of both input sources (axes, buttons, keys,
// the pointer and its buttons), the network, and what was done through the
// screen (presses, drop-down choices and slider drags as the window resolved
// them, clicks on adverts). The held state of a frame comes before what was
// done in it, as the window has it by the time a press lands. The keys are
// written as held, but their actions as the axes and buttons they moved
// (`key-actions off`), so a replay holds what the game saw; a key a control
// listened for, which the game never saw held, is its own pair of lines.
//
//   scene scenes/Gameplay.jsonc
//   seed 0
//   screen 1280 720
//   clock-start 2026-03-02T14:05:09
//   pointer-clicks off
//   key-actions off
//   player-setting textSize normal
//   binding walkForward W UpArrow
//   pref Level 0
//   1 dt 0.016667
//   60 pointer 640 52.5
//   60 pointer-down 0
//   60 press Hud/ActionButton
//
// Lines go to a LineSink as they are made; in steady state nothing here
// allocates (a name seen for the first time takes its slot once).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Engine.h"

class SceneObject;

namespace engine {
struct InputCommand;
}

namespace engine::record {

class LineSink {
public:
    virtual ~LineSink() = default;
    // One line, without its line break.
    virtual void put(std::string_view line) = 0;
    // The lines of a frame are all in.
    virtual void frameDone() {}
};

// Lines kept in memory (tests, and what is small enough to hold whole).
class TextSink final : public LineSink {
public:
    void put(std::string_view line) override {
        text += line;
        text += '\n';
    }
    std::string text;
};

struct RecordingStart {
    std::string scene;              // a content path; empty: none can name it
    std::vector<std::string> notes; // comment lines after the first
    std::uint32_t seed = 0;
    int screenWidth = 1280, screenHeight = 720;
    std::int64_t clockStart = 0;    // local seconds
    std::string analyticsFirst, analyticsRecheck;  // empty: the default answers
    std::vector<std::pair<std::string, int>> prefs;  // the store as the first scene loads
    // Build settings the run set over the settings file's (an input file's
    // `setting` lines): a replay must stand on the same ones.
    std::vector<std::pair<std::string, std::string>> settings;
    // The player's settings and keys in force as the run starts, written
    // whole: a replay stands on them, not on its own player's file.
    PlayerValues player;
};

class Recorder {
public:
    explicit Recorder(LineSink& out);

    void start(const RecordingStart& s);
    // The frame the lines that follow act before.
    void frame(std::uint64_t f);
    void step(float seconds);  // written on the first frame and whenever it changes
    void clock(std::int64_t seconds);
    void app(bool paused);
    void screen(int width, int height);  // written when it changes
    // The frame's held input and the network as the game will see them; then
    // what was done in the frame so far, held back until now.
    void input(const InputState& in, bool networkReachable);

    // What was done through the screen or by a file's command. Before the
    // frame's input() they wait for it; after it they are written at once.
    // A press is named before the click's handlers run (they may rename,
    // move or destroy the button) and kept once the click has fired.
    void pressing(const SceneObject& button);
    void pressed(bool fired);
    void choose(const SceneObject& dropdown, int option);
    void slide(const SceneObject& slider, float value);
    void adClose();
    void adClick(std::string_view view);  // empty: the full-screen advert
    void command(const InputCommand& c);
    // The run ended after `lastFrame`.
    void end(std::uint64_t lastFrame);

private:
    void begin(const char* command);  // starts line_ with the frame and the command
    void word(std::string_view w);
    void number(float v);
    void number(std::int64_t v);
    bool finite(float v, std::string_view what);
    void emit();  // line_ out now
    void act();   // line_ out now, or held back until input()
    void putHeld();
    bool named(const SceneObject& o, const char* what);
    void source(const InputSource& now, InputSource& known, bool touch);

    LineSink& out_;
    std::uint64_t frame_ = 0;
    std::string line_, held_;  // held_: acts waiting for the frame's input, each ending in '\n'
    std::string press_;        // the press named, until it fires
    bool inputWritten_ = false;
    InputState known_;  // what the file has made the input hold so far
    bool network_ = true;
    float step_ = 0;
    bool stepWritten_ = false;
    int width_ = 0, height_ = 0;
    std::string name_;  // scratch for object paths
};

}  // namespace engine::record
