// Full-body IK for the doctor's hands. The rig names its two hand objects;
// each hand has an effector with a target, a position weight and a rotation
// weight (0 to 1). Every frame the solver puts each hand at the blend of its
// rest pose and its effector's target: weight 0 leaves the hand at rest,
// 1 puts it on the target, 0.5 halfway. Position and rotation blend apart.
//
// The rest pose is the hand's pose under its parent when the solver wakes,
// so a rest hand moves along with the body that carries it. The headless
// model places the hand objects themselves, so a test or the renderer reads
// the solved hand from the hand object's transform.
#pragma once

#include "platform/Reflect.h"

struct IKEffector {
    float positionWeight = 0;
    float rotationWeight = 0;
    // Not first: a fault on it is told by its address, which would
    // otherwise be the whole effector's.
    Ref<SceneObject> target;

    static void reflect(Reflect<IKEffector>& r);
};

class FullBodyIK : public Behaviour {
public:
    Ref<SceneObject> leftHand;  // the rig's hand objects
    Ref<SceneObject> rightHand;
    IKEffector leftHandEffector;
    IKEffector rightHandEffector;

    // Places both hands now; the every-frame hook calls it too. A hand whose
    // weights are both 0 goes back to rest, and needs no target.
    void solve();

    static void reflect(Reflect<FullBodyIK>& r);

protected:
    void awake() override;
    void update() override;

private:
    struct Rest {
        Vec3 position{};
        Quat rotation{};
        bool captured = false;
    };
    void solveHand(Ref<SceneObject>& hand, IKEffector& effector, Rest& rest);

    Rest leftRest_;
    Rest rightRest_;
};
