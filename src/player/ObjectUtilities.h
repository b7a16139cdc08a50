// Utilities on scene objects used across the operating theatre: snapping an
// object onto a mark, re-parenting, the patient's rag-doll bodies, colliders
// made from what is drawn, and a few behaviours kept only for scene data.
#pragma once

#include "platform/Physics.h"
#include "platform/Reflect.h"

// Snaps its object onto another (a tool back onto its tray slot).
class PositionRotationSet : public Behaviour {
public:
    void SetPositionAndRotation(Ref<SceneObject> t);
    void UnParent();

    static void reflect(Reflect<PositionRotationSet>& r);
};

// Moves its object in the hierarchy, keeping where it is in the world.
class Parent : public Behaviour {
public:
    void NoParent();
    void MyParent(Ref<SceneObject> ParentTrasform);

    static void reflect(Reflect<Parent>& r);
};

// A socket: a lever that enters it is taken over by the sibling holder (the
// second child of this object's parent) and Run fires.
class MakeChild : public Behaviour {
public:
    SceneEvent Run;

    static void reflect(Reflect<MakeChild>& r);

protected:
    void onTriggerEnter(Collider& other) override;
};

// The rag-doll bodies under an object (the patient's limbs): held by the
// animation (kinematic) or left to physics.
class GenerateRigidbody : public Behaviour {
public:
    List<Ref<Rigidbody>> list;

    // true: the bodies follow the animation (kinematic); false: they fall.
    void setRigidBodyEnabled(bool state);

    static void reflect(Reflect<GenerateRigidbody>& r);

protected:
    void awake() override;
};

// Switches the scene's rag-doll from scene data.
class rigidBodayHandler : public Behaviour {
public:
    void RigidBodayDisabler(bool setBool);

    static void reflect(Reflect<rigidBodayHandler>& r);
};

// One-shot helpers that give everything drawn under an object a collider (so
// the player can touch it), or take the colliders away; the helper removes
// itself when done.
class GenerateCollider : public Behaviour {
public:
    void GenerateChildColliders();
    void RemoveChildColliders();

    static void reflect(Reflect<GenerateCollider>& r);
};

// Marks static meshes to be drawn as one batch. Batching is the desktop
// renderer's business; the engine has none yet, so on enable this does
// nothing at all and is kept so scenes that carry it still load.
class CombineMesh : public Behaviour {
public:
    static void reflect(Reflect<CombineMesh>&) {}
};

// Kept so scenes that carry it still load; it has no behaviour of its own.
class PEDestoryTimed : public Behaviour {
public:
    static void reflect(Reflect<PEDestoryTimed>&) {}
};
