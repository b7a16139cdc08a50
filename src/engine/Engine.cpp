// The engine core: the object table, the scene tree, the lifecycle walks and
// the frame loop.
#include "engine/Engine.h"

#include <algorithm>
#include <cassert>

#include "engine/Internals.h"
#include "engine/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "platform/Log.h"

namespace detail {
HandleSlot* g_handleSlots = nullptr;
std::uint32_t g_handleSlotCount = 0;
}  // namespace detail

namespace engine {
namespace {
Engine* g_current = nullptr;
// Generations are unique in the process, not per slot or per engine, so a
// handle kept from an earlier scene or an earlier engine (a test's) can never
// name a new object that happens to reuse its slot.
std::uint32_t g_lastGeneration = 0;
using A = EngineAccess;
}  // namespace

// ---- The object table --------------------------------------------------------

Handle allocHandle(EngineObject& o) {
    Engine::Internals& in = Engine::current().internals();
    std::uint32_t index;
    if (!in.freeSlots.empty()) {
        index = in.freeSlots.back();
        in.freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(in.slots.size());
        in.slots.push_back({nullptr, 0});
        detail::g_handleSlots = in.slots.data();
        detail::g_handleSlotCount = static_cast<std::uint32_t>(in.slots.size());
    }
    detail::HandleSlot& s = in.slots[index];
    s.object = &o;
    s.generation = ++g_lastGeneration;
    Handle h{index, s.generation};
    A::setHandle(o, h);
    return h;
}

void freeHandle(EngineObject& o) {
    Handle h = o.handle();
    if (!h) return;
    Engine::Internals& in = Engine::current().internals();
    detail::HandleSlot& s = in.slots[h.index];
    s.object = nullptr;
    s.generation = 0;
    in.freeSlots.push_back(h.index);
    A::setHandle(o, {});
    forgetFaultsOf(h);
}

// ---- Engine ---------------------------------------------------------------

Engine::Engine() : in_(std::make_unique<Internals>()) {
    assert(!g_current && "one engine at a time");
    g_current = this;
    in_->slots.push_back({nullptr, 0});  // slot 0 is never live
    in_->slots.reserve(1024);
    detail::g_handleSlots = in_->slots.data();
    detail::g_handleSlotCount = static_cast<std::uint32_t>(in_->slots.size());
    // Room for a scene's worth of bookkeeping up front, so that the first
    // event of a kind in the middle of a level does not grow a list.
    in_->updateList.reserve(1024);
    in_->pendingStart.reserve(256);
    in_->pendingStartWalk.reserve(256);
    in_->destroyQueue.reserve(64);
    in_->graveyard.reserve(64);
    in_->sequences.reserve(256);
    in_->freeSequences.reserve(256);
    in_->sequenceNames.reserve(256);
    in_->delayedCalls.reserve(64);
    in_->nameChunks.push_back(std::make_unique<char[]>(Internals::kNameChunk));
    in_->sequences.push_back({});  // record 0 is never used
    in_->physicsWorld = std::make_unique<physics::PhysicsWorld>();
    in_->physicsSystem = std::make_unique<PhysicsSystem>(*in_->physicsWorld);
}

void Engine::shutdown() {
    // Tear the world down with the usual hooks, so behaviours release what
    // they hold and store what they must. Scene requests made by those hooks
    // have nowhere to go and are dropped.
    in_->shuttingDown = true;
    std::vector<SceneObject*> roots;
    for (SceneObject* o : objects_)
        if (!o->parent()) roots.push_back(o);
    for (SceneObject* o : roots) World::destroy(*o);
    destroyQueued();
    for (Behaviour* b : in_->graveyard) delete b;
    in_->graveyard.clear();
    in_->pendingLoad.reset();
    // No flush comes after this one, so a failure is told as lost progress.
    if (auto* file = dynamic_cast<FilePreferenceStore*>(&preferences())) file->flushAtExit();
    else preferences().flush();
}

Engine::~Engine() {
    shutdown();
    in_->physicsSystem.reset();
    in_->physicsWorld.reset();
    destroySequencePool();
    detail::g_handleSlots = nullptr;
    detail::g_handleSlotCount = 0;
    g_current = nullptr;
}

Engine& Engine::current() {
    assert(g_current);
    return *g_current;
}
bool Engine::hasCurrent() { return g_current != nullptr; }

PreferenceStore& Engine::preferences() { return in_->prefs ? *in_->prefs : ::preferences(); }
void Engine::setPreferences(PreferenceStore* store) {
    in_->prefs = store;
    ::setPreferences(store);
}
physics::PhysicsWorld& Engine::physicsWorld() { return *in_->physicsWorld; }
PhysicsSystem& Engine::physicsSystem() { return *in_->physicsSystem; }

std::size_t Engine::liveObjectCount() const {
    return static_cast<std::size_t>(std::count_if(objects_.begin(), objects_.end(),
                                                  [](SceneObject* o) { return !o->destroyQueued(); }));
}

SceneObject& Engine::createObject(std::string_view name, bool activeSelf) {
    auto* o = new SceneObject();
    o->setName(name);
    A::activeSelf(*o) = activeSelf;
    A::inWorld(*o) = true;
    A::setType(*o, TypeSlot<SceneObject>::info);
    allocHandle(*o);
    objects_.push_back(o);
    return *o;
}

void Engine::activateRoots(const std::vector<SceneObject*>& objects) {
    for (SceneObject* o : objects) {
        if (o->parent() || !o->activeSelf() || o->activeInHierarchy() || o->destroyQueued()) continue;
        activateTree(*o);
    }
}

void Engine::setApplicationPaused(bool paused) {
    if (app_.paused == paused) return;
    app_.paused = paused;
    std::vector<Handle> targets;
    for (SceneObject* o : objects_)
        for (Behaviour* b : o->behaviours())
            if (b->isActiveAndEnabled()) targets.push_back(b->handle());
    for (Handle h : targets)
        if (auto* b = dynamic_cast<Behaviour*>(detail::resolve(h)))
            guardedStep(b, [&] { A::onApplicationPause(*b, paused); });
}

}  // namespace engine

// ---- The platform's layers over the game ----------------------------------------

using engine::Engine;

void ScreenOverlays::add(ScreenOverlay& overlay) {
    auto& layers = Engine::current().internals().overlays;
    if (std::find(layers.begin(), layers.end(), &overlay) == layers.end()) layers.push_back(&overlay);
}

void ScreenOverlays::remove(ScreenOverlay& overlay) {
    if (!Engine::hasCurrent()) return;
    std::erase(Engine::current().internals().overlays, &overlay);
}

bool ScreenOverlays::coverGame() {
    if (!Engine::hasCurrent()) return false;
    for (const ScreenOverlay* o : Engine::current().internals().overlays)
        if (o->coversGame()) return true;
    return false;
}

bool ScreenOverlays::takePress(Vec2 pixel) {
    const auto& layers = Engine::current().internals().overlays;
    for (auto o = layers.rbegin(); o != layers.rend(); ++o)
        if ((*o)->takePress(pixel)) return true;
    return false;
}

namespace engine {

// ---- The frame --------------------------------------------------------------
//
// The order of a frame, and what each step promises, is docs/frame.md; the
// numbered comments below are its steps.
void Engine::frame(float realDelta) {
    Internals& in = *in_;
    Clock& c = clock_;
    ++c.frame;
    c.unscaledDeltaTime = realDelta;
    c.deltaTime = realDelta * c.timeScale;
    c.time += c.deltaTime;
    c.realTime += realDelta;

    // 1. Then the platform services' layers: what their services deliver
    // arrives here, on the frame loop. A layer registered by a pump waits a frame.
    for (std::size_t i = 0, layers = in.overlays.size(); i < layers && i < in.overlays.size(); ++i)
        in.overlays[i]->pump();

    // 2. First-frame hooks.
    in.pendingStartWalk.swap(in.pendingStart);
    in.pendingStart.clear();
    for (Handle h : in.pendingStartWalk) {
        auto* b = static_cast<Behaviour*>(detail::resolve(h));
        if (!b) continue;
        A::startQueued(*b) = false;
        if (A::started(*b) || !b->isActiveAndEnabled()) continue;
        A::started(*b) = true;
        guardedStep(b, [&] { A::start(*b); });
        if (b->isActiveAndEnabled() && !A::skipUpdate(*b) && A::updateSlot(*b) == ~0u) {
            A::updateSlot(*b) = static_cast<std::uint32_t>(in.updateList.size());
            in.updateList.push_back(b);
        }
    }
    in.pendingStartWalk.clear();

    // 3. Physics.
    if (c.deltaTime > 0) {
        c.fixedAccumulator += c.deltaTime;
        // Guard against a spiral after a long hitch: at most 8 steps a frame.
        int steps = 0;
        while (c.fixedAccumulator + 1e-9 >= c.fixedDeltaTime && steps < 8) {
            c.fixedAccumulator -= c.fixedDeltaTime;
            in.physicsSystem->step(c.fixedDeltaTime);
            ++steps;
        }
        if (steps == 8) c.fixedAccumulator = 0;
    }

    // 4. Every-frame hooks.
    const std::size_t n = in.updateList.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = in.updateList[i];
        if (!b) continue;
        Behaviour* previous = in.context;
        in.context = b;
        try {
            A::update(*b);
        } catch (...) {
            reportCurrentException(b, std::current_exception());
        }
        in.context = previous;
        if (A::skipUpdate(*b) && A::updateSlot(*b) == i) {
            in.updateList[i] = nullptr;
            A::updateSlot(*b) = ~0u;
            in.updateListDirty = true;
        }
    }

    // 5, 6. Sequences and delayed calls.
    runSequences(*this, false);
    runDelayedCalls(*this);
    runSequences(*this, true);

    // 7. Destruction.
    destroyQueued();

    // 8. Scene switch.
    switchSceneIfDue();

    if (in.updateListDirty) {
        std::size_t w = 0;
        for (Behaviour* b : in.updateList) {
            if (!b) continue;
            A::updateSlot(*b) = static_cast<std::uint32_t>(w);
            in.updateList[w++] = b;
        }
        in.updateList.resize(w);
        in.updateListDirty = false;
    }
    for (Behaviour* b : in.graveyard) delete b;
    in.graveyard.clear();
    input_.endFrame();
}

void Engine::destroyQueued() {
    Internals& in = *in_;
    if (in.destroyQueue.empty()) return;
    // Hooks may queue more destruction; keep going until the queue is empty.
    while (!in.destroyQueue.empty()) {
        std::vector<SceneObject*> batch;
        batch.swap(in.destroyQueue);
        for (SceneObject* root : batch) {
            if (!A::inWorld(*root)) continue;  // already gone with an ancestor
            if (root->activeInHierarchy()) deactivateTree(*root);
            // Collect the subtree, parents before children.
            std::vector<SceneObject*> subtree{root};
            for (std::size_t i = 0; i < subtree.size(); ++i)
                for (SceneObject* ch : subtree[i]->children()) subtree.push_back(ch);
            for (SceneObject* o : subtree) {
                auto& bs = A::behaviours(*o);
                for (Behaviour* b : bs) {
                    if (A::removed(*b)) continue;
                    if (A::awoken(*b)) guardedStep(b, [&] { A::onDestroy(*b); });
                }
            }
            if (SceneObject* p = root->parent()) {
                auto& siblings = A::children(*p);
                siblings.erase(std::find(siblings.begin(), siblings.end(), root));
                A::parent(*root) = nullptr;
            }
            for (SceneObject* o : subtree) {
                for (Behaviour* b : A::behaviours(*o)) {
                    if (A::removed(*b)) continue;
                    stopSequencesOf(*b);
                    if (A::updateSlot(*b) != ~0u) {
                        in.updateList[A::updateSlot(*b)] = nullptr;
                        A::updateSlot(*b) = ~0u;
                        in.updateListDirty = true;
                    }
                    A::removed(*b) = true;
                    freeHandle(*b);
                    in.graveyard.push_back(b);
                }
                A::behaviours(*o).clear();
                A::children(*o).clear();
                A::inWorld(*o) = false;
                freeHandle(*o);
            }
            for (SceneObject* o : subtree) A::parent(*o) = nullptr;
        }
        // Drop dead objects from the world list, keeping order.
        std::erase_if(objects_, [](SceneObject* o) {
            if (A::inWorld(*o)) return false;
            delete o;
            return true;
        });
    }
}

}  // namespace engine
