// The graphics level in force, kept with the application's state so that each
// engine (the game's, or a test's) starts at the default.
#include "platform/Quality.h"

#include <string>

#include "engine/Engine.h"
#include "platform/Log.h"

bool Quality::setLevel(int index) {
    if (index < 0 || index >= kLevelCount) {
        Log::error("graphics quality " + std::to_string(index) + ": no such level (0 to " +
                   std::to_string(kLevelCount - 1) + "); the level stays " + current().name);
        return false;
    }
    engine::Engine::current().app().qualityLevel = index;
    return true;
}

int Quality::level() {
    const int l = engine::Engine::current().app().qualityLevel;
    return l >= 0 && l < kLevelCount ? l : kDefaultLevel;
}
