// The scissors on both cutting controllers: contact with a marker through the
// trigger volume of the moving tool, the action button that offers the cut,
// the "Scissor Open" frame that cuts (particles at the marker, a shake, the
// marker hidden, the cut reported), the marker names each kind accepts, and
// the scene data a contact or a cut cannot do without.
#include <string>
#include <vector>

#include "OperationScene.h"
#include "platform/CameraShake.h"
#include "platform/Effects.h"
#include "surgery/OperationHandlerScript.h"
#include "surgery/Scissor.h"
#include "surgery/SyrgicalMovingTools.h"

namespace {

using surgerytest::HitProbe;
using surgerytest::intArg;

// One kind of scissors on its controller.
struct Kind {
    const char* name;
    const char* scissors;       // behaviour type
    const char* controller;     // behaviour type on "Operation"
    const char* markerName;     // a name this kind accepts
    bool shakesOnContact;
};
const Kind kNew{"NewScissor", "NewScissor", "OperationHandlerScript", "MaskCutterSprite", true};
const Kind kOld{"Scissor", "Scissor", "SyrgicalMovingTools", "HeartCutterSprite", false};

struct SceneOptions {
    int markers = 3;
    std::string markerName;           // empty: the kind's own
    bool markerButtons = true;        // each marker carries a ButtonEventsAssign
    std::string particle = "#sparks";
    std::string impulse = "#scissors";
    int organ = 0;                    // NewScissor's CutOtherVain argument in the clip
};

std::string jsonRef(const std::string& id) { return id.empty() ? "null" : "\"" + id + "\""; }

Vec3 markerPosition(int i) { return {-1.f + static_cast<float>(i), 0.5f, 0.5f * static_cast<float>(i)}; }

std::string scissorsScene(const Kind& k, const SceneOptions& o) {
    const std::string scissorsType = k.scissors;
    const bool isNew = scissorsType == "NewScissor";
    const std::string cutCall = R"({ "target": "#scissors", "type": ")" + scissorsType +
                                R"(", "op": "CutOtherVain")" +
                                (isNew ? ", \"arg\": " + std::to_string(o.organ) : std::string()) + " }";
    std::string s =
        R"({ "name": "Test", "objects": [ )" + std::string(surgerytest::kProbeObject) + "," +
        surgerytest::operatingRoom(R"(, "ActivityManager": { "Activities": "#levels", "LoadingParent": "#cover" })") +
        R"(,
  { "id": "cover", "name": "StartCover" },
  { "id": "levels", "name": "Levels" },
  { "id": "level0", "name": "Level0", "parent": "levels", "components": { "Activity": {} } },
  { "id": "levelDone", "name": "LevelDone", "parent": "level0", "components": {
      "DelayTriggerEvent": { "Events": )" +
        surgerytest::hit(200) + R"( } } },
  { "id": "follow0", "name": "FollowUp0", "components": { "DelayTriggerEvent": { "Events": )" +
        surgerytest::hit(100) + R"( } } },
  { "id": "listener", "name": "ShakeListener", "components": { "ImpulseListener": {} } },
  { "id": "templates", "name": "Templates", "active": false },
  { "id": "sparks", "name": "Sparks", "parent": "templates", "rotation": [0, 45, 0], "components": {
      "ParticleSystem": { "duration": 1, "playOnAwake": true } } },
  { "id": "actionButton", "name": "ActionButton", "active": false, "components": { "Button": {} } },
  { "id": "gauze", "name": "Gauze", "position": [3, 0.5, 2], "components": {
      "BoxCollider": { "size": [0.4, 0.2, 0.4] } } },
  { "id": "scissors", "name": "Scissors", "position": [3, 0.5, -2], "components": {
      "SphereCollider": { "isTrigger": true, "radius": 0.2 },
      "ImpulseSource": {},
      "Animator": { "clips": [ { "state": "Scissor Open", "length": 0.5, "events": [
          { "time": 0.25, "call": [ )" +
        cutCall + R"( ] } ] } ] },
      ")" + scissorsType +
        R"(": { ")" + (isNew ? "operationHandlerScript" : "syrgicalMovingTools") +
        R"(": "#ops", "CutPartical": )" + jsonRef(o.particle) + R"(, "impulseSource": )" + jsonRef(o.impulse) + R"( } } })";
    std::vector<std::string> ids;
    const std::string name = o.markerName.empty() ? k.markerName : o.markerName;
    for (int i = 0; i < o.markers; ++i) {
        const std::string id = "m" + std::to_string(i);
        const Vec3 p = markerPosition(i);
        s += ",\n  { \"id\": \"" + id + "\", \"name\": \"" + name + "\", \"active\": false, \"position\": [" +
             std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
             "], \"components\": { \"BoxCollider\": { \"size\": [0.4, 0.2, 0.4] }";
        if (o.markerButtons)
            s += R"(, "ButtonEventsAssign": { "Button": "#actionButton", "OnButtonClick": [
          { "target": "#scissors", "type": ")" +
                 scissorsType + R"(", "op": "PlayScissorAnimation" } ] })";
        s += " } }";
        ids.push_back(id);
    }
    const std::string markers = surgerytest::refList(ids);
    if (isNew) {
        s += R"(,
  { "id": "ops", "name": "Operation", "components": { "AudioSource": {}, "OperationHandlerScript": {
      "organType": [ { "organSprites": )" +
             markers + R"( }, { "organSprites": [] }, { "organSprites": [] }, { "organSprites": [] },
                     { "organSprites": [] }, { "organSprites": [] }, { "organSprites": [] } ],
      "MovingTools": ["#scissors", "#scissors", "#scissors", "#scissors", "#scissors", "#scissors", "#scissors"],
      "afterCuttingDelayEventObject": ["#follow0"],
      "audioClips": ["marker_appear", "organ_event"] } } })";
    } else {
        s += R"(,
  { "id": "ops", "name": "Operation", "components": { "AudioSource": {}, "SyrgicalMovingTools": {
      "MovingTools": ["#scissors"], "HeartSprites": )" +
             markers + R"(, "LiverSprites": [], "audioClips": ["marker_appear", "organ_event"] } } })";
    }
    return s + "\n] }";
}

class Scissors : public EngineTest {
protected:
    Scissors() { surgerytest::registerProbe(); }

    void scene(const Kind& k, const SceneOptions& o = {}) {
        kind = &k;
        prefs.setInt("Level", 0);
        if (!load(scissorsScene(k, o))) throw std::runtime_error("test scene refused");
        frames(2);  // first frames: cameras, audio sources, animators taken; level 0 on
        lines.clear();
        errors.clear();
    }
    bool isNew() const { return std::string(kind->scissors) == "NewScissor"; }
    // Starts the operation; marker 0 shows a second later.
    void start() {
        Behaviour& ops = controller();
        if (isNew()) callBound(ops, "MaskCutting", intArg(0));
        callBound(ops, "SetOrganType", intArg(0));
    }
    Behaviour& controller() { return *object("Operation").findBehaviour(typeRegistry().find(kind->controller)); }
    Behaviour& scissors() { return *object("Scissors").findBehaviour(typeRegistry().find(kind->scissors)); }
    bool useTool() {
        if (isNew()) return component<OperationHandlerScript>("Operation").useTool;
        return component<SyrgicalMovingTools>("Operation").useTool;
    }
    int counter() {
        if (isNew()) return component<OperationHandlerScript>("Operation").curentCollider;
        return component<SyrgicalMovingTools>("Operation").curentCollider;
    }
    Ref<SceneObject> currentOther() {
        if (isNew()) return component<NewScissor>("Scissors").CurrentOther;
        return component<Scissor>("Scissors").CurrentOther;
    }
    // Steers the tool with the pointer (the heart controller wants the button held).
    void pointAt(Vec3 world) {
        const Vec3 screen = component<Camera>("MainCamera").worldToScreenPoint(world);
        e.input().pointer = {screen.x, screen.y};
        e.input().setButton("Fire1", true);
        frames(3);
    }
    SceneObject& marker(int i) {
        int seen = 0;
        for (SceneObject* o : e.objects())
            if (o->parent() == nullptr && o->name() == markerName() && seen++ == i) return *o;
        throw std::runtime_error("no marker " + std::to_string(i));
    }
    std::string markerName() { return marker0Name; }
    std::vector<SceneObject*> sparks() {
        std::vector<SceneObject*> out;
        for (SceneObject* o : e.objects())
            if (o->name() == "Sparks" && o->parent() == nullptr) out.push_back(o);
        return out;
    }
    int shakes() { return component<ImpulseListener>("ShakeListener").activeImpulses(); }
    bool buttonShown() { return object("ActionButton").activeSelf(); }
    void press() { ASSERT_TRUE(component<Button>("ActionButton").click()); }
    HitProbe& probe() { return component<HitProbe>("Probe"); }

    const Kind* kind = nullptr;
    std::string marker0Name;
};

class EachKind : public Scissors, public ::testing::WithParamInterface<Kind> {
protected:
    void scene(const SceneOptions& o = {}) {
        marker0Name = o.markerName.empty() ? GetParam().markerName : o.markerName;
        Scissors::scene(GetParam(), o);
    }
};

TEST_P(EachKind, EachMarkerIsTouchedOfferedAndCutAndTheLastCutCompletes) {
    scene();
    start();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("marker " + std::to_string(i));
        frames(61);
        ASSERT_TRUE(marker(i).activeSelf()) << "shown a second after the organ event";
        ASSERT_TRUE(useTool());
        const int shakesBefore = shakes();
        pointAt(markerPosition(i));

        // Contact: the tool is held, the button offers the cut, the marker is remembered.
        EXPECT_FALSE(useTool());
        EXPECT_TRUE(buttonShown());
        EXPECT_EQ(currentOther().get(), &marker(i));
        EXPECT_EQ(shakes(), shakesBefore + (GetParam().shakesOnContact ? 1 : 0));
        const Vec3 heldAt = object("Scissors").position();
        // Off the markers' row: when the tool follows the pointer again, its
        // way back crosses none of the markers still to come.
        pointAt({3, 0.5f, -2});
        EXPECT_NEAR(object("Scissors").position().x, heldAt.x, 1e-4f) << "held over the marker";

        // The press plays "Scissor Open"; its frame at 0.25 s cuts.
        press();
        EXPECT_FALSE(buttonShown());
        EXPECT_EQ(component<Animator>("Scissors").currentState(), "Scissor Open");
        EXPECT_TRUE(marker(i).activeSelf()) << "not before the clip's frame";
        const std::size_t sparksBefore = sparks().size();
        frames(20);
        EXPECT_FALSE(marker(i).activeSelf());
        ASSERT_EQ(sparks().size(), sparksBefore + 1);
        SceneObject& copy = *sparks().back();
        EXPECT_NEAR(copy.position().x, markerPosition(i).x, 1e-4f);
        EXPECT_NEAR(copy.position().z, markerPosition(i).z, 1e-4f);
        EXPECT_NEAR(std::abs(copy.rotation().w), std::abs(object("Sparks").rotation().w), 1e-4f)
            << "the template's own rotation";
        EXPECT_TRUE(copy.getComponent<ParticleSystem>()->isPlaying());
        EXPECT_GE(shakes(), 1);
    }
    // The third cut completed at once.
    frames(2);
    if (isNew()) {
        EXPECT_EQ(probe().order, std::vector<int>{100});
        EXPECT_EQ(count("0---------CurrentOrangan No In seaser"), 3);
        EXPECT_EQ(counter(), -1);
    } else {
        EXPECT_EQ(probe().order, std::vector<int>{200});
        EXPECT_EQ(counter(), 2);
    }
    EXPECT_EQ(sparks().size(), 3u) << "the copies are not removed";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// A quick swipe: the pointer goes from one side of the shown marker to the
// other between two frames. The scissors touch the marker on the way, as if
// they had landed on it, and stay where the pointer took them.
TEST_P(EachKind, ASwipeAcrossAMarkerBetweenTwoFramesTouchesItAndTheToolStaysWhereItWent) {
    scene();
    start();
    const Vec3 m = markerPosition(0);
    pointAt({m.x, m.y, m.z - 2});  // before the marker shows
    frames(58);
    ASSERT_TRUE(marker(0).activeSelf());
    ASSERT_TRUE(useTool());
    const Vec3 before = object("Scissors").position();
    ASSERT_LT(before.z, m.z - 1.5f);

    pointAt({m.x, m.y, m.z + 2});
    EXPECT_FALSE(useTool());
    EXPECT_TRUE(buttonShown());
    EXPECT_EQ(currentOther().get(), &marker(0));
    EXPECT_EQ(shakes(), GetParam().shakesOnContact ? 1 : 0);
    EXPECT_GT(object("Scissors").position().z, m.z + 1.5f) << "not put back over the marker";

    press();
    frames(20);
    EXPECT_FALSE(marker(0).activeSelf()) << "the cut hides the marker crossed";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_P(EachKind, AnObjectOfAnotherNameChangesNothing) {
    scene();
    start();
    pointAt({3, 0.5f, -2});  // where the tool stands, so its way to the gauze crosses no marker
    frames(58);
    pointAt({3, 0.5f, 2});  // over the gauze
    EXPECT_TRUE(useTool()) << "the tool keeps moving";
    EXPECT_FALSE(buttonShown());
    EXPECT_EQ(currentOther().get(), nullptr);
    EXPECT_EQ(shakes(), 0);
    pointAt(markerPosition(0));
    EXPECT_FALSE(useTool()) << "the marker itself still holds it";
}

TEST_P(EachKind, TwoCutsAfterOneContactHideTheSameMarkerTwiceAndReportTwoCuts) {
    scene();
    start();
    frames(61);
    pointAt(markerPosition(0));
    const int countBefore = counter();
    const int shakesBefore = shakes();
    callBound(scissors(), "CutOtherVain", isNew() ? intArg(0) : Value{});
    marker(0).setActive(true);  // shown again by hand, to see the second cut hide it
    callBound(scissors(), "CutOtherVain", isNew() ? intArg(0) : Value{});
    EXPECT_FALSE(marker(0).activeSelf());
    EXPECT_EQ(counter(), countBefore + 2);
    EXPECT_EQ(sparks().size(), 2u) << "a copy each";
    EXPECT_EQ(shakes(), shakesBefore + 2) << "a shake each";
    EXPECT_EQ(currentOther().get(), &marker(0));
}

TEST_P(EachKind, AfterThePlayTheToolStaysUntilTheNextMarkerShows) {
    scene();
    start();
    frames(61);
    callBound(scissors(), "PlayScissorAnimation");
    EXPECT_FALSE(useTool());
    const Vec3 before = object("Scissors").position();
    pointAt({-3, 0.5f, -1});
    EXPECT_NEAR(object("Scissors").position().x, before.x, 1e-4f);
    // The clip's cut has nothing to cut: no contact came first.
    EXPECT_EQ(counter(), 0);
    callBound(controller(), "OrganEvents", isNew() ? intArg(0) : Value{});
    frames(61);
    EXPECT_TRUE(useTool()) << "the next marker sets it again";
    pointAt({-3, 0.5f, -1});
    EXPECT_NEAR(object("Scissors").position().x, -3.f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Surgery, EachKind, ::testing::Values(kNew, kOld),
                         [](const auto& p) { return std::string(p.param.name); });

// Which marker names each kind cuts.
TEST_F(Scissors, EachKindAcceptsItsOwnMarkerNamesExactly) {
    struct Case {
        const char* name;
        bool newScissor, scissor;
    };
    const Case cases[] = {
        {"HeartCutterSprite", true, true}, {"LiverCutterSprite", true, true}, {"MaskCutterSprite", true, false},
        {"EyeCutterSprite", true, false},  {"LungCutterSprite", false, false}, {"heartCutterSprite", false, false},
        {"HeartCutterSprite ", false, false}, {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NewScissor::accepts(c.name), c.newScissor) << '"' << c.name << '"';
        EXPECT_EQ(Scissor::accepts(c.name), c.scissor) << '"' << c.name << '"';
    }
    // And through the trigger volume: the heart scissors pass over a mask marker.
    marker0Name = "MaskCutterSprite";
    SceneOptions o;
    o.markerName = "MaskCutterSprite";
    scene(kOld, o);
    start();
    frames(61);
    pointAt(markerPosition(0));
    EXPECT_TRUE(useTool());
    EXPECT_FALSE(buttonShown());
}

TEST_F(Scissors, NewScissorPassesItsOrganNumberThroughUnchanged) {
    // Organ 4 has no markers and no stage running: the controller, not the
    // scissors, decides that nothing more appears.
    marker0Name = kNew.markerName;
    SceneOptions o;
    o.organ = 4;
    scene(kNew, o);
    start();
    frames(61);
    pointAt(markerPosition(0));
    press();
    frames(20);
    EXPECT_EQ(count("4---------CurrentOrangan No In seaser"), 1);
    auto& ops = component<OperationHandlerScript>("Operation");
    EXPECT_EQ(ops.curentCollider, 0) << "organ 4 counts no markers: the event stops early";
    frames(61);
    EXPECT_FALSE(marker(1).activeSelf());
}

// What a contact or a cut cannot do without: one error line, the step stops
// with nothing half done, and the game goes on.
TEST_F(Scissors, MissingSceneDataStopsTheStepWithOneLine) {
    struct Case {
        const char* what;
        const Kind* kind;
        SceneOptions options;
        bool touch, cut;
        const char* line;  // after "error: KIND on \"Scissors\": "
        bool heldAfter;    // useTool afterwards: cleared once a contact got through
    };
    auto opts = [](std::string particle, std::string impulse, bool buttons) {
        SceneOptions o;
        o.particle = std::move(particle);
        o.impulse = std::move(impulse);
        o.markerButtons = buttons;
        return o;
    };
    const Case cases[] = {
        {"a cut before any contact", &kNew, opts("#sparks", "#scissors", true), false, true,
         "field \"CurrentOther\": SceneObject reference is empty", true},
        {"a cut with no particle template", &kNew, opts("", "#scissors", true), true, true,
         "field \"CutPartical\": SceneObject reference is empty", false},
        {"a cut with no impulse source", &kOld, opts("#sparks", "", true), true, true,
         "field \"impulseSource\": ImpulseSource reference is empty", false},
        {"a contact that cannot shake", &kNew, opts("#sparks", "", true), true, false,
         "field \"impulseSource\": ImpulseSource reference is empty", true},
        {"a marker without its button binder", &kOld, opts("#sparks", "#scissors", false), true, false,
         "\"HeartCutterSprite\" has no ButtonEventsAssign", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        marker0Name = c.kind->markerName;
        scene(*c.kind, c.options);
        start();
        frames(61);
        if (c.touch) pointAt(markerPosition(0));
        if (c.cut) callBound(scissors(), "CutOtherVain", isNew() ? intArg(0) : Value{});
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.back());
        EXPECT_EQ(errors[0], std::string(c.kind->scissors) + " on \"Scissors\": " + c.line);
        EXPECT_EQ(useTool(), c.heldAfter);
        EXPECT_EQ(buttonShown(), !c.heldAfter);
        EXPECT_EQ(counter(), 0) << "no cut reported";
        EXPECT_TRUE(sparks().empty()) << "nothing spawned";
        EXPECT_EQ(shakes(), !c.heldAfter && c.kind->shakesOnContact ? 1 : 0) << "only the contact's own";
        EXPECT_TRUE(marker(0).activeSelf()) << "the marker stays";
        // The game goes on: the controller still takes an organ event.
        callBound(controller(), "OrganEvents", isNew() ? intArg(0) : Value{});
        EXPECT_EQ(counter(), 1);
    }
}

}  // namespace
