// Scene-wide services: finding and spawning objects, scene loading by name,
// input edges, the camera's rays, and secrets kept out of the log.
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Scenes.h"
#include "platform/Time.h"

namespace {

// Runs the engine's scene-wide services against small scenes given as text or written to a
// temporary directory. Holder is the probe: it carries references and an event for the spawn test,
// and its coroutines and pause callback record what happened and in which frame. WorldTest
// registers Holder, supplies scene files for loading by name and removes them afterwards. Tests
// that depend on time step the engine themselves and compare the state between frames.
class Holder : public Behaviour {
public:
    Ref<SceneObject> part;
    Ref<Text> label;
    SceneEvent onUse;
    int ticks = 0;
    std::vector<bool> pauses;
    std::string arrived;
    // The operation is taken by value so that the coroutine's own frame shares ownership of it
    // while suspended. The scene name and frame number are recorded only once the wait has ended.
    Task awaitLoad(std::shared_ptr<AsyncOperation> op) {
        co_await waitFor(*op);
        arrived = op->sceneName() + "@" + std::to_string(Time::frameCount());
    }
    // Counts one tick per frame and never finishes, so a count that stops growing means the
    // sequence was dropped.
    Task tick() {
        for (;;) {
            ++ticks;
            co_await nextFrame();
        }
    }
    void onApplicationPause(bool paused) override { pauses.push_back(paused); }
    static void reflect(Reflect<Holder>& r) {
        r.field("part", &Holder::part).field("label", &Holder::label).field("onUse", &Holder::onUse);
    }
};

class WorldTest : public EngineTest {
protected:
    WorldTest() {
        static bool done = [] {
            typeRegistry().add<Holder>("Holder");
            return true;
        }();
        (void)done;
    }
    ~WorldTest() override {
        // The path is empty unless the test called scenes(), and then there is nothing to remove.
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    // Writes each pair as file name and content, then makes the directory known to the engine. The
    // directory carries the test's name, so different tests do not see each other's scenes.
    void scenes(std::initializer_list<std::pair<const char*, const char*>> files) {
        dir_ = std::filesystem::temp_directory_path() /
               ("surgeon-world-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
        // Each temporary stream closes at the end of its statement, so the files are complete
        // before the directory is added.
        for (auto [name, text] : files) std::ofstream(dir_ / name) << text;
        e.addSceneDirectory(dir_);
    }
    std::filesystem::path dir_;
};

TEST_F(WorldTest, FindSkipsInactiveObjectsAndFollowsPaths) {
    ASSERT_TRUE(load(R"({ "objects": [
      { "id": "a", "name": "Panel" },
      { "id": "b", "name": "Button", "parent": "a" },
      { "id": "c", "name": "Hidden", "active": false },
      { "id": "d", "name": "Button", "parent": "c" } ] })"));
    EXPECT_TRUE(World::find("Panel"));
    EXPECT_TRUE(World::find("Panel/Button"));
    EXPECT_FALSE(World::find("Hidden"));
    // The child is not inactive itself; its inactive parent is enough to hide it, even when the
    // full path is given.
    EXPECT_FALSE(World::find("Hidden/Button"));
    // Two objects are called Button. The one under Hidden is passed over, so the bare name finds
    // the one under Panel.
    EXPECT_EQ(World::find("Button")->parent()->name(), "Panel");
    EXPECT_FALSE(World::find("Panel/Nope"));
}

TEST_F(WorldTest, SpawnCopiesTheSubtreeAndPointsInnerReferencesAtTheCopy) {
    // The label field is a Ref<Text> while the scene gives an object's id, so loading resolves it
    // to the Text component on that object.
    ASSERT_TRUE(load(R"({ "objects": [
      { "id": "outside", "name": "Outside", "components": { "Text": {} } },
      { "id": "tpl", "name": "Template", "active": false, "components": { "Holder": {
          "part": "#inner", "label": "#outside",
          "onUse": [ { "target": "#inner", "type": "SceneObject", "op": "SetActive", "arg": false } ] } } },
      { "id": "inner", "name": "Inner", "parent": "tpl" } ] })"));
    // The template starts inactive, where World::find would skip it, so it is fetched through
    // object() instead.
    SceneObject* tpl = &object("Template");
    tpl->setActive(true);
    SceneObject& copy = World::spawn(*tpl, {1, 2, 3}, Quat::euler({0, 90, 0}));
    Holder& h = *copy.getComponent<Holder>();
    EXPECT_EQ(h.part.get(), &copy.child(0)) << "inside the copy";
    EXPECT_EQ(h.label->object().name(), "Outside") << "outside references stay";
    EXPECT_NEAR(copy.position().x, 1, 1e-6);
    h.onUse.invoke();
    EXPECT_FALSE(copy.child(0).activeSelf());
    EXPECT_TRUE(tpl->child(0).activeSelf()) << "the template's own child is untouched";
}

TEST_F(WorldTest, AsyncLoadReportsProgressActivatesAndKeepsSurvivors) {
    scenes({{"Second.jsonc", R"({ "name": "Second", "objects": [ { "id": "n", "name": "New" } ] })"}});
    ASSERT_TRUE(load(R"({ "name": "First", "objects": [
      { "id": "old", "name": "Old" },
      { "id": "keep", "name": "Keeper", "surviveLoads": true, "components": { "Holder": {} } } ] })"));
    // A plain reference may be held across the load only because Keeper is marked to survive it.
    Holder& keeper = *World::find("Keeper")->getComponent<Holder>();
    keeper.startSequence(keeper.tick());
    // Old is destroyed by the load, so it is held through a Ref, which turns false once its object
    // is gone.
    Ref<SceneObject> old = World::find("Old");

    std::shared_ptr<AsyncOperation> op = Scenes::loadAsync("SECOND");  // names ignore case
    keeper.startSequence(keeper.awaitLoad(op));
    std::uint64_t requested = Time::frameCount();
    EXPECT_EQ(Scenes::loadAsync("second"), op) << "a repeated request is the same load";
    // The first sample is taken before any frame has run. Four frames follow, giving the five
    // values 0, 0.3, 0.6, 0.9 and 1 compared below.
    std::vector<float> progress{op->progress()};
    while (!op->isDone()) {
        e.frame(kDt);
        progress.push_back(op->progress());
    }
    EXPECT_EQ(progress, (std::vector<float>{0.f, 0.3f, 0.6f, 0.9f, 1.f}));
    EXPECT_FALSE(old);
    EXPECT_TRUE(World::find("New"));
    EXPECT_EQ(Scenes::activeName(), "Second");
    int before = keeper.ticks;
    // These two frames also give awaitLoad the chance to resume, which has to happen before
    // arrived is read.
    frames(2);
    EXPECT_EQ(keeper.ticks, before + 2) << "a survivor keeps its sequences";
    // The operation keeps the name as it was requested, "SECOND", while the active scene above
    // goes by "Second".
    EXPECT_EQ(keeper.arrived, "SECOND@" + std::to_string(requested + engine::kAsyncLoadFrames + 1))
        << "a wait on the load resumes on the first frame after it is done";

    e.setApplicationPaused(true);
    // Pausing while already paused is no change, so the three calls lead to two callbacks: true,
    // then false.
    e.setApplicationPaused(true);
    e.setApplicationPaused(false);
    EXPECT_EQ(keeper.pauses, (std::vector<bool>{true, false}));
}

TEST_F(WorldTest, AnUnknownOrRefusedSceneFailsTheRequestAndTheSceneGoesOn) {
    // The file exists but names a component type that is not registered, so it is found and then
    // refused.
    scenes({{"Broken.jsonc", R"({ "objects": [ { "id": "x", "components": { "Nope": {} } } ] })"}});
    ASSERT_TRUE(load(R"({ "objects": [ { "id": "a", "name": "Here" } ] })"));
    for (const char* name : {"Nowhere", "Broken"}) {
        auto op = Scenes::loadAsync(name);
        // No frame has run yet, so both kinds of failure are known as soon as the request returns.
        EXPECT_TRUE(op->isDone());
        EXPECT_TRUE(op->failed());
        // Five frames are more than the four a successful load takes in the test above, so a scene
        // swapped in late would be noticed.
        frames(5);
        EXPECT_TRUE(World::find("Here")) << name;
    }
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "scene \"Nowhere\" is not in the build");
}

TEST_F(WorldTest, KeyAndPointerEdgesLastOneFrame) {
    ASSERT_TRUE(load(R"({ "objects": [] })"));
    engine::InputState& in = e.input();
    struct Row {
        bool held;
        bool down, stays, up;
    };
    // frame 1 press, frame 2 hold, frame 3 release, frame 4 idle
    const Row rows[] = {{true, true, true, false}, {true, false, true, false}, {false, false, false, true},
                        {false, false, false, false}};
    // Each row sets the held state, reads the edges and only then runs a frame, which turns the
    // current state into the previous one. In the second row the key is still held, so down is
    // already false; in the third it has been let go, so up is true for that frame alone.
    for (const Row& r : rows) {
        in.keys[static_cast<int>(KeyCode::Space)] = r.held;
        in.mouse[0] = r.held;
        in.setButton("Fire1", r.held);
        EXPECT_EQ(Input::getKeyDown(KeyCode::Space), r.down);
        EXPECT_EQ(Input::getKey(KeyCode::Space), r.stays);
        EXPECT_EQ(Input::getKeyUp(KeyCode::Space), r.up);
        EXPECT_EQ(Input::getMouseButtonDown(0), r.down);
        EXPECT_EQ(Input::getMouseButtonUp(0), r.up);
        EXPECT_EQ(Input::getButtonDown("Fire1"), r.down);
        EXPECT_EQ(Input::getButtonUp("Fire1"), r.up);
        e.frame(kDt);
    }
    EXPECT_EQ(keyCodeFromName("Alpha3"), KeyCode::Alpha3);
    EXPECT_EQ(keyCodeFromName("Nope"), KeyCode::None);
    EXPECT_FALSE(Input::getMouseButton(7));
}

TEST_F(WorldTest, CameraRaysHitWhatIsOnScreen) {
    ASSERT_TRUE(load(R"({ "objects": [
      { "id": "cam", "name": "Cam", "tag": "MainCamera", "position": [0, 0, -10], "components": { "Camera": {} } },
      { "id": "box", "name": "Box", "components": { "BoxCollider": { "size": [1, 1, 1] } } },
      { "id": "right", "name": "Right", "position": [3, 0, 0], "components": { "BoxCollider": {} } } ] })"));
    e.frame(kDt);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    // The viewport's centre is (0.5, 0.5), so this ray runs straight ahead from z = -10. The box
    // is 1 deep around the origin, so it is hit on its near face at z = -0.5, a distance of 9.5.
    auto hit = Physics::raycast(cam->viewportPointToRay({0.5f, 0.5f}), 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "Box");
    EXPECT_NEAR(hit->point.z, -0.5f, 1e-3);
    Vec3 screen = cam->worldToScreenPoint({3, 0, 0});
    // Only x and y are needed to build the ray. The z of the screen point carries the depth, which
    // screenToWorldPoint needs below to get back to z = 0.
    auto side = Physics::raycast(cam->screenPointToRay({screen.x, screen.y}), 100);
    ASSERT_TRUE(side);
    EXPECT_EQ(side->object->name(), "Right");
    Vec3 back = cam->screenToWorldPoint(screen);
    EXPECT_NEAR(back.x, 3, 1e-3);
    EXPECT_NEAR(back.z, 0, 1e-3);
    // The box's near face is 9.5 away, beyond the 5 allowed here.
    EXPECT_FALSE(Physics::raycast(cam->viewportPointToRay({0.5f, 0.5f}), 5)) << "too short";
    cam->orthographic = true;
    auto straight = Physics::raycast(cam->viewportPointToRay({0.5f, 0.5f}), 100);
    ASSERT_TRUE(straight);
    // The normal of the face that was hit points back towards the camera, along negative z.
    EXPECT_NEAR(straight->normal.z, -1, 1e-3);
}

TEST_F(WorldTest, SecretsNeverReachTheLog) {
    Log::registerSecret("sdk-key-123456");
    Log::info("starting with key sdk-key-123456 and again sdk-key-123456");
    Log::error("sdk-key-123456");
    EXPECT_EQ(lines, (std::vector<std::string>{"starting with key *** and again ***", "error: ***"}));
}

TEST_F(WorldTest, RunTimeFaultLinesMaskSecretNames) {
    Log::registerSecret("hidden-panel-42");
    // The slider's change event sets the slider to 0 and then to 1, so each change sets off the
    // next. The loop is expected to end in a single error line, and that line names the object,
    // whose name is the secret.
    ASSERT_TRUE(e.loadSceneText(R"({ "objects": [ { "id": "p", "name": "hidden-panel-42", "components": {
        "Slider": { "onValueChanged": [ { "target": "#p", "type": "Slider", "op": "SetValue", "arg": 0 },
                                        { "target": "#p", "type": "Slider", "op": "SetValue", "arg": 1 } ] } } } ] })",
                                "secret.jsonc"));
    SceneEvent start;
    Behaviour* slider = World::find("hidden-panel-42")->findBehaviour(typeRegistry().find("Slider"));
    // The argument and binding are built by hand to set the loop going from outside the slider,
    // with a call that sets it to 1.
    Value one;
    one.kind = Value::Kind::Float;
    one.f = 1;
    start.bindings().push_back({slider->handle(), slider->type()->op("SetValue"), one, 1});
    start.invoke();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Slider on \"***\""), std::string::npos) << errors[0];
    // Finding the mask is not enough, since the name could also appear elsewhere in the same line.
    EXPECT_EQ(errors[0].find("hidden-panel-42"), std::string::npos) << errors[0];
}

TEST_F(WorldTest, MaskedTextHidesEverySecretAndKeepsTheRest) {
    Log::registerSecret("sdk-key-123456");
    Log::registerSecret("player-token-9");
    Log::registerSecret("ab");  // too short to mask without mangling text
    using namespace std::string_literals;
    // Two secrets side by side give six asterisks because each is masked separately. The s suffix
    // keeps the text after an embedded null character, where a plain literal would be cut short.
    // In the "abc ab" case the short secret is left visible even as a whole word.
    const struct {
        std::string in, out;
    } cases[] = {
        {"nothing to hide", "nothing to hide"},
        {"sdk-key-123456", "***"},
        {"a sdk-key-123456 and player-token-9 here", "a *** and *** here"},
        {"sdk-key-123456sdk-key-123456", "******"},
        {"id \0sdk-key-123456 after\0nul"s, "id \0*** after\0nul"s},
        {"abc ab", "abc ab"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Log::masked(c.in), c.out) << c.in;
        // Clearing the collected lines lets the comparison expect exactly one line for each case.
        lines.clear();
        Log::error(c.in);
        EXPECT_EQ(lines, std::vector<std::string>{"error: " + c.out}) << "the log masks exactly the same way";
    }
}

}  // namespace
