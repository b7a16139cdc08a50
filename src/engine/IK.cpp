// The headless hand solver: a weighted blend from each hand's rest pose to its
// effector's target, position and rotation apart.
#include "platform/IK.h"

#include <cmath>

namespace {

// Along the shorter arc; t in [0, 1].
Quat arcBlend(Quat a, Quat b, float t) {
    float d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    if (d < 0) {
        b = {-b.w, -b.x, -b.y, -b.z};
        d = -d;
    }
    float wa = 1 - t, wb = t;
    // Nearly equal rotations: the arc is a line and sin(angle) would be ~0.
    if (d < 0.9995f) {
        const float angle = std::acos(d);
        const float s = std::sin(angle);
        wa = std::sin((1 - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    Quat q{wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z};
    const float n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return n > 0 ? Quat{q.w / n, q.x / n, q.y / n, q.z / n} : b;
}

// Weights outside [0, 1] (or not numbers) would throw the hand past its
// target or leave it nowhere.
float weightOf(float w) { return std::isfinite(w) ? clamp01(w) : 0.f; }

}  // namespace

void IKEffector::reflect(Reflect<IKEffector>& r) {
    r.field("target", &IKEffector::target)
        .field("positionWeight", &IKEffector::positionWeight)
        .field("rotationWeight", &IKEffector::rotationWeight);
}

void FullBodyIK::awake() {
    if (SceneObject* h = leftHand.get()) leftRest_ = {h->localPosition(), h->localRotation(), true};
    if (SceneObject* h = rightHand.get()) rightRest_ = {h->localPosition(), h->localRotation(), true};
}

void FullBodyIK::update() { solve(); }

void FullBodyIK::solve() {
    solveHand(leftHand, leftHandEffector, leftRest_);
    solveHand(rightHand, rightHandEffector, rightRest_);
}

void FullBodyIK::solveHand(Ref<SceneObject>& handRef, IKEffector& effector, Rest& rest) {
    const float wp = weightOf(effector.positionWeight);
    const float wr = weightOf(effector.rotationWeight);
    // A rig without this hand has nothing to place while nothing pulls it.
    if (wp == 0 && wr == 0 && !handRef) return;
    SceneObject& hand = *handRef;
    if (!rest.captured) rest = {hand.localPosition(), hand.localRotation(), true};
    const SceneObject* parent = hand.parent();
    const Vec3 restPosition = parent ? parent->transformPoint(rest.position) : rest.position;
    const Quat restRotation = parent ? parent->rotation() * rest.rotation : rest.rotation;
    if (wp == 0 && wr == 0) {
        hand.setPositionAndRotation(restPosition, restRotation);
        return;
    }
    const SceneObject& target = *effector.target;
    hand.setPositionAndRotation(lerp(restPosition, target.position(), wp),
                                arcBlend(restRotation, target.rotation(), wr));
}

void FullBodyIK::reflect(Reflect<FullBodyIK>& r) {
    r.field("leftHand", &FullBodyIK::leftHand)
        .field("rightHand", &FullBodyIK::rightHand)
        .field("leftHandEffector", &FullBodyIK::leftHandEffector)
        .field("rightHandEffector", &FullBodyIK::rightHandEffector);
}
