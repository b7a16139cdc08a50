// The engine: the object table, the frame loop, time, sequences, scene
// loading and the services behind the platform interfaces.
//
// One Engine is current at a time (the runner makes one; each test makes its
// own). Everything in platform/ reaches it through Engine::current().
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Platform.h"
#include "engine/PlayerSettings.h"
#include "platform/Input.h"
#include "platform/Object.h"
#include "platform/PreferenceStore.h"
#include "platform/Quality.h"
#include "platform/Reflect.h"
#include "platform/Scenes.h"

namespace engine {

namespace physics {
class PhysicsWorld;
}
struct SceneFile;
class PhysicsSystem;

struct Clock {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    double time = 0;
    double realTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    double fixedAccumulator = 0;
    std::uint64_t frame = 0;
};

// One source of input as the back-end (or the runner's script) writes it
// before the frame runs: named axes and buttons, keys and pointer buttons,
// with what each held on the frame before, for the "down" and "up" edges.
struct InputSource {
    static constexpr int kKeys = static_cast<int>(KeyCode::Count);
    static constexpr int kPointerButtons = 3;
    struct Axis {
        std::string name;
        float value;
    };
    std::vector<Axis> axes;
    struct NamedButton {
        std::string name;
        bool down, was;
    };
    std::vector<NamedButton> buttons;
    bool keys[kKeys] = {};
    bool keysBefore[kKeys] = {};
    bool mouse[kPointerButtons] = {};
    bool mouseBefore[kPointerButtons] = {};

    // A name seen for the first time takes a slot for good, so holding and
    // releasing it later allocates nothing.
    void setAxis(std::string_view name, float v);
    void setButton(std::string_view name, bool down);
    // Called at the end of each frame: this frame's state becomes "before".
    void endFrame();
};

// The input of the current frame. The fields inherited from InputSource are
// the device input (Input::); the pointer position is the device's alone.
// The touch layer (TouchInput::) is a second source of its own: the game
// reads each where it means that one, so neither ever stands in for the other.
struct InputState : InputSource {
    Vec2 pointer{};
    InputSource touch;
    // A control asking the player for a key (Controls::listen,
    // engine/Bindings.h): the key taken goes to it and to nothing else.
    struct KeyListen {
        bool on = false;
        KeyCode heard = KeyCode::None;      // taken, until the game reads it
        KeyCode thisFrame = KeyCode::None;  // taken this frame: what a recording writes
        bool held[kKeys] = {};              // the window's keys taken and not released yet
    } listen;

    void endFrame() {
        InputSource::endFrame();
        touch.endFrame();
        listen.thisFrame = KeyCode::None;
    }
};

struct ApplicationState {
    bool quitRequested = false;
    bool networkReachable = true;
    bool paused = false;
    int sleepTimeout = 0;
    int screenWidth = 1280;
    int screenHeight = 720;
    std::vector<std::string> openedUrls;
    float listenerVolume = 1;
    int qualityLevel = Quality::kDefaultLevel;  // the window reads it every frame
    PlatformState platform;
    PlayerSettingsState player;  // the player's own settings and keys
};

// How many frames an asynchronous load takes: it reports progress 0.3, 0.6,
// 0.9 at the ends of the first three frames and activates at the end of the
// fourth.
inline constexpr int kAsyncLoadFrames = 4;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool hasCurrent();

    // ---- Scenes --------------------------------------------------------
    // Scene names resolve to files "<Name>.jsonc" in these folders, ignoring case.
    void addSceneDirectory(const std::filesystem::path& dir);
    std::filesystem::path sceneFileFor(std::string_view name) const;
    // Loads a scene file now, replacing the current scene (start-up and tests).
    // On refusal, the errors are logged and returned, and nothing changes.
    bool loadSceneNow(const std::filesystem::path& file, std::vector<std::string>* errors = nullptr);
    // Loads scene text (tests); `fileName` is used in messages.
    bool loadSceneText(std::string_view text, std::string_view fileName, std::vector<std::string>* errors = nullptr);
    void requestLoad(std::string_view name, bool async, std::shared_ptr<AsyncOperation>* op);
    const std::string& activeSceneName() const { return activeScene_; }
    // Runs after each scene's objects are built, before any of their hooks:
    // a window reads the files they name then. Empty: nothing runs.
    void setSceneBuiltHook(std::function<void()> hook);

    // ---- The frame ------------------------------------------------------
    // Runs one frame of `realDelta` seconds (see docs/frame.md for the order).
    void frame(float realDelta);
    Clock& clock() { return clock_; }
    InputState& input() { return input_; }
    InputSource& touchInput() { return input_.touch; }
    ApplicationState& app() { return app_; }
    void setApplicationPaused(bool paused);
    // Ends the game: destroys every object (their when-disabled and
    // on-destruction hooks run, and may still write preferences), then
    // flushes the preference store. The destructor does it too.
    void shutdown();
    std::mt19937& random() { return random_; }
    void seed(std::uint32_t s) { random_.seed(s); }

    // ---- Objects --------------------------------------------------------
    // A new object in the world, inactive for the lifecycle until activated.
    SceneObject& createObject(std::string_view name, bool activeSelf = true);
    // Runs awake/onEnable for the subtree (if active in the hierarchy).
    void activateRoots(const std::vector<SceneObject*>& objects);
    const std::vector<SceneObject*>& objects() const { return objects_; }
    std::size_t liveObjectCount() const;

    PreferenceStore& preferences();
    void setPreferences(PreferenceStore* store);

    physics::PhysicsWorld& physicsWorld();
    PhysicsSystem& physicsSystem();

    // Engine internals used by platform implementations.
    struct Internals;
    Internals& internals() { return *in_; }

    // Counts of what makes a frame eventful rather than steady: scene events
    // invoked and objects switched on, since the engine started. A frame in
    // which neither moves does only a steady frame's work (the benchmarks
    // count its allocations, which must be none).
    struct Happenings {
        std::uint64_t events = 0;
        std::uint64_t activations = 0;
    };
    const Happenings& happenings() const { return happenings_; }
    Happenings& happenings() { return happenings_; }

private:
    void destroyQueued();
    void switchSceneIfDue();
    void activateScene(const SceneFile& data, const std::string& name);

    Clock clock_;
    InputState input_;
    ApplicationState app_;
    std::mt19937 random_{0};
    std::string activeScene_;
    std::vector<SceneObject*> objects_;  // creation order
    std::unique_ptr<Internals> in_;
    Happenings happenings_;
};

// Registers the engine's own types (SceneObject, widgets, physics, ...) and
// then calls `registerGame` once per process.
void registerTypes(void (*registerGame)(TypeRegistry&));

}  // namespace engine
