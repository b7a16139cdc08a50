// The scissors: the cutting tool of the two operation controllers. The
// scissors object carries a trigger volume and is the tool the controller
// moves; touching a cut marker holds the tool and offers the cut through the
// marker's own action button. The cut itself is an animation frame of
// "Scissor Open": it spawns a copy of the particle template at the marker,
// shakes the camera, hides the marker and reports the cut to the controller.
//
// A cut acts on the marker touched last; two cuts after one contact hide that
// marker twice and report two cuts, each with its own particles and shake.
#pragma once

#include <string_view>

#include "platform/Animation.h"
#include "platform/CameraShake.h"
#include "platform/Physics.h"
#include "platform/Reflect.h"
#include "surgery/OperationHandlerScript.h"
#include "surgery/SyrgicalMovingTools.h"

// The scissors of the seven-organ operation handler; they also shake the
// camera on contact.
class NewScissor : public Behaviour {
public:
    Ref<OperationHandlerScript> operationHandlerScript;
    Ref<Animator> animator;          // the one on this object, taken on the first frame
    Ref<SceneObject> CurrentOther;   // the marker the next cut hides
    Ref<SceneObject> CutPartical;    // template; each cut spawns a copy at the marker
    Ref<ImpulseSource> impulseSource;

    // Marker names these scissors cut (exact, case-sensitive).
    static bool accepts(std::string_view markerName);

    void PlayScissorAnimation();
    // The organ number goes to the controller unchanged.
    void CutOtherVain(int currntOrganNo);

    static void reflect(Reflect<NewScissor>& r);

protected:
    void start() override;
    void onTriggerEnter(Collider& other) override;
};

// The scissors of the heart and liver controller: heart and liver markers
// only, and no shake on contact.
class Scissor : public Behaviour {
public:
    Ref<SyrgicalMovingTools> syrgicalMovingTools;
    Ref<Animator> animator;
    Ref<SceneObject> CurrentOther;
    Ref<SceneObject> CutPartical;
    Ref<ImpulseSource> impulseSource;

    static bool accepts(std::string_view markerName);

    void PlayScissorAnimation();
    void CutOtherVain();

    static void reflect(Reflect<Scissor>& r);

protected:
    void start() override;
    void onTriggerEnter(Collider& other) override;
};
