// Hand animation states and the hands' IK weights.
#include "surgery/Hands.h"

#include "platform/Input.h"
#include "platform/Log.h"

namespace {

// Drives the hands' animator from keys and pointer buttons, and separately sets the hand effectors
// of a body solver. Each frame update() turns a key into currentState; when that differs from
// lastState, it writes the animator's State and has applyState() switch the objects. StateIK
// shares nothing with this: enabling and disabling it run SetEffector() with weight 1 or 0.
struct KeyState {
    KeyCode key;
    int state;
};
// In the order they are tested: the first key down this frame wins.
constexpr KeyState kStateKeys[] = {
    {KeyCode::BackQuote, 0}, {KeyCode::Alpha1, 1}, {KeyCode::Alpha2, 2},  {KeyCode::Alpha3, 3},
    {KeyCode::Alpha4, 4},    {KeyCode::Alpha5, 5}, {KeyCode::Alpha6, 6},  {KeyCode::Alpha7, 7},
    {KeyCode::Alpha8, 8},    {KeyCode::Alpha9, 9}, {KeyCode::Alpha0, 10}, {KeyCode::I, 100},
};

}  // namespace

// ---- HandAnimatorManager -------------------------------------------------------------

void StateModel::reflect(Reflect<StateModel>& r) {
    r.field("stateNumber", &StateModel::stateNumber).field("go", &StateModel::go);
}

void HandAnimatorManager::start() { handAnimator = getComponent<Animator>(); }

void HandAnimatorManager::update() {
    for (const KeyState& k : kStateKeys)
        if (TouchInput::getKeyDown(k.key)) {
            currentState = k.state;
            break;
        }
    // With the defaults, 100 against -1, the first frame already applies a state without any key.
    // lastState is stored before the work, so a fault below does not make the next frame try the
    // same change again.
    if (currentState != lastState) {
        lastState = currentState;
        Log::info("----------------");
        handAnimator->setInteger("State", currentState);
        applyState(currentState);
    }
    // Sent every frame, not just on a change, so a released button reaches the animator at the
    // next update.
    handAnimator->setBool("Action", TouchInput::getMouseButton(0));
    handAnimator->setBool("Hold", TouchInput::getMouseButton(1));
}

void HandAnimatorManager::applyState(int state) {
    for (StateModel& m : stateModels) {
        SceneObject& go = *m.go;
        if (m.stateNumber == state && !go.activeSelf())
            go.setActive(true);
        else if (go.activeSelf())
            go.setActive(false);
    }
}

// update() does not undo this, because currentState still equals lastState. After currentstate(5)
// in state 2, key 2 changes nothing and the animator stays at 5 until another state's key is
// pressed.
void HandAnimatorManager::currentstate(int state) { handAnimator->setInteger("State", state); }

void HandAnimatorManager::reflect(Reflect<HandAnimatorManager>& r) {
    r.field("stateModels", &HandAnimatorManager::stateModels)
        .field("currentState", &HandAnimatorManager::currentState)
        .field("lastState", &HandAnimatorManager::lastState);
    r.op("currentstate", &HandAnimatorManager::currentstate);
}

// ---- StateIK ------------------------------------------------------------------------

void StateIK::onEnable() { SetEffector(true); }

void StateIK::onDisable() {
    // A solver already gone (the scene is closing) has no weights left to
    // take out; its absence was reported when the hands were bound.
    if (bodyIK) SetEffector(false);
}

void StateIK::SetEffector(bool state) {
    weight = state ? 1 : 0;
    FullBodyIK& ik = *bodyIK;
    // An absent hand leaves its effector untouched. The two flags are read on each call, so a flag
    // cleared while its weight is 1 leaves that weight at 1 on disabling.
    const auto bind = [this](const Ref<SceneObject>& target, IKEffector& effector) {
        if (!target) return;
        effector.target = target;
        if (effectPosition) effector.positionWeight = static_cast<float>(weight);
        if (effectRotation) effector.rotationWeight = static_cast<float>(weight);
    };
    bind(leftHand, ik.leftHandEffector);
    bind(rightHand, ik.rightHandEffector);
}

void StateIK::reflect(Reflect<StateIK>& r) {
    r.field("leftHand", &StateIK::leftHand)
        .field("rightHand", &StateIK::rightHand)
        .field("effectPosition", &StateIK::effectPosition)
        .field("effectRotation", &StateIK::effectRotation)
        .field("bodyIK", &StateIK::bodyIK);
    r.op("SetEffector", &StateIK::SetEffector);
}
