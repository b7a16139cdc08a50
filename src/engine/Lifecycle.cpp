// Scene objects and behaviours: activation, the transform, attaching and
// removing behaviours, and the walks that run the lifecycle hooks.
#include <algorithm>

#include "engine/Internals.h"
#include "platform/Log.h"

namespace engine {
namespace {
using A = EngineAccess;

void queueStart(Behaviour& b) {
    if (A::started(b) || A::startQueued(b)) return;
    A::startQueued(b) = true;
    Engine::current().internals().pendingStart.push_back(b.handle());
}

void addToUpdateList(Behaviour& b) {
    Engine::Internals& in = Engine::current().internals();
    if (!A::started(b) || A::skipUpdate(b) || A::updateSlot(b) != ~0u) return;
    A::updateSlot(b) = static_cast<std::uint32_t>(in.updateList.size());
    in.updateList.push_back(&b);
}

void removeFromUpdateList(Behaviour& b) {
    Engine::Internals& in = Engine::current().internals();
    if (A::updateSlot(b) == ~0u) return;
    in.updateList[A::updateSlot(b)] = nullptr;
    A::updateSlot(b) = ~0u;
    in.updateListDirty = true;
}
}  // namespace

void enableBehaviour(Behaviour& b) {
    if (A::live(b) || A::removed(b)) return;
    A::live(b) = true;
    guardedStep(&b, [&] { A::onEnable(b); });
    if (!A::live(b)) return;  // switched itself off again
    queueStart(b);
    addToUpdateList(b);
}

void disableBehaviour(Behaviour& b) {
    if (!A::live(b)) return;
    A::live(b) = false;
    removeFromUpdateList(b);
    guardedStep(&b, [&] { A::onDisable(b); });
}

namespace {
// Awake (once in its life) and then onEnable for each behaviour of `o`; false
// when a hook switched the object off, which ends the walk there.
bool activateOwn(SceneObject& o) {
    A::activeInHierarchy(o) = true;
    auto& behaviours = A::behaviours(o);
    for (std::size_t i = 0; i < behaviours.size(); ++i) {
        Behaviour* b = behaviours[i];
        if (A::removed(*b)) continue;
        if (!A::awoken(*b)) {
            A::awoken(*b) = true;
            guardedStep(b, [&] { A::awake(*b); });
        }
        if (!o.activeInHierarchy()) return false;
        if (A::enabled(*b) && !A::removed(*b)) enableBehaviour(*b);
        if (!o.activeInHierarchy()) return false;
    }
    return true;
}

void deactivateOwn(SceneObject& o) {
    A::activeInHierarchy(o) = false;
    for (std::size_t i = 0; i < A::behaviours(o).size(); ++i) {
        Behaviour* b = A::behaviours(o)[i];
        disableBehaviour(*b);
        stopSequencesOf(*b);
    }
}

// A scratch stack for one walk. Hooks run inside a walk and may start
// another, so each nesting level has its own; the stack is reached by index
// because a nested walk may grow the list of stacks.
class WalkStack {
public:
    WalkStack() : in_(Engine::current().internals()), level_(in_.walkDepth++) {
        if (in_.walkStacks.size() <= level_) in_.walkStacks.emplace_back();
        steps().clear();
    }
    ~WalkStack() { --in_.walkDepth; }
    WalkStack(const WalkStack&) = delete;
    WalkStack& operator=(const WalkStack&) = delete;
    std::vector<WalkStep>& steps() { return in_.walkStacks[level_]; }

private:
    Engine::Internals& in_;
    std::size_t level_;
};
}  // namespace

// Object by object, parent before children, depth first without recursion
// (a scene may nest objects far deeper than the call stack allows). A hook
// that switches an object off ends the walk for that object: its remaining
// behaviours and its children are created when it is switched on again.
// Children are visited as they stand when their turn comes, so a child added
// by a hook above is included.
void activateTree(SceneObject& root) {
    if (root.destroyQueued() && !A::inWorld(root)) return;
    ++Engine::current().happenings().activations;
    if (!activateOwn(root)) return;
    if (A::children(root).empty()) return;
    WalkStack stack;
    stack.steps().push_back({&root, 0});
    while (!stack.steps().empty()) {
        WalkStep& top = stack.steps().back();
        SceneObject& o = *top.object;
        if (!o.activeInHierarchy() || top.nextChild >= A::children(o).size()) {
            stack.steps().pop_back();
            continue;
        }
        SceneObject* ch = A::children(o)[top.nextChild++];
        if (!ch->activeSelf() || ch->activeInHierarchy()) continue;
        if (ch->destroyQueued() && !A::inWorld(*ch)) continue;
        if (activateOwn(*ch) && !A::children(*ch).empty()) stack.steps().push_back({ch, 0});
    }
}

// onDisable for every live behaviour of the subtree, parent first; their
// sequences end with them.
void deactivateTree(SceneObject& root) {
    if (!root.activeInHierarchy()) return;
    deactivateOwn(root);
    if (A::children(root).empty()) return;
    WalkStack stack;
    stack.steps().push_back({&root, 0});
    while (!stack.steps().empty()) {
        WalkStep& top = stack.steps().back();
        if (top.nextChild >= A::children(*top.object).size()) {
            stack.steps().pop_back();
            continue;
        }
        SceneObject* ch = A::children(*top.object)[top.nextChild++];
        if (!ch->activeInHierarchy()) continue;
        deactivateOwn(*ch);
        if (!A::children(*ch).empty()) stack.steps().push_back({ch, 0});
    }
}

void destroyBehaviourNow(Behaviour& b) {
    if (A::removed(b)) return;
    disableBehaviour(b);
    if (A::awoken(b)) guardedStep(&b, [&] { A::onDestroy(b); });
    stopSequencesOf(b);
    removeFromUpdateList(b);
    A::removed(b) = true;
    SceneObject* o = A::owner(b);
    auto& list = A::behaviours(*o);
    list.erase(std::find(list.begin(), list.end(), &b));
    freeHandle(b);
    Engine::current().internals().graveyard.push_back(&b);
}

}  // namespace engine


// ---- Behaviour ---------------------------------------------------------------

void Behaviour::update() { skipUpdate_ = true; }

void Behaviour::setEnabled(bool on) {
    if (enabled_ == on) return;
    engine::ReentryGuard guard(engine::ReentryFrame::Kind::SetEnabled, this);
    if (!guard.admitted()) return;
    enabled_ = on;
    if (removed_ || !owner_ || !owner_->activeInHierarchy()) return;
    if (on) {
        if (!awoken_) {
            awoken_ = true;
            engine::guardedStep(this, [&] { awake(); });
        }
        if (enabled_ && owner_->activeInHierarchy()) engine::enableBehaviour(*this);
    } else {
        engine::disableBehaviour(*this);
    }
}

// ---- SceneObject -------------------------------------------------------------

SceneObject::SceneObject() = default;

SceneObject::~SceneObject() {
    for (Behaviour* b : behaviours_) delete b;
}

void SceneObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    engine::ReentryGuard guard(engine::ReentryFrame::Kind::SetActive, this);
    if (!guard.admitted()) return;
    activeSelf_ = on;
    if (!inWorld_ || destroyQueued_) return;
    bool parentActive = !parent_ || parent_->activeInHierarchy();
    if (on && parentActive) engine::activateTree(*this);
    else if (!on) engine::deactivateTree(*this);
}

void SceneObject::markSurviveLoads() {
    // Only whole trees survive: mark the root.
    SceneObject* root = this;
    while (root->parent_) root = root->parent_;
    root->surviveLoads_ = true;
}

void SceneObject::setLocalPosition(Vec3 p) { localPosition_ = p; }
void SceneObject::setLocalRotation(Quat q) { localRotation_ = q; }
void SceneObject::setLocalScale(Vec3 s) { localScale_ = s; }

namespace {
// The world placement of `o`, composed from the root down exactly as a parent
// places a child, without recursion: the chain is gathered into a buffer kept
// between calls, so a deep tree neither overflows the stack nor allocates
// once the buffer has grown.
struct Placement {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};
Placement placementOf(const SceneObject& o) {
    static thread_local std::vector<const SceneObject*> chain;
    chain.clear();
    for (const SceneObject* a = &o; a; a = a->parent()) chain.push_back(a);
    const SceneObject& root = *chain.back();
    Placement p{root.localPosition(), root.localRotation(), root.localScale()};
    for (std::size_t i = chain.size() - 1; i-- > 0;) {
        const SceneObject& c = *chain[i];
        p.position = p.position + p.rotation * scale(p.scale, c.localPosition());
        p.rotation = p.rotation * c.localRotation();
        p.scale = scale(p.scale, c.localScale());
    }
    return p;
}
}  // namespace

Vec3 SceneObject::position() const { return parent_ ? placementOf(*this).position : localPosition_; }
Quat SceneObject::rotation() const { return parent_ ? placementOf(*this).rotation : localRotation_; }
Vec3 SceneObject::lossyScale() const { return parent_ ? placementOf(*this).scale : localScale_; }
Vec3 SceneObject::transformPoint(Vec3 local) const {
    Placement p = parent_ ? placementOf(*this) : Placement{localPosition_, localRotation_, localScale_};
    return p.position + p.rotation * scale(p.scale, local);
}
Vec3 SceneObject::inverseTransformPoint(Vec3 world) const {
    Placement p = parent_ ? placementOf(*this) : Placement{localPosition_, localRotation_, localScale_};
    Vec3 s = p.scale;
    Vec3 v = p.rotation.inverse() * (world - p.position);
    auto safe = [](float a, float b) { return b != 0 ? a / b : 0.f; };
    return {safe(v.x, s.x), safe(v.y, s.y), safe(v.z, s.z)};
}
void SceneObject::setPosition(Vec3 p) { localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p; }
void SceneObject::setRotation(Quat q) { localRotation_ = parent_ ? parent_->rotation().inverse() * q : q; }
void SceneObject::setPositionAndRotation(Vec3 p, Quat q) {
    setPosition(p);
    setRotation(q);
}

void SceneObject::setParent(SceneObject* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    // Only an object with children can have a descendant; skipping the walk
    // up otherwise keeps building a deep chain child by child linear.
    if (!children_.empty())
        for (SceneObject* p = newParent; p; p = p->parent_)
            if (p == this) {
                Log::error("cannot make \"" + path() + "\" a child of its own descendant");
                return;
            }
    engine::ReentryGuard guard(engine::ReentryFrame::Kind::SetParent, this);
    if (!guard.admitted()) return;
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    }
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::one();
        auto safe = [](float a, float b) { return b != 0 ? a / b : 0.f; };
        localScale_ = {safe(ws.x, ps.x), safe(ws.y, ps.y), safe(ws.z, ps.z)};
    }
    if (!inWorld_ || destroyQueued_) return;
    bool shouldBeActive = activeSelf_ && (!parent_ || parent_->activeInHierarchy());
    if (shouldBeActive && !activeInHierarchy_) engine::activateTree(*this);
    else if (!shouldBeActive && activeInHierarchy_) engine::deactivateTree(*this);
}

SceneObject& SceneObject::child(std::size_t index) const {
    if (index >= children_.size())
        throw SceneFault{SceneFault::Kind::IndexOutOfRange, nullptr,
                         "child index " + std::to_string(index) + " of \"" + path() + "\" (" +
                             std::to_string(children_.size()) + " children)"};
    return *children_[index];
}

SceneObject* SceneObject::findChild(std::string_view n) const {
    for (SceneObject* c : children_)
        if (c->name() == n) return c;
    return nullptr;
}

std::size_t SceneObject::siblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<std::size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

// Sized first and filled from the end, so a deep object costs one pass.
std::string SceneObject::path() const {
    std::size_t length = name_.size();
    for (const SceneObject* a = parent_; a; a = a->parent_) length += a->name_.size() + 1;
    std::string p(length, '/');
    std::size_t end = length;
    for (const SceneObject* a = this; a; a = a->parent_) {
        end -= a->name_.size();
        std::copy(a->name_.begin(), a->name_.end(), p.begin() + static_cast<std::ptrdiff_t>(end));
        if (end) --end;
    }
    return p;
}

Behaviour* SceneObject::findBehaviour(const TypeInfo* t) const {
    for (Behaviour* b : behaviours_)
        if (b->type() && b->type()->isA(t)) return b;
    return nullptr;
}

void SceneObject::attach(Behaviour* b, const TypeInfo* t) {
    EngineAccess::owner(*b) = this;
    EngineAccess::setType(*b, t);
    behaviours_.push_back(b);
    if (!handle() && inWorld_) engine::allocHandle(*this);
    engine::allocHandle(*b);
    // Added to a live object: it joins the lifecycle at once.
    if (inWorld_ && activeInHierarchy_ && !destroyQueued_) {
        EngineAccess::awoken(*b) = true;
        engine::guardedStep(b, [&] { EngineAccess::awake(*b); });
        if (activeInHierarchy_ && b->enabled()) engine::enableBehaviour(*b);
    }
}

void SceneObject::removeComponent(Behaviour& b) {
    if (EngineAccess::owner(b) != this) return;
    engine::destroyBehaviourNow(b);
}
