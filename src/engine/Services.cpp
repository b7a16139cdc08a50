// The platform's scene-wide services that every back-end shares: finding and
// spawning objects, time, input queries over the state a back-end writes, and
// scene loading by name. What differs per back-end (the application around
// the game, links, sound) lives in that back-end's folder, e.g. headless/.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "engine/Internals.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Time.h"

using engine::Engine;

// ---- World -------------------------------------------------------------------

namespace engine {
// Without a slash the name matches an object at any depth; with one, the first segment must name a
// root and the rest is followed child by child. "Hud/Panel/Title" takes the root Hud, then its
// child Panel, then Title below that. If a root of the right name lacks the rest of the path, the
// search goes on with the next root. Objects queued for destruction are passed over as starting
// points.
SceneObject* findByPath(std::string_view path, bool activeOnly) {
    const std::size_t slash = path.find('/');
    for (SceneObject* o : Engine::current().objects()) {
        if (o->destroyQueued()) continue;
        if (slash == std::string_view::npos) {
            if (o->name() == path && (!activeOnly || o->activeInHierarchy())) return o;
            continue;
        }
        if (o->parent() || o->name() != path.substr(0, slash)) continue;
        SceneObject* at = o;
        std::string_view rest = path.substr(slash + 1);
        while (at && !rest.empty()) {
            std::size_t s = rest.find('/');
            at = at->findChild(rest.substr(0, s));
            // After the last segment the rest becomes empty and ends the loop. A path with a
            // trailing slash, such as "Hud/", has an empty rest from the start and yields the root
            // itself.
            rest = s == std::string_view::npos ? std::string_view() : rest.substr(s + 1);
        }
        if (at && (!activeOnly || at->activeInHierarchy())) return at;
    }
    return nullptr;
}
}  // namespace engine

namespace {
struct HandleHash {
    std::size_t operator()(Handle h) const {
        // Index and generation both go into the key: generation 2 with index 5 becomes
        // 0x200000005.
        return std::hash<std::uint64_t>()((std::uint64_t{h.generation} << 32) | h.index);
    }
};
// Each original handle of a copied subtree with its copy's.
using CopyMap = std::unordered_map<Handle, Handle, HandleHash>;

// Copies one object with its behaviours but not its children, and records old and new handles in
// the map. The copies still hold the original's references; remapReferences corrects them once the
// whole subtree exists.
SceneObject& copyOne(const SceneObject& original, SceneObject* parent, CopyMap& map, std::vector<Behaviour*>& copies) {
    SceneObject& copy = Engine::current().createObject(original.name(), original.activeSelf());
    copy.setTag(original.tag());
    copy.setLayer(original.layer());
    copy.setLocalPosition(original.localPosition());
    copy.setLocalRotation(original.localRotation());
    copy.setLocalScale(original.localScale());
    if (parent) {
        // Both directions of the link have to be set by hand here: the child's parent and the
        // parent's list of children.
        EngineAccess::parent(copy) = parent;
        EngineAccess::children(*parent).push_back(&copy);
    }
    map.emplace(original.handle(), copy.handle());
    for (Behaviour* b : original.behaviours()) {
        // A behaviour whose type cannot be copied is left out. It gets no map entry either, so
        // references to it keep pointing at the original.
        if (!b->type() || !b->type()->copy) continue;
        Behaviour* nb = b->type()->copy(*b);
        EngineAccess::owner(*nb) = &copy;
        EngineAccess::setType(*nb, b->type());
        EngineAccess::behaviours(copy).push_back(nb);
        // The copy needs a handle of its own before the map entry below can be made.
        engine::allocHandle(*nb);
        map.emplace(b->handle(), nb->handle());
        copies.push_back(nb);
    }
    return copy;
}

// Copies a subtree, parents before children and children in order. The walk
// keeps its own stack: a template may nest deeper than the call stack allows.
SceneObject& cloneTree(const SceneObject& original, CopyMap& map, std::vector<Behaviour*>& copies) {
    // One level of the walk: an original, its copy, and the index of the child to visit next.
    struct Step {
        const SceneObject* original;
        SceneObject* copy;
        std::size_t nextChild;
    };
    // The root copy stays unparented during the walk; spawn links it afterwards. Spawning an
    // object beneath itself therefore does not make the walk run into its own copy.
    SceneObject& root = copyOne(original, nullptr, map, copies);
    std::vector<Step> stack{{&original, &root, 0}};
    while (!stack.empty()) {
        Step& top = stack.back();
        if (top.nextChild >= top.original->children().size()) {
            stack.pop_back();
            continue;
        }
        const SceneObject* child = top.original->children()[top.nextChild++];
        // Read out before the push below, which may reallocate the stack and invalidate top.
        SceneObject* parentCopy = top.copy;
        SceneObject& copy = copyOne(*child, parentCopy, map, copies);
        // Objects without children need no level of their own, since copyOne has already done all
        // the work for them.
        if (!child->children().empty()) stack.push_back({child, &copy, 0});
    }
    return root;
}

// An empty handle, or one that has no entry in the map because it lies outside the subtree, is
// left unchanged.
void remap(Handle& h, const CopyMap& map) {
    if (!h) return;
    auto it = map.find(h);
    if (it != map.end()) h = it->second;
}

// A binding can refer to an object twice, as the target it calls and as the argument it passes, so
// both are redirected.
void remapEvent(SceneEvent& event, const CopyMap& map) {
    for (EventBinding& eb : event.bindings()) {
        remap(eb.target, map);
        if (eb.arg.kind == Value::Kind::Object) remap(eb.arg.h, map);
    }
}

// References inside the copied subtree point into the copy, as a designer
// expects of a spawned prefab; those outside it stay as they are.
void remapReferences(Behaviour& b, const CopyMap& map) {
    const auto fix = [&](Handle& h) { remap(h, map); };
    const auto fixEvent = [&](SceneEvent& event) { remapEvent(event, map); };
    // Each type lists its own fields only, so the walk goes up the chain of base types to reach
    // inherited ones.
    for (const TypeInfo* t = b.type(); t; t = t->base)
        for (const FieldInfo& f : t->fields) {
            void* addr = f.address(b);
            if (f.kind == FieldKind::Event)
                remapEvent(*static_cast<SceneEvent*>(addr), map);
            else
                forEachReference(*f.value, addr, fix, fixEvent);
        }
}
}  // namespace

// Only objects active in the hierarchy are found; for anything else the reference is made from a
// null pointer.
Ref<SceneObject> World::find(std::string_view nameOrPath) {
    return Ref<SceneObject>(engine::findByPath(nameOrPath, true));
}

// Returns the first match in the engine's object order, then in the order of behaviours on that
// object. A behaviour of a derived type counts as a match for its base, and a null type finds
// nothing.
Behaviour* World::findFirst(const TypeInfo* type) {
    if (!type) return nullptr;
    for (SceneObject* o : Engine::current().objects()) {
        if (o->destroyQueued() || !o->activeInHierarchy()) continue;
        for (Behaviour* b : o->behaviours())
            if (b->type() && b->type()->isA(type)) return b;
    }
    return nullptr;
}

SceneObject& World::create(std::string_view name) {
    SceneObject& o = Engine::current().createObject(name, true);
    engine::activateTree(o);
    return o;
}

// Builds the copy in a fixed order: clone, redirect references, link to the parent, place,
// activate. Activation comes last so that it works on an object that is complete and in position.
SceneObject& World::spawn(const SceneObject& original, Vec3 position, Quat rotation, SceneObject* parent) {
    CopyMap map;
    std::vector<Behaviour*> copies;
    SceneObject& copy = cloneTree(original, map, copies);
    // Runs only after the whole subtree is copied, because a behaviour may refer to an object that
    // comes later in the walk and would not be in the map yet.
    for (Behaviour* b : copies) remapReferences(*b, map);
    copy.setActive(original.activeSelf());
    if (parent) {
        EngineAccess::parent(copy) = parent;
        EngineAccess::children(*parent).push_back(&copy);
    }
    // Done after linking, so that the position and rotation are applied with the new parent
    // already in place.
    copy.setPositionAndRotation(position, rotation);
    // Under an inactive parent the copy stays dormant, even though its own active flag is set.
    if (copy.activeSelf() && (!parent || parent->activeInHierarchy())) engine::activateTree(copy);
    return copy;
}

// Only marks and queues the object, so callers may destroy while walking the object list, as
// activateScene does. A second call for the same object does nothing, and the searches above skip
// it from now on.
void World::destroy(SceneObject& object) {
    if (object.destroyQueued() || !EngineAccess::inWorld(object)) return;
    EngineAccess::destroyQueued(object) = true;
    Engine::current().internals().destroyQueue.push_back(&object);
}

// ---- Time --------------------------------------------------------------------

float Time::deltaTime() { return Engine::current().clock().deltaTime; }
float Time::unscaledDeltaTime() { return Engine::current().clock().unscaledDeltaTime; }
double Time::time() { return Engine::current().clock().time; }
double Time::realtimeSinceStartup() { return Engine::current().clock().realTime; }
float Time::timeScale() { return Engine::current().clock().timeScale; }
// Negative values become 0, and so does NaN, because it fails the comparison.
void Time::setTimeScale(float s) { Engine::current().clock().timeScale = s > 0 ? s : 0; }
float Time::fixedDeltaTime() { return Engine::current().clock().fixedDeltaTime; }
std::uint64_t Time::frameCount() { return Engine::current().clock().frame; }

// ---- Input -------------------------------------------------------------------

namespace {
// Indexed by KeyCode, so the order has to follow the enum. The assertion below checks the number
// of names, not their order.
constexpr const char* kKeyNames[] = {
    "None", "Space", "Return", "Escape", "Backspace", "Tab", "LeftShift", "RightShift", "LeftControl",
    "RightControl", "LeftAlt", "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "BackQuote"};
static_assert(std::size(kKeyNames) == static_cast<std::size_t>(KeyCode::Count));

const engine::InputState& input() { return Engine::current().input(); }
const engine::InputSource& touch() { return Engine::current().input().touch; }
int keyIndex(KeyCode k) { return static_cast<int>(k); }
// Doubles as the bounds check for the key arrays: None and out-of-range values never get as far as
// an index.
bool validKey(KeyCode k) { return k > KeyCode::None && k < KeyCode::Count; }
bool validMouse(int b) { return b >= 0 && b < engine::InputSource::kPointerButtons; }

// The queries both sources answer alike.
const engine::InputSource::NamedButton* button(const engine::InputSource& in, std::string_view name) {
    for (const auto& b : in.buttons)
        if (b.name == name) return &b;
    return nullptr;
}
// An axis that was never set reads as 0, the same as one at rest.
float axis(const engine::InputSource& in, std::string_view name) {
    for (const auto& a : in.axes)
        if (a.name == name) return a.value;
    return 0;
}
bool buttonHeld(const engine::InputSource& in, std::string_view name) {
    auto* b = button(in, name);
    return b && b->down;
}
// True only between a press and the next endFrame. Press in frame 1: down is set and was is not,
// so this holds; endFrame copies down into was, and in frame 2 only buttonHeld is still true. A
// press and release between two endFrame calls leaves both flags clear and shows up in none of the
// queries.
bool buttonDown(const engine::InputSource& in, std::string_view name) {
    auto* b = button(in, name);
    return b && b->down && !b->was;
}
bool buttonUp(const engine::InputSource& in, std::string_view name) {
    auto* b = button(in, name);
    return b && !b->down && b->was;
}
bool keyHeld(const engine::InputSource& in, KeyCode k) { return validKey(k) && in.keys[keyIndex(k)]; }
bool keyDown(const engine::InputSource& in, KeyCode k) {
    return validKey(k) && in.keys[keyIndex(k)] && !in.keysBefore[keyIndex(k)];
}
bool keyUp(const engine::InputSource& in, KeyCode k) {
    return validKey(k) && !in.keys[keyIndex(k)] && in.keysBefore[keyIndex(k)];
}
bool pointerHeld(const engine::InputSource& in, int b) { return validMouse(b) && in.mouse[b]; }
bool pointerDown(const engine::InputSource& in, int b) { return validMouse(b) && in.mouse[b] && !in.mouseBefore[b]; }
bool pointerUp(const engine::InputSource& in, int b) { return validMouse(b) && !in.mouse[b] && in.mouseBefore[b]; }
}  // namespace

// Matching is exact, including case. The search starts at 1, so "None" ends up at the same result
// as an unknown name.
KeyCode keyCodeFromName(std::string_view name) {
    for (std::size_t i = 1; i < std::size(kKeyNames); ++i)
        if (name == kKeyNames[i]) return static_cast<KeyCode>(i);
    return KeyCode::None;
}
std::string_view keyCodeName(KeyCode key) {
    // None fails validKey but has an entry in the table, so it is let through separately; values
    // outside the enum also read "None".
    return validKey(key) || key == KeyCode::None ? kKeyNames[keyIndex(key)] : "None";
}

// The value stays until it is set again, since endFrame does not touch the axes; a back-end has to
// write 0 when a stick is let go.
void engine::InputSource::setAxis(std::string_view name, float v) {
    for (Axis& a : axes)
        if (a.name == name) {
            a.value = v;
            return;
        }
    axes.push_back({std::string(name), v});
}
void engine::InputSource::setButton(std::string_view name, bool down) {
    for (NamedButton& b : buttons)
        if (b.name == name) {
            b.down = down;
            return;
        }
    // A new button starts with was cleared, so a first report of being down already counts as a
    // press.
    buttons.push_back({std::string(name), down, false});
}
// Makes the current state the previous one. It has to run after the frame's queries: run before
// them, it would erase every press and release edge of that frame.
void engine::InputSource::endFrame() {
    std::copy(std::begin(keys), std::end(keys), keysBefore);
    std::copy(std::begin(mouse), std::end(mouse), mouseBefore);
    for (NamedButton& b : buttons) b.was = b.down;
}

float Input::getAxis(std::string_view name) { return axis(input(), name); }
bool Input::getButton(std::string_view name) { return buttonHeld(input(), name); }
bool Input::getButtonDown(std::string_view name) { return buttonDown(input(), name); }
bool Input::getButtonUp(std::string_view name) { return buttonUp(input(), name); }
bool Input::getKey(KeyCode k) { return keyHeld(input(), k); }
bool Input::getKeyDown(KeyCode k) { return keyDown(input(), k); }
bool Input::getKeyUp(KeyCode k) { return keyUp(input(), k); }
Vec2 Input::pointerPosition() { return input().pointer; }
bool Input::getMouseButton(int b) { return pointerHeld(input(), b); }
bool Input::getMouseButtonDown(int b) { return pointerDown(input(), b); }
bool Input::getMouseButtonUp(int b) { return pointerUp(input(), b); }

// Same queries as Input, but over the separate touch source, so a press recorded there can be told
// apart from one in the main state.
float TouchInput::getAxis(std::string_view name) { return axis(touch(), name); }
bool TouchInput::getButton(std::string_view name) { return buttonHeld(touch(), name); }
bool TouchInput::getButtonDown(std::string_view name) { return buttonDown(touch(), name); }
bool TouchInput::getButtonUp(std::string_view name) { return buttonUp(touch(), name); }
bool TouchInput::getKey(KeyCode k) { return keyHeld(touch(), k); }
bool TouchInput::getKeyDown(KeyCode k) { return keyDown(touch(), k); }
bool TouchInput::getKeyUp(KeyCode k) { return keyUp(touch(), k); }
// Touch has its own button limit, checked here; negative numbers are turned away by validMouse in
// pointerHeld.
bool TouchInput::getMouseButton(int b) { return b < TouchInput::kPointerButtons && pointerHeld(touch(), b); }
bool TouchInput::getMouseButtonDown(int b) { return b < TouchInput::kPointerButtons && pointerDown(touch(), b); }
bool TouchInput::getMouseButtonUp(int b) { return b < TouchInput::kPointerButtons && pointerUp(touch(), b); }

// ---- Scenes ------------------------------------------------------------------

namespace {
std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower is undefined for negative values, which plain char can hold for
    // bytes above 127.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

void Scenes::load(std::string_view name) { Engine::current().requestLoad(name, false, nullptr); }
std::shared_ptr<AsyncOperation> Scenes::loadAsync(std::string_view name) {
    std::shared_ptr<AsyncOperation> op;
    // requestLoad fills op on each of its paths, so a refused or unknown scene also gives the
    // caller an operation to look at.
    Engine::current().requestLoad(name, true, &op);
    return op;
}
const std::string& Scenes::activeName() { return Engine::current().activeSceneName(); }
bool Scenes::exists(std::string_view name) { return !Engine::current().sceneFileFor(name).empty(); }

namespace engine {

void Engine::addSceneDirectory(const std::filesystem::path& dir) { in_->sceneDirs.push_back(dir); }

void Engine::setSceneBuiltHook(std::function<void()> hook) { in_->sceneBuilt = std::move(hook); }

// Compares file names without regard to case, so "Level1" finds LEVEL1.jsonc. Directories are
// searched in the order they were added and the first match wins; an empty path means there is
// none.
std::filesystem::path Engine::sceneFileFor(std::string_view name) const {
    const std::string wanted = lower(name) + ".jsonc";
    std::error_code ec;
    for (const auto& dir : in_->sceneDirs)
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
            if (entry.is_regular_file() && lower(entry.path().filename().string()) == wanted) return entry.path();
    return {};
}

// Switches at once, without going through pendingLoad. The file is read in full before anything is
// torn down, so on failure the current scene is untouched, and errors is only written in that
// case.
bool Engine::loadSceneNow(const std::filesystem::path& file, std::vector<std::string>* errors) {
    std::vector<std::string> found;
    SceneFilePtr data = readSceneFile(file, found);
    if (!data) {
        for (const auto& e : found) Log::error(e);
        if (errors) *errors = std::move(found);
        return false;
    }
    activateScene(*data, sceneName(*data));
    return true;
}

bool Engine::loadSceneText(std::string_view text, std::string_view fileName, std::vector<std::string>* errors) {
    std::vector<std::string> found;
    SceneFilePtr data = parseScene(text, fileName, found);
    if (!data) {
        for (const auto& e : found) Log::error(e);
        if (errors) *errors = std::move(found);
        return false;
    }
    activateScene(*data, sceneName(*data));
    return true;
}

// A request for the scene already on its way returns that load; a request for
// another scene replaces it. An unknown or refused scene fails the request
// with its diagnostics and the current scene plays on.
void Engine::requestLoad(std::string_view name, bool async, std::shared_ptr<AsyncOperation>* out) {
    Internals& in = *in_;
    if (in.shuttingDown) {
        if (out) *out = std::make_shared<AsyncLoad>();
        return;
    }
    if (in.pendingLoad && lower(in.pendingLoad->name) == lower(name)) {
        // An async request turns a pending plain load into an async one, but a plain request does
        // not turn an async load back.
        if (async) in.pendingLoad->async = true;
        if (out) *out = in.pendingLoad->op;
        return;
    }
    // The old scene's hooks run while the new one activates; one of them asking
    // for the very scene that is arriving gets that load, not a second one.
    if (in.activating && lower(in.activating->name) == lower(name)) {
        if (out) *out = in.activating;
        return;
    }
    auto op = std::make_shared<AsyncLoad>();
    op->name = std::string(name);
    if (out) *out = op;
    std::filesystem::path file = sceneFileFor(name);
    std::vector<std::string> errors;
    SceneFilePtr data;
    if (file.empty()) errors.push_back("scene \"" + std::string(name) + "\" is not in the build");
    else data = readSceneFile(file, errors);
    if (!data) {
        for (const auto& e : errors) Log::error(e);
        op->hasFailed = true;
        op->done = true;
        in.lastLoad = op;
        return;
    }
    in.pendingLoad = std::make_unique<PendingLoad>(PendingLoad{std::string(name), std::move(data), op, async, 0});
}

void Engine::switchSceneIfDue() {
    Internals& in = *in_;
    if (!in.pendingLoad) return;
    PendingLoad& p = *in.pendingLoad;
    // An async load is held back for some calls so that its progress can be seen: 0.3 after the
    // first, then 0.6, then at most 0.9. It reads 1 only once the new scene is active. A plain
    // load skips this and switches on the first call.
    if (p.async && p.framesLoaded < kAsyncLoadFrames - 1) {
        ++p.framesLoaded;
        p.op->progressValue = std::min(0.9f, 0.3f * static_cast<float>(p.framesLoaded));
        return;
    }
    // Taken out of in.pendingLoad before activation, because hooks that run during it may request
    // another scene. That request then fills an empty slot and is not lost, while this load's data
    // stays alive to the end.
    std::unique_ptr<PendingLoad> load = std::move(in.pendingLoad);
    in.activating = load->op;
    activateScene(*load->data, sceneName(*load->data));
    in.activating.reset();
    load->op->progressValue = 1;
    // Set only after activation, so whoever waits on the operation does not go on while the old
    // scene is still in place.
    load->op->done = true;
    in.lastLoad = load->op;
}

void Engine::activateScene(const SceneFile& data, const std::string& name) {
    for (SceneObject* o : objects_)
        if (!o->parent() && !o->survivesLoads()) World::destroy(*o);
    destroyQueued();
    // The store carries the player's state across scenes, including what the
    // old scene's disable and destroy hooks just wrote: make it durable now.
    preferences().flush();
    forgetSceneFaults();
    std::vector<SceneObject*> built = instantiate(data, *this);
    // The hook sees the new objects built but not yet activated, while activeScene_ still holds
    // the old name. The name changes before activateRoots, so code run by the activation finds the
    // new one.
    if (in_->sceneBuilt) in_->sceneBuilt();
    activeScene_ = name;
    activateRoots(built);
}

}  // namespace engine

// ---- Random ------------------------------------------------------------------

#include "platform/Random.h"

// The upper bound is excluded: range(0, 3) gives 0, 1 or 2. An empty or reversed range returns lo
// without drawing from the generator. Because hi is greater than lo past the check, hi - 1 cannot
// overflow.
int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi - 1)(Engine::current().random());
}
// Draws from the same engine-wide generator as range, so adding or removing a call to either
// shifts the results of all later ones.
float Random::value() { return std::uniform_real_distribution<float>(0.f, 1.f)(Engine::current().random()); }
