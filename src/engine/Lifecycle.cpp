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

// Object by object, parent before children; each behaviour gets awake (once in
// its life) and then onEnable. A hook that switches the object off ends the
// walk for that object: its remaining behaviours and its children are created
// when it is switched on again.
void activateTree(SceneObject& o) {
    if (o.destroyQueued() && !A::inWorld(o)) return;
    A::activeInHierarchy(o) = true;
    auto& behaviours = A::behaviours(o);
    for (std::size_t i = 0; i < behaviours.size(); ++i) {
        Behaviour* b = behaviours[i];
        if (A::removed(*b)) continue;
        if (!A::awoken(*b)) {
            A::awoken(*b) = true;
            guardedStep(b, [&] { A::awake(*b); });
        }
        if (!o.activeInHierarchy()) return;
        if (A::enabled(*b) && !A::removed(*b)) enableBehaviour(*b);
        if (!o.activeInHierarchy()) return;
    }
    // Children as they stand now; a child added by a hook above is included.
    for (std::size_t i = 0; i < A::children(o).size(); ++i) {
        SceneObject* ch = A::children(o)[i];
        if (!o.activeInHierarchy()) return;
        if (ch->activeSelf() && !ch->activeInHierarchy()) activateTree(*ch);
    }
}

// onDisable for every live behaviour of the subtree, parent first; their
// sequences end with them.
void deactivateTree(SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    A::activeInHierarchy(o) = false;
    for (std::size_t i = 0; i < A::behaviours(o).size(); ++i) {
        Behaviour* b = A::behaviours(o)[i];
        disableBehaviour(*b);
        stopSequencesOf(*b);
    }
    for (std::size_t i = 0; i < A::children(o).size(); ++i) deactivateTree(*A::children(o)[i]);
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

Vec3 SceneObject::position() const {
    return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}
Quat SceneObject::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}
Vec3 SceneObject::lossyScale() const {
    return parent_ ? scale(parent_->lossyScale(), localScale_) : localScale_;
}
Vec3 SceneObject::transformPoint(Vec3 local) const { return position() + rotation() * scale(lossyScale(), local); }
Vec3 SceneObject::inverseTransformPoint(Vec3 world) const {
    Vec3 s = lossyScale();
    Vec3 v = rotation().inverse() * (world - position());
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
    for (SceneObject* p = newParent; p; p = p->parent_)
        if (p == this) {
            Log::error("cannot make \"" + path() + "\" a child of its own descendant");
            return;
        }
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

std::string SceneObject::path() const {
    std::string p = name_;
    for (SceneObject* a = parent_; a; a = a->parent_) p = a->name_ + "/" + p;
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
