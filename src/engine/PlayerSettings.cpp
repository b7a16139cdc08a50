// The player's settings file and the platform's PlayerSettings and Controls
// (engine/PlayerSettings.h).
#include "engine/PlayerSettings.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/Engine.h"
#include "engine/fs/Files.h"
#include "engine/scene/Tree.h"
#include "platform/Log.h"
#include "platform/Settings.h"

namespace engine {
namespace {

using PlayerSettings::SubtitleSpeed;
using PlayerSettings::TextSize;
namespace tree = scenefile;

// Keeps the player's own choices: text size, subtitle speed, look direction, mouse sensitivity and
// key bindings. loadPlayerSettings replaces the engine's player state, parsePlayerSettings turns
// the file into values plus a list of faults, and the getters read those values from the current
// engine. A setter stores its value and then calls playerSettingsChanged, which marks the action
// names as stale and the file as out of date and, except for the sensitivity, saves at once. These
// name tables are shared by the reader, the writer and the input-file lines, and their order must
// follow the enums.
constexpr std::string_view kTextSizeNames[] = {"small", "normal", "large"};
constexpr std::string_view kSpeedNames[] = {"slow", "normal", "fast", "instant"};
// These catch a missing or extra name but not a wrong order, as names are found by casting the
// enum value to an index.
static_assert(std::size(kTextSizeNames) == PlayerSettings::kTextSizes);
static_assert(std::size(kSpeedNames) == PlayerSettings::kSubtitleSpeeds);

// These names are the keys of the "bindings" object, both written and read. After a rename, files
// holding the old name would lose all their bindings, as readBindings refuses an unknown control.
constexpr std::string_view kControlNames[] = {"walkForward", "walkBack", "walkLeft", "walkRight",
                                              "lookUp",      "lookDown", "lookLeft", "lookRight",
                                              "jump",        "guide",    "pause"};
constexpr std::string_view kControlLabels[] = {"walk forward", "walk back", "walk left", "walk right",
                                               "look up",      "look down", "look left", "look right",
                                               "jump",         "guide the tool", "pause"};
static_assert(std::size(kControlNames) == kControlCount && std::size(kControlLabels) == kControlCount);

// The mouse's sensitivity, as the build setting takes it: above 0, at most 100.
constexpr float kMostSensitivity = 100;
// Zero is refused and 100 allowed. NaN fails too, which lets numberOf return it for anything that
// isn't a number.
bool sensitivityOk(double v) { return std::isfinite(v) && v > 0 && v <= kMostSensitivity; }

// Case counts, and `out` is written only on a match, so a caller may keep a default in it.
template <std::size_t N>
bool indexOf(const std::string_view (&names)[N], std::string_view name, int& out) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return out = static_cast<int>(i), true;
    return false;
}

// Puts " or " before the last name and a comma before the others between: the three text sizes
// become "small, normal or large".
template <std::size_t N>
std::string either(const std::string_view (&names)[N]) {
    std::string s;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) s += i + 1 == N ? " or " : ", ";
        s += names[i];
    }
    return s;
}

// A value from the file as an error line shows it: in quotes, on one line,
// not too long to read.
std::string shown(std::string_view text) {
    // Counts bytes: a text of 40 is shown whole, one of 41 as its first 40 and three dots. Control
    // characters become '?', so a value can't break the error line in two.
    std::string s = "\"";
    for (std::size_t i = 0; i < text.size() && i < 40; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        s += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    if (text.size() > 40) s += "...";
    return s + "\"";
}

const char* kindName(tree::NodeKind kind) {
    switch (kind) {
        case tree::NodeKind::Null: return "null";
        case tree::NodeKind::Bool: return "true or false";
        case tree::NodeKind::Int:
        case tree::NodeKind::UInt:
        case tree::NodeKind::Float: return "a number";
        case tree::NodeKind::String: return "a text";
        case tree::NodeKind::Array: return "a list";
        case tree::NodeKind::Object: return "an object";
    }
    return "something else";
}

// Where a fault is, as the file's error lines begin after its name: "12: ".
std::string at(const tree::Node& n) { return std::to_string(n.line) + ": "; }

// The node's number has a separate member for each kind, so the kind decides which one may be
// read.
double numberOf(const tree::Node& n) {
    switch (n.kind) {
        case tree::NodeKind::Int: return static_cast<double>(n.num.i);
        case tree::NodeKind::UInt: return static_cast<double>(n.num.u);
        case tree::NodeKind::Float: return n.num.d;
        default: return NAN;
    }
}

// A choice among names, written as a text.
template <class E, std::size_t N>
void readChoice(const tree::Tree& t, const tree::Node& n, std::string_view key, const std::string_view (&names)[N],
                E& out, std::vector<std::string>& faults) {
    int i = 0;
    // The kind is tested first, so the node's text is only asked for when it is a text.
    if (n.kind == tree::NodeKind::String && indexOf(names, t.str(n), i)) {
        out = static_cast<E>(i);
        return;
    }
    const std::string seen = n.kind == tree::NodeKind::String ? shown(t.str(n)) : kindName(n.kind);
    // `out` still holds the value it came with, so the message can name the setting that stays in
    // force.
    faults.push_back(at(n) + "\"" + std::string(key) + "\" is " + seen + ", not " + either(names) + "; it stays " +
                     std::string(names[static_cast<int>(out)]));
}

// The bindings object: every control it names gets its keys. Any fault keeps
// every default, as a table half the file's and half the defaults' could hold
// a key twice.
void readBindings(const tree::Tree& t, const tree::Node& n, Bindings& out, std::vector<std::string>& faults) {
    const std::string keep = "; the keys stay as they came";
    if (n.kind != tree::NodeKind::Object) {
        faults.push_back(at(n) + "\"bindings\" is " + std::string(kindName(n.kind)) +
                         ", not an object of controls and their keys" + keep);
        return;
    }
    // Works on a copy that starts from the defaults, so a control the file doesn't mention keeps
    // its usual keys, and each early return below leaves `out` untouched.
    Bindings b = defaultBindings();
    for (const tree::Node& member : t.kids(n)) {
        Control c;
        if (!Controls::fromName(t.key(member), c)) {
            faults.push_back(at(member) + "no control " + shown(t.key(member)) + " to bind (" +
                             either(kControlNames) + ")" + keep);
            return;
        }
        const std::string name(t.key(member));
        // The kind is tested before the child count, as the count only means something for a list.
        if (member.kind != tree::NodeKind::Array || member.num.kids.count > kKeysPerControl) {
            faults.push_back(at(member) + "\"" + name + "\" is not a list of at most two keys" + keep);
            return;
        }
        int slot = 0;
        // Both slots are emptied first, so the file's list replaces the default keys instead of
        // mixing with them: a list of one key leaves the second slot empty, and an empty list
        // leaves the control without a key.
        for (int s = 0; s < kKeysPerControl; ++s) b.at(c, s) = KeyCode::None;
        for (const tree::Node& k : t.kids(member)) {
            // None doubles as "not a key", so a wrong kind and an unknown name end in the same
            // refusal.
            const KeyCode key = k.kind == tree::NodeKind::String ? keyCodeFromName(t.str(k)) : KeyCode::None;
            if (key == KeyCode::None) {
                const std::string seen = k.kind == tree::NodeKind::String ? shown(t.str(k)) : kindName(k.kind);
                faults.push_back(at(k) + "\"" + name + "\" holds " + seen + ", no key" + keep);
                return;
            }
            // `slot` can't pass the end, as the list's length was checked above.
            b.at(c, slot++) = key;
        }
    }
    KeyCode twice;
    Control first, second;
    // Checked once the whole table is built, not per control: a file that swaps the keys of two
    // controls holds a duplicate halfway through but not at the end. It also catches a key the
    // file gives to one control while an unmentioned control still has it by default.
    if (firstDuplicate(b, twice, first, second)) {
        faults.push_back(at(n) + "\"bindings\": " + std::string(keyCodeName(twice)) + " is bound twice (" +
                         std::string(Controls::name(first)) + ", " + std::string(Controls::name(second)) + ")" + keep);
        return;
    }
    out = b;
}

// std::to_chars gives the shortest text that reads back as the same float, with a point whatever
// the locale, so a saved value returns unchanged.
std::string numberText(float v) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : "1";
}

// An empty HOME counts as unset, and the user database is asked next. The entry belongs to the C
// library, so its folder is copied into the returned string at once. The result is empty when
// neither knows a folder.
std::string homeFolder() {
    if (const char* fromEnv = std::getenv("HOME"); fromEnv && fromEnv[0] != '\0') return fromEnv;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

PlayerSettingsState& state() { return Engine::current().app().player; }

// The bindings' names follow the table; made again only when it changed.
void nameIfNeeded(PlayerSettingsState& s) {
    // A cache: has to run before actionNames is read. playerSettingsChanged clears the flag, so a
    // run of changes costs one rebuild at the next reading.
    if (s.named) return;
    nameActions(s.values.bindings, s.actionNames);
    s.named = true;
}

}  // namespace

// The cast is used as an index without a check, so the value must be a real enumerator;
// setTextSize and the name lookup let no other through.
std::string_view textSizeName(TextSize s) { return kTextSizeNames[static_cast<int>(s)]; }
std::string_view subtitleSpeedName(SubtitleSpeed s) { return kSpeedNames[static_cast<int>(s)]; }

std::string configFolder(const std::string& chosen) {
    // A chosen folder is used as given, with nothing appended, and comes before the environment.
    if (!chosen.empty()) return chosen;
    // The XDG rules say a relative value is to be ignored, as if unset.
    if (const char* configHome = std::getenv("XDG_CONFIG_HOME"); configHome && configHome[0] == '/')
        return (std::filesystem::path(configHome) / "surgeon").string();
    // With HOME at "/h" the result lies under "/h/.config". An empty result means no folder could
    // be found, and the caller has to allow for that.
    const std::string home = homeFolder();
    if (home.empty()) return {};
    return (std::filesystem::path(home) / ".config" / "surgeon").string();
}

// False means that nothing could be used: the text didn't parse or isn't an object. `out` then
// holds the defaults, and `faults` has at least one entry, which loadPlayerSettings relies on. A
// fault in a single setting still returns true, and that setting keeps its default while the
// others are taken.
bool parsePlayerSettings(std::string_view bytes, PlayerValues& out, std::vector<std::string>& faults) {
    out = PlayerValues{};
    tree::Tree t;
    std::string error;
    std::uint32_t line = 0;
    if (!tree::parseTree(bytes, t, error, line)) {
        faults.push_back(std::to_string(line) + ": " + error);
        return false;
    }
    const tree::Node& root = t.nodes[t.root];
    if (root.kind != tree::NodeKind::Object) {
        faults.push_back(at(root) + "the settings are one object of settings, not " + kindName(root.kind));
        return false;
    }
    for (const tree::Node& member : t.kids(root)) {
        const std::string_view key = t.key(member);
        if (key == "textSize") {
            readChoice(t, member, key, kTextSizeNames, out.textSize, faults);
        } else if (key == "subtitleSpeed") {
            readChoice(t, member, key, kSpeedNames, out.subtitleSpeed, faults);
        } else if (key == "invertLook") {
            if (member.kind == tree::NodeKind::Bool) out.invertLook = member.flag;
            else faults.push_back(at(member) + "\"invertLook\" is " + kindName(member.kind) + ", not true or false; it stays false");
        } else if (key == "mouseSensitivity") {
            const double v = numberOf(member);
            if (sensitivityOk(v)) {
                out.mouseSensitivity = static_cast<float>(v);
            } else {
                // The message shows the number itself where there is one: an Int 250 appears as
                // 250, while a text or a list is only named by its kind.
                std::string seen = kindName(member.kind);
                if (member.kind == tree::NodeKind::Float) seen = shown(t.text(member.span));
                else if (member.kind == tree::NodeKind::Int) seen = std::to_string(member.num.i);
                else if (member.kind == tree::NodeKind::UInt) seen = std::to_string(member.num.u);
                faults.push_back(at(member) + "\"mouseSensitivity\" is " + seen +
                                 ", not a number above 0 and at most 100; the build's mouseSensitivity stands");
            }
        } else if (key == "bindings") {
            readBindings(t, member, out.bindings, faults);
        } else {
            // An unknown key is only reported, so one stray entry doesn't cost the player the
            // other settings.
            faults.push_back(at(member) + "no setting " + shown(key) + "; it is left out");
        }
    }
    return true;
}

// Writes exactly what parsePlayerSettings reads, so a setting added to one has to be added to the
// other.
std::string playerSettingsText(const PlayerValues& v) {
    std::string s = "{\n";
    s += "  \"textSize\": \"" + std::string(textSizeName(v.textSize)) + "\",\n";
    s += "  \"subtitleSpeed\": \"" + std::string(subtitleSpeedName(v.subtitleSpeed)) + "\",\n";
    s += std::string("  \"invertLook\": ") + (v.invertLook ? "true" : "false") + ",\n";
    // Left out while the player has chosen none, so the build's own sensitivity goes on applying
    // after the next load.
    if (v.mouseSensitivity) s += "  \"mouseSensitivity\": " + numberText(*v.mouseSensitivity) + ",\n";
    s += "  \"bindings\": {\n";
    for (int c = 0; c < kControlCount; ++c) {
        const auto control = static_cast<Control>(c);
        s += "    \"" + std::string(Controls::name(control)) + "\": [";
        bool first = true;
        for (int slot = 0; slot < kKeysPerControl; ++slot) {
            const KeyCode k = v.bindings.at(control, slot);
            // An empty slot is left out, since readBindings would take it for a fault. A key held
            // only in the second slot therefore comes back in the first.
            if (k == KeyCode::None) continue;
            s += first ? "\"" : ", \"";
            s += keyCodeName(k);
            s += '"';
            first = false;
        }
        // The last control gets no comma: with 11 controls, c + 1 is 11 at the end and the test
        // fails.
        s += c + 1 < kControlCount ? "],\n" : "]\n";
    }
    s += "  }\n}\n";
    return s;
}

// `keep` says whether changes may be written back to the file. It is dropped wherever writing
// could destroy something that was there but couldn't be read.
void loadPlayerSettings(Engine& e, const std::string& path, bool keep) {
    PlayerSettingsState& s = e.app().player;
    // Everything starts again from the defaults, so nothing from an earlier load survives,
    // whichever way this function returns.
    s = PlayerSettingsState{};
    s.path = path;
    s.keep = keep && !path.empty();
    if (path.empty()) return;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return;  // a first start: the defaults, in silence
    if (!std::filesystem::is_regular_file(status)) {
        Log::error(path + ": the player's settings are not a file; every setting keeps its default");
        s.keep = false;  // never written over whatever it is
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        Log::error(path + ": the player's settings cannot be read; every setting keeps its default");
        // The file exists but its contents are unknown, so this run must not write over it.
        s.keep = false;
        return;
    }
    std::vector<std::string> faults;
    PlayerValues read;
    if (!parsePlayerSettings(text.str(), read, faults)) {
        std::string aside;
        // A broken file is moved aside so that the next save can write a fresh one without losing
        // it. If the move fails, saving is turned off instead, which leaves the broken file in
        // place. Without `keep` the file isn't touched at all.
        if (s.keep) {
            std::filesystem::rename(path, path + ".bad", ec);
            aside = ec ? "; it is kept as it is" : "; it is set aside as " + path + ".bad";
            if (ec) s.keep = false;
        }
        // front() is valid because parsePlayerSettings adds a fault before each false return.
        Log::error(path + ":" + faults.front() + "; every setting keeps its default" + aside);
        return;
    }
    // These faults cost only their own settings. The next save writes the values in force, so the
    // faulty entries disappear from the file then.
    for (const std::string& f : faults) Log::error(path + ":" + f);
    s.values = read;
}

void savePlayerSettings(Engine& e) {
    PlayerSettingsState& s = e.app().player;
    // Does nothing unless something changed and the file may be written, so it can be called
    // freely.
    if (!s.keep || !s.dirty) return;
    // Cleared before the attempt, so after a failed write the next try comes with the next change.
    s.dirty = false;
    std::error_code ec;
    const std::filesystem::path file(s.path);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const files::Problem problem = files::replace(file, playerSettingsText(s.values));
    // Only the first failure in a row is logged; a write that succeeds clears the flag, so a later
    // failure is reported again.
    if (problem && !s.failing)
        Log::error("player settings: " + s.path + " cannot be written (" + *problem +
                   "); the settings hold for this run");
    s.failing = problem.has_value();
}

// Must be called after the new value is stored, as it may write the file straight away. With
// `later` the change is only marked, and a following save writes it.
void playerSettingsChanged(Engine& e, bool later) {
    PlayerSettingsState& s = e.app().player;
    s.named = false;
    s.dirty = true;
    if (!later) savePlayerSettings(e);
}

// ---- Input-file lines -------------------------------------------------------------

bool checkPlayerSetting(std::string_view key, std::string_view value, std::string& why) {
    // Checks without changing anything. The input lines write invertLook as on or off, unlike the
    // settings file, which holds true or false.
    int i = 0;
    if (key == "textSize") {
        if (indexOf(kTextSizeNames, value, i)) return true;
        return why = "textSize is " + either(kTextSizeNames), false;
    }
    if (key == "subtitleSpeed") {
        if (indexOf(kSpeedNames, value, i)) return true;
        return why = "subtitleSpeed is " + either(kSpeedNames), false;
    }
    if (key == "invertLook") {
        if (value == "on" || value == "off") return true;
        return why = "invertLook is on or off", false;
    }
    if (key == "mouseSensitivity") {
        float v = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        // The end test makes the number fill the whole text, so "2x" is refused.
        if (ec == std::errc() && end == value.data() + value.size() && sensitivityOk(v)) return true;
        return why = "mouseSensitivity is a number above 0 and at most 100", false;
    }
    return why = "no player setting \"" + std::string(key) + "\" (textSize, subtitleSpeed, invertLook, mouseSensitivity)",
           false;
}

// Changes only the values it is given: nothing is marked as changed or saved. It reports nothing
// either, so checkPlayerSetting has to come first; here an unknown key is ignored and any text but
// "on" turns invertLook off.
void setPlayerSetting(PlayerValues& v, std::string_view key, std::string_view value) {
    int i = 0;
    if (key == "textSize" && indexOf(kTextSizeNames, value, i)) v.textSize = static_cast<TextSize>(i);
    else if (key == "subtitleSpeed" && indexOf(kSpeedNames, value, i)) v.subtitleSpeed = static_cast<SubtitleSpeed>(i);
    else if (key == "invertLook") v.invertLook = value == "on";
    else if (key == "mouseSensitivity") {
        float f = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), f);
        if (ec == std::errc() && sensitivityOk(f)) v.mouseSensitivity = f;
    }
}

// The reverse of setPlayerSetting, in the same keys and spellings. The bindings have no such line,
// and the sensitivity appears only when the player has set one.
std::vector<std::pair<std::string, std::string>> playerSettingLines(const PlayerValues& v) {
    std::vector<std::pair<std::string, std::string>> lines = {
        {"textSize", std::string(textSizeName(v.textSize))},
        {"subtitleSpeed", std::string(subtitleSpeedName(v.subtitleSpeed))},
        {"invertLook", v.invertLook ? "on" : "off"}};
    if (v.mouseSensitivity) lines.emplace_back("mouseSensitivity", numberText(*v.mouseSensitivity));
    return lines;
}

}  // namespace engine

// ---- The platform's side ------------------------------------------------------------

using engine::state;

float PlayerSettings::textScale(TextSize size) {
    switch (size) {
        case TextSize::Small: return 0.8f;
        case TextSize::Normal: return 1.f;
        case TextSize::Large: return 1.3f;
    }
    // Reached only by a value cast from outside the enum, which then counts as normal size.
    return 1.f;
}

PlayerSettings::TextSize PlayerSettings::textSize() { return state().values.textSize; }
void PlayerSettings::setTextSize(TextSize size) {
    // The range is tested for numbers cast to the enum, as the value later serves as an index into
    // the names. Setting the same size again ends here and so doesn't write the file.
    if (static_cast<int>(size) < 0 || static_cast<int>(size) >= kTextSizes || size == textSize()) return;
    state().values.textSize = size;
    engine::playerSettingsChanged(engine::Engine::current());
}

PlayerSettings::SubtitleSpeed PlayerSettings::subtitleSpeed() { return state().values.subtitleSpeed; }
void PlayerSettings::setSubtitleSpeed(SubtitleSpeed speed) {
    if (static_cast<int>(speed) < 0 || static_cast<int>(speed) >= kSubtitleSpeeds || speed == subtitleSpeed()) return;
    state().values.subtitleSpeed = speed;
    engine::playerSettingsChanged(engine::Engine::current());
}

// Scales the scene's own wait between letters: 0.05 becomes 0.1 when slow, stays 0.05 when normal
// and becomes 0.025 when fast. Instant returns -1, which is a mark and not a time, so callers must
// test for it before waiting.
float PlayerSettings::letterWait(float sceneWait) {
    switch (subtitleSpeed()) {
        case SubtitleSpeed::Slow: return sceneWait * 2;
        case SubtitleSpeed::Normal: return sceneWait;
        case SubtitleSpeed::Fast: return sceneWait * 0.5f;
        case SubtitleSpeed::Instant: return -1;
    }
    return sceneWait;
}

bool PlayerSettings::invertLook() { return state().values.invertLook; }
void PlayerSettings::setInvertLook(bool on) {
    if (on == invertLook()) return;
    state().values.invertLook = on;
    engine::playerSettingsChanged(engine::Engine::current());
}

float PlayerSettings::mouseSensitivity() {
    // The player's own value wins, then the build setting, then 1.
    if (const auto& own = state().values.mouseSensitivity) return *own;
    float v = 1;
    const std::string& built = Settings::get("mouseSensitivity");
    const auto [end, ec] = std::from_chars(built.data(), built.data() + built.size(), v);
    // The build setting is checked here because the number rules for build settings cover only
    // keys that start with "ads". An empty text or one like "fast" ends as 1.
    return ec == std::errc() && end == built.data() + built.size() && engine::sensitivityOk(v) ? v : 1.f;
}

void PlayerSettings::setMouseSensitivity(float sensitivity) {
    // Also stops NaN and infinity. The old value stays, whether it is the player's or the build's.
    if (!engine::sensitivityOk(sensitivity)) {
        Log::error("mouse sensitivity " + engine::numberText(sensitivity) +
                   ": not a number above 0 and at most 100; it stays " + engine::numberText(mouseSensitivity()));
        return;
    }
    // An unset value equals no number, so choosing the very figure the build uses is still stored
    // as the player's own choice.
    if (state().values.mouseSensitivity == sensitivity) return;
    state().values.mouseSensitivity = sensitivity;
    // Passes `later`, so the file isn't written for each step of a changing value.
    // PlayerSettings::save writes it, or the next change of another setting, as the whole state is
    // saved together.
    engine::playerSettingsChanged(engine::Engine::current(), true);
}

void PlayerSettings::save() { engine::savePlayerSettings(engine::Engine::current()); }

// ---- Controls ------------------------------------------------------------------------

std::string_view Controls::name(Control c) { return engine::kControlNames[static_cast<int>(c)]; }
std::string_view Controls::label(Control c) { return engine::kControlLabels[static_cast<int>(c)]; }
// `c` is written only when the name is known, so it must not be read after a false.
bool Controls::fromName(std::string_view name, Control& c) {
    int i = 0;
    if (!engine::indexOf(engine::kControlNames, name, i)) return false;
    c = static_cast<Control>(i);
    return true;
}

KeyCode Controls::key(Control c, int slot) {
    if (slot < 0 || slot >= kKeysPerControl) return KeyCode::None;
    return state().values.bindings.at(c, slot);
}

// Refuses in two ways: a bad slot or key returns false and leaves `holder` alone, while a key
// already in use sets `holder`, if given, to the control that has it. Only the second can be
// explained to the player, so a caller should give `holder` a known value first. A key is never
// taken from its present control.
bool Controls::bind(Control c, int slot, KeyCode k, Control* holder) {
    if (slot < 0 || slot >= kKeysPerControl || static_cast<int>(k) < 0 || k >= KeyCode::Count) return false;
    engine::PlayerSettingsState& s = state();
    Control other;
    if (engine::holderOf(s.values.bindings, k, other, &c, slot)) {
        if (holder) *holder = other;
        return false;
    }
    // Binding the key the slot already has counts as success but changes nothing, so neither the
    // version nor the file moves.
    if (s.values.bindings.at(c, slot) == k) return true;
    s.values.bindings.at(c, slot) = k;
    // Raised only when the bindings change, so a reader can keep the last number it saw and
    // compare it to know when to look again.
    ++s.version;
    engine::playerSettingsChanged(engine::Engine::current());
    return true;
}

void Controls::restoreDefaults() {
    engine::PlayerSettingsState& s = state();
    // With the defaults already in force the version stays as it is and no file is written.
    if (s.values.bindings == engine::defaultBindings()) return;
    s.values.bindings = engine::defaultBindings();
    ++s.version;
    engine::playerSettingsChanged(engine::Engine::current());
}

std::uint32_t Controls::version() { return state().version; }

std::string_view Controls::keyLabel(KeyCode k) {
    switch (k) {
        case KeyCode::None: return "";
        case KeyCode::Return: return "Enter";
        case KeyCode::Escape: return "Esc";
        case KeyCode::LeftShift: return "Left Shift";
        case KeyCode::RightShift: return "Right Shift";
        case KeyCode::LeftControl: return "Left Ctrl";
        case KeyCode::RightControl: return "Right Ctrl";
        case KeyCode::LeftAlt: return "Left Alt";
        case KeyCode::UpArrow: return "Up";
        case KeyCode::DownArrow: return "Down";
        case KeyCode::LeftArrow: return "Left";
        case KeyCode::RightArrow: return "Right";
        case KeyCode::BackQuote: return "`";
        default: break;
    }
    // Keys without a name of their own above are shown under the code's name.
    const std::string_view name = keyCodeName(k);
    // "Alpha1" is the key 1.
    if (name.size() == 6 && name.substr(0, 5) == "Alpha") return name.substr(5);
    return name;
}

// Clears any key left from an earlier round, so heard() can't return a key pressed before this
// call.
void Controls::listen() {
    engine::InputState::KeyListen& l = engine::Engine::current().input().listen;
    l.on = true;
    l.heard = KeyCode::None;
}
// Drops a key that was heard but not yet fetched, so heard() has to be called before this.
void Controls::stopListening() {
    engine::InputState::KeyListen& l = engine::Engine::current().input().listen;
    l.on = false;
    l.heard = KeyCode::None;
}
bool Controls::listening() { return engine::Engine::current().input().listen.on; }
// Takes the key as it reads it: a second call returns None until another key is heard.
KeyCode Controls::heard() { return std::exchange(engine::Engine::current().input().listen.heard, KeyCode::None); }

// Input::bindingName, on every back-end: the names of the bindings in force.
std::string_view Input::bindingName(Action action) {
    engine::PlayerSettingsState& s = state();
    // Has to come before the lookup, as the names may be older than the last change of a binding.
    engine::nameIfNeeded(s);
    return s.actionNames[static_cast<int>(action)];
}
