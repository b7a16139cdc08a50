// Object utilities: snapping, re-parenting, the rag-doll switch and collider
// generation.
#include "player/ObjectUtilities.h"

#include <string>
#include <vector>

#include "platform/Log.h"

namespace {
// Every object of the subtree under `root`, `root` first.
std::vector<SceneObject*> subtreeOf(SceneObject& root) {
    std::vector<SceneObject*> out{&root};
    for (std::size_t i = 0; i < out.size(); ++i)
        for (SceneObject* c : out[i]->children()) out.push_back(c);
    return out;
}
}  // namespace

// ---- Snapping and parents -------------------------------------------------------

void PositionRotationSet::SetPositionAndRotation(Ref<SceneObject> t) {
    // A body still moving would carry on from the mark.
    if (Ref<Rigidbody> body = getComponent<Rigidbody>()) body->setVelocity(Vec3::zero());
    object().setPositionAndRotation(t->position(), t->rotation());
}

void PositionRotationSet::UnParent() { object().setParent(nullptr, true); }

void PositionRotationSet::reflect(Reflect<PositionRotationSet>& r) {
    r.op("SetPositionAndRotation", &PositionRotationSet::SetPositionAndRotation)
        .op("UnParent", &PositionRotationSet::UnParent);
}

void Parent::NoParent() { object().setParent(nullptr, true); }

void Parent::MyParent(Ref<SceneObject> ParentTrasform) { object().setParent(&*ParentTrasform, true); }

void Parent::reflect(Reflect<Parent>& r) { r.op("NoParent", &Parent::NoParent).op("MyParent", &Parent::MyParent); }

void MakeChild::onTriggerEnter(Collider& other) {
    SceneObject& lever = other.object();
    if (!lever.compareTag("lever")) return;
    SceneObject* parent = object().parent();
    if (!parent)
        throw SceneFault{SceneFault::Kind::Missing, nullptr,
                         "\"" + object().path() + "\" has no parent to find the lever holder in"};
    lever.setParent(&parent->child(1), true);
    Run.invoke();
}

void MakeChild::reflect(Reflect<MakeChild>& r) { r.field("Run", &MakeChild::Run); }

// ---- Rag-doll ---------------------------------------------------------------------

void GenerateRigidbody::awake() {
    // The limbs only: a body on this object itself is the patient as a whole
    // and is not part of the rag-doll. Limbs switched off now are included, so
    // they obey the switch when they come back.
    list.clear();
    for (SceneObject* o : subtreeOf(object())) {
        if (o == &object()) continue;
        for (Behaviour* b : o->behaviours())
            if (auto* body = dynamic_cast<Rigidbody*>(b)) list.emplace_back(body);
    }
    Log::info("GenerateRigidbodyOnAwake");
    setRigidBodyEnabled(true);
}

void GenerateRigidbody::setRigidBodyEnabled(bool state) {
    // Whole literals: handing a ragdoll to physics mid-level builds no string.
    Log::info(state ? "setRigidBodyEnabled======================True" : "setRigidBodyEnabled======================False");
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->setIsKinematic(state);
}

void GenerateRigidbody::reflect(Reflect<GenerateRigidbody>& r) {
    r.field("list", &GenerateRigidbody::list);
    r.op("setRigidBodyEnabled", &GenerateRigidbody::setRigidBodyEnabled);
}

void rigidBodayHandler::RigidBodayDisabler(bool setBool) {
    Ref<GenerateRigidbody> bodies = World::findFirst<GenerateRigidbody>();
    if (!bodies) throw SceneFault{SceneFault::Kind::Missing, nullptr, "no GenerateRigidbody in the scene"};
    bodies->setRigidBodyEnabled(setBool);
}

void rigidBodayHandler::reflect(Reflect<rigidBodayHandler>& r) {
    r.op("RigidBodayDisabler", &rigidBodayHandler::RigidBodayDisabler);
}

// ---- Colliders from meshes ----------------------------------------------------------

void GenerateCollider::GenerateChildColliders() {
    // Collected first: adding colliders must not disturb the walk.
    std::vector<Ref<MeshRenderer>> renderers;
    for (SceneObject* o : subtreeOf(object()))
        for (Behaviour* b : o->behaviours())
            if (auto* renderer = dynamic_cast<MeshRenderer*>(b); renderer && renderer->isActiveAndEnabled())
                renderers.emplace_back(renderer);
    for (const Ref<MeshRenderer>& renderer : renderers) {
        SceneObject& target = renderer->object();
        if (target.getComponent<Collider>()) continue;
        // The mesh is set before the collider joins the scene, so its body is
        // built from the renderer's mesh and not the default one.
        const std::string& mesh = renderer->mesh;
        target.addComponent<MeshCollider>([&](MeshCollider& c) { c.mesh = mesh; });
        Log::info("Add MeshCollider To Object Named " + target.name());
    }
    object().removeComponent(*this);
}

void GenerateCollider::RemoveChildColliders() {
    // One entry per active collider: an object holding two is visited twice
    // and so loses both, whichever of them are active.
    std::vector<Ref<SceneObject>> owners;
    for (SceneObject* o : subtreeOf(object()))
        for (Behaviour* b : o->behaviours())
            if (auto* collider = dynamic_cast<Collider*>(b); collider && collider->isActiveAndEnabled())
                owners.emplace_back(o);
    for (const Ref<SceneObject>& owner : owners) {
        Ref<Collider> first = owner->getComponent<Collider>();
        owner->removeComponent(*first);
    }
    object().removeComponent(*this);
}

void GenerateCollider::reflect(Reflect<GenerateCollider>& r) {
    r.op("GenerateChildColliders", &GenerateCollider::GenerateChildColliders)
        .op("RemoveChildColliders", &GenerateCollider::RemoveChildColliders);
}
