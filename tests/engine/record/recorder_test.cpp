// The recorder: what it writes reads back, applied frame by frame, to the
// very input the recorded run had (every value bit for bit, every edge on its
// frame); only what changed is written; what was done in a frame comes after
// its held state, and only once it happened; names and texts survive the
// reader's splitting; every command a file can hold is written back as a line
// that reads the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/headless/InputScript.h"
#include "engine/record/Lines.h"
#include "engine/record/Recorder.h"
#include "engine/services/NotificationSchedule.h"
#include "platform/Notifications.h"

namespace {

using engine::InputCommand;
using engine::InputScript;
using engine::InputSource;
using engine::InputState;
using engine::record::Recorder;
using engine::record::RecordingStart;
using engine::record::TextSink;

// Compares the bytes because == is too loose and too strict here: it takes -0 for 0, and a NaN
// never equals itself.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every value the game can read of a source, as text, so a difference shows.
std::string describe(const InputSource& s, std::string_view name, const std::vector<std::string>& axes,
                     const std::vector<std::string>& buttons) {
    std::string out;
    // An axis that was never set reads as 0, just as one set to 0 does, so a replay need not hold
    // an entry for it to count as the same.
    auto axis = [&](const std::string& n) {
        for (const InputSource::Axis& a : s.axes)
            if (a.name == n) return a.value;
        return 0.f;
    };
    auto button = [&](const std::string& n) {
        for (const InputSource::NamedButton& b : s.buttons)
            if (b.name == n) return b.down;
        return false;
    };
    for (const std::string& a : axes) {
        const float v = axis(a);
        // The value goes into the text as its bit pattern, so even the last bit shows. For -0 that
        // is 2147483648 where 0 gives 0, though the two compare equal as floats.
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        out += std::string(name) + " axis " + a + "=" + std::to_string(bits) + "\n";
    }
    for (const std::string& b : buttons) out += std::string(name) + " button " + b + (button(b) ? " down\n" : " up\n");
    // Keys and pointer buttons are listed only while down, so one that sticks in the replay shows
    // up as an extra line. Axes and named buttons are always listed, but only those the caller
    // names.
    for (int k = 0; k < InputSource::kKeys; ++k)
        if (s.keys[k]) out += std::string(name) + " key " + std::to_string(k) + "\n";
    for (int b = 0; b < InputSource::kPointerButtons; ++b)
        if (s.mouse[b]) out += std::string(name) + " pointer button " + std::to_string(b) + "\n";
    return out;
}

// A change is made on top of the state the frames before it left, so whatever it does not touch
// stays held.
struct Frame {
    std::function<void(InputState&)> change;  // what the player did before this frame
    float dt = 1.f / 60;
};

class RecorderTest : public EngineTest {
protected:
    // The notification state belongs to the process and not to the fixture, so it is reset on both
    // sides of a test: a clock moved by one would otherwise carry into the next.
    RecorderTest() { engine::notifications::reset(); }
    ~RecorderTest() override { engine::notifications::reset(); }

    // A failed parse is reported with the whole text but does not stop the test; the caller then
    // goes on with whatever was read.
    InputScript parse(const std::string& text) {
        InputScript s;
        std::string error;
        EXPECT_TRUE(engine::parseInputScript(text, "rec.txt", s, error)) << error << "\n" << text;
        return s;
    }
};

// The names are chosen to be hard to split: some hold a space, one holds quotes, and among the
// buttons one begins with the sign that starts a comment line.
const std::vector<std::string> kAxes = {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Odd \"name\""};
const std::vector<std::string> kButtons = {"Fire1", "Jump", "#hash"};

TEST_F(RecorderTest, ARecordedRunReplaysToTheSameInputEveryFrame) {
    const std::vector<Frame> frames = {
        {[](InputState& in) {
             in.setAxis("Horizontal", 0.5f);
             in.keys[static_cast<int>(KeyCode::W)] = true;
             in.pointer = {10.25f, 719.5f};
             in.mouse[0] = true;
             in.touch.setAxis("Mouse X", -0.125f);
         }},
        {[](InputState&) {}},  // nothing changed
        {[](InputState& in) {
             in.setAxis("Horizontal", -0.f);  // not the 0 it was never set to
             in.setAxis("Mouse X", 0.1f);     // no exact binary form
             in.setAxis("Mouse Y", 1e-7f);
             // Close to the largest finite float, so a text form rounded upwards too coarsely
             // would overflow when read.
             in.setAxis("Odd \"name\"", 3.4e38f);
             in.setButton("Fire1", true);
             in.setButton("#hash", true);
             in.touch.setButton("Jump", true);
             in.touch.keys[static_cast<int>(KeyCode::Alpha1)] = true;
             in.touch.mouse[1] = true;
             in.mouse[2] = true;
         },
         0.013282f},
        {[](InputState& in) {
             in.keys[static_cast<int>(KeyCode::W)] = false;
             in.keys[static_cast<int>(KeyCode::BackQuote)] = true;
             in.mouse[0] = false;
             in.setButton("Fire1", false);
             in.touch.setButton("Jump", false);
             in.touch.setAxis("Mouse X", 0);
             // The next frame changes only y, so its pointer must come back as -3, 100 with this x
             // kept.
             in.pointer = {-3, 0};
         },
         0.013282f},
        {[](InputState& in) {
             in.touch.keys[static_cast<int>(KeyCode::Alpha1)] = false;
             in.touch.mouse[1] = false;
             in.touch.setAxis("Vertical", -1);
             in.pointer.y = 100;  // across only
         },
         0.1f},
    };

    // The run as the window had it, recorded frame by frame.
    TextSink sink;
    Recorder r(sink);
    r.start(RecordingStart{});
    InputState played;
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i].change(played);
        // The order of calls for a frame: its number first, then the input held in it, then the
        // step's length. Frames count from 1, so index 0 is frame 1.
        r.frame(i + 1);
        r.input(played, true);
        r.step(frames[i].dt);
        // Noted before endFrame, at the same point where the replay below is compared, which is
        // before its own frame runs.
        seen.push_back(describe(played, "device", kAxes, kButtons) + describe(played.touch, "touch", kAxes, kButtons) +
                       std::to_string(played.pointer.x) + "," + std::to_string(played.pointer.y));
        played.endFrame();
    }
    // Writes a quit on the last frame. Without it a last frame in which nothing changed would
    // leave no trace and the replay would be shorter.
    r.end(frames.size());

    // The replay, as the runner applies the file.
    const InputScript script = parse(sink.text);
    ASSERT_TRUE(load(R"({ "objects": [] })"));
    // The cursor lives outside the loop so each call goes on after the commands already applied.
    // So does dt: a frame with no dt line keeps the last one, as frame 4 keeps frame 3's 0.013282.
    std::size_t cursor = 0;
    float dt = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        engine::applyInput(e, script.commands, i + 1, cursor, &dt);
        const InputState& in = e.input();
        EXPECT_EQ(describe(in, "device", kAxes, kButtons) + describe(in.touch, "touch", kAxes, kButtons) +
                      std::to_string(in.pointer.x) + "," + std::to_string(in.pointer.y),
                  seen[i])
            << "frame " << i + 1 << "\n" << sink.text;
        EXPECT_TRUE(sameBits(dt, frames[i].dt)) << "frame " << i + 1 << ": dt " << dt;
        // The down and up edges come on the same frames as in the run.
        EXPECT_EQ(Input::getKeyDown(KeyCode::W), i == 0) << "frame " << i + 1;
        // W goes down in the first change and up in the fourth, so index 3 is its only release. In
        // between it is held, and neither edge may show.
        EXPECT_EQ(Input::getKeyUp(KeyCode::W), i == 3) << "frame " << i + 1;
        EXPECT_EQ(TouchInput::getButtonDown("Jump"), i == 2) << "frame " << i + 1;
        // Runs the frame only after the checks, since the edges belong to the frame whose input
        // was just applied and must be gone by the next.
        e.frame(dt);
    }
    EXPECT_EQ(script.lastFrame, frames.size()) << "the run's end is named, so the replay is as long";
    EXPECT_TRUE(e.app().quitRequested);

    // Only what changed is written: frame 2 none, and frame 4's dt as frame 3's.
    for (const char* frame : {"\n2 ", "\n4 dt"})
        EXPECT_EQ(sink.text.find(frame), std::string::npos) << frame << " in\n" << sink.text;
}

TEST_F(RecorderTest, TheStartHoldsWhatTheRunStartedFromAndReadsBack) {
    TextSink sink;
    Recorder r(sink);
    RecordingStart start;
    start.scene = "scenes/Main Menu.jsonc";
    start.notes = {"played with --settings s.jsonc: replay with them"};
    // The largest 32-bit value, which would not survive being read as a signed int.
    start.seed = 4294967295u;
    start.screenWidth = 1920;
    start.screenHeight = 1080;
    // The headless start is 2026-01-01T09:00:00. 59 days are January's 31 and February's 28, which
    // gives March 1, and 5 hours and 7 seconds more give 14:00:07.
    start.clockStart = engine::notifications::kHeadlessStart + 86400 * 59 + 3600 * 5 + 7;  // 2026-03-01T14:00:07
    start.analyticsFirst = "UnavailableMissing";
    start.analyticsRecheck = "Available";
    // A name with a space and a negative value, the two things a reader that splits at spaces or
    // expects only digits would get wrong.
    start.prefs = {{"Level", 3}, {"Unlocked Levels", -1}};
    r.start(start);
    const InputScript s = parse(sink.text);
    EXPECT_EQ(s.scene, "scenes/Main Menu.jsonc");
    EXPECT_EQ(s.seed, 4294967295u);
    EXPECT_EQ(s.screenWidth, 1920);
    EXPECT_EQ(s.screenHeight, 1080);
    EXPECT_EQ(s.clockStart, start.clockStart);
    EXPECT_NE(sink.text.find("clock-start 2026-03-01T14:00:07\n"), std::string::npos) << sink.text;
    EXPECT_FALSE(s.pointerClicks) << "a recording's presses are written out";
    EXPECT_EQ(s.analyticsFirst, "UnavailableMissing");
    EXPECT_EQ(s.prefs, start.prefs);
    // Notes are written as comment lines, so a person sees them and the parse above passes over
    // them.
    EXPECT_NE(sink.text.find("# played with --settings"), std::string::npos);
}

TEST_F(RecorderTest, PressesComeAfterTheFramesInputAndOnlyWhenTheyFired) {
    ASSERT_TRUE(load(R"({ "objects": [
        { "id": "p", "name": "Panel" },
        { "id": "ok", "name": "Ok", "parent": "p", "components": { "Button": {} } },
        { "id": "q", "name": "Quit Game", "parent": "p", "components": { "Button": {} } },
        { "id": "a", "name": "Twin" }, { "id": "b", "name": "Twin" },
        { "id": "d", "name": "Go", "parent": "a" },
        { "id": "c", "name": "Go", "parent": "b", "components": { "Button": {} } },
        { "id": "s", "name": "Volume", "components": { "Slider": {} } },
        { "id": "l", "name": "Quality", "components": { "Dropdown": { "options": ["Low", "High"] } } } ] })"));
    TextSink sink;
    Recorder r(sink);
    InputState in;
    r.frame(7);
    // A press is told in two halves: which button before it runs, and whether it fired after. Here
    // both come before the frame's input, yet the expected text has pointer-down first, so the
    // recorder must hold presses back until the input is written.
    r.pressing(object("Ok"));
    r.pressed(true);
    r.pressing(object("Quit Game"));
    r.pressed(false);  // not live: no press to replay
    in.mouse[0] = true;
    r.input(in, true);
    // Made after the frame's input, so these are expected behind the press, in the order of the
    // calls.
    r.choose(object("Quality"), 1);
    r.slide(object("Volume"), 0.25f);
    r.adClick("mrec");
    r.frame(8);
    // The "Go" under the second "Twin": neither its name nor its path finds it.
    SceneObject* hiddenGo = nullptr;
    // Only one of the two objects named Go has a Button, so the loop ends with that one whatever
    // the order of the objects.
    for (SceneObject* o : e.objects())
        if (o->name() == "Go" && o->getComponent<Button>()) hiddenGo = o;
    ASSERT_NE(hiddenGo, nullptr);
    // A button that cannot be named becomes a comment line. The recording stays readable and the
    // press after it is still written.
    r.pressing(*hiddenGo);
    r.pressed(true);
    r.pressing(object("Quit Game"));
    r.pressed(true);
    // The same state as in frame 7 with the pointer button still held, so frame 8 gets no pointer
    // line.
    r.input(in, true);
    r.end(8);
    // The whole text is compared, so order counts as well as content. Ok stands bare and "Quit
    // Game" is quoted for its space, while the slider's move comes out as a plain call to
    // SetValue.
    EXPECT_EQ(sink.text,
              "7 pointer-down 0\n"
              "7 press Ok\n"
              "7 choose Quality 1\n"
              "7 call Volume Slider SetValue 0.25\n"
              "7 ads click mrec\n"
              "# 8: a press on a button no path names: Go\n"
              "8 press \"Quit Game\"\n"
              "8 quit\n");
    const InputScript s = parse(sink.text);
    // Eight lines were written and one of them is a comment, which leaves seven commands. Index 5
    // is therefore frame 8's press, the first after frame 7's five, and its path comes back
    // without the quotes.
    ASSERT_EQ(s.commands.size(), 7u);
    EXPECT_EQ(s.commands[5].path, "Quit Game");
}

// Every form a file can hold, written back by the recorder's line writer,
// reads as the same command.
TEST_F(RecorderTest, EveryCommandIsWrittenBackAsALineThatReadsTheSame) {
    // In a raw string the backslashes reach the parser as they stand, so the SetText line tests
    // the file's own escapes for a quote, a backslash and a line break.
    const std::string file = R"(1 press Panel/Ok
1 press "Main Menu/Play"
1 choose Quality 2
1 call Bar Slider SetValue 0.75
1 call Label Text SetText "a \"quoted\" \\ label\non two lines"
1 call Panel SceneObject SetActive false
1 call Hooks Parent MyParent #Panel/Label
1 call Hooks Timer stopTimer
1 axis Horizontal -0.5
1 axis "Mouse X" 1e-07
1 button Fire1 down
1 button "Left Hand" up
1 pointer 640.5 -1
1 pointer-down 2
1 pointer-up 0
1 key-down Space
1 key-up BackQuote
1 touch-axis Mouse X 0.5
1 touch-button Jump down
1 touch-key-down Alpha9
1 touch-key-up A
1 touch-pointer-down 1
1 touch-pointer-up 0
1 network off
1 app pause
1 app resume
1 dialog answer 3
1 review ok
1 review error ErrorRequestingFlow
1 review launch-error "Launch Failed"
1 clock +12h
1 ads fail rewarded 2 NO_FILL
1 ads close
1 ads click
1 ads click banner
1 ads watch-to-end
1 dt 0.016666668
1 screen 1920 1080
1 quit
)";
    const InputScript first = parse(file);
    // One command for each line above. A form added to the list must raise this number, and a line
    // dropped or split by the parser shows here.
    ASSERT_EQ(first.commands.size(), 39u);
    std::string again;
    for (const InputCommand& c : first.commands) again += engine::record::commandLine(c) + "\n";
    // The commands are compared and not the two texts, because one command can be spelled in
    // several ways, with or without quotes for instance, and the writer need not choose the
    // spelling used above.
    const InputScript second = parse(again);
    // Stops the test on a difference, as the loop below uses the same index into both lists.
    ASSERT_EQ(second.commands.size(), first.commands.size()) << again;
    for (std::size_t i = 0; i < first.commands.size(); ++i) {
        const InputCommand &a = first.commands[i], &b = second.commands[i];
        const std::string line = engine::record::commandLine(a);
        EXPECT_EQ(a.kind, b.kind) << line;
        EXPECT_EQ(a.path, b.path) << line;
        EXPECT_EQ(a.type, b.type) << line;
        EXPECT_EQ(a.op, b.op) << line;
        EXPECT_EQ(a.arg, b.arg) << line;
        EXPECT_EQ(a.hasArg, b.hasArg) << line;
        // By bits, so that values such as 1e-07 and 0.016666668 are shown to lose nothing on the
        // way through text.
        EXPECT_TRUE(sameBits(a.x, b.x) && sameBits(a.y, b.y)) << line;
        EXPECT_EQ(a.number, b.number) << line;
        EXPECT_EQ(a.on, b.on) << line;
    }
}

TEST_F(RecorderTest, TheClockAppAndScreenStepsReachTheReplay) {
    ASSERT_TRUE(load(R"({ "objects": [] })"));
    TextSink sink;
    Recorder r(sink);
    r.start(RecordingStart{});
    r.frame(1);
    // In seconds this is more than 2314 days. The recorder has to spread it over several clock
    // lines, and the replay must add them up to the same sum within frame 1.
    r.clock(200'000'000);  // longer than one clock line takes
    r.app(true);
    r.screen(1280, 720);  // as the start said: nothing to write
    r.frame(2);
    r.screen(640, 360);
    r.app(false);
    r.end(2);
    const InputScript s = parse(sink.text);
    std::size_t screens = 0;
    // Each search starts one past the last find, or it would find the same line for ever.
    for (std::size_t at = sink.text.find("screen "); at != std::string::npos; at = sink.text.find("screen ", at + 1))
        ++screens;
    EXPECT_EQ(screens, 2u) << "the start's and frame 2's; an unchanged screen is not written\n" << sink.text;
    // Taken before frame 1's commands, which move the clock. Only the difference is checked, so
    // the time the test starts from does not matter.
    const std::int64_t before = Notifications::now();
    std::size_t cursor = 0;
    engine::applyInput(e, s.commands, 1, cursor);
    EXPECT_EQ(Notifications::now() - before, 200'000'000);
    EXPECT_TRUE(e.app().paused);
    // Frame 1 is run between the two calls, so the pause is seen in force before frame 2's
    // commands lift it and change the screen.
    e.frame(kDt);
    engine::applyInput(e, s.commands, 2, cursor);
    EXPECT_FALSE(e.app().paused);
    EXPECT_EQ(e.app().screenWidth, 640);
    EXPECT_EQ(e.app().screenHeight, 360);
}

}  // namespace
