// Face and eye animation of the scenarios' characters, through the blend
// shapes of the skinned mesh on the behaviour's own object: shape 0 is the
// eyeball (EyeBallBlendScript) or the eyelids (FaceBlendSHapHandeler), shape 1
// the face expression. Scenario events start, stop and reset them.
//
// While running, the weight grows by its own value times the frame time each
// frame, so it grows by a factor of 1 + dt per frame; the animation stops
// after the frame on which it reaches 100, and that frame's weight is set
// too, so the last weight may pass 100. A start of 0 never moves; a negative
// start falls ever further and never stops by itself.
#pragma once

#include "platform/Blend.h"
#include "platform/Reflect.h"

class EyeBallBlendScript : public Behaviour {
public:
    void BlendEyeBalls(float value);  // starts (or restarts) from `value`
    void RestEyes();                  // stops, and sets shape 0 to 0

    bool isRunning() const { return isEyeBallBlending; }
    float blendValue() const { return eyeBlendValue; }

    static void reflect(Reflect<EyeBallBlendScript>& r);

protected:
    void update() override;

private:
    bool isEyeBallBlending = false;
    float eyeBlendValue = 0;  // the weight, which is also its own growth rate
    Ref<SkinnedMeshRenderer> skinnedMesh;
};

class FaceBlendSHapHandeler : public Behaviour {
public:
    void EyeBlendingDown(float value);  // starts (or restarts) from `value`
    void EyeBlendingUp(float value);    // starts (or restarts) from -`value`
    void EyeBlendingStop();             // stops; the weight stays where it is
    void RestEyes();                    // stops, and sets shape 0 to 0
    // Sets the expression, shape 1, at once; the eyelids go on as they were.
    void FaceBlendShapControl(float faceWeight);

    bool isRunning() const { return isEyesClose; }
    float blendValue() const { return eyeBlendValue; }

    static void reflect(Reflect<FaceBlendSHapHandeler>& r);

protected:
    void update() override;

private:
    bool isEyesClose = false;
    float eyeBlendValue = 0;
    Ref<SkinnedMeshRenderer> skinnedMesh;
};
