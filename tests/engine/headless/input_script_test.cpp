// Reading the runner's input file: what each line becomes, what a bad line
// says, where comments start, the log record `expect log` searches, and the
// touch commands feeding the touch layer apart from the device input.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestSupport.h"
#include "core/RegisterBehaviours.h"
#include "engine/Engine.h"
#include "engine/Session.h"
#include "engine/headless/InputScript.h"
#include "engine/services/NotificationSchedule.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Input.h"
#include "platform/Reflect.h"

namespace {

using engine::Expectation;
using engine::InputCommand;
using engine::InputScript;

// Checks the runner's input files from text to effect: how lines become commands, expectations and
// settings, with what words a bad line is refused, and what the commands do to a running engine.
// parse() and refuse() wrap the parser for the two outcomes. The fixtures further down parse a
// script, hand its commands to applyInput() one frame at a time, and then ask the input layers or
// the platform state. A cursor carries the place in the command list from one frame to the next.
class InputScriptParse : public ::testing::Test {
protected:
    // An "expect value" line has its type and field looked up while it is parsed, so the game's
    // types must be registered before any text is read.
    InputScriptParse() { engine::registerTypes(&registerGameBehaviours); }
    // A refused text is reported with EXPECT, because a function that returns a value cannot use
    // ASSERT. The script is returned even then, so callers check a list's size before they index
    // into it.
    InputScript parse(const std::string& text) {
        InputScript s;
        std::string error;
        EXPECT_TRUE(engine::parseInputScript(text, "f.txt", s, error)) << error;
        return s;
    }
    // Returns the parser's message and fails the test if the text is accepted. The file name given
    // here, f.txt, is what the expected messages begin with.
    std::string refuse(const std::string& text) {
        InputScript s;
        std::string error;
        EXPECT_FALSE(engine::parseInputScript(text, "f.txt", s, error)) << text;
        return error;
    }
};

TEST_F(InputScriptParse, CommentsNeverSwallowAnArgument) {
    struct Row {
        std::string line;
        std::string arg;  // the call's argument; "-" for none
    };
    // Within a line a # starts a comment only when it begins a word and a blank or the end
    // follows. So "#Panel" and "a#b" stay arguments, while "# #Panel" is all comment. Quotes
    // protect a # as well, and a call's argument keeps its quotes.
    const Row rows[] = {
        {"1 call A T Op #Panel/Button", "#Panel/Button"},
        {"1 call A T Op #Panel  # a comment after it", "#Panel"},
        {"1 call A T Op a#b", "a#b"},
        {"1 call A T Op \"x # y\"", "\"x # y\""},
        {"1 call A T Op #", "-"},
        {"1 call A T Op # #Panel", "-"},
        {"1 call A T Op\t#\tcomment", "-"},
    };
    for (const Row& r : rows) {
        InputScript s = parse(r.line + "\n");
        ASSERT_EQ(s.commands.size(), 1u) << r.line;
        // hasArg is checked apart from the text, so a call with no argument is not mistaken for
        // one with an empty argument.
        EXPECT_EQ(s.commands[0].hasArg, r.arg != "-") << r.line;
        if (r.arg != "-") {
            EXPECT_EQ(s.commands[0].arg, r.arg) << r.line;
        }
    }
    // At the start of a line, after blanks or none, a # makes the whole line a comment even when
    // no blank follows it.
    EXPECT_TRUE(parse("# whole line\n   # indented\n#no blank after it\n\n").commands.empty());
}

TEST_F(InputScriptParse, SceneAndPrefLinesCommandsAndExpectationsByFrame) {
    // The frames are out of order on purpose: 20, 10, 20, 10, 3. The parser has to sort them,
    // since the file may list them in any order.
    InputScript s = parse(R"(scene content/scenes/Gameplay.jsonc
pref Level 3
pref "Unlocked Levels" -1
20 press B
10 press A
20 expect log "level 3"
10 expect active Hud/Go
3 key-down BackQuote
)");
    EXPECT_EQ(s.scene, "content/scenes/Gameplay.jsonc");
    ASSERT_EQ(s.prefs.size(), 2u);
    EXPECT_EQ(s.prefs[0], (std::pair<std::string, int>{"Level", 3}));
    // The quotes only hold the blank together and are not part of the stored key; a negative value
    // is accepted.
    EXPECT_EQ(s.prefs[1], (std::pair<std::string, int>{"Unlocked Levels", -1}));
    // Commands and expectations go into separate lists, each ordered by frame. The key of frame 3
    // comes first here although it stands last in the file.
    ASSERT_EQ(s.commands.size(), 3u);
    EXPECT_EQ(s.commands[0].kind, InputCommand::Kind::KeyDown);
    EXPECT_EQ(s.commands[0].number, static_cast<int>(KeyCode::BackQuote));
    EXPECT_EQ(s.commands[1].path, "A");
    EXPECT_EQ(s.commands[2].path, "B");
    // Sorting does not lose the place in the file: the press of B is now the last command but
    // keeps its line number 4 for messages.
    EXPECT_EQ(s.commands[2].line, 4);
    // The check of frame 10 now stands before the one of frame 20, the reverse of the file.
    ASSERT_EQ(s.expectations.size(), 2u);
    EXPECT_EQ(s.expectations[0].kind, Expectation::Kind::Active);
    EXPECT_EQ(s.expectations[0].frame, 10u);
    EXPECT_EQ(s.expectations[1].text, "level 3");
    EXPECT_EQ(s.lastFrame, 20u);
}

TEST_F(InputScriptParse, EachExpectationForm) {
    InputScript s = parse(R"(1 expect log "said \"hi\" \\ there"
1 expect inactive Panel/Label
1 expect pref Level 2
1 expect text Panel/Label ""
1 expect value Bar Image fillAmount 0.5
1 expect value Choice Dropdown value -1
1 expect value Go Button interactable false
)");
    ASSERT_EQ(s.expectations.size(), 7u);
    using K = Expectation::Kind;
    EXPECT_EQ(s.expectations[0].text, "said \"hi\" \\ there");
    EXPECT_EQ(s.expectations[1].kind, K::Inactive);
    EXPECT_EQ(s.expectations[1].path, "Panel/Label");
    EXPECT_EQ(s.expectations[2].kind, K::Pref);
    EXPECT_EQ(s.expectations[2].value, 2);
    EXPECT_EQ(s.expectations[3].kind, K::Text);
    // A quoted empty text is a real value, a label that shows nothing, and is accepted here
    // although "expect log" refuses it.
    EXPECT_EQ(s.expectations[3].text, "");
    // The names are already resolved to the registry's own type and field, which is why a misspelt
    // one can be refused at parse time.
    EXPECT_EQ(s.expectations[4].type, typeRegistry().find("Image"));
    EXPECT_EQ(s.expectations[4].field, typeRegistry().find("Image")->field("fillAmount"));
    EXPECT_FLOAT_EQ(static_cast<float>(s.expectations[4].value), 0.5f);
    EXPECT_EQ(s.expectations[5].value, -1);
    // Numbers, whole numbers and true/false fields share one numeric value, with false stored as
    // 0.
    EXPECT_EQ(s.expectations[6].value, 0);
}

// A line of the file cannot hold a line break, so a quoted text writes one
// as \n; an escaped backslash before an n is still a backslash and an n.
TEST_F(InputScriptParse, ALineBreakInAQuotedTextIsWrittenAsBackslashN) {
    struct Row {
        const char* quoted;
        const char* text;
    };
    const Row rows[] = {
        {R"("Line one\nLine two")", "Line one\nLine two"},
        {R"("\n")", "\n"},
        {R"("a\\nb")", "a\\nb"},
        {R"("say \"hi\"\n\\")", "say \"hi\"\n\\"},
        {R"("no escape: n\")", nullptr},  // the quote is escaped: never closed
    };
    for (const Row& r : rows) {
        // The raw strings hold a backslash and an n as two characters, so the script text remains
        // one line until the parser decodes the quoted part.
        const std::string line = std::string("1 expect text Panel/Label ") + r.quoted + "\n";
        if (!r.text) {
            EXPECT_EQ(refuse(line), "f.txt:1: unclosed quote");
            continue;
        }
        InputScript s = parse(line);
        ASSERT_EQ(s.expectations.size(), 1u) << r.quoted;
        EXPECT_EQ(s.expectations[0].text, r.text) << r.quoted;
    }
    // Log lines are searched one at a time, so a text with a line break in it could never be
    // found; it is refused at once.
    EXPECT_EQ(refuse(R"(1 expect log "a\nb")"), "f.txt:1: expect log looks for text within one line");
}

TEST_F(InputScriptParse, ABadLineRefusesTheFileWithItsLineAndWhy) {
    struct Row {
        std::string text;
        std::string error;
    };
    // The line in each message is that of the offending line, so rows with a good first line
    // expect f.txt:2. A second scene, seed or clock-start line is refused even when it repeats the
    // first. The clock rows show that the right shape is not enough: 30 February and hour 24 are
    // turned down too. Binding conflicts are judged over the defaults and the earlier lines
    // together, so "binding jump W" clashes with walkForward although the file never binds that.
    const Row rows[] = {
        {"1 press A\n1 call A T Op #B extra", "f.txt:2: usage: FRAME call PATH TYPE OP [ARG]"},
        {"1 press A B", "f.txt:1: usage: FRAME press PATH"},
        {"1 choose Quality", "f.txt:1: usage: FRAME choose PATH OPTION"},
        {"1 choose Quality -1", "f.txt:1: option must be a whole number from 0"},
        {"1 choose Quality first", "f.txt:1: option must be a whole number from 0"},
        {"1 jump high", "f.txt:1: unknown command \"jump\""},
        {"x press A", "f.txt:1: expected a frame number from 1, \"scene\" or \"pref\", got \"x\""},
        {"0 press A", "f.txt:1: expected a frame number from 1, \"scene\" or \"pref\", got \"0\""},
        {"#c\n12", "f.txt:2: expected a command after the frame number"},
        {"1 press \"A", "f.txt:1: unclosed quote"},
        {"1 press \"A\"B", "f.txt:1: a blank must follow a closing quote"},
        {"1 axis Horizontal nan", "f.txt:1: axis value must be a number"},
        {"1 key-down Grave", "f.txt:1: unknown key \"Grave\""},
        {"1 touch-axis Mouse", "f.txt:1: usage: FRAME touch-axis NAME VALUE"},
        {"1 touch-axis Mouse X", "f.txt:1: axis value must be a number"},
        {"1 touch-axis \"Mouse\" X 1", "f.txt:1: a quoted name is the whole name"},
        {"1 touch-axis \"\" 1", "f.txt:1: the name must not be empty"},
        {"1 touch-button Jump", "f.txt:1: usage: FRAME touch-button NAME down|up"},
        {"1 touch-button Jump held", "f.txt:1: button state must be down or up"},
        {"1 touch-key-down", "f.txt:1: usage: FRAME touch-key-down|touch-key-up KEY"},
        {"1 touch-key-up Grave", "f.txt:1: unknown key \"Grave\""},
        {"1 touch-pointer-down 2", "f.txt:1: touch pointer button must be 0 or 1"},
        {"1 touch-pointer-up -1", "f.txt:1: touch pointer button must be 0 or 1"},
        {"1 dialog answer", "f.txt:1: usage: FRAME dialog answer BUTTON"},
        {"1 dialog press 1", "f.txt:1: usage: FRAME dialog answer BUTTON"},
        {"1 dialog answer 4", "f.txt:1: a pop-up's button is 1, 2 or 3"},
        {"1 dialog answer 0", "f.txt:1: a pop-up's button is 1, 2 or 3"},
        {"1 review error", "f.txt:1: usage: FRAME review ok | review error NAME | review launch-error NAME"},
        {"1 review fail X", "f.txt:1: usage: FRAME review ok | review error NAME | review launch-error NAME"},
        {"1 review error NoError", "f.txt:1: an error name other than NoError"},
        {"1 review ok now", "f.txt:1: usage: FRAME review ok | review error NAME | review launch-error NAME"},
        {"scene", "f.txt:1: usage: scene PATH"},
        {"scene a.jsonc\nscene b.jsonc", "f.txt:2: a second scene line; the file plays one scene"},
        {"pref Level", "f.txt:1: usage: pref KEY VALUE"},
        {"pref Level 1.5", "f.txt:1: a stored value is a whole number, got \"1.5\""},
        {"1 expect", "f.txt:1: usage: FRAME expect log|active|inactive|pref|text|value ..."},
        {"1 expect colour A red", "f.txt:1: unknown expectation \"colour\""},
        {"1 expect log", "f.txt:1: usage: FRAME expect log \"TEXT\""},
        {"1 expect log \"\"", "f.txt:1: expect log needs a text to look for"},
        {"1 expect active A B", "f.txt:1: usage: FRAME expect active|inactive PATH"},
        {"1 expect pref Level", "f.txt:1: usage: FRAME expect pref KEY VALUE"},
        {"1 expect pref Level one", "f.txt:1: a stored value is a whole number, got \"one\""},
        {"1 expect text A", "f.txt:1: usage: FRAME expect text PATH \"TEXT\""},
        {"1 expect value A Image fillAmount", "f.txt:1: usage: FRAME expect value PATH TYPE FIELD VALUE"},
        {"1 expect value A Imag fillAmount 1", "f.txt:1: unknown type \"Imag\""},
        {"1 expect value A Image fill 1", "f.txt:1: Image has no field \"fill\""},
        {"1 expect value A Image fillAmount full", "f.txt:1: Image.fillAmount is a number, got \"full\""},
        {"1 expect value A Dropdown value 1.5", "f.txt:1: Dropdown.value is a whole number, got \"1.5\""},
        {"1 expect value A Button interactable 1", "f.txt:1: Button.interactable is true or false"},
        {"1 expect value A Text text hi", "f.txt:1: Text.text is not a number, whole number or true/false field"},
        {"seed", "f.txt:1: usage: seed N (a whole number from 0 to 4294967295)"},
        {"seed -1", "f.txt:1: usage: seed N (a whole number from 0 to 4294967295)"},
        {"seed 4294967296", "f.txt:1: usage: seed N (a whole number from 0 to 4294967295)"},
        {"seed 1\nseed 1", "f.txt:2: a second seed line"},
        {"screen 1280", "f.txt:1: usage: screen WIDTH HEIGHT"},
        {"screen 0 720", "f.txt:1: a screen is WIDTH HEIGHT, whole numbers of pixels from 1 to 65536"},
        {"screen 1280 65537", "f.txt:1: a screen is WIDTH HEIGHT, whole numbers of pixels from 1 to 65536"},
        {"screen 640 360\nscreen 640 360",
         "f.txt:2: a second screen line before the first frame; a later size takes a frame"},
        {"1 screen 640", "f.txt:1: usage: FRAME screen WIDTH HEIGHT"},
        {"1 screen 640 36.5", "f.txt:1: a screen is WIDTH HEIGHT, whole numbers of pixels from 1 to 65536"},
        {"clock-start", "f.txt:1: usage: clock-start YYYY-MM-DDTHH:MM:SS"},
        {"clock-start 2026-02-30T09:00:00",
         "f.txt:1: clock-start takes a local date and time from the year 1970, e.g. 2026-01-01T09:00:00"},
        {"clock-start 2026-01-01T24:00:00",
         "f.txt:1: clock-start takes a local date and time from the year 1970, e.g. 2026-01-01T09:00:00"},
        {"clock-start 1969-12-31T23:59:59",
         "f.txt:1: clock-start takes a local date and time from the year 1970, e.g. 2026-01-01T09:00:00"},
        {"clock-start 2026-1-1T09:00:00",
         "f.txt:1: clock-start takes a local date and time from the year 1970, e.g. 2026-01-01T09:00:00"},
        {"clock-start 2026-01-01T09:00:00\nclock-start 2026-01-01T09:00:00", "f.txt:2: a second clock-start line"},
        {"pointer-clicks", "f.txt:1: usage: pointer-clicks on|off"},
        {"pointer-clicks no", "f.txt:1: usage: pointer-clicks on|off"},
        {"1 dt", "f.txt:1: usage: FRAME dt SECONDS"},
        {"1 dt 0", "f.txt:1: a frame time is a number of seconds above 0 and below 1000000"},
        {"1 dt -0.01", "f.txt:1: a frame time is a number of seconds above 0 and below 1000000"},
        {"1 dt inf", "f.txt:1: a frame time is a number of seconds above 0 and below 1000000"},
        {"1 ads click interstitial", "f.txt:1: ads click names a view: banner or mrec"},
        {"1 ads click banner now",
         "f.txt:1: usage: FRAME ads fail FORMAT COUNT CODE | ads close | ads click [banner|mrec] | ads watch-to-end"},
        {"binding", "f.txt:1: usage: binding CONTROL [KEY [KEY]]"},
        {"binding jump J K L", "f.txt:1: usage: binding CONTROL [KEY [KEY]]"},
        {"binding crouch C",
         "f.txt:1: no control \"crouch\" (walkForward, walkBack, walkLeft, walkRight, lookUp, lookDown, lookLeft, "
         "lookRight, jump, guide, pause)"},
        {"binding jump Esc", "f.txt:1: unknown key \"Esc\""},
        {"binding jump W", "f.txt:1: W is bound twice, to walkForward and jump"},
        {"binding jump J\nbinding pause P J", "f.txt:2: J is bound twice, to jump and pause"},
        {"binding jump J J", "f.txt:1: J is bound twice, to jump and jump"},
        {"player-setting textSize", "f.txt:1: usage: player-setting KEY VALUE"},
        {"player-setting textSize huge", "f.txt:1: textSize is small, normal or large"},
        {"player-setting subtitleSpeed quick", "f.txt:1: subtitleSpeed is slow, normal, fast or instant"},
        {"player-setting invertLook true", "f.txt:1: invertLook is on or off"},
        {"player-setting mouseSensitivity 0", "f.txt:1: mouseSensitivity is a number above 0 and at most 100"},
        {"player-setting volume 1",
         "f.txt:1: no player setting \"volume\" (textSize, subtitleSpeed, invertLook, mouseSensitivity)"},
        {"key-actions", "f.txt:1: usage: key-actions on|off"},
        {"key-actions no", "f.txt:1: usage: key-actions on|off"},
    };
    for (const Row& r : rows) EXPECT_EQ(refuse(r.text), r.error) << r.text;
    // The length is given because a string made from the literal alone would end at the NUL, and
    // the parser would never see it.
    EXPECT_EQ(refuse(std::string("1 press A\n2 press A\0B", 22)), "f.txt:2: a NUL byte is not text");
}

// What a recording carries so that it replays as it was played.
TEST_F(InputScriptParse, ARecordingsLinesSayWhatTheRunStartedFromAndEachFramesTime) {
    // Lines without a frame number describe the start of the run, and those with one become
    // commands or expectations. "screen" has both forms, and they are stored in different places.
    InputScript s = parse(R"(seed 4294967295
screen 1920 1080
clock-start 2026-03-01T14:00:07
pointer-clicks off
1 dt 0.013282
2 screen 640 360
3 ads click mrec
3 press "Main Menu/Play Button"
3 expect active "Main Menu"
)");
    // The largest seed accepted, 2^32 - 1, which a signed 32-bit number could not hold; one more
    // is refused in the table above.
    EXPECT_EQ(s.seed, 4294967295u);
    EXPECT_EQ(s.screenWidth, 1920);
    EXPECT_EQ(s.screenHeight, 1080);
    // 59 days after the headless clock's start, at 14:00:07.
    EXPECT_EQ(s.clockStart, engine::notifications::kHeadlessStart + 59 * 86400 + 5 * 3600 + 7);
    EXPECT_FALSE(s.pointerClicks);
    // Only four of the lines are commands: the frame time, the new size, the ad click and the
    // press. The expectation has its own list.
    ASSERT_EQ(s.commands.size(), 4u);
    using K = InputCommand::Kind;
    EXPECT_EQ(s.commands[0].kind, K::Step);
    // A frame time uses the command's x for its seconds, the same member that holds an axis value
    // or a width in other kinds.
    EXPECT_EQ(s.commands[0].x, 0.013282f);
    EXPECT_EQ(s.commands[1].kind, K::Screen);
    // The size that comes with a frame goes into x and y of the command and leaves screenWidth and
    // screenHeight at the starting size.
    EXPECT_EQ(s.commands[1].x, 640);
    EXPECT_EQ(s.commands[1].y, 360);
    EXPECT_EQ(s.commands[2].kind, K::AdClick);
    EXPECT_EQ(s.commands[2].type, "mrec");
    EXPECT_EQ(s.commands[3].path, "Main Menu/Play Button") << "a quoted path holds its blanks, without its quotes";
    EXPECT_EQ(s.expectations[0].path, "Main Menu");
    // A file without these lines must be told apart from one that has them. The seed and the clock
    // are empty optionals, and a width of 0 means that no size was given, since a screen line
    // starts at 1 pixel.
    const InputScript plain = parse("1 press A\n");
    EXPECT_FALSE(plain.seed.has_value());
    EXPECT_EQ(plain.screenWidth, 0);
    EXPECT_FALSE(plain.clockStart.has_value());
    EXPECT_TRUE(plain.pointerClicks);
}

// A file's own keys and settings: later binding lines over earlier ones over
// the defaults, and with key-actions off its keys are keys alone.
TEST_F(InputScriptParse, BindingAndPlayerSettingLinesChooseTheRunsKeysAndSettings) {
    InputScript s = parse(R"(binding jump J Return
binding walkForward I
binding jump K
player-setting subtitleSpeed instant
player-setting mouseSensitivity 2.5
1 key-down K
)");
    // Both lines for jump are kept, in file order, and neither replaces the other while parsing.
    // Which of them wins is settled when the bindings are applied.
    ASSERT_EQ(s.bindings.size(), 3u);
    EXPECT_EQ(s.bindings[0].control, Control::Jump);
    EXPECT_EQ(s.bindings[0].keys[1], KeyCode::Return);
    EXPECT_EQ(s.bindings[2].keys[0], KeyCode::K);
    // A line with one key leaves the second slot at None and does not take over Return from the
    // earlier line for the same control.
    EXPECT_EQ(s.bindings[2].keys[1], KeyCode::None);
    // The settings stay as text, in file order, although their values have already been checked: a
    // wrong one refuses the file.
    EXPECT_EQ(s.playerSettings,
              (std::vector<std::pair<std::string, std::string>>{{"subtitleSpeed", "instant"}, {"mouseSensitivity", "2.5"}}));
    EXPECT_TRUE(s.keyActions);
    // The file-wide switch is copied into each device key command, so a command can be applied
    // without looking back at the script.
    EXPECT_FALSE(s.commands[0].keyOnly);
    const InputScript recorded = parse("key-actions off\n1 key-down W\n2 key-up W\n2 touch-key-down W\n");
    EXPECT_FALSE(recorded.keyActions);
    EXPECT_TRUE(recorded.commands[0].keyOnly);
    EXPECT_TRUE(recorded.commands[1].keyOnly);
    EXPECT_FALSE(recorded.commands[2].keyOnly) << "the touch layer's keys feed no action anyway";
}

TEST(WallClockText, ReadsBackTheSecondItWasWrittenFrom) {
    // The values are the edges where calendar sums tend to go wrong: the first second of 1970, a
    // leap day in a century year that is a leap year, and the last second that a four-digit year
    // can write.
    for (const std::int64_t at : {std::int64_t{0}, engine::notifications::kHeadlessStart, std::int64_t{951782400} /* 2000-02-29 */,
                                  std::int64_t{253402300799} /* 9999-12-31T23:59:59 */}) {
        // None of the times is negative, so a parser that reported success without storing a
        // result would be caught.
        std::int64_t back = -1;
        ASSERT_TRUE(engine::parseWallClock(engine::wallClockText(at), back)) << engine::wallClockText(at);
        EXPECT_EQ(back, at) << engine::wallClockText(at);
    }
    // The round trip alone would pass if writing and reading were wrong in the same way, so two
    // times are also compared with fixed texts.
    EXPECT_EQ(engine::wallClockText(engine::notifications::kHeadlessStart), "2026-01-01T09:00:00");
    EXPECT_EQ(engine::wallClockText(951782400), "2000-02-29T00:00:00");
}

TEST_F(InputScriptParse, TouchCommandsNameTheirControlWithOrWithoutQuotes) {
    using K = InputCommand::Kind;
    struct Row {
        std::string line;
        K kind;
        std::string name;  // axis or button name; "" for keys and pointer buttons
        float x;           // axis value
        bool on;           // button held
        int number;        // key code or pointer button
    };
    // Without quotes the last word is the value and the words before it make up the name, so
    // "Mouse X 0.5" is axis "Mouse X" at 0.5. This is also why "Mouse X" alone is refused above: X
    // is then read as the value. Members that a command does not use must keep their empty or zero
    // defaults.
    const Row rows[] = {
        {"1 touch-axis Mouse X 0.5", K::TouchAxis, "Mouse X", 0.5f, false, 0},
        {"1 touch-axis \"Mouse Y\" -1", K::TouchAxis, "Mouse Y", -1, false, 0},
        {"1 touch-axis Horizontal 0.2   # a comment", K::TouchAxis, "Horizontal", 0.2f, false, 0},
        {"1 touch-button Jump down", K::TouchButton, "Jump", 0, true, 0},
        {"1 touch-button Jump up", K::TouchButton, "Jump", 0, false, 0},
        {"1 touch-key-down Alpha1", K::TouchKeyDown, "", 0, false, static_cast<int>(KeyCode::Alpha1)},
        {"1 touch-key-up BackQuote", K::TouchKeyUp, "", 0, false, static_cast<int>(KeyCode::BackQuote)},
        {"1 touch-pointer-down 1", K::TouchPointerDown, "", 0, false, 1},
        {"1 touch-pointer-up 0", K::TouchPointerUp, "", 0, false, 0},
    };
    for (const Row& r : rows) {
        InputScript s = parse(r.line + "\n");
        ASSERT_EQ(s.commands.size(), 1u) << r.line;
        const InputCommand& c = s.commands[0];
        EXPECT_EQ(c.kind, r.kind) << r.line;
        // Axis and button names are stored in path, the member that holds an object's path in a
        // press.
        EXPECT_EQ(c.path, r.name) << r.line;
        EXPECT_FLOAT_EQ(c.x, r.x) << r.line;
        EXPECT_EQ(c.on, r.on) << r.line;
        // One member serves for key codes and pointer buttons; the command's kind tells which of
        // them it is.
        EXPECT_EQ(c.number, r.number) << r.line;
    }
}

// Applying a file's commands: each reaches its own source only, holds until
// changed, and shows its down and up edges on one frame.
class TouchCommands : public EngineTest {
protected:
    // Applies the commands of one frame and keeps the place reached in cursor. The frames must
    // therefore come in rising order, and the cursor has to go back to 0 when a new script is
    // parsed.
    void apply(std::uint64_t frame) { engine::applyInput(e, script.commands, frame, cursor); }
    InputScript script;
    std::size_t cursor = 0;
};

TEST_F(TouchCommands, FeedTheTouchLayerApartFromTheDeviceInput) {
    ASSERT_TRUE(load(R"({ "objects": [] })"));
    std::string error;
    ASSERT_TRUE(engine::parseInputScript(R"(1 touch-axis Mouse X 0.5
1 axis Horizontal 0.25
1 touch-button Jump down
1 button Fire1 down
1 touch-key-down Alpha1
1 key-down BackQuote
1 touch-pointer-down 1
1 pointer-down 0
2 touch-button Jump up
2 touch-key-up Alpha1
2 touch-pointer-up 1
)",
                                         "t.txt", script, error))
        << error;
    // The answer is a function and not a stored result, so the same question can be put again
    // after the second frame.
    struct Row {
        const char* query;
        std::function<bool()> answer;
        bool frame1, frame2;
    };
    // Most inputs are asked about in the layer that was fed and again in the other one, where
    // nothing may show. Horizontal, for example, reads 0.25 from the device and nothing from
    // touch. An edge is true on one frame only: touch Jump is down on frame 1 and up on frame 2.
    const Row rows[] = {
        {"touch axis Mouse X is 0.5", [] { return TouchInput::getAxis("Mouse X") == 0.5f; }, true, true},
        {"device axis Mouse X is set", [] { return Input::getAxis("Mouse X") != 0; }, false, false},
        {"device axis Horizontal is 0.25", [] { return Input::getAxis("Horizontal") == 0.25f; }, true, true},
        {"touch axis Horizontal is set", [] { return TouchInput::getAxis("Horizontal") != 0; }, false, false},
        {"touch Jump down", [] { return TouchInput::getButtonDown("Jump"); }, true, false},
        {"touch Jump held", [] { return TouchInput::getButton("Jump"); }, true, false},
        {"touch Jump up", [] { return TouchInput::getButtonUp("Jump"); }, false, true},
        {"device Jump held", [] { return Input::getButton("Jump"); }, false, false},
        {"device Fire1 down", [] { return Input::getButtonDown("Fire1"); }, true, false},
        {"device Fire1 held", [] { return Input::getButton("Fire1"); }, true, true},
        {"touch Fire1 held", [] { return TouchInput::getButton("Fire1"); }, false, false},
        {"touch Alpha1 down", [] { return TouchInput::getKeyDown(KeyCode::Alpha1); }, true, false},
        {"touch Alpha1 up", [] { return TouchInput::getKeyUp(KeyCode::Alpha1); }, false, true},
        {"device Alpha1 held", [] { return Input::getKey(KeyCode::Alpha1); }, false, false},
        {"device BackQuote down", [] { return Input::getKeyDown(KeyCode::BackQuote); }, true, false},
        {"device BackQuote held", [] { return Input::getKey(KeyCode::BackQuote); }, true, true},
        {"touch BackQuote held", [] { return TouchInput::getKey(KeyCode::BackQuote); }, false, false},
        {"touch pointer 1 down", [] { return TouchInput::getMouseButtonDown(1); }, true, false},
        {"touch pointer 1 up", [] { return TouchInput::getMouseButtonUp(1); }, false, true},
        {"device pointer 1 held", [] { return Input::getMouseButton(1); }, false, false},
        {"device pointer 0 down", [] { return Input::getMouseButtonDown(0); }, true, false},
        {"device pointer 0 held", [] { return Input::getMouseButton(0); }, true, true},
        {"touch pointer 0 held", [] { return TouchInput::getMouseButton(0); }, false, false},
    };
    apply(1);
    for (const Row& r : rows) EXPECT_EQ(r.answer(), r.frame1) << "frame 1: " << r.query;
    // A frame runs between the two sets of commands. After it Fire1, which is never released, is
    // still held but no longer counts as just pressed.
    e.frame(kDt);
    apply(2);
    for (const Row& r : rows) EXPECT_EQ(r.answer(), r.frame2) << "frame 2: " << r.query;
    EXPECT_FALSE(TouchInput::getMouseButton(2)) << "the touch layer has two pointer buttons";
    EXPECT_TRUE(errors.empty());
}

// A file's keys press what the run's bindings give them, in both sources, as
// the window's keyboard does; with key-actions off (a recording, whose axes
// and buttons are written out) they are keys alone.
TEST_F(TouchCommands, AFilesKeysFeedTheActionsOfTheRunsBindings) {
    ASSERT_TRUE(load(R"({ "objects": [] })"));
    // Both modes run on the same engine, so whatever the first round leaves held or set must be
    // undone before the second.
    for (bool actions : {true, false}) {
        SCOPED_TRACE(actions ? "key-actions on" : "key-actions off");
        std::string error;
        ASSERT_TRUE(engine::parseInputScript(std::string(actions ? "" : "key-actions off\n") + R"(binding jump J
binding walkForward I
1 key-down J
1 key-down I
1 key-down Space
2 key-up J
)",
                                             "t.txt", script, error))
            << error;
        // The bindings have to be in place before the first key command is applied, because a key
        // feeds the action it is bound to at that moment.
        engine::applyPlayerLines(e, script);
        // The script has been parsed anew, and a cursor left at the end of the last round's
        // commands would skip all of these.
        cursor = 0;
        apply(1);
        EXPECT_EQ(Input::getButton("Jump"), actions);
        EXPECT_EQ(TouchInput::getButton("Jump"), actions);
        EXPECT_EQ(TouchInput::getAxis("Vertical"), actions ? 1.f : 0.f);
        EXPECT_TRUE(Input::getKey(KeyCode::Space)) << "a key is held either way";
        e.frame(kDt);
        apply(2);
        // Space is still down at this point, so a jump that ends with J shows that Space does not
        // feed it under these bindings.
        EXPECT_FALSE(Input::getButton("Jump"));
        EXPECT_EQ(Input::getAxis("Vertical"), actions ? 1.f : 0.f) << "I is still held";
        // The file never releases I, so the axis is set back by hand in both sources. Otherwise
        // the 1 from the first round would still be there when the second expects 0.
        e.input().setAxis("Vertical", 0);
        e.input().touch.setAxis("Vertical", 0);
        e.frame(kDt);
    }
    // The last round ran with key-actions off, and the binding is in force all the same: the
    // switch stops keys from feeding actions but does not drop the bindings.
    EXPECT_EQ(Input::bindingName(Action::Jump), "J");
}

TEST(LogLines, FindsTheFirstLineContainingTheTextFromAPosition) {
    engine::LogLines log;
    log.add(false, "level 0");
    log.add(true, "Timer on \"A\": broken");
    log.add(false, "level 1");
    ASSERT_EQ(log.size(), 3u);
    // Errors are stored with a prefix of their own, so a script can look for "error: ..." and will
    // not match a plain line with the same words.
    EXPECT_EQ(log[1], "error: Timer on \"A\": broken");
    EXPECT_EQ(log[2], "level 1");
    EXPECT_EQ(log.find("level", 0), 0u);
    EXPECT_EQ(log.find("level", 1), 2u);
    EXPECT_EQ(log.find("error: Timer", 0), 1u);
    // Not finding anything is answered with the number of lines, here 3, and not with a special
    // value. Starting at that same position is allowed and gives it back.
    EXPECT_EQ(log.find("0\nerror", 0), 3u) << "a match never spans two lines";
    EXPECT_EQ(log.find("level 0", 1), 3u);
    EXPECT_EQ(log.find("level", 3), 3u);
}

}  // namespace

namespace {

// The pop-up and review commands act on the platform's state before the frame.
class TextExpectation : public EngineTest {};

TEST_F(TextExpectation, ATwoLineTextHoldsOnlyWithItsLineBreak) {
    // In this raw string \n is a JSON escape, which the scene loader turns into a real line break
    // in the label.
    ASSERT_TRUE(load(R"({ "objects": [ { "id": "p", "name": "Panel" },
        { "id": "l", "name": "Label", "parent": "p", "components": { "Text": { "text": "Line one\nLine two" } } } ] })"));
    InputScript s;
    std::string error;
    // The doubled backslash leaves \n as two characters in the script, where the script parser
    // decodes it. Scene and script thus reach the same break by different ways.
    ASSERT_TRUE(engine::parseInputScript("1 expect text Panel/Label \"Line one\\nLine two\"\n"
                                         "1 expect text Panel/Label \"Line one Line two\"\n",
                                         "f.txt", s, error))
        << error;
    engine::LogLines log;
    std::size_t cursor = 0;
    std::string failure;
    EXPECT_TRUE(engine::checkExpectation(s.expectations[0], log, cursor, failure)) << failure;
    // A blank in place of the break does not match, so the texts are compared as they are, with no
    // folding of white space.
    EXPECT_FALSE(engine::checkExpectation(s.expectations[1], log, cursor, failure));
}

class PlatformCommands : public EngineTest {
protected:
    // Each call parses a script of its own and applies only frame 1 from the start of the list, so
    // every line passed in must be for frame 1. A failed ASSERT leaves this helper but not the
    // test that called it.
    void apply(const std::string& text) {
        engine::InputScript s;
        std::string error;
        ASSERT_TRUE(engine::parseInputScript(text, "f.txt", s, error)) << error;
        std::size_t cursor = 0;
        engine::applyInput(e, s.commands, 1, cursor);
    }
};

TEST_F(PlatformCommands, ReviewOutcomesAndDialogAnswersReachThePlatform) {
    // The two outcomes are kept apart, one for the request and one for the launch, so setting the
    // second does not disturb the first. The quotes let a name hold a blank.
    apply("1 review error ErrorRequestingFlow\n1 review launch-error \"Launch Failed\"\n");
    EXPECT_EQ(e.app().platform.reviewRequestError, "ErrorRequestingFlow");
    EXPECT_EQ(e.app().platform.reviewLaunchError, "Launch Failed");
    // One "ok" resets both outcomes to NoError. That word therefore means success, and the parser
    // refuses it as the name of an error.
    apply("1 review ok\n");
    EXPECT_EQ(e.app().platform.reviewRequestError, "NoError");
    EXPECT_EQ(e.app().platform.reviewLaunchError, "NoError");

    // An answer with no pop-up open is reported with the line of the input file it came from, and
    // the run goes on.
    apply("1 dialog answer 1\n");
    ASSERT_EQ(errors.size(), 1u) << "no pop-up is open";
    EXPECT_EQ(errors[0], "input line 1: no pop-up is open");
    Dialogs::showDialog("Ask", "m", "Yes", "No", "https://maker.example/");
    // Button 2 is the one labelled "No" here. Answering it must close the pop-up and leave the
    // address passed to showDialog unopened.
    apply("1 dialog answer 2\n");
    EXPECT_FALSE(Dialogs::isOpen());
    EXPECT_TRUE(e.app().openedUrls.empty()) << "no opens nothing";
}

}  // namespace
