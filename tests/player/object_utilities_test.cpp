// Object utilities on a running physics world: snapping a moving tool onto its
// mark, re-parenting, lever sockets, the patient's rag-doll switch, and
// colliders made from (or taken from) what is drawn.
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Physics.h"
#include "player/ObjectUtilities.h"

namespace {

// Stands in as an event target: reflect gives Hit a name that a scene's "Run" list can call, and
// each call is counted under its argument.
class UtilityProbe : public Behaviour {
public:
    std::map<int, int> hits;
    void Hit(int which) { ++hits[which]; }
    static void reflect(Reflect<UtilityProbe>& r) { r.op("Hit", &UtilityProbe::Hit); }
};

bool nearlySame(Vec3 a, Vec3 b, float tolerance = 1e-4f) { return distance(a, b) <= tolerance; }
// q and -q are the same rotation, so the sign of the dot product is dropped. For unit quaternions
// the limit 1 - 1e-5 allows a difference of about half a degree.
bool nearlySame(Quat a, Quat b) { return std::fabs(a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z) > 1 - 1e-5f; }

class UtilityScene : public EngineTest {
protected:
    UtilityScene() {
        // The fixture is built anew for each test, but the type registry is shared, so the
        // function-local static adds the probe type once per run. The comma expression exists to
        // give the static a value.
        static const bool registered = (typeRegistry().add<UtilityProbe>("PlayerUtilityProbe"), true);
        (void)registered;
    }
    // Puts a fresh probe ahead of the given objects, so counts start from zero with each scene.
    // The objects must be joined by commas without a trailing one. A refused scene throws, because
    // an ASSERT in here would return from this helper alone and let the test go on.
    void scene(const std::string& objects) {
        if (!load(R"({ "objects": [
  { "id": "probe", "name": "Probe", "components": { "PlayerUtilityProbe": {} } }, )" + objects + " ] }"))
            throw std::runtime_error("test scene refused");
    }
    // An argument that was not reported reads as 0, since indexing the map creates the entry.
    int hits(int which) { return component<UtilityProbe>("Probe").hits[which]; }
    static Value boolArg(bool b) {
        Value v;
        v.kind = Value::Kind::Bool;
        v.b = b;
        return v;
    }
};

// ---- Snapping and parents -------------------------------------------------------------

// A mark on a turned tray, and a tool falling from above.
const char* kTray = R"(
  { "id": "tray", "name": "Tray", "position": [5, 0, 0], "rotation": [0, 90, 0] },
  { "id": "mark", "name": "Mark", "parent": "tray", "position": [1, 2, 0], "rotation": [0, 0, 30] },
  { "id": "tool", "name": "Tool", "position": [0, 10, 0], "components": {
      "SphereCollider": { "radius": 0.1 }, "Rigidbody": {}, "PositionRotationSet": {}, "Parent": {} } })";

// The tray is turned 90 degrees, so the mark's local (1, 2, 0) is (5, 2, -1) in the world. A snap
// that used local values would land somewhere else.
TEST_F(UtilityScene, SnappingAFallingToolStopsItOnTheMark) {
    scene(kTray);
    frames(30);
    // Half a second of falling gives close to 5 units a second, so there is real speed for the
    // snap to remove.
    ASSERT_LT(component<Rigidbody>("Tool").velocity().y, -3.f) << "falling";

    SceneObject& mark = object("Mark");
    component<PositionRotationSet>("Tool").SetPositionAndRotation(Ref<SceneObject>(&mark));
    // No frame runs between the snap and these checks: speed, place and rotation must all be right
    // as soon as the call returns.
    EXPECT_TRUE(nearlySame(component<Rigidbody>("Tool").velocity(), Vec3::zero()));
    EXPECT_TRUE(nearlySame(object("Tool").position(), mark.position()));
    EXPECT_TRUE(nearlySame(object("Tool").rotation(), mark.rotation()));

    // Physics takes it from the mark at rest: a few frames barely move it.
    frames(3);
    // From rest, three frames of gravity amount to between 0.01 and 0.02 units. Had the old speed
    // survived, the tool would have dropped about 0.25.
    EXPECT_TRUE(nearlySame(object("Tool").position(), mark.position(), 0.05f));
}

TEST_F(UtilityScene, SnappingToNothingIsOneErrorLine) {
    scene(kTray);
    Value nothing;
    // An object-kind Value with no object set, as an event with an empty target would pass.
    nothing.kind = Value::Kind::Object;
    callBound(component<PositionRotationSet>("Tool"), "SetPositionAndRotation", nothing);
    ASSERT_EQ(errors.size(), 1u);
    // The failed call must leave nothing behind that reports again on later frames.
    frames(10);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(UtilityScene, ReParentingKeepsTheWorldPose) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*move)(SceneObject& tool, SceneObject& tray);
        const char* parentAfter;  // nullptr: the scene root
    };
    const std::vector<Case> cases = {
        {"onto the tray", [](SceneObject& tool, SceneObject& tray) {
             tool.getComponent<Parent>()->MyParent(Ref<SceneObject>(&tray));
         }, "Tray"},
        {"off the tray", [](SceneObject& tool, SceneObject& tray) {
             // Attached first, so that there is a parent to leave. This step must keep the world
             // pose too, or the final check fails.
             tool.setParent(&tray);
             tool.getComponent<Parent>()->NoParent();
         }, nullptr},
        {"unparented by the snapper", [](SceneObject& tool, SceneObject& tray) {
             tool.setParent(&tray);
             tool.getComponent<PositionRotationSet>()->UnParent();
         }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(kTray);
        SceneObject& tool = object("Tool");
        // The pose is set before the move. If the local pose were kept in place of the world one,
        // hanging the tool under the tray would put it at (8, 2, -1).
        tool.setPositionAndRotation({1, 2, 3}, Quat::euler({10, 20, 30}));
        c.move(tool, object("Tray"));
        if (c.parentAfter) {
            ASSERT_NE(tool.parent(), nullptr);
            EXPECT_EQ(tool.parent()->name(), c.parentAfter);
        } else {
            EXPECT_EQ(tool.parent(), nullptr);
        }
        // No frame has run since the pose was set, so gravity plays no part in these comparisons.
        EXPECT_TRUE(nearlySame(tool.position(), {1, 2, 3}));
        EXPECT_TRUE(nearlySame(tool.rotation(), Quat::euler({10, 20, 30})));
    }
}

// ---- Lever sockets ------------------------------------------------------------------

TEST_F(UtilityScene, ASocketTakesEveryLeverThatEntersAndIgnoresTheRest) {
    // The trigger box spans -1 to 1 about the origin and all three objects fall through it. The
    // sponge's tag "Lever" differs from "lever" by its capital alone, which is enough to be
    // ignored. The x positions keep the falling spheres clear of one another.
    scene(R"(
  { "id": "rack", "name": "Rack" },
  { "id": "socket", "name": "Socket", "parent": "rack", "components": {
      "BoxCollider": { "isTrigger": true, "size": [2, 2, 2] },
      "MakeChild": { "Run": [ { "target": "#probe", "type": "PlayerUtilityProbe", "op": "Hit", "arg": 0 } ] } } },
  { "id": "holder", "name": "Holder", "parent": "rack", "position": [10, 0, 0] },
  { "id": "lever1", "name": "Lever1", "tag": "lever", "position": [0, 2, 0], "components": {
      "SphereCollider": { "radius": 0.1 }, "Rigidbody": {} } },
  { "id": "lever2", "name": "Lever2", "tag": "lever", "position": [0.5, 5, 0], "components": {
      "SphereCollider": { "radius": 0.1 }, "Rigidbody": {} } },
  { "id": "sponge", "name": "Sponge", "tag": "Lever", "position": [-0.5, 3, 0], "components": {
      "SphereCollider": { "radius": 0.1 }, "Rigidbody": {} } })");
    frames(120);
    // One Run event for each lever; a third would mean the sponge had been taken.
    EXPECT_EQ(hits(0), 2);
    struct Lever {
        const char* name;
        float x;  // where it fell
    };
    for (const Lever& lever : {Lever{"Lever1", 0.f}, Lever{"Lever2", 0.5f}}) {
        SCOPED_TRACE(lever.name);
        SceneObject& o = object(lever.name);
        ASSERT_NE(o.parent(), nullptr);
        EXPECT_EQ(o.parent()->name(), "Holder");
        // The holder is at x = 10, so a lever moved onto it would be far outside this tolerance.
        EXPECT_NEAR(o.position().x, lever.x, 0.01f) << "taken over where it was, not moved to the holder";
        // Two seconds of falling take the levers well below the box. One stopped by the
        // re-parenting would still be near it.
        EXPECT_LT(o.position().y, -2.f) << "still falling freely";
    }
    EXPECT_EQ(object("Sponge").parent(), nullptr);
    EXPECT_TRUE(errors.empty());
}

// ---- The rag-doll -----------------------------------------------------------------------

// The patient has a body of its own (not a limb) and three limbs: an arm with
// a hand inside it, and a leg whose collider is on its foot, a child object.
const char* kPatient = R"(
  { "id": "patient", "name": "Patient", "components": {
      "Rigidbody": { "useGravity": false }, "GenerateRigidbody": {} } },
  { "id": "arm", "name": "Arm", "parent": "patient", "position": [1, 0, 0], "components": {
      "SphereCollider": { "radius": 0.2 }, "Rigidbody": {} } },
  { "id": "hand", "name": "Hand", "parent": "arm", "position": [1, 0, 0], "components": {
      "SphereCollider": { "radius": 0.2 }, "Rigidbody": {} } },
  { "id": "leg", "name": "Leg", "parent": "patient", "position": [-1, 0, 0], "components": { "Rigidbody": {} } },
  { "id": "foot", "name": "Foot", "parent": "leg", "position": [0, -1, 0], "components": {
      "SphereCollider": { "radius": 0.2 } } },
  { "id": "handler", "name": "Handler", "components": { "rigidBodayHandler": {} } })";

TEST_F(UtilityScene, TheRagDollIsHeldByTheAnimationFromTheStart) {
    scene(kPatient);
    // Both lines come from loading alone, before a frame runs. The order shows the limbs being
    // collected first and then handed to the animation.
    EXPECT_EQ(lines, (std::vector<std::string>{"GenerateRigidbodyOnAwake",
                                                "setRigidBodyEnabled======================True"}));
    EXPECT_FALSE(component<Rigidbody>("Patient").isKinematic()) << "the patient's own body is no limb";
    // Arm, hand and leg. The foot has a collider but no Rigidbody, and the patient's own body is
    // left out.
    EXPECT_EQ(component<GenerateRigidbody>("Patient").list.size(), 3u);
    // A second is enough for a free limb to fall nearly 5 units, so unchanged positions show that
    // gravity is held off.
    frames(60);
    // World positions: the hand is 1 along its arm, which is itself at 1, hence 2. The foot hangs
    // 1 below the leg.
    EXPECT_TRUE(nearlySame(object("Arm").position(), {1, 0, 0}));
    EXPECT_TRUE(nearlySame(object("Hand").position(), {2, 0, 0}));
    EXPECT_TRUE(nearlySame(object("Foot").position(), {-1, -1, 0}));
}

TEST_F(UtilityScene, ReleasingTheRagDollLetsEveryLimbFall) {
    struct Case {
        const char* what;
        void (*release)(SceneObject& patient, SceneObject& handler);
    };
    // Both routes must end in the same switch. The scene gives the handler no reference to the
    // patient, so it has to find the rag-doll by itself.
    const std::vector<Case> cases = {
        {"directly", [](SceneObject& patient, SceneObject&) {
             patient.getComponent<GenerateRigidbody>()->setRigidBodyEnabled(false);
         }},
        {"through the handler", [](SceneObject&, SceneObject& handler) {
             handler.getComponent<rigidBodayHandler>()->RigidBodayDisabler(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(kPatient);
        frames(10);
        // Loading has already logged its two lines; without this the exact comparison below would
        // fail.
        lines.clear();
        c.release(object("Patient"), object("Handler"));
        EXPECT_EQ(lines, std::vector<std::string>{"setRigidBodyEnabled======================False"});
        frames(60);
        EXPECT_LT(object("Arm").position().y, -1.f);
        EXPECT_LT(object("Hand").position().y, -1.f);
        // The foot starts at y = -1, so it needs the lower limit to prove the same fall of one
        // unit.
        EXPECT_LT(object("Foot").position().y, -2.f) << "carried by its leg's body";
        // The leg's body drops straight down; a spin would swing the foot sideways.
        EXPECT_NEAR(object("Foot").position().x, -1.f, 1e-3f);
    }
}

TEST_F(UtilityScene, ALimbSwitchedOffAtCreationIsCollectedAndObeysWhenItComesBack) {
    struct Case {
        const char* what;
        bool releasedWhileOff;
        bool falls;
    };
    const std::vector<Case> cases = {
        {"held while off", false, false},
        {"released while off", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(std::string(kPatient) + R"(,
  { "id": "tail", "name": "Tail", "parent": "patient", "active": false, "position": [0, 0, -1], "components": {
      "SphereCollider": { "radius": 0.2 }, "Rigidbody": {} } })");
        // The three limbs plus the inactive tail: collection does not skip objects that are
        // switched off.
        EXPECT_EQ(component<GenerateRigidbody>("Patient").list.size(), 4u);
        // The switch reaches the tail while it is inactive, and the setting has to last until it
        // is active again.
        if (c.releasedWhileOff) component<GenerateRigidbody>("Patient").setRigidBodyEnabled(false);
        frames(10);
        // Only now does the tail take part in physics. It must come back held in one case and
        // falling in the other, without a further call to the switch.
        object("Tail").setActive(true);
        frames(60);
        if (c.falls)
            EXPECT_LT(object("Tail").position().y, -1.f);
        else
            EXPECT_TRUE(nearlySame(object("Tail").position(), {0, 0, -1}));
        EXPECT_TRUE(errors.empty());
    }
}

TEST_F(UtilityScene, TheHandlerWithoutARagDollIsOneErrorLine) {
    scene(R"({ "id": "handler", "name": "Handler", "components": { "rigidBodayHandler": {} } })");
    // The call goes through the bound operation, and the fault line must name the component that
    // could not be found.
    callBound(component<rigidBodayHandler>("Handler"), "RigidBodayDisabler", boolArg(false));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("GenerateRigidbody"), std::string::npos) << errors[0];
}

// ---- Colliders from meshes -----------------------------------------------------------

bool rayHits(Vec3 from, Vec3 direction, const char* name) {
    // True when the nearest hit within 50 units belongs to the named object. False can therefore
    // mean a miss or something else in front.
    auto hit = Physics::raycast(from, direction, 50);
    return hit && hit->object && hit->object->name() == name;
}

TEST_F(UtilityScene, EverythingDrawnGetsAMeshColliderUnlessItHasACollider) {
    // One object for each case: drawn without a collider (Organ, Flap), drawn with one (Boxed),
    // inactive (Hidden) and not drawn (Bare).
    scene(R"(
  { "id": "organ", "name": "Organ", "components": { "MeshRenderer": { "mesh": "Cube" }, "GenerateCollider": {} } },
  { "id": "flap", "name": "Flap", "parent": "organ", "position": [0, 0, 5], "components": {
      "MeshRenderer": { "mesh": "Quad" } } },
  { "id": "boxed", "name": "Boxed", "parent": "organ", "position": [0, 0, 10], "components": {
      "MeshRenderer": {}, "SphereCollider": {} } },
  { "id": "hidden", "name": "Hidden", "parent": "organ", "active": false, "components": { "MeshRenderer": {} } },
  { "id": "bare", "name": "Bare", "parent": "organ" })");
    component<GenerateCollider>("Organ").GenerateChildColliders();
    // Exactly two additions, the parent before its child.
    EXPECT_EQ(infos, (std::vector<std::string>{"Add MeshCollider To Object Named Organ",
                                                "Add MeshCollider To Object Named Flap"}));
    EXPECT_FALSE(object("Organ").getComponent<GenerateCollider>()) << "the helper removed itself";
    EXPECT_FALSE(object("Boxed").getComponent<MeshCollider>());
    EXPECT_FALSE(object("Hidden").getComponent<Collider>());
    EXPECT_FALSE(object("Bare").getComponent<Collider>());

    // The flap's body is the flat quad it draws, not the default cube: a ray
    // just beside its plane passes, one through it hits.
    frames(1);
    EXPECT_TRUE(rayHits({0.2f, 0.2f, 8}, {0, 0, -1}, "Flap"));
    // Beside the quad's plane by 0.3. A default cube around the flap would fill z from 4.5 to 5.5
    // and be hit here.
    EXPECT_FALSE(rayHits({-5, 0, 5.3f}, {1, 0, 0}, "Flap"));
    // The counterpart on the organ: the same offset of 0.3 lies within its cube's half size of
    // 0.5, so this ray does hit.
    EXPECT_TRUE(rayHits({-5, 0, 0.3f}, {1, 0, 0}, "Organ"));
}

TEST_F(UtilityScene, TakingCollidersAwayEmptiesTheWholeSubtreeOnly) {
    scene(R"(
  { "id": "organ", "name": "Organ", "components": { "BoxCollider": {}, "SphereCollider": {}, "GenerateCollider": {} } },
  { "id": "flap", "name": "Flap", "parent": "organ", "position": [0, 0, 5], "components": { "BoxCollider": {} } },
  { "id": "elsewhere", "name": "Elsewhere", "position": [0, 0, 10], "components": { "BoxCollider": {} } })");
    // Started on the organ, it must clear both of its colliders and the flap's, and then remove
    // the helper itself. Elsewhere lies outside the subtree and keeps its collider.
    component<GenerateCollider>("Organ").RemoveChildColliders();
    EXPECT_FALSE(object("Organ").getComponent<Collider>()) << "both of its colliders";
    EXPECT_FALSE(object("Flap").getComponent<Collider>());
    EXPECT_TRUE(object("Elsewhere").getComponent<Collider>());
    EXPECT_FALSE(object("Organ").getComponent<GenerateCollider>());
    frames(1);
    // The ray runs along z through the places of the organ at 0 and the flap at 5. A collider left
    // behind in the physics world would be hit before Elsewhere at 10, even if the component lists
    // looked empty.
    EXPECT_TRUE(rayHits({0, 0, -5}, {0, 0, 1}, "Elsewhere")) << "nothing left in front of it";
    EXPECT_TRUE(errors.empty());
}

TEST_F(UtilityScene, BatchingAndTimedDestroyMarkersLoadAndDoNothing) {
    // The loading half of the test is here: scene throws if these components are refused.
    scene(R"({ "id": "props", "name": "Props", "components": { "CombineMesh": {}, "PEDestoryTimed": {} } })");
    frames(10);
    // Switching off and on again covers the enable and disable paths, which must not log either.
    object("Props").setActive(false);
    object("Props").setActive(true);
    EXPECT_TRUE(lines.empty());
}

}  // namespace
