// The player's settings file (platform/PlayerSettings.h, platform/Controls.h):
// what the engine keeps of it, how it is read and written, and the lines an
// input file sets them with.
//
// The file is `settings.json` in the user's config folder (--config DIR, else
// $XDG_CONFIG_HOME/surgeon, else ~/.config/surgeon), one JSON object:
//
//   { "textSize": "large", "subtitleSpeed": "instant", "invertLook": true,
//     "mouseSensitivity": 1.5,
//     "bindings": { "walkForward": ["W", "UpArrow"], "jump": ["J"], ... } }
//
// Every key may be left out (its default stands). docs/settings.md has the
// rules; in short, a file that is not one JSON object is one error line and
// every default, a bad value one line and that setting's default, and bad
// bindings one line and the default keys. Each change is written at once
// through files::replace, by a run played by hand or one given --config.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Bindings.h"
#include "platform/PlayerSettings.h"

namespace engine {

class Engine;

// The settings in force.
struct PlayerValues {
    PlayerSettings::TextSize textSize = PlayerSettings::TextSize::Normal;
    PlayerSettings::SubtitleSpeed subtitleSpeed = PlayerSettings::SubtitleSpeed::Normal;
    bool invertLook = false;
    std::optional<float> mouseSensitivity;  // empty: the build setting's
    Bindings bindings = defaultBindings();

    bool operator==(const PlayerValues&) const = default;
};

struct PlayerSettingsState {
    PlayerValues values;
    std::uint32_t version = 0;                 // Controls::version()
    std::string actionNames[kActionCount];     // Input::bindingName, made from the bindings
    bool named = false;                        // actionNames are those of the bindings
    std::string path;                          // the file; empty: none is read or written
    bool keep = false;                         // changes are written to the file
    bool dirty = false;                        // a change not written yet
    bool failing = false;                      // the last write failed (said once)
};

// The config folder: `chosen` when given, else $XDG_CONFIG_HOME/surgeon (an
// absolute one), else ~/.config/surgeon; empty when there is no home.
std::string configFolder(const std::string& chosen);

// Reads `bytes` (the file's text) over the defaults. False when the whole file
// is refused (`faults` then holds its one reason); true otherwise, `faults`
// holding one line per setting that kept its default. Each fault starts with
// its line in the file: "3: ...".
bool parsePlayerSettings(std::string_view bytes, PlayerValues& out, std::vector<std::string>& faults);
// The file's text for `v`, which parsePlayerSettings reads back as `v`.
std::string playerSettingsText(const PlayerValues& v);

// Reads the file `path` (a missing one is the defaults, in silence) into the
// engine's settings; each fault is one error line naming the file. A file
// refused whole is set aside as PATH.bad when `keep`. `keep`: changes are
// written back there.
void loadPlayerSettings(Engine& e, const std::string& path, bool keep);
// Writes the settings when they changed and the run keeps them; one error
// line when the file cannot be written (once, until a write works again).
void savePlayerSettings(Engine& e);
// The settings changed: the bindings' names are made again, and the file is
// written unless `later` (a change that comes every frame of a drag).
void playerSettingsChanged(Engine& e, bool later = false);

// ---- An input file's lines ------------------------------------------------------

// `player-setting KEY VALUE`: whether VALUE may stand for KEY (textSize small,
// subtitleSpeed instant, invertLook on, mouseSensitivity 1.5), with the
// reason when not; and setting it (a value that passed).
bool checkPlayerSetting(std::string_view key, std::string_view value, std::string& why);
void setPlayerSetting(PlayerValues& v, std::string_view key, std::string_view value);
// What a recording writes for the settings in force, as such lines.
std::vector<std::pair<std::string, std::string>> playerSettingLines(const PlayerValues& v);

// The names a file uses for the settings' values.
std::string_view textSizeName(PlayerSettings::TextSize s);
std::string_view subtitleSpeedName(PlayerSettings::SubtitleSpeed s);

}  // namespace engine
