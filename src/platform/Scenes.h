// Loading scenes by name.
//
// Names are matched regardless of case. A load replaces the current scene:
// every object in it is destroyed, except objects marked to survive loads.
// A request for the scene that is already being loaded returns the running
// operation instead of starting a second one.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    // Loading reports progress in [0, 0.9]; activation takes it to 1 and done.
    virtual float progress() const = 0;
    virtual bool isDone() const = 0;
    // True when the scene could not be loaded (unknown name, refused file); the
    // operation is then done and the current scene stays.
    virtual bool failed() const = 0;
    virtual const std::string& sceneName() const = 0;
};

namespace Scenes {
// Replaces the scene at the end of the current frame.
void load(std::string_view name);
// Loads over several frames, then activates at the end of a frame.
std::shared_ptr<AsyncOperation> loadAsync(std::string_view name);
// The name of the scene that is playing, as written in its file.
const std::string& activeName();
// Whether a scene of this name exists.
bool exists(std::string_view name);
}  // namespace Scenes
