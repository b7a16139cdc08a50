// The engine's private state, shared by the files that implement it.
#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Engine.h"
#include "engine/scene/SceneFile.h"
#include "platform/Physics.h"
#include "platform/ScreenOverlay.h"
#include "platform/Sequence.h"

// The one class the platform types befriend: engine code reaches their
// bookkeeping through it.
class EngineAccess {
public:
    static void setHandle(EngineObject& o, Handle h) { o.handle_ = h; }
    static void setType(EngineObject& o, const TypeInfo* t) { o.type_ = t; }
    static SceneObject*& owner(Behaviour& b) { return b.owner_; }
    static bool& live(Behaviour& b) { return b.live_; }
    static bool& awoken(Behaviour& b) { return b.awoken_; }
    static bool& started(Behaviour& b) { return b.started_; }
    static bool& startQueued(Behaviour& b) { return b.startQueued_; }
    static bool& skipUpdate(Behaviour& b) { return b.skipUpdate_; }
    static bool& removed(Behaviour& b) { return b.removed_; }
    static std::uint32_t& updateSlot(Behaviour& b) { return b.updateSlot_; }
    static std::uint32_t& sequenceCount(Behaviour& b) { return b.sequenceCount_; }
    static bool enabled(const Behaviour& b) { return b.enabled_; }

    static void awake(Behaviour& b) { b.awake(); }
    static void onEnable(Behaviour& b) { b.onEnable(); }
    static void start(Behaviour& b) { b.start(); }
    static void update(Behaviour& b) { b.update(); }
    static void onDisable(Behaviour& b) { b.onDisable(); }
    static void onDestroy(Behaviour& b) { b.onDestroy(); }
    static void onTriggerEnter(Behaviour& b, Collider& c) { b.onTriggerEnter(c); }
    static void onTriggerStay(Behaviour& b, Collider& c) { b.onTriggerStay(c); }
    static void onTriggerExit(Behaviour& b, Collider& c) { b.onTriggerExit(c); }
    static void onApplicationPause(Behaviour& b, bool p) { b.onApplicationPause(p); }

    static bool& activeSelf(SceneObject& o) { return o.activeSelf_; }
    static bool& activeInHierarchy(SceneObject& o) { return o.activeInHierarchy_; }
    static bool& destroyQueued(SceneObject& o) { return o.destroyQueued_; }
    static bool& inWorld(SceneObject& o) { return o.inWorld_; }
    static SceneObject*& parent(SceneObject& o) { return o.parent_; }
    static std::vector<SceneObject*>& children(SceneObject& o) { return o.children_; }
    static std::vector<Behaviour*>& behaviours(SceneObject& o) { return o.behaviours_; }

    static std::uint32_t& colliderBody(Collider& c);
    static std::uint32_t& characterBody(CharacterController& c);
    static bool& characterGrounded(CharacterController& c);
};

namespace engine {

class AsyncLoad final : public AsyncOperation {
public:
    std::string name;
    float progressValue = 0;
    bool done = false;
    bool hasFailed = false;
    float progress() const override { return progressValue; }
    bool isDone() const override { return done; }
    bool failed() const override { return hasFailed; }
    const std::string& sceneName() const override { return name; }
};

struct SequenceRecord {
    Task::Handle coroutine{};
    Behaviour* owner = nullptr;
    std::uint32_t generation = 1;
    std::uint32_t name = 0;  // interned; 0 = unnamed
    detail::WaitKind kind = detail::WaitKind::NextFrame;
    double wakeAt = 0;
    std::uint64_t earliestFrame = 0;
    const AsyncOperation* op = nullptr;
    bool inUse = false;
    bool running = false;
    bool stopped = false;
};

struct DelayedCall {
    Handle owner;
    const OpInfo* op = nullptr;
    double at = 0;
    std::uint64_t earliestFrame = 0;
    bool inUse = false;
};

// One call in progress of those that can lead back into themselves through
// hooks and events (an event whose operation fires it again, two sliders
// setting each other, an enable hook switching its own object).
struct ReentryFrame {
    enum class Kind : std::uint8_t { Event, SetActive, SetEnabled, SetParent, Sequence };
    Kind kind = Kind::Event;
    const void* what = nullptr;  // the event, object or behaviour acted on
    Behaviour* who = nullptr;    // whose step made the call
    bool operator==(const ReentryFrame&) const = default;
};
inline constexpr std::size_t kMaxReentry = 32;

// One walk over a subtree in progress: the object and the next child to visit.
struct WalkStep {
    SceneObject* object;
    std::size_t nextChild;
};

struct PendingLoad {
    std::string name;
    SceneFilePtr data;
    std::shared_ptr<AsyncLoad> op;
    bool async = false;
    int framesLoaded = 0;
};

struct Engine::Internals {
    std::vector<detail::HandleSlot> slots;
    std::vector<std::uint32_t> freeSlots;

    std::vector<Behaviour*> updateList;
    bool updateListDirty = false;
    std::vector<Handle> pendingStart;
    std::vector<Handle> pendingStartWalk;  // reused scratch
    std::vector<SceneObject*> destroyQueue;
    std::vector<Behaviour*> graveyard;     // removed behaviours, freed at end of frame

    std::vector<SequenceRecord> sequences;
    std::vector<std::uint32_t> freeSequences;  // a min-heap
    std::size_t sequenceHighWater = 1;         // one past the highest live record
    // Names sequences were started under, interned into fixed chunks so the
    // views stay valid and a new name costs no allocation until a chunk fills.
    std::vector<std::string_view> sequenceNames{""};
    std::vector<std::unique_ptr<char[]>> nameChunks;
    std::size_t nameChunkUsed = 0;
    static constexpr std::size_t kNameChunk = 4096;
    std::vector<DelayedCall> delayedCalls;

    std::vector<std::filesystem::path> sceneDirs;
    std::function<void()> sceneBuilt;
    std::unique_ptr<PendingLoad> pendingLoad;
    std::shared_ptr<AsyncLoad> activating;  // the load whose scene is being built
    std::shared_ptr<AsyncLoad> lastLoad;  // kept so waits on it stay valid one more frame

    PreferenceStore* prefs = nullptr;
    // The platform services' layers over the game (platform/ScreenOverlay.h),
    // in the order registered.
    std::vector<ScreenOverlay*> overlays;
    std::unique_ptr<physics::PhysicsWorld> physicsWorld;
    std::unique_ptr<PhysicsSystem> physicsSystem;

    Behaviour* context = nullptr;  // whose step is running, for fault messages
    bool inEndOfFrame = false;
    bool shuttingDown = false;
    // Faults already reported, by behaviour (key of its handle; 0 for faults
    // outside any behaviour), each distinct text once. A behaviour's entry
    // goes with its handle; the rest with the scene.
    std::unordered_map<std::uint64_t, std::unordered_set<std::string>> reportedFaults;

    // Nested calls that may re-enter (see ReentryGuard); once one goes past the
    // limit, the whole runaway chain is cut until the outermost call returns.
    ReentryFrame reentry[kMaxReentry];
    std::size_t reentryDepth = 0;
    bool reentryCut = false;

    // Scratch stacks of the tree walks, one per nesting level (a hook inside
    // a walk may start another), kept so a walk allocates nothing once grown.
    std::vector<std::vector<WalkStep>> walkStacks;
    std::size_t walkDepth = 0;
};

// ---- Shared helpers --------------------------------------------------------
Handle allocHandle(EngineObject& o);
void freeHandle(EngineObject& o);

// Runs one step on behalf of `who` (may be null); a scene fault or any other
// exception is reported as one error line and the step ends.
template <class F>
void guardedStep(Behaviour* who, F&& step);
void reportCurrentException(Behaviour* who, std::exception_ptr e);
// Logs `line` unless the same line was already reported for `who` (null: the
// scene) since it, or the scene, came into being.
void reportOnce(const Behaviour* who, const std::string& line);
void forgetFaultsOf(Handle h);
void forgetSceneFaults();

// Admits one call that may re-enter, or refuses it when kMaxReentry calls are
// already in progress (one error line naming the chain) or while a runaway
// chain is being cut. A refused call does nothing.
class ReentryGuard {
public:
    ReentryGuard(ReentryFrame::Kind kind, const void* what);
    ~ReentryGuard();
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;
    bool admitted() const { return admitted_; }

private:
    Engine::Internals& in_;
    bool admitted_;
};

std::string describe(const Behaviour* b);
std::uint32_t internSequenceName(std::string_view name);
std::uint32_t findSequenceName(std::string_view name);
void stopSequencesOf(Behaviour& b);
void runSequences(Engine& e, bool endOfFrame);
void runDelayedCalls(Engine& e);
void destroySequencePool();

// The object at a name or a path "A/B/C" of names from a root, in scene
// order; with activeOnly, one active in the hierarchy.
SceneObject* findByPath(std::string_view path, bool activeOnly);

// Lifecycle walks.
void activateTree(SceneObject& o);
void deactivateTree(SceneObject& o);
void enableBehaviour(Behaviour& b);
void disableBehaviour(Behaviour& b);
void destroyBehaviourNow(Behaviour& b);  // onDisable/onDestroy, detach, free handle; memory to the graveyard

template <class F>
void guardedStep(Behaviour* who, F&& step) {
    Engine::Internals& in = Engine::current().internals();
    Behaviour* previous = in.context;
    in.context = who;
    try {
        step();
    } catch (...) {
        reportCurrentException(who, std::current_exception());
    }
    in.context = previous;
}

}  // namespace engine
