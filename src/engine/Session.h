// What every back-end does between making an engine and loading the first
// scene, in one place, so that the window and the headless runner start a
// game the same way: the build settings, the state folder, the player's store
// with what the input file and --level put in it, the analytics answers the
// input file chooses, the folder scene loads look in, and the game's table of
// clip lengths.
#pragma once

#include <string>

namespace engine {

class Engine;
class FilePreferenceStore;
struct InputScript;

struct SessionSetup {
    std::string scene;         // the first scene file
    std::string settingsPath;  // empty: the game's own file, when there is one
    std::string stateDir;      // empty: the user's state folder
    int level = -1;            // >= 0: stored as "Level" before the first frame
};

// `prefs` is loaded here and must outlive the run; the caller hands it back
// (setPreferences(nullptr)) when the run ends.
void prepareSession(Engine& e, const SessionSetup& setup, const InputScript& script, FilePreferenceStore& prefs);

}  // namespace engine
