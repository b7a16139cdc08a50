// The doctor's hands: HandAnimatorManager picks the hands' animation state
// from the touch layer's keys and shows the objects of that state; StateIK
// pulls the hands onto their targets while it is enabled.
#pragma once

#include "platform/Animation.h"
#include "platform/IK.h"
#include "platform/Reflect.h"

struct StateModel {
    int stateNumber = 0;
    Ref<SceneObject> go;  // shown in that state

    static void reflect(Reflect<StateModel>& r);
};

// Keys: back quote is state 0, 1..9 are 1..9, 0 is 10, I is 100; the first
// of them down this frame wins. Pointer buttons 0 and 1 held drive the
// animation's "Action" and "Hold".
//
// Applying a state walks the models in order: the object of the chosen state
// is switched on when it is off, and every other object that is on, the
// chosen state's included, is switched off. A state only changes on a new
// number, so this matters when two models share a number or an object.
class HandAnimatorManager : public Behaviour {
public:
    List<StateModel> stateModels;
    int currentState = 100;
    int lastState = -1;

    // Sets the animation's "State" alone: the field and the shown objects
    // stay as they are.
    void currentstate(int state);

    static void reflect(Reflect<HandAnimatorManager>& r);

protected:
    void start() override;
    void update() override;

private:
    void applyState(int state);

    Ref<Animator> handAnimator;  // the one on this object, from the first frame
};

// While enabled, the hands follow leftHand and rightHand (either may be
// absent) with the chosen weights at 1; disabled, those weights go to 0 and
// the targets stay bound.
class StateIK : public Behaviour {
public:
    Ref<SceneObject> leftHand;
    Ref<SceneObject> rightHand;
    bool effectPosition = false;
    bool effectRotation = false;
    Ref<FullBodyIK> bodyIK;

    void SetEffector(bool state);

    static void reflect(Reflect<StateIK>& r);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    int weight = 0;
};
