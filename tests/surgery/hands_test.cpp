// The hands: states chosen from the touch keys and the objects each shows,
// the animation's parameters, and the IK that pulls the hands onto their
// targets with the weights StateIK sets.
#include "surgery/Hands.h"

#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/RunnerSupport.h"
#include "engine/Engine.h"
#include "platform/Animation.h"
#include "platform/IK.h"

namespace {

// Hands with models for states 1, 4 and 100; `extra` adds fields to the
// manager, `startActive` lists the state objects switched on at load.
std::string handsScene(const std::string& extra = "", const std::vector<std::string>& startActive = {}) {
    auto active = [&](const std::string& id) {
        for (const auto& a : startActive)
            if (a == id) return "true";
        return "false";
    };
    // The extra fields go after stateModels inside the same record, so the comma is written only
    // when there is something to add; otherwise the JSON would not be valid.
    return R"({ "objects": [
  { "id": "hands", "name": "Hands", "components": { "Animator": {}, "HandAnimatorManager": {
      "stateModels": [ { "stateNumber": 1, "go": "#s1" }, { "stateNumber": 4, "go": "#s4" },
                       { "stateNumber": 100, "go": "#s100" } ])" +
           (extra.empty() ? "" : ", " + extra) + R"( } } },
  { "id": "s1", "name": "Knife", "active": )" +
           active("s1") + R"( },
  { "id": "s4", "name": "Spreader", "active": )" +
           active("s4") + R"( },
  { "id": "s100", "name": "Idle", "active": )" +
           active("s100") + R"( } ] })";
}

// Keys exist in two layers: touch.keys, which the hands listen to, and the device's own keys,
// which they ignore. A key stays down until a test clears it, and only the frame in which it goes
// down chooses a state.
class Hands : public EngineTest {
protected:
    HandAnimatorManager& manager() { return component<HandAnimatorManager>("Hands"); }
    Animator& animator() { return component<Animator>("Hands"); }
    bool shown(const char* name) { return object(name).activeSelf(); }
    void touchKey(KeyCode k, bool down) { e.input().touch.keys[static_cast<int>(k)] = down; }
    // Both layers are cleared, since a key left over from an earlier row would count as held and
    // would not go down again.
    void releaseKeys() {
        for (bool& k : e.input().touch.keys) k = false;
        for (bool& k : e.input().keys) k = false;
    }
};

TEST_F(Hands, TheStartStateIsAppliedOnTheFirstFrame) {
    ASSERT_TRUE(load(handsScene()));
    // Without a currentState in the scene text the start state is 100. The dashed line is logged
    // once per applied state, which lets the tests count applications.
    e.frame(kDt);
    EXPECT_EQ(manager().lastState, 100);
    EXPECT_EQ(animator().getInteger("State"), 100);
    EXPECT_TRUE(shown("Idle"));
    EXPECT_FALSE(shown("Knife"));
    EXPECT_FALSE(shown("Spreader"));
    EXPECT_EQ(count("----------------"), 1);
    frames(5);
    EXPECT_EQ(count("----------------"), 1) << "an unchanged state is not applied again";
}

TEST_F(Hands, TheFirstTouchKeyDownInOrderChoosesTheState) {
    struct Row {
        const char* what;
        std::vector<KeyCode> touch;
        std::vector<KeyCode> device;
        int state;
    };
    using K = KeyCode;
    // The order of the manager's checks decides, not the order in the row: 3 wins over 5, and back
    // quote wins over 2. States 0, 3, 9 and 10 have no model in this scene, yet they are still
    // taken.
    const Row rows[] = {
        {"3 and 5 together", {K::Alpha5, K::Alpha3}, {}, 3},
        {"back quote", {K::BackQuote}, {}, 0},
        {"back quote before the digits", {K::Alpha2, K::BackQuote}, {}, 0},
        {"9", {K::Alpha9}, {}, 9},
        {"0 is ten", {K::Alpha0}, {}, 10},
        {"0 and I", {K::I, K::Alpha0}, {}, 10},
        {"a key that chooses nothing", {K::A}, {}, 100},
        {"a device key is not a touch key", {}, {K::Alpha3}, 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(load(handsScene(R"("currentState": 100)")));
        releaseKeys();
        // This frame runs with the keys up and the state at 100, so that the keys set next go down
        // in the following frame.
        e.frame(kDt);
        for (K k : r.touch) touchKey(k, true);
        for (K k : r.device) e.input().keys[static_cast<int>(k)] = true;
        e.frame(kDt);
        EXPECT_EQ(manager().currentState, r.state);
        EXPECT_EQ(animator().getInteger("State"), r.state);
        // Held, the key is not down again; the state stays.
        e.frame(kDt);
        EXPECT_EQ(manager().currentState, r.state);
    }
}

TEST_F(Hands, PressingTheSameStateTwiceShowsItsObjectOnce) {
    ASSERT_TRUE(load(handsScene()));
    e.frame(kDt);
    touchKey(KeyCode::Alpha4, true);
    e.frame(kDt);
    EXPECT_TRUE(shown("Spreader"));
    EXPECT_FALSE(shown("Idle")) << "the start state's object goes";
    touchKey(KeyCode::Alpha4, false);
    e.frame(kDt);
    // Up for one frame and down again makes a second real press of the same key. Applying state 4
    // again would switch the Spreader off, because it is already on.
    touchKey(KeyCode::Alpha4, true);
    e.frame(kDt);
    EXPECT_TRUE(shown("Spreader")) << "the state did not change, so nothing was applied";
    EXPECT_EQ(count("----------------"), 2);
    touchKey(KeyCode::Alpha4, false);
    touchKey(KeyCode::Alpha1, true);
    e.frame(kDt);
    EXPECT_TRUE(shown("Knife"));
    EXPECT_FALSE(shown("Spreader"));
}

// Applying a state switches its object on only when it is off: one that is
// already on is switched off like every other.
TEST_F(Hands, AnAlreadyActiveStateObjectIsSwitchedOffWhenItsStateIsApplied) {
    struct Row {
        const char* what;
        std::vector<std::string> startActive;
        bool knife, spreader, idle;  // after the start state 4 is applied
    };
    // In the second row the Spreader is on when state 4 is applied in the first frame, so it goes
    // off with the rest and no object is left showing.
    const Row rows[] = {
        {"all off: the state's object comes on", {}, false, true, false},
        {"the state's object already on goes off", {"s4"}, false, false, false},
        {"others on go off", {"s1", "s100"}, false, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(load(handsScene(R"("currentState": 4)", r.startActive)));
        e.frame(kDt);
        EXPECT_EQ(shown("Knife"), r.knife);
        EXPECT_EQ(shown("Spreader"), r.spreader);
        EXPECT_EQ(shown("Idle"), r.idle);
    }
}

TEST_F(Hands, ActionAndHoldFollowTheTouchPointerButtonsHeld) {
    ASSERT_TRUE(load(handsScene()));
    e.frame(kDt);
    // Both device buttons stay held to the end of the test, so the later changes can come only
    // from the touch buttons: index 0 drives Action and index 1 drives Hold.
    e.input().mouse[0] = e.input().mouse[1] = true;
    e.frame(kDt);
    EXPECT_FALSE(animator().getBool("Action")) << "the device pointer is not the touch layer";
    EXPECT_FALSE(animator().getBool("Hold"));
    e.input().touch.mouse[0] = true;
    e.frame(kDt);
    EXPECT_TRUE(animator().getBool("Action"));
    EXPECT_FALSE(animator().getBool("Hold"));
    e.input().touch.mouse[1] = true;
    e.frame(kDt);
    EXPECT_TRUE(animator().getBool("Action")) << "held, not only pressed";
    EXPECT_TRUE(animator().getBool("Hold"));
    e.input().touch.mouse[0] = false;
    e.frame(kDt);
    EXPECT_FALSE(animator().getBool("Action"));
}

TEST_F(Hands, CurrentstateSetsTheAnimationParameterAlone) {
    ASSERT_TRUE(load(handsScene()));
    e.frame(kDt);
    callBound(manager(), "currentstate", [] {
        Value v;
        v.kind = Value::Kind::Int;
        v.i = 4;
        return v;
    }());
    EXPECT_EQ(animator().getInteger("State"), 4);
    // currentState and the state last applied are both still 100, so the manager sees no change in
    // this frame and leaves the 4 and the objects alone.
    e.frame(kDt);
    EXPECT_EQ(manager().currentState, 100);
    EXPECT_EQ(animator().getInteger("State"), 4) << "the unchanged state does not put 100 back";
    EXPECT_TRUE(shown("Idle"));
    EXPECT_FALSE(shown("Spreader"));
}

TEST_F(Hands, AMissingPartStopsTheStepWithOneLine) {
    struct Row {
        const char* what;
        std::string scene;
        const char* says;
    };
    std::string noAnimator = handsScene();
    // The 16 characters are the component together with its comma and space, so the record stays
    // valid JSON.
    noAnimator.replace(noAnimator.find(R"("Animator": {}, )"), 16, "");
    std::string noModel = handsScene();
    // With its quotes and # the text matches only the reference to the Spreader and not its id.
    // The start state is 100, so a fault at index 1 shows that applying a state also goes through
    // the models of other states.
    noModel.replace(noModel.find(R"("#s4")"), 5, "null");
    const Row rows[] = {
        {"no animation controller on the hands", noAnimator, "HandAnimatorManager on \"Hands\""},
        {"a state model without its object", noModel, "field \"stateModels[1].go\""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        errors.clear();
        ASSERT_TRUE(load(r.scene));
        // Ten frames run but one line is expected: the fault must not be reported again frame
        // after frame.
        frames(10);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(r.says), std::string::npos) << errors[0];
    }
}

// ---- IK --------------------------------------------------------------------------------

// A rig at `rig` with hands half a unit to each side, 1 up; targets 2 ahead,
// the left one turned 90 degrees to the right. `left` and `right` are the
// effector records.
std::string ikScene(const std::string& left, const std::string& right = "{}", const std::string& rig = "[0, 0, 0]",
                    const std::string& more = "") {
    // The hands are children of the rig, so their positions are relative to it; the targets have
    // no parent and stay where they are when the rig moves. The text in more continues the object
    // list and has to begin with a comma.
    return R"({ "objects": [
  { "id": "rig", "name": "Rig", "position": )" +
           rig + R"(, "components": { "FullBodyIK": {
      "leftHand": "#lh", "rightHand": "#rh", "leftHandEffector": )" +
           left + R"(, "rightHandEffector": )" + right +
           R"( } } },
  { "id": "lh", "name": "LeftHand", "parent": "rig", "position": [-0.5, 1, 0] },
  { "id": "rh", "name": "RightHand", "parent": "rig", "position": [0.5, 1, 0] },
  { "id": "lt", "name": "LeftTarget", "position": [-1.5, 1, 2], "rotation": [0, 90, 0] },
  { "id": "rt", "name": "RightTarget", "position": [1.5, 2, 2] })" +
           more + R"( ] })";
}

void expectNear(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

float yawOf(const SceneObject& o) {
    const Vec3 f = o.forward();
    // Forward along z gives 0 and along x gives 90, so a turn to the right counts as positive
    // degrees.
    return std::atan2(f.x, f.z) * 180.f / 3.14159265f;
}

TEST_F(Hands, TheSolverPlacesAHandAtTheWeightedBlendOfRestAndTarget) {
    struct Row {
        const char* what;
        float position, rotation;
        Vec3 at;
        float yaw;
    };
    // Rest is (-0.5, 1, 0) and the target is (-1.5, 1, 2) turned by 90, so weight 0.5 gives (-1,
    // 1, 1) and 45 degrees. Position and rotation are weighted separately, and weights outside 0
    // to 1 act like the nearer end.
    const Row rows[] = {
        {"weights 0: at rest", 0, 0, {-0.5f, 1, 0}, 0},
        {"weights 0.5: halfway", 0.5f, 0.5f, {-1, 1, 1}, 45},
        {"weights 1: on the target", 1, 1, {-1.5f, 1, 2}, 90},
        {"position only", 1, 0, {-1.5f, 1, 2}, 0},
        {"rotation only", 0, 1, {-0.5f, 1, 0}, 90},
        {"above 1 stops at the target", 3, 2, {-1.5f, 1, 2}, 90},
        {"below 0 stays at rest", -1, -1, {-0.5f, 1, 0}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(load(ikScene(R"({ "target": "#lt", "positionWeight": )" + std::to_string(r.position) +
                                 R"(, "rotationWeight": )" + std::to_string(r.rotation) + " }")));
        e.frame(kDt);
        expectNear(object("LeftHand").position(), r.at, "left hand");
        EXPECT_NEAR(yawOf(object("LeftHand")), r.yaw, 1e-3f);
        expectNear(object("RightHand").position(), {0.5f, 1, 0}, "the right hand without weights rests");
    }
}

TEST_F(Hands, TheRestPoseMovesWithTheBodyThatCarriesTheHand) {
    ASSERT_TRUE(load(ikScene(R"({ "target": "#lt", "positionWeight": 0.5 })", "{}", "[0, 0, 0]")));
    e.frame(kDt);
    // The first frame has already pulled the hand to (-1, 1, 1). Taking that solved place as the
    // new rest would carry it to (9, 1, 1) and end at (3.75, 1, 1.5), so the check below tells the
    // two apart.
    object("Rig").setPosition({10, 0, 0});
    e.frame(kDt);
    // Halfway between the carried rest point (9.5, 1, 0) and the target.
    expectNear(object("LeftHand").position(), {4, 1, 1}, "left hand");
    expectNear(object("RightHand").position(), {10.5f, 1, 0}, "right hand at rest");
}

TEST_F(Hands, AWeightedHandWithoutATargetIsOneFaultLine) {
    // It is the weight that makes the missing target a fault: an effector record left empty rests
    // without an error. Over five frames the fault is still reported once.
    ASSERT_TRUE(load(ikScene(R"({ "positionWeight": 1 })")));
    frames(5);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("FullBodyIK on \"Rig\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("leftHandEffector.target"), std::string::npos) << errors[0];
}

// StateIK on an object of its own, off at load; `fields` are its flags and
// hands.
std::string stateIkScene(const std::string& fields) {
    // Both of the rig's effector records are empty, so a weight found later was set by StateIK.
    // The fields follow bodyIK and its comma, so they must not be empty.
    return ikScene("{}", "{}", "[0, 0, 0]",
                   R"(,
  { "id": "state", "name": "KnifeState", "active": false, "components": { "StateIK": { "bodyIK": "#rig", )" +
                       fields + R"( } } })");
}

TEST_F(Hands, EnablingStateIKWeightsTheChosenEffectorsInAndDisablingWeightsThemOut) {
    struct Row {
        const char* what;
        std::string fields;
        float leftPos, leftRot, rightPos, rightRot;  // while enabled
    };
    const std::string both = R"("leftHand": "#lt", "rightHand": "#rt")";
    // The last row asks for position and rotation but names no right target, so the right weights
    // stay 0 and only the left hand is pulled.
    const Row rows[] = {
        {"position and rotation", both + R"(, "effectPosition": true, "effectRotation": true)", 1, 1, 1, 1},
        {"position only", both + R"(, "effectPosition": true)", 1, 0, 1, 0},
        {"rotation only", both + R"(, "effectRotation": true)", 0, 1, 0, 1},
        {"no right target", R"("leftHand": "#lt", "effectPosition": true, "effectRotation": true)", 1, 1, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(load(stateIkScene(r.fields)));
        e.frame(kDt);
        FullBodyIK& ik = component<FullBodyIK>("Rig");
        // Switching the object on takes effect at once: the weights are checked before another
        // frame runs.
        object("KnifeState").setActive(true);
        EXPECT_EQ(ik.leftHandEffector.positionWeight, r.leftPos);
        EXPECT_EQ(ik.leftHandEffector.rotationWeight, r.leftRot);
        EXPECT_EQ(ik.rightHandEffector.positionWeight, r.rightPos);
        EXPECT_EQ(ik.rightHandEffector.rotationWeight, r.rightRot);
        EXPECT_EQ(ik.leftHandEffector.target.get(), &object("LeftTarget"));
        EXPECT_EQ(ik.rightHandEffector.target.get(), r.rightPos + r.rightRot > 0 ? &object("RightTarget") : nullptr);
        e.frame(kDt);
        // With rotation alone the left hand stays at its rest position, so it is compared with the
        // target only when the position is weighted.
        if (r.leftPos > 0) expectNear(object("LeftHand").position(), {-1.5f, 1, 2}, "left hand on its target");

        // Disabling sets the weights back to 0 but does not unbind the target; the weights alone
        // bring the hand back to rest in the next frame.
        object("KnifeState").setActive(false);
        EXPECT_EQ(ik.leftHandEffector.positionWeight, 0);
        EXPECT_EQ(ik.leftHandEffector.rotationWeight, 0);
        EXPECT_EQ(ik.rightHandEffector.positionWeight, 0);
        EXPECT_EQ(ik.rightHandEffector.rotationWeight, 0);
        EXPECT_EQ(ik.leftHandEffector.target.get(), &object("LeftTarget")) << "the target stays bound";
        e.frame(kDt);
        expectNear(object("LeftHand").position(), {-0.5f, 1, 0}, "back at rest");
    }
}

TEST_F(Hands, SetEffectorFromASceneEventWeightsByItsArgument) {
    ASSERT_TRUE(load(stateIkScene(R"("leftHand": "#lt", "effectPosition": true)")));
    object("KnifeState").setActive(true);
    e.frame(kDt);
    StateIK& state = component<StateIK>("KnifeState");
    FullBodyIK& ik = component<FullBodyIK>("Rig");
    Value off;
    off.kind = Value::Kind::Bool;
    off.b = false;
    // The argument picks the weight: false gives 0 and true gives 1, without the object being
    // switched off or on.
    callBound(state, "SetEffector", off);
    EXPECT_EQ(ik.leftHandEffector.positionWeight, 0) << "while the behaviour stays enabled";
    Value on = off;
    on.b = true;
    callBound(state, "SetEffector", on);
    EXPECT_EQ(ik.leftHandEffector.positionWeight, 1);
}

TEST_F(Hands, StateIKWithoutItsSolverIsOneFaultLine) {
    ASSERT_TRUE(load(ikScene("{}", "{}", "[0, 0, 0]", R"(,
  { "id": "state", "name": "KnifeState", "components": { "StateIK": { "leftHand": "#lt", "effectPosition": true } } })")));
    frames(3);
    // Switching the object off and on gives the missing bodyIK further occasions to be reported,
    // yet one line is expected for the whole test.
    object("KnifeState").setActive(false);
    object("KnifeState").setActive(true);
    frames(3);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("StateIK on \"KnifeState\": field \"bodyIK\""), std::string::npos) << errors[0];
}

// The chest level of the demo scene: with the scalpel taken up the right
// hand rides on its grip wherever the pointer steers it (the scalpel follows
// the pointer from the incision on, two seconds after it is taken), and the
// left one rests; the spreader's state lets go of the grip.
TEST_F(Hands, InTheChestLevelTheRightHandFollowsTheScalpelsGrip) {
    e.addSceneDirectory(kContent / "scenes");
    prefs.setInt("Level", 4);
    ASSERT_TRUE(e.loadSceneNow(kContent / "scenes" / "Gameplay.jsonc"));
    frames(10);
    // Copied before a key is pressed, this is the place the left hand has to keep while the right
    // one works.
    const Vec3 leftRest = object("LeftHand").position();
    touchKey(KeyCode::Alpha1, true);
    e.input().pointer = {784, 432};
    frames(130);
    expectNear(object("RightHand").position(), object("Grip").position(), "on the grip");
    const Vec3 before = object("Grip").position();
    // The grip has to move by more than 0.1 in these frames; otherwise a hand standing still on a
    // resting grip would pass too.
    frames(20);
    EXPECT_GT(distance(object("Grip").position(), before), 0.1f) << "the scalpel went on moving";
    expectNear(object("RightHand").position(), object("Grip").position(), "still on the grip");
    expectNear(object("LeftHand").position(), leftRest, "the left hand rests");
    touchKey(KeyCode::Alpha1, false);
    touchKey(KeyCode::Alpha2, true);
    e.frame(kDt);
    EXPECT_FALSE(object("KnifeHands").activeSelf());
    EXPECT_EQ(component<FullBodyIK>("DoctorRig").rightHandEffector.target.get(), &object("SpreaderRight"));
    // The frame before has switched the states and given the right hand its new target; this one
    // runs before the left hand's position is compared with the spreader.
    e.frame(kDt);
    expectNear(object("LeftHand").position(), object("SpreaderLeft").position(), "on the spreader");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
