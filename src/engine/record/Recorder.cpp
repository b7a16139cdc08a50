// The recorder (engine/record/Recorder.h).
#include "engine/record/Recorder.h"

#include <cmath>
#include <cstring>

#include "engine/headless/InputScript.h"
#include "engine/record/Lines.h"
#include "platform/Input.h"
#include "platform/Object.h"

namespace engine::record {
namespace {

// The clock line takes at most this many seconds at once.
constexpr std::int64_t kLongestClockStep = 100'000'000;

// Bit for bit: -0 is not 0 to whoever divides by it.
bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Null means the name was not met yet; source() then takes the axis as resting at 0. The pointer
// leads into `s` itself, so source() is done with it before setAxis() may add a slot there.
const InputSource::Axis* findAxis(const InputSource& s, std::string_view name) {
    for (const InputSource::Axis& a : s.axes)
        if (a.name == name) return &a;
    return nullptr;
}
const InputSource::NamedButton* findButton(const InputSource& s, std::string_view name) {
    for (const InputSource::NamedButton& b : s.buttons)
        if (b.name == name) return &b;
    return nullptr;
}

}  // namespace

// The line in the making keeps its buffer for the whole run: it is only ever
// assigned into, never replaced.
Recorder::Recorder(LineSink& out) : out_(out) {
    line_.reserve(1024);
    held_.reserve(4096);
    name_.reserve(256);
    press_.reserve(256);
}

// Lines written here carry no frame number, unlike the ones begin() makes. The order of the blocks
// is the order they take in the file, and the closing frameDone() hands them to the sink as one
// group before the first frame.
void Recorder::start(const RecordingStart& s) {
    out_.put("# A recording of a run: replay it with surgeon --headless --input FILE on a fresh store.");
    for (const std::string& note : s.notes) {
        line_ = "# ";
        line_ += note;
        emit();
    }
    if (!s.scene.empty()) {
        line_ = "scene ";
        appendWord(line_, s.scene);
        emit();
    }
    line_ = "seed ";
    appendNumber(line_, std::int64_t{s.seed});
    emit();
    line_ = "screen ";
    appendNumber(line_, std::int64_t{s.screenWidth});
    line_ += ' ';
    appendNumber(line_, std::int64_t{s.screenHeight});
    emit();
    // Remembered so that screen() stays quiet until the size really differs: after a start at 1280
    // by 720, a call with 1280 and 720 writes nothing, while 1920 and 1080 on frame 40 give "40
    // screen 1920 1080".
    width_ = s.screenWidth;
    height_ = s.screenHeight;
    line_ = "clock-start ";
    line_ += wallClockText(s.clockStart);
    emit();
    out_.put("pointer-clicks off");
    out_.put("key-actions off");
    for (const auto& [key, value] : playerSettingLines(s.player)) {
        line_ = "player-setting ";
        line_ += key;
        line_ += ' ';
        appendWord(line_, value);
        emit();
    }
    // Each control gets a line even when no slot holds a key; the line is then the control's name
    // alone, so an unbound control is stated and not merely absent.
    for (int c = 0; c < kControlCount; ++c) {
        const auto control = static_cast<Control>(c);
        line_ = "binding ";
        line_ += Controls::name(control);
        for (int slot = 0; slot < kKeysPerControl; ++slot)
            if (const KeyCode k = s.player.bindings.at(control, slot); k != KeyCode::None) {
                line_ += ' ';
                line_ += keyCodeName(k);
            }
        emit();
    }
    if (!s.analyticsFirst.empty()) {
        line_ = "analytics-deps ";
        line_ += s.analyticsFirst + " " + s.analyticsRecheck;
        emit();
    }
    for (const auto& [key, value] : s.settings) {
        line_ = "setting ";
        appendWord(line_, key);
        line_ += ' ';
        appendWord(line_, value);
        emit();
    }
    for (const auto& [key, value] : s.prefs) {
        line_ = "pref ";
        appendWord(line_, key);
        line_ += ' ';
        appendNumber(line_, std::int64_t{value});
        emit();
    }
    out_.frameDone();
}

// Splits held_ at its line breaks, since the sink takes lines without them: "60 press A\n60 press
// B\n" becomes two put() calls. `rest` views held_, so the buffer may be cleared only after the
// loop.
void Recorder::putHeld() {
    std::string_view rest = held_;
    for (std::size_t nl = rest.find('\n'); nl != std::string_view::npos; nl = rest.find('\n')) {
        out_.put(rest.substr(0, nl));
        rest.remove_prefix(nl + 1);
    }
    held_.clear();
}

// Repeating the current number changes nothing. A new number closes the previous frame and makes
// acts wait again until input() has run.
void Recorder::frame(std::uint64_t f) {
    if (f == frame_) return;
    // Acts of a frame whose input never came (a run ended in between) still go.
    putHeld();
    // Frame 0 is the state before any frame, and start() has already closed its own lines.
    if (frame_ != 0) out_.frameDone();
    frame_ = f;
    inputWritten_ = false;
}

void Recorder::begin(const char* command) {
    line_.clear();
    appendNumber(line_, static_cast<std::int64_t>(frame_));
    line_ += ' ';
    line_ += command;
}

void Recorder::word(std::string_view w) {
    line_ += ' ';
    appendWord(line_, w);
}
void Recorder::number(float v) {
    line_ += ' ';
    appendNumber(line_, v);
}
void Recorder::number(std::int64_t v) {
    line_ += ' ';
    appendNumber(line_, v);
}

// A value the reader would refuse never goes into the file; a comment says
// what was left out, so a replay that strays shows where.
bool Recorder::finite(float v, std::string_view what) {
    if (std::isfinite(v)) return true;
    // The comment is built in line_ and overwrites what was there, so callers test a value before
    // begin(), never between begin() and emit(). It also goes straight to the sink, even while
    // acts are being held back.
    line_ = "# ";
    appendNumber(line_, static_cast<std::int64_t>(frame_));
    line_ += ": a value that is not a number left out: ";
    line_ += what;
    emit();
    return false;
}

void Recorder::emit() { out_.put(line_); }

// Where the line goes depends on inputWritten_: after input() it is written at once, before it the
// line is copied to held_, because the next begin() reuses line_.
void Recorder::act() {
    if (inputWritten_) {
        emit();
        return;
    }
    held_ += line_;
    held_ += '\n';
}

void Recorder::step(float seconds) {
    // stepWritten_ lets the first frame time through even when it equals the initial 0 of step_. A
    // refused value leaves step_ alone, so the next good one is compared with what the file really
    // says.
    if (stepWritten_ && same(seconds, step_)) return;
    if (!finite(seconds, "dt")) return;
    begin("dt");
    number(seconds);
    emit();
    step_ = seconds;
    stepWritten_ = true;
}

// Splits a long jump into parts: 250,000,000 seconds become two lines of 100,000,000 and one of
// 50,000,000, all on the same frame. Zero or less writes nothing.
void Recorder::clock(std::int64_t seconds) {
    while (seconds > 0) {
        const std::int64_t part = seconds > kLongestClockStep ? kLongestClockStep : seconds;
        begin("clock +");
        appendNumber(line_, part);
        line_ += 's';
        emit();
        seconds -= part;
    }
}

void Recorder::app(bool paused) {
    begin("app");
    word(paused ? "pause" : "resume");
    emit();
}

void Recorder::screen(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    begin("screen");
    number(std::int64_t{width});
    number(std::int64_t{height});
    emit();
}

// Writes the differences between `now` and `known`, then brings `known` up to date value by value,
// so it mirrors what a replay has been told. Both layers use it; `touch` picks the command names
// and the number of pointer buttons.
void Recorder::source(const InputSource& now, InputSource& known, bool touch) {
    for (const InputSource::Axis& a : now.axes) {
        const InputSource::Axis* k = findAxis(known, a.name);
        if (k ? same(k->value, a.value) : same(a.value, 0.f)) continue;
        // A refused value is not stored in `known`, so its comment comes again on each frame the
        // axis stays that way.
        if (!finite(a.value, a.name)) continue;
        begin(touch ? "touch-axis" : "axis");
        word(a.name);
        number(a.value);
        emit();
        known.setAxis(a.name, a.value);
    }
    for (const InputSource::NamedButton& b : now.buttons) {
        const InputSource::NamedButton* k = findButton(known, b.name);
        if ((k ? k->down : false) == b.down) continue;
        begin(touch ? "touch-button" : "button");
        word(b.name);
        word(b.down ? "down" : "up");
        emit();
        known.setButton(b.name, b.down);
    }
    for (int k = 1; k < InputSource::kKeys; ++k) {
        if (now.keys[k] == known.keys[k]) continue;
        begin(touch ? (now.keys[k] ? "touch-key-down" : "touch-key-up") : (now.keys[k] ? "key-down" : "key-up"));
        word(keyCodeName(static_cast<KeyCode>(k)));
        emit();
        known.keys[k] = now.keys[k];
    }
    // The touch layer has two pointer buttons; the device three.
    const int buttons = touch ? TouchInput::kPointerButtons : InputSource::kPointerButtons;
    for (int b = 0; b < buttons; ++b) {
        if (now.mouse[b] == known.mouse[b]) continue;
        begin(touch ? (now.mouse[b] ? "touch-pointer-down" : "touch-pointer-up")
                    : (now.mouse[b] ? "pointer-down" : "pointer-up"));
        number(std::int64_t{b});
        emit();
        known.mouse[b] = now.mouse[b];
    }
}

// Call once a frame, after frame(). The held state goes out first and the acts waiting in held_
// last, so a press recorded earlier in the frame still lands after the pointer lines it depends
// on.
void Recorder::input(const InputState& in, bool networkReachable) {
    if (networkReachable != network_) {
        begin("network");
        word(networkReachable ? "on" : "off");
        emit();
        network_ = networkReachable;
    }
    // The key a control took: first of the frame's keys, as the replay's
    // listening control takes the first key-down it meets.
    if (const KeyCode heard = in.listen.thisFrame; heard != KeyCode::None) {
        // Down and up are written together and known_ is left untouched, because the key counts as
        // released again right away.
        begin("key-down");
        word(keyCodeName(heard));
        emit();
        begin("key-up");
        word(keyCodeName(heard));
        emit();
    }
    source(in, known_, false);
    if ((!same(in.pointer.x, known_.pointer.x) || !same(in.pointer.y, known_.pointer.y)) &&
        finite(in.pointer.x, "pointer") && finite(in.pointer.y, "pointer")) {
        // Both coordinates go on one line even if only one moved, and a single refused coordinate
        // holds back the pair.
        begin("pointer");
        number(in.pointer.x);
        number(in.pointer.y);
        emit();
        known_.pointer = in.pointer;
    }
    source(in.touch, known_.touch, true);
    inputWritten_ = true;
    putHeld();
}

// The path of `o` into name_; when no path names it, line_ is the comment
// that says what went unrecorded instead.
bool Recorder::named(const SceneObject& o, const char* what) {
    // On success line_ is untouched and the caller builds its command from name_. On failure line_
    // already holds a finished comment, so callers pass line_ on in either case.
    if (objectPath(o, name_)) return true;
    line_ = "# ";
    appendNumber(line_, static_cast<std::int64_t>(frame_));
    line_ += ": ";
    line_ += what;
    line_ += " no path names: ";
    appendWord(line_, o.name());
    return false;
}

void Recorder::pressing(const SceneObject& button) {
    if (named(button, "a press on a button")) {
        begin("press");
        word(name_);
    }
    // Copied because the click's handlers may record acts of their own, which reuse line_ before
    // pressed() is called.
    press_ = line_;
}

// Puts the saved line back and sends it through act(). The line is dropped when the click did not
// fire, so a later call cannot write it again.
void Recorder::pressed(bool fired) {
    if (fired && !press_.empty()) {
        line_ = press_;
        act();
    }
    press_.clear();
}

void Recorder::choose(const SceneObject& dropdown, int option) {
    if (named(dropdown, "a choice on a drop-down")) {
        begin("choose");
        word(name_);
        number(std::int64_t{option});
    }
    act();
}

void Recorder::slide(const SceneObject& slider, float value) {
    // Tested before the name is looked up, so a refused value leaves just its own comment and no
    // half-built call.
    if (!finite(value, "slider")) return;
    if (named(slider, "a drag of a slider")) {
        begin("call");
        word(name_);
        line_ += " Slider SetValue";
        number(value);
    }
    act();
}

void Recorder::adClose() {
    begin("ads close");
    act();
}

void Recorder::adClick(std::string_view view) {
    begin("ads click");
    if (!view.empty()) word(view);
    act();
}

void Recorder::command(const InputCommand& c) {
    line_.assign(commandLine(c));  // into the buffer there is, never taking a smaller one
    act();
}

// Acts still waiting are written before the quit line. With no frame run there is nothing to quit
// after, so 0 adds neither the line nor a frameDone().
void Recorder::end(std::uint64_t lastFrame) {
    putHeld();
    if (lastFrame == 0) return;
    line_.clear();
    appendNumber(line_, static_cast<std::int64_t>(lastFrame));
    line_ += " quit";
    emit();
    out_.frameDone();
}

}  // namespace engine::record
