// The player's settings file and the keys: what the reader takes and what it
// refuses (one line each, that setting's default), the writer's text reading
// back, where the file lives, a broken file set aside, writes that fail, and
// the table of controls: a key held twice refused, the names told to the
// player, an input file's keys feeding the actions, and a key taken by a
// control that listens for one.
#include "engine/PlayerSettings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Bindings.h"
#include "engine/fs/Files.h"
#include "platform/Controls.h"
#include "platform/Input.h"
#include "platform/PlayerSettings.h"

namespace {

namespace fs = std::filesystem;
using PlayerSettings::SubtitleSpeed;
using PlayerSettings::TextSize;
using engine::PlayerValues;

// Reads the bytes as they are on disk, without line-end conversion. A file that cannot be opened
// gives an empty text, so a check on its content fails instead of throwing.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- The reader ----------------------------------------------------------------------

TEST(PlayerSettingsFile, EachBadValueIsOneLineAndThatSettingsDefault) {
    struct Case {
        const char* what;
        const char* text;
        // Changes a fresh set of defaults into what the row should read as, so each row states
        // only what differs from them.
        std::function<void(PlayerValues&)> expected;  // over the defaults
        std::vector<std::string> faults;
    } cases[] = {
        {"every setting", R"({ "textSize": "large", "subtitleSpeed": "instant", "invertLook": true,
  "mouseSensitivity": 2.5, "bindings": { "jump": ["J", "Return"], "walkForward": ["I"] } })",
         [](PlayerValues& v) {
             v.textSize = TextSize::Large;
             v.subtitleSpeed = SubtitleSpeed::Instant;
             v.invertLook = true;
             v.mouseSensitivity = 2.5f;
             v.bindings.at(Control::Jump, 0) = KeyCode::J;
             v.bindings.at(Control::Jump, 1) = KeyCode::Return;
             v.bindings.at(Control::WalkForward, 0) = KeyCode::I;
             // A list of one key fills the first slot and empties the second, so the key that
             // walkForward has there by default is gone.
             v.bindings.at(Control::WalkForward, 1) = KeyCode::None;
         },
         {}},
        {"an empty object: every default", "{}", [](PlayerValues&) {}, {}},
        {"a control bound to nothing", R"({ "bindings": { "jump": [] } })",
         [](PlayerValues& v) { v.bindings.at(Control::Jump, 0) = KeyCode::None; }, {}},
        {"a size it has not", "{ \"textSize\": \"huge\", \"invertLook\": true }",
         [](PlayerValues& v) { v.invertLook = true; },
         {"1: \"textSize\" is \"huge\", not small, normal or large; it stays normal"}},
        {"a speed given as a number", "{\n\"subtitleSpeed\": 3 }", [](PlayerValues&) {},
         {"2: \"subtitleSpeed\" is a number, not slow, normal, fast or instant; it stays normal"}},
        {"yes for true", R"({ "invertLook": "yes" })", [](PlayerValues&) {},
         {"1: \"invertLook\" is a text, not true or false; it stays false"}},
        {"a sensitivity of 0", R"({ "mouseSensitivity": 0 })", [](PlayerValues&) {},
         {"1: \"mouseSensitivity\" is 0, not a number above 0 and at most 100; the build's mouseSensitivity stands"}},
        {"a sensitivity past 100", R"({ "mouseSensitivity": 100.5 })", [](PlayerValues&) {},
         {"1: \"mouseSensitivity\" is \"100.5\", not a number above 0 and at most 100; the build's mouseSensitivity "
          "stands"}},
        {"a setting it has not", "{ \"volume\": 1, \"textSize\": \"small\" }",
         [](PlayerValues& v) { v.textSize = TextSize::Small; }, {"1: no setting \"volume\"; it is left out"}},
        {"a key bound twice: every key as it came",
         "{ \"textSize\": \"small\",\n  \"bindings\": { \"jump\": [\"W\"] } }",
         [](PlayerValues& v) { v.textSize = TextSize::Small; },
         {"2: \"bindings\": W is bound twice (walkForward, jump); the keys stay as they came"}},
        {"a key twice in one control", R"({ "bindings": { "jump": ["J", "J"] } })", [](PlayerValues&) {},
         {"1: \"bindings\": J is bound twice (jump, jump); the keys stay as they came"}},
        {"a key by another name", R"({ "bindings": { "pause": ["Esc"] } })", [](PlayerValues&) {},
         {"1: \"pause\" holds \"Esc\", no key; the keys stay as they came"}},
        {"three keys", R"({ "bindings": { "jump": ["J", "K", "L"] } })", [](PlayerValues&) {},
         {"1: \"jump\" is not a list of at most two keys; the keys stay as they came"}},
        {"a control it has not", R"({ "bindings": { "crouch": ["C"] } })", [](PlayerValues&) {},
         {"1: no control \"crouch\" to bind (walkForward, walkBack, walkLeft, walkRight, lookUp, lookDown, lookLeft, "
          "lookRight, jump, guide or pause); the keys stay as they came"}},
        {"bindings that are no object", R"({ "bindings": ["W"] })", [](PlayerValues&) {},
         {"1: \"bindings\" is a list, not an object of controls and their keys; the keys stay as they came"}},
        {"a line break inside a value stays on one line", "{ \"textSize\": \"a\\nb\" }", [](PlayerValues&) {},
         {"1: \"textSize\" is \"a?b\", not small, normal or large; it stays normal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both sets start from the defaults in every round, so nothing a row reads can leak into
        // the next.
        PlayerValues read, expected;
        std::vector<std::string> faults;
        // Faults do not make the call fail: it returns true as long as the text is an object, and
        // each bad value only costs its own setting. The bindings count as one setting, so one bad
        // key drops all of them.
        EXPECT_TRUE(engine::parsePlayerSettings(c.text, read, faults));
        c.expected(expected);
        EXPECT_TRUE(read == expected);
        // The lists are compared whole, so an extra line, a missing one or a different order fails
        // too.
        EXPECT_EQ(faults, c.faults);
    }
}

TEST(PlayerSettingsFile, AFileThatIsNoObjectIsRefusedWholeWithItsLine) {
    struct Case {
        const char* text;
        // Where the text itself is broken, only the line number is fixed here, and the parser's
        // own wording after it is left open.
        const char* fault;  // its start
    } cases[] = {{"[ \"textSize\", \"large\" ]", "1: the settings are one object of settings, not a list"},
                 {"{ \"textSize\": \"large\",\n  \"bindings\": { \"jump\": [", "2: "},
                 {"", "1: "},
                 {"\"large\"", "1: the settings are one object of settings, not a text"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlayerValues read;
        // Set away from its default beforehand, so that a reader which simply left the values
        // alone would be caught by the last check.
        read.invertLook = true;
        std::vector<std::string> faults;
        EXPECT_FALSE(engine::parsePlayerSettings(c.text, read, faults));
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].rfind(c.fault, 0), 0u) << faults[0];
        EXPECT_TRUE(read == PlayerValues{}) << "the defaults, whatever was there";
    }
}

TEST(PlayerSettingsFile, TheWritersTextReadsBackAsTheSettingsItWasMadeFrom) {
    PlayerValues v;
    v.textSize = TextSize::Small;
    v.subtitleSpeed = SubtitleSpeed::Slow;
    v.invertLook = true;
    // The comparison below is exact, so the writer has to give enough digits for the same float to
    // come back.
    v.mouseSensitivity = 0.3f;  // no short decimal in binary
    v.bindings.at(Control::LookUp, 0) = KeyCode::I;
    v.bindings.at(Control::WalkForward, 1) = KeyCode::None;
    // The keys chosen for this set must be free in the defaults. One bound twice would make the
    // reader refuse all the bindings, and the round trip would fail for that reason.
    v.bindings.at(Control::Pause, 1) = KeyCode::BackQuote;
    for (const PlayerValues& written : {PlayerValues{}, v}) {
        PlayerValues back;
        // A size that neither written set holds, so a textSize left untouched by the reader would
        // show.
        back.textSize = TextSize::Large;
        std::vector<std::string> faults;
        ASSERT_TRUE(engine::parsePlayerSettings(engine::playerSettingsText(written), back, faults));
        EXPECT_TRUE(faults.empty()) << faults.front();
        EXPECT_TRUE(back == written) << engine::playerSettingsText(written);
    }
    EXPECT_EQ(engine::playerSettingsText(PlayerValues{}).find("mouseSensitivity"), std::string::npos)
        << "a sensitivity never set is left to the build";
}

// ---- Where the file is ------------------------------------------------------------------

TEST(PlayerSettingsFile, TheConfigFolderFollowsTheXdgRules) {
    // Remembers a variable of the environment and puts it back when the test ends, also after a
    // failed check. The environment belongs to the whole process, so a changed HOME would
    // otherwise reach the tests that follow.
    struct Saved {
        const char* name;
        // Empty when the variable was not set at all, which is not the same as set to an empty
        // text; the destructor unsets it in the first case.
        std::optional<std::string> value;
        explicit Saved(const char* n) : name(n) {
            // The text is copied, since the pointer from getenv may no longer hold once setenv has
            // changed the variable.
            if (const char* v = std::getenv(n)) value = v;
        }
        ~Saved() {
            if (value) ::setenv(name, value->c_str(), 1);
            else ::unsetenv(name);
        }
    } config("XDG_CONFIG_HOME"), home("HOME");
    // A chosen folder wins over both variables and is used as given, with no "surgeon" added.
    // Without one, an absolute XDG_CONFIG_HOME comes next, and the .config folder under HOME is
    // last.
    struct Case {
        const char* chosen;
        const char* configHome;  // nullptr: unset
        const char* homeDir;
        const char* folder;
    } cases[] = {{"given/dir", "/x", "/h", "given/dir"},
                 {"", "/x/config", "/h", "/x/config/surgeon"},
                 {"", "relative/config", "/h", "/h/.config/surgeon"},  // a relative one is as if unset
                 {"", nullptr, "/home/p", "/home/p/.config/surgeon"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        if (c.configHome) ::setenv("XDG_CONFIG_HOME", c.configHome, 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        ::setenv("HOME", c.homeDir, 1);
        EXPECT_EQ(engine::configFolder(c.chosen), c.folder);
    }
}

// ---- Reading and writing the file ----------------------------------------------------------

class PlayerSettingsFolder : public EngineTest {
protected:
    // The test's name and the process id make the folder this run's own. It is emptied first,
    // since an earlier process with the same id may have left one behind.
    PlayerSettingsFolder() {
        dir = fs::temp_directory_path() /
              ("surgeon-player-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The config folder is named but not made, so a test that does not call put also checks
        // that the writer creates it.
        file = (dir / "config" / "settings.json").string();
    }
    ~PlayerSettingsFolder() override {
        // The failure is set through a free function and not on the engine, so it is cleared here
        // even when a test stops at an ASSERT before its own call.
        engine::files::clearFailures();
        fs::remove_all(dir);
    }
    // Stands in for a file the player already had, and replaces whatever is there.
    void put(const std::string& text) {
        fs::create_directories(fs::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    fs::path dir;
    std::string file;
};

TEST_F(PlayerSettingsFolder, AMissingFileIsTheDefaultsInSilenceAndAChangeMakesIt) {
    // The last argument says whether this run keeps its changes. When it is true, a setter such as
    // setSubtitleSpeed writes the file at once, with no call to save.
    engine::loadPlayerSettings(e, file, true);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(e.app().player.values == PlayerValues{});
    EXPECT_FALSE(fs::exists(file)) << "nothing written until something changes";
    PlayerSettings::setSubtitleSpeed(SubtitleSpeed::Fast);
    ASSERT_TRUE(fs::exists(file)) << "the folder is made for it";
    EXPECT_NE(readText(file).find("\"subtitleSpeed\": \"fast\""), std::string::npos) << readText(file);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PlayerSettingsFolder, ABrokenFileIsOneLineTheDefaultsAndIsSetAsideWhenTheRunKeepsItsChanges) {
    // A good textSize comes before the break, so finding the defaults afterwards shows that
    // nothing was taken from the part that could be read.
    const std::string broken = "{ \"textSize\": \"large\", ";
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        fs::remove(file + ".bad");
        // Written anew in each round, since a run that keeps its changes moves the file away.
        put(broken);
        errors.clear();
        engine::loadPlayerSettings(e, file, keep);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind(file + ":1: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find("every setting keeps its default"), std::string::npos);
        EXPECT_TRUE(e.app().player.values == PlayerValues{});
        // Moving the file aside makes room: the next change would write to the same path and the
        // player's own text would be lost. A run that writes nothing has no such need and leaves
        // it in place.
        if (keep) {
            EXPECT_NE(errors[0].find("set aside as " + file + ".bad"), std::string::npos) << errors[0];
            EXPECT_EQ(readText(file + ".bad"), broken) << "the player's file as it was";
            EXPECT_FALSE(fs::exists(file));
        } else {
            EXPECT_EQ(readText(file), broken) << "a run that writes nothing moves nothing";
        }
    }
}

TEST_F(PlayerSettingsFolder, ARunFromAnInputFileWithoutItsOwnFolderWritesNothing) {
    put("{ \"textSize\": \"small\" }");
    engine::loadPlayerSettings(e, file, false);
    EXPECT_EQ(PlayerSettings::textSize(), TextSize::Small);
    PlayerSettings::setTextSize(TextSize::Large);
    // A key binding is saved along the same path as the other settings, so it too must leave the
    // file alone in such a run.
    ASSERT_TRUE(Controls::bind(Control::Jump, 1, KeyCode::J));
    EXPECT_EQ(PlayerSettings::textSize(), TextSize::Large) << "in force for the run";
    EXPECT_EQ(readText(file), "{ \"textSize\": \"small\" }");
}

TEST_F(PlayerSettingsFolder, AFileThatCannotBeWrittenIsSaidOnceAndTheOldFileStays) {
    put("{ \"textSize\": \"small\" }");
    engine::loadPlayerSettings(e, file, true);
    // The failure has to last until clearFailures. Were only the first write to fail, the second
    // setter would replace the file and the check for the old text would not hold.
    engine::files::failStep(engine::files::Step::Write, 1);
    PlayerSettings::setTextSize(TextSize::Large);
    PlayerSettings::setInvertLook(true);
    ASSERT_EQ(errors.size(), 1u) << "one line for a disk that stays full";
    EXPECT_NE(errors[0].find(file + " cannot be written"), std::string::npos) << errors[0];
    EXPECT_EQ(readText(file), "{ \"textSize\": \"small\" }") << "the old file, whole";
    EXPECT_TRUE(PlayerSettings::invertLook()) << "the settings hold for the run";
    engine::files::clearFailures();
    // Only the speed changes here, but the file must also gain the size and the inverted look
    // whose writes failed, since a write takes all the values in force.
    PlayerSettings::setSubtitleSpeed(SubtitleSpeed::Slow);
    PlayerValues back;
    std::vector<std::string> faults;
    ASSERT_TRUE(engine::parsePlayerSettings(readText(file), back, faults));
    EXPECT_TRUE(back == e.app().player.values) << "the next write takes every change";
    // Still the one line from before: the write that succeeds adds none.
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(PlayerSettingsFolder, TheSensitivityWaitsForTheNextSaveAndABadOneIsRefused) {
    engine::loadPlayerSettings(e, file, true);
    EXPECT_FLOAT_EQ(PlayerSettings::mouseSensitivity(), 1) << "the build's, until the player sets one";
    PlayerSettings::setMouseSensitivity(2.5f);
    EXPECT_FLOAT_EQ(PlayerSettings::mouseSensitivity(), 2.5f);
    EXPECT_FALSE(fs::exists(file)) << "a slider moves it every frame of a drag";
    PlayerSettings::save();
    EXPECT_NE(readText(file).find("\"mouseSensitivity\": 2.5"), std::string::npos) << readText(file);
    // Zero is outside the range and 101 is past its top of 100. NaN compares false with every
    // number, so a test for too small or too large alone would let it through.
    for (float bad : {0.f, -1.f, 101.f, NAN}) {
        errors.clear();
        PlayerSettings::setMouseSensitivity(bad);
        EXPECT_EQ(errors.size(), 1u) << bad;
        // A refused value leaves the last good one in force and does not fall back to the build's.
        EXPECT_FLOAT_EQ(PlayerSettings::mouseSensitivity(), 2.5f);
    }
}

// ---- The controls --------------------------------------------------------------------

class ControlsTest : public EngineTest {};

// The rows run in order on one engine and build on each other. J goes to jump in the fourth row,
// which is why pause is refused it in the fifth. The sixth empties walkForward's second slot,
// which frees UpArrow for lookUp in the seventh.
TEST_F(ControlsTest, AKeyAnotherPlaceHoldsIsRefusedAndNamesItsHolder) {
    struct Case {
        Control control;
        int slot;
        KeyCode key;
        bool taken;
        // Read only when the key is refused; in the rows that are taken it is a filler.
        Control holder;
    } cases[] = {
        {Control::Jump, 1, KeyCode::W, false, Control::WalkForward},
        {Control::Jump, 1, KeyCode::Space, false, Control::Jump},  // its own first key
        {Control::Jump, 0, KeyCode::Space, true, Control::Jump},   // where it is already
        {Control::Jump, 1, KeyCode::J, true, Control::Jump},
        {Control::Pause, 0, KeyCode::J, false, Control::Jump},  // as just bound
        {Control::WalkForward, 1, KeyCode::None, true, Control::Jump},
        {Control::LookUp, 0, KeyCode::UpArrow, true, Control::Jump},  // free once emptied
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Controls::name(c.control)) + " " + std::string(keyCodeName(c.key)));
        const std::uint32_t before = Controls::version();
        Control holder = Control::Jump;
        EXPECT_EQ(Controls::bind(c.control, c.slot, c.key, &holder), c.taken);
        if (!c.taken) {
            EXPECT_EQ(holder, c.holder);
        }
        // A refused slot is compared with its default, which works because no refused row names a
        // slot that an earlier row has changed. Keep that in mind when adding rows.
        EXPECT_EQ(Controls::key(c.control, c.slot), c.taken ? c.key : engine::defaultBindings().at(c.control, c.slot));
        // Binding a key where it already sits is accepted but changes nothing, so the version must
        // stand still: Space in jump's first slot is that case.
        const bool changed = c.taken && c.key != engine::defaultBindings().at(c.control, c.slot);
        EXPECT_EQ(Controls::version() != before, changed);
    }
    Controls::restoreDefaults();
    EXPECT_TRUE(e.app().player.values.bindings == engine::defaultBindings());
}

// These labels are for the screen and differ from the names in the settings file, where the same
// key is written "Return" and not "Enter", and where "Esc" is refused as no key.
TEST_F(ControlsTest, KeysHaveTheNamesThePlayerReads) {
    struct Case {
        KeyCode key;
        const char* label;
    } cases[] = {{KeyCode::W, "W"},         {KeyCode::Alpha1, "1"},      {KeyCode::Escape, "Esc"},
                 {KeyCode::Return, "Enter"}, {KeyCode::UpArrow, "Up"},   {KeyCode::LeftControl, "Left Ctrl"},
                 {KeyCode::Space, "Space"},  {KeyCode::BackQuote, "`"}, {KeyCode::None, ""}};
    for (const Case& c : cases) EXPECT_EQ(Controls::keyLabel(c.key), c.label);
}

// An input file's key-down moves what its control feeds, in both sources,
// and its key-up lets go; a key no control holds moves nothing.
TEST_F(ControlsTest, AFilesKeysFeedTheActionsTheirControlsHold) {
    ASSERT_TRUE(Controls::bind(Control::Jump, 1, KeyCode::J));
    ASSERT_TRUE(Controls::bind(Control::LookLeft, 0, KeyCode::Q));
    engine::InputState& in = e.input();
    const engine::Bindings& b = e.app().player.values.bindings;
    // The held state is set before feedKeyAction is called, since that call is told only which key
    // changed and not whether it went down or up.
    auto key = [&](KeyCode k, bool down) {
        in.keys[static_cast<int>(k)] = down;
        engine::feedKeyAction(in, b, k);
    };
    key(KeyCode::J, true);
    EXPECT_TRUE(Input::getButton("Jump"));
    EXPECT_TRUE(TouchInput::getButton("Jump"));
    key(KeyCode::W, true);
    key(KeyCode::S, true);
    EXPECT_EQ(TouchInput::getAxis("Vertical"), 0) << "forward and back together cancel";
    // Forward is still held, so letting go of back brings the axis from 0 to 1 without a new
    // key-down: the axis follows what is held at the moment.
    key(KeyCode::S, false);
    EXPECT_EQ(Input::getAxis("Vertical"), 1);
    key(KeyCode::Q, true);
    EXPECT_EQ(TouchInput::getAxis("Mouse X"), -1);
    key(KeyCode::J, false);
    EXPECT_FALSE(Input::getButton("Jump"));
    // Z is bound to no control, so neither an axis nor a button may move, though the key itself is
    // marked as held.
    key(KeyCode::Z, true);
    EXPECT_EQ(Input::getAxis("Horizontal"), 0);
    EXPECT_FALSE(Input::getButton("Pause"));
}

TEST_F(ControlsTest, AListeningControlTakesTheNextKeyAndNothingElseSeesIt) {
    engine::InputState& in = e.input();
    // From an input file: the key-down is the answer, held by nobody.
    Controls::listen();
    // True means that the key was taken as the answer and listening has ended, so the second call
    // below finds no question open and returns false.
    EXPECT_TRUE(engine::hearFileKey(in, KeyCode::Escape));
    EXPECT_FALSE(Controls::listening());
    EXPECT_FALSE(engine::hearFileKey(in, KeyCode::P)) << "one key per question";
    EXPECT_EQ(in.listen.thisFrame, KeyCode::Escape) << "what a recording writes";
    EXPECT_EQ(Controls::heard(), KeyCode::Escape);
    // Reading the answer uses it up, so a caller has to keep what heard returns. The frame's own
    // record in listen.thisFrame was still there after the answer came.
    EXPECT_EQ(Controls::heard(), KeyCode::None) << "told once";

    // From the window: a key held since before the question is no answer; the
    // first new one is, and stays out of sight until let go.
    // This frame's held keys, as the window reads them before the frame runs.
    auto feed = [&](std::initializer_list<KeyCode> held) {
        bool keys[static_cast<int>(KeyCode::Count)] = {};
        for (KeyCode k : held) keys[static_cast<int>(k)] = true;
        // Runs before the copy below, so a key it strikes from the array never reaches in.keys,
        // where the rest of the game looks.
        engine::hearHeldKeys(in, keys);
        // The array has KeyCode::Count entries and is read up to kKeys, so kKeys must not be the
        // larger of the two.
        for (int k = 0; k < engine::InputSource::kKeys; ++k) in.keys[k] = keys[k];
    };
    // W is held for a whole frame before listening starts, which makes it an old key; the same W
    // after listen must neither answer the question nor stop working in the game.
    feed({KeyCode::W});
    frames(1);
    Controls::listen();
    feed({KeyCode::W});
    EXPECT_TRUE(Controls::listening());
    EXPECT_TRUE(Input::getKey(KeyCode::W));
    frames(1);
    // Two keys are new in this frame. One question takes one key, here P, and Q has to come
    // through as an ordinary press.
    feed({KeyCode::W, KeyCode::P, KeyCode::Q});
    EXPECT_EQ(Controls::heard(), KeyCode::P);
    EXPECT_FALSE(Input::getKey(KeyCode::P)) << "the key taken is the question's alone";
    EXPECT_TRUE(Input::getKeyDown(KeyCode::Q)) << "another key of the same frame plays as ever";
    frames(1);
    // P stays down after the question has been answered. Without being held back it would now
    // reach the game as a key nobody meant to press there.
    feed({KeyCode::P, KeyCode::Q});
    EXPECT_FALSE(Input::getKey(KeyCode::P)) << "and stays so while it is held";
    frames(1);
    // A frame with nothing held is how the release is seen. Without it, P in the last feed would
    // still count as the press that answered the question, and would stay hidden.
    feed({});
    frames(1);
    feed({KeyCode::P});
    EXPECT_TRUE(Input::getKeyDown(KeyCode::P)) << "pressed again after its release, it is a key like any";
}

}  // namespace
