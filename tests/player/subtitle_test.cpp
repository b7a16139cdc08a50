// Subtitles and instructions: how a sentence is cut into reveal steps, the
// pace of the write-out under a running or paused game, the button a finished
// subtitle hands to the player, and faults in the scene data.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/PlayerSettings.h"
#include "platform/Time.h"
#include "player/EventWiring.h"
#include "player/InstructionManager.h"
#include "player/SubtitleManager.h"
#include "player/TextReveal.h"

namespace {

// Counts presses per button, as the scene data binds them.
class SubtitleProbe : public Behaviour {
public:
    // Keyed by the number in the scene's "arg". Reading through operator[] creates a 0 for a
    // button that was never pressed.
    std::map<int, int> hits;
    void Hit(int which) { ++hits[which]; }
    // The scene data finds this method by the string "Hit", so the name must match the "op"
    // entries in kScene.
    static void reflect(Reflect<SubtitleProbe>& r) { r.op("Hit", &SubtitleProbe::Hit); }
};

// A label, the subtitle manager, two hidden buttons under one parent, and an
// instruction line with its own label.
constexpr const char* kScene = R"({ "objects": [
  { "id": "label", "name": "Label", "components": { "Text": {} } },
  { "id": "subs", "name": "Subtitles", "components": { "SubtitleManager": {
      "subtitleText": "#label", "wait": 0.5, "ButtonEeventsParent": "#buttons" } } },
  { "id": "buttons", "name": "Buttons" },
  { "id": "slot0", "name": "Slot0", "parent": "buttons", "components": { "ButtonEventsAssign": {
      "Button": "#button0",
      "OnButtonClick": [ { "target": "#probe", "type": "PlayerSubtitleProbe", "op": "Hit", "arg": 0 } ] } } },
  { "id": "button0", "name": "Button0", "parent": "slot0", "active": false, "components": { "Button": {} } },
  { "id": "slot1", "name": "Slot1", "parent": "buttons", "components": { "ButtonEventsAssign": {
      "Button": "#button1",
      "OnButtonClick": [ { "target": "#probe", "type": "PlayerSubtitleProbe", "op": "Hit", "arg": 1 } ] } } },
  { "id": "button1", "name": "Button1", "parent": "slot1", "active": false, "components": { "Button": {} } },
  { "id": "probe", "name": "Probe", "components": { "PlayerSubtitleProbe": {} } },
  { "id": "instructionLabel", "name": "InstructionLabel", "components": { "Text": {} } },
  { "id": "instructions", "name": "Instructions", "components": { "InstructionManager": {
      "subtitleText": "#instructionLabel", "wait": 0.5 } } }
] })";

// Each test gets a freshly loaded kScene with both buttons hidden and the manager's gate closed.
// The helpers look objects up by name and count time in frames, so a test can stop one frame short
// of an event.
class SubtitleScene : public EngineTest {
protected:
    // Binary-exact frames, so "n waits" is an exact frame count: 0.5 s = 32 frames.
    static constexpr float kFrame = 1.f / 64;
    // The scene's wait of 0.5 s divided by 1/64 s. Changing "wait" in kScene or kFrame means
    // changing this as well.
    static constexpr int kPerLetter = 32;

    SubtitleScene() {
        // The fixture is built anew for every test, but the type registry outlives it, so a static
        // makes the registration run once. It has to come before load(), because the scene names
        // this type.
        static const bool registered = (typeRegistry().add<SubtitleProbe>("PlayerSubtitleProbe"), true);
        (void)registered;
        // Fatal assertions cannot be used in a constructor, so a throw keeps the test body from
        // running on a scene that did not load.
        if (!load(kScene)) throw std::runtime_error("test scene refused");
    }

    void step(int n) { frames(n, kFrame); }

    SubtitleManager& subs() { return component<SubtitleManager>("Subtitles"); }
    InstructionManager& instructions() { return component<InstructionManager>("Instructions"); }
    std::string label() { return std::string(component<Text>("Label").text()); }
    // Looks at the whole chain of parents, since a button counts as offered only if its slot and
    // their common parent are active too.
    bool buttonLive(int i) { return object("Button" + std::to_string(i)).activeInHierarchy(); }
    int presses(int i) { return component<SubtitleProbe>("Probe").hits[i]; }
};

// ---- Reveal steps -------------------------------------------------------------

struct RevealCase {
    // The expected steps are in order, one per wait. An empty string is a real step: it shows
    // nothing but still takes its time.
    const char* what;
    std::string sentence;
    std::vector<std::string> steps;
};

TEST(SubtitleReveal, SentencesAreCutIntoSixteenBitUnitsOfWholeCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600, two 16-bit units
    // A broken sequence yields one U+FFFD for the part that could still have begun a valid
    // character: E6 89 before "z" gives one. Where the second byte is already impossible, as in ED
    // A0 80, each byte gets its own, so three. The literal "a\x80" "b" is split because b is a hex
    // digit and would be read into the escape.
    const std::vector<RevealCase> cases = {
        {"empty", "", {}},
        {"plain", "Cut", {"C", "u", "t"}},
        {"two-byte letters", "h\xC3\xA9la", {"h", "\xC3\xA9", "l", "a"}},
        {"three-byte letters", "\xE6\x89\x8B\xE8\xA1\x93", {"\xE6\x89\x8B", "\xE8\xA1\x93"}},
        {"beyond the basic plane: nothing, then the whole character", "a" + smile + "b", {"a", "", smile, "b"}},
        {"stray continuation byte", "a\x80" "b", {"a", fffd, "b"}},
        {"byte that never starts a character", "\xFF", {fffd}},
        {"sequence cut short at the end", "a\xE6\x89", {"a", fffd}},
        {"sequence cut short by a letter", "\xE6\x89z", {fffd, "z"}},
        {"overlong form", "\xC0\xAF", {fffd, fffd}},
        {"encoded surrogate", "\xED\xA0\x80", {fffd, fffd, fffd}},
        {"past the last code point", "\xF4\x90\x80\x80", {fffd, fffd, fffd, fffd}},
        {"four-byte sequence cut short", "\xF0\x9F\x98!", {fffd, "!"}},
    };
    for (const RevealCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied into a std::vector below so that the two lists can be compared and printed on
        // failure.
        List<std::string> steps = splitIntoRevealSteps(c.sentence);
        EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.end()), c.steps);
    }
}

// ---- Write-out ------------------------------------------------------------------

TEST_F(SubtitleScene, TenLettersAtHalfASecondCompleteAfterFiveSeconds) {
    component<Text>("Label").setText("old line");
    subs().AddSubtitle("Hold still");
    EXPECT_EQ(label(), "") << "the label is emptied at once";
    // The wait comes before each letter, the first included. For letter 3 the label still reads
    // "Ho" after 95 frames and "Hol" after 96.
    for (int letter = 1; letter <= 10; ++letter) {
        step(kPerLetter - 1);
        EXPECT_EQ(label(), std::string("Hold still").substr(0, letter - 1)) << "letter " << letter << " too early";
        step(1);
        EXPECT_EQ(label(), std::string("Hold still").substr(0, letter)) << "letter " << letter;
    }
    // 10 * 32 frames of 1/64 s add up to exactly 5, as 1/64 has no rounding error in binary; a
    // frame of 1/60 s would not allow such checks.
    EXPECT_DOUBLE_EQ(Time::time(), 5.0);
    step(200);
    EXPECT_EQ(label(), "Hold still");
    EXPECT_TRUE(errors.empty());
}

TEST_F(SubtitleScene, LettersGoAfterWhatTheLabelHoldsNow) {
    subs().AddSubtitle("abc");
    step(kPerLetter);
    // Replaces the "a" already written. Each step appends to the label's current text instead of
    // restoring a prefix of the sentence, so "b" and "c" follow the new words.
    component<Text>("Label").setText("Nurse: ");
    step(2 * kPerLetter);
    EXPECT_EQ(label(), "Nurse: bc");
}

TEST_F(SubtitleScene, ACharacterBeyondTheBasicPlaneAppearsWholeOnItsSecondStep) {
    const std::string smile = "\xF0\x9F\x98\x80";
    subs().AddSubtitle("a" + smile + "b");
    // Four waits for three characters: the one beyond the basic plane counts as two 16-bit units,
    // and during the first of them the label stays at "a".
    const std::vector<std::string> shown = {"a", "a", "a" + smile, "a" + smile + "b"};
    for (const std::string& expected : shown) {
        step(kPerLetter);
        EXPECT_EQ(label(), expected);
    }
}

TEST_F(SubtitleScene, APausedGameHoldsTheWriteOut) {
    subs().AddSubtitle("Scalpel");
    step(2 * kPerLetter);
    ASSERT_EQ(label(), "Sc");
    Time::setTimeScale(0);
    // 1000 frames are over 15 seconds of real frames, enough for the whole word, but at scale 0
    // the wait gains nothing from them.
    step(1000);
    EXPECT_EQ(label(), "Sc");
    Time::setTimeScale(1);
    // The pause began right after a letter, so a full wait is still due when time runs again.
    step(kPerLetter);
    EXPECT_EQ(label(), "Sca");
}

TEST_F(SubtitleScene, AnEmptySentenceClearsTheLabelAndHandsOutTheButtonAtOnce) {
    component<Text>("Label").setText("old line");
    // The index and the gate are set before the sentence is added, because an empty sentence
    // reaches its end inside AddSubtitle itself.
    subs().ChildIndexSet(1);
    subs().ButtonEventsAllowed(true);
    subs().AddSubtitle("");
    EXPECT_EQ(label(), "");
    EXPECT_TRUE(buttonLive(1)) << "within the call, no frame needed";
    EXPECT_FALSE(buttonLive(0));
    EXPECT_FALSE(subs().IsButtonEventsAllowed) << "the gate closes behind the button";
}

TEST_F(SubtitleScene, AFinishedLineHandsOutTheChosenButtonOnlyWhenAllowed) {
    subs().ChildIndexSet(0);
    subs().AddSubtitle("No");
    // Five times as long as the two letters need, so a late hand-out would be caught as well.
    step(10 * kPerLetter);
    EXPECT_FALSE(buttonLive(0)) << "the gate was closed";

    subs().ButtonEventsAllowed(true);
    subs().AddSubtitle("Go");
    step(2 * kPerLetter - 1);
    EXPECT_FALSE(buttonLive(0)) << "not before the last letter";
    step(1);
    EXPECT_TRUE(buttonLive(0)) << "at the last letter, with no extra wait";
    EXPECT_FALSE(buttonLive(1));
}

TEST_F(SubtitleScene, ADirectHandOutIgnoresTheGateAndClosesIt) {
    ASSERT_FALSE(subs().IsButtonEventsAllowed);
    // The direct call neither needs the gate open nor uses the index from ChildIndexSet; its own
    // argument picks the child.
    subs().AssignEventToIndexObject(1);
    EXPECT_TRUE(buttonLive(1));

    subs().ButtonEventsAllowed(true);
    subs().AssignEventToIndexObject(0);
    EXPECT_TRUE(buttonLive(0));
    EXPECT_FALSE(subs().IsButtonEventsAllowed);
}

TEST_F(SubtitleScene, ANewLineAbandonsTheOldOneAndTheButtonItWouldHaveHandedOut) {
    subs().ButtonEventsAllowed(true);
    subs().ChildIndexSet(0);
    subs().AddSubtitle("ab");  // would finish at 1 s
    // Half of the old line is out, and its second letter would be due 32 frames into the loop
    // below.
    step(kPerLetter);
    ASSERT_EQ(label(), "a");

    subs().ChildIndexSet(1);
    subs().AddSubtitle("Clamp");  // finishes 2.5 s later
    EXPECT_EQ(label(), "");
    // "Clamp" takes 5 * 32 = 160 frames, and the loop checks the first 159 one by one.
    for (int i = 0; i < 5 * kPerLetter - 1; ++i) {
        step(1);
        // "Clamp" has no b, so finding one can only mean that the old write-out is still running
        // next to the new one.
        ASSERT_EQ(label().find('b'), std::string::npos) << "a letter of the old line";
        ASSERT_FALSE(buttonLive(0) || buttonLive(1)) << "a button before the new line ended, frame " << i;
    }
    step(1);
    EXPECT_EQ(label(), "Clamp");
    EXPECT_TRUE(buttonLive(1));
    EXPECT_FALSE(buttonLive(0));
}

TEST_F(SubtitleScene, TheHandedOutButtonWorksOnceForThePlayer) {
    subs().ButtonEventsAllowed(true);
    subs().ChildIndexSet(0);
    subs().AddSubtitle("Ok");
    step(2 * kPerLetter);
    ButtonWidget& button = component<ButtonWidget>("Button0");
    EXPECT_TRUE(button.click());
    // The first click switched the button off, and a hidden button refuses a press, so the probe
    // is hit just once.
    EXPECT_FALSE(button.click()) << "the button hid itself";
    EXPECT_EQ(presses(0), 1);
    EXPECT_EQ(presses(1), 0);
}

TEST_F(SubtitleScene, TheInstructionLineWritesOutTheSameWayAndResetsToNoText) {
    Text& line = component<Text>("InstructionLabel");
    instructions().AddSubtitle("Cut");
    step(kPerLetter);
    // Comes one letter into "Cut", so this line too has to drop the unfinished text and start its
    // waits afresh.
    instructions().AddSubtitle("Stitch");
    EXPECT_EQ(line.text(), "");
    step(6 * kPerLetter - 1);
    EXPECT_EQ(line.text(), "Stitc");
    step(1);
    EXPECT_EQ(line.text(), "Stitch");

    // Clearing leaves an empty text in place, while resetting leaves the label with no text at
    // all. text() alone may not tell the two apart, hence hasText().
    instructions().ClearSubtitle();
    EXPECT_TRUE(line.hasText());
    EXPECT_EQ(line.text(), "");
    instructions().ResetInstrauction();
    EXPECT_FALSE(line.hasText());
}

// ---- Faults in the scene data ---------------------------------------------------

TEST_F(SubtitleScene, AMissingLabelIsOneErrorLineAndTheGameGoesOn) {
    // Empties the reference after loading, which stands for a scene that never filled the field.
    // The error is raised inside AddSubtitle, before any frame.
    subs().subtitleText = nullptr;
    subs().AddSubtitle("Nobody reads this");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("subtitleText"), std::string::npos) << errors[0];
    // The other manager starts its line after the failure, to show that one broken subtitle does
    // not stop the rest.
    instructions().AddSubtitle("Go on");
    step(10 * kPerLetter);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(component<Text>("InstructionLabel").text(), "Go on");
}

TEST_F(SubtitleScene, ALabelDestroyedDuringTheWriteOutEndsItWithOneErrorLine) {
    subs().ButtonEventsAllowed(true);
    subs().AddSubtitle("abcdef");
    step(kPerLetter);
    // One letter is out and five remain, so the next step runs into a reference whose target is
    // gone. The 320 frames after it would give a repeated error time to show.
    World::destroy(object("Label"));
    step(10 * kPerLetter);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(buttonLive(0)) << "the write-out never reached its end";
}

TEST_F(SubtitleScene, AButtonIndexWithNoChildIsOneErrorLineAfterTheWholeLineShows) {
    subs().ButtonEventsAllowed(true);
    // The buttons' parent has just two children, 0 and 1. The index is not checked when it is set;
    // the error comes at the hand-out, after the last letter.
    subs().ChildIndexSet(5);
    subs().AddSubtitle("Hi");
    step(2 * kPerLetter);
    EXPECT_EQ(label(), "Hi");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("child index 5"), std::string::npos) << errors[0];
    // The failed hand-out is not tried again in later frames.
    step(100);
    EXPECT_EQ(errors.size(), 1u);
}


// ---- The player's subtitle speed ------------------------------------------------------

// Every letter comes after the player's wait (the scene's 0.5 s at normal,
// stretched or shortened), or all at once; the button comes with the last
// letter in every case. The instruction line keeps the same pace.
TEST_F(SubtitleScene, ThePlayersSpeedPacesEveryLetterAndTheButtonStillComesWithTheLast) {
    using Speed = PlayerSettings::SubtitleSpeed;
    struct Case {
        Speed speed;
        // The scene's 32 frames become 64 at slow and 16 at fast, both whole numbers, so the exact
        // frame checks hold at these speeds too.
        int framesPerLetter;  // 0: the whole line at once
    } cases[] = {{Speed::Normal, kPerLetter}, {Speed::Slow, 2 * kPerLetter}, {Speed::Fast, kPerLetter / 2},
                 {Speed::Instant, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.speed));
        PlayerSettings::setSubtitleSpeed(c.speed);
        // The previous case left the button showing and the gate closed behind it, so both are put
        // back before each line.
        object("Button0").setActive(false);
        subs().ChildIndexSet(0);
        subs().ButtonEventsAllowed(true);
        subs().AddSubtitle("Gauze");
        instructions().AddSubtitle("Swab");
        if (c.framesPerLetter == 0) {
            EXPECT_EQ(label(), "Gauze") << "within the call";
            EXPECT_EQ(component<Text>("InstructionLabel").text(), "Swab");
            EXPECT_TRUE(buttonLive(0)) << "with the line, as an empty one hands it out";
            // Everything was checked within the call; with 0 frames per letter the loop below
            // would call step(-1).
            continue;
        }
        for (int letter = 1; letter <= 5; ++letter) {
            step(c.framesPerLetter - 1);
            EXPECT_EQ(label(), std::string("Gauze").substr(0, letter - 1)) << "letter " << letter << " too early";
            EXPECT_FALSE(buttonLive(0)) << "before the last letter";
            step(1);
            EXPECT_EQ(label(), std::string("Gauze").substr(0, letter)) << "letter " << letter;
            // "Swab" has four letters against five in "Gauze", so it is complete one wait earlier.
            if (letter <= 4) {
                EXPECT_EQ(component<Text>("InstructionLabel").text(), std::string("Swab").substr(0, letter));
            }
        }
        EXPECT_TRUE(buttonLive(0)) << "at the last letter";
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(SubtitleScene, TurningTheSpeedToInstantMidLineShowsTheRestAfterTheLetterUnderWay) {
    subs().ButtonEventsAllowed(true);
    subs().ChildIndexSet(1);
    subs().AddSubtitle("Suture");
    step(2 * kPerLetter);
    ASSERT_EQ(label(), "Su");
    PlayerSettings::setSubtitleSpeed(PlayerSettings::SubtitleSpeed::Instant);
    // The new speed does not shorten a wait that has begun: the third letter still takes its 32
    // frames, and then the remaining "ture" appears in one go together with the button.
    step(kPerLetter - 1);
    EXPECT_EQ(label(), "Su") << "the wait under way runs out first";
    EXPECT_FALSE(buttonLive(1));
    step(1);
    EXPECT_EQ(label(), "Suture");
    EXPECT_TRUE(buttonLive(1));
}

}  // namespace
