// The eyeball and eyelid animations and the face expression.
#include "surgery/FaceBlend.h"

#include "platform/Time.h"

namespace {

// The mesh on the behaviour's own object, found on first use and kept. An
// object without one is a scene fault of the step that needed it.
SkinnedMeshRenderer& meshOf(const Behaviour& self, Ref<SkinnedMeshRenderer>& cached) {
    if (!cached) cached = self.getComponent<SkinnedMeshRenderer>();
    if (!cached) throw SceneFault{SceneFault::Kind::Missing, nullptr, "no SkinnedMeshRenderer on its own object"};
    return *cached;
}

// One frame of a running animation. The weight and the stop are worked out
// before the mesh is touched, so a missing mesh leaves the animation's course
// as it would be with one.
void advance(bool& running, float& value) {
    value = value + Time::deltaTime() * value;
    if (value >= 100) running = false;
}

}  // namespace

// ---- EyeBallBlendScript ------------------------------------------------------------

void EyeBallBlendScript::BlendEyeBalls(float value) {
    eyeBlendValue = value;
    isEyeBallBlending = true;
}

void EyeBallBlendScript::RestEyes() {
    isEyeBallBlending = false;
    meshOf(*this, skinnedMesh).setBlendShapeWeight(0, 0);
}

void EyeBallBlendScript::update() {
    if (!isEyeBallBlending) return;
    advance(isEyeBallBlending, eyeBlendValue);
    meshOf(*this, skinnedMesh).setBlendShapeWeight(0, eyeBlendValue);
}

void EyeBallBlendScript::reflect(Reflect<EyeBallBlendScript>& r) {
    r.op("BlendEyeBalls", &EyeBallBlendScript::BlendEyeBalls).op("RestEyes", &EyeBallBlendScript::RestEyes);
}

// ---- FaceBlendSHapHandeler ---------------------------------------------------------

void FaceBlendSHapHandeler::EyeBlendingDown(float value) {
    eyeBlendValue = value;
    isEyesClose = true;
}

void FaceBlendSHapHandeler::EyeBlendingUp(float value) {
    eyeBlendValue = -value;
    isEyesClose = true;
}

void FaceBlendSHapHandeler::EyeBlendingStop() { isEyesClose = false; }

void FaceBlendSHapHandeler::RestEyes() {
    isEyesClose = false;
    meshOf(*this, skinnedMesh).setBlendShapeWeight(0, 0);
}

void FaceBlendSHapHandeler::FaceBlendShapControl(float faceWeight) {
    meshOf(*this, skinnedMesh).setBlendShapeWeight(1, faceWeight);
}

void FaceBlendSHapHandeler::update() {
    if (!isEyesClose) return;
    advance(isEyesClose, eyeBlendValue);
    meshOf(*this, skinnedMesh).setBlendShapeWeight(0, eyeBlendValue);
}

void FaceBlendSHapHandeler::reflect(Reflect<FaceBlendSHapHandeler>& r) {
    r.op("EyeBlendingDown", &FaceBlendSHapHandeler::EyeBlendingDown)
        .op("EyeBlendingUp", &FaceBlendSHapHandeler::EyeBlendingUp)
        .op("EyeBlendingStop", &FaceBlendSHapHandeler::EyeBlendingStop)
        .op("RestEyes", &FaceBlendSHapHandeler::RestEyes)
        .op("FaceBlendShapControl", &FaceBlendSHapHandeler::FaceBlendShapControl);
}
