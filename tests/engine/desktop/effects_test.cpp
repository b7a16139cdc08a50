// The window's effects, read back from screenshots in coarse regions: one
// light's shadow (and the quality level that turns it off), cast by built-in
// meshes and by models as they are morphed and skinned, the vignette
// over the 3D view but not the widgets, particles, and the hands where the
// IK solver puts them. Without a display these skip themselves.
#ifdef SURGEON_DESKTOP
#include <cstdlib>

#include "engine/desktop/Glb.h"
#include "engine/desktop/PostProcess.h"
#include "engine/desktop/WindowTest.h"


namespace {

class EffectsInWindow : public desktop_test::WindowRunTest {
protected:
    // Pixels whose red stands well above green and blue.
    struct Shot : desktop_test::Picture {
        int reddish(float x0, float y0, float x1, float y1) const {
            return count(x0, y0, x1, y1, [](const unsigned char* c) { return c[0] > c[1] + 60 && c[0] > c[2] + 60; });
        }
    };

    // Plays `objects` (scene entries) for `frames` frames in a 640x360 window and reads the last frame back.
    // An input file fixes the step at 1/60 s, so the picture does not depend on the machine's speed.
    Shot play(const std::string& objects, int frames = 20) {
        // The scratch folder is the content root the scene and its files are named in.
        write("Fx.jsonc", R"({ "name": "Fx", "objects": [)" + objects + "\n] }");
        const std::string input = write("fx.txt", "scene Fx.jsonc\n");
        const std::string file = (dir / "fx.png").string();
        std::filesystem::remove(file);
        RunResult r = runSurgeon("--window --size 640x360 --input " + input + contentRoot() + " --frames " +
                                 std::to_string(frames) + " --screenshot " + file + " --prefs " +
                                 (dir / "prefs.txt").string());
        EXPECT_EQ(r.status, 0) << r.out;
        last = r.out;
        return {desktop_test::readPng(file, r.out)};
    }
    std::string last;  // the run's output
};

TEST(Smoothing, SamplesOnlyWhereTheDriverGivesAsManyAsAskedForElseTheEdgeFilter) {
    struct Case {
        const char* name;
        int asked, maxSamples, granted;
        int samples;
        bool edgeFilter;
    } cases[] = {
        {"a level without samples", 0, 4, 0, 0, false},
        {"a driver that gives what it was asked", 2, 8, 2, 2, false},
        {"a software renderer's 4 for 2", 2, 4, 4, 0, true},
        {"a driver without samples", 2, 0, 0, 0, true},
        {"a target GL refused", 2, 4, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::desktop::Smoothing s = engine::desktop::smoothingFor(c.asked, c.maxSamples, c.granted);
        EXPECT_EQ(s.samples, c.samples);
        EXPECT_EQ(s.edgeFilter, c.edgeFilter);
    }
}

// Looking straight down at a lit floor; +x is to the right of the picture.
const std::string kTopView = R"(
  { "id": "camera", "name": "Camera", "tag": "MainCamera", "position": [0, 5, 0], "rotation": [90, 0, 0],
    "components": { "Camera": {} } },
  { "id": "floor", "name": "Floor", "components": { "MeshRenderer": { "mesh": "Plane" } } })";

// A settings choice made as the scene starts, through the settings behaviour:
// the entry chosen on its drop-down, then confirmed.
std::string qualityChoice(int entry) {
    return R"(,
  { "id": "settings", "name": "Settings", "components": { "Setting": { "DropDown": "#quality", "Panel": "#panel" },
      "EventTriggers": { "OnStartEvent": [
        { "target": "#quality", "type": "Dropdown", "op": "SetValue", "arg": )" +
           std::to_string(entry) + R"( },
        { "target": "#settings", "type": "Setting", "op": "GraphicSetting" } ] } } },
  { "id": "panel", "name": "Panel" },
  { "id": "quality", "name": "Quality", "components": { "Dropdown": { "options": ["Low", "Medium", "High"] } } })";
}

TEST_F(EffectsInWindow, TheShadowOfTheCastingLightDarkensTheFloorUnderAnObject) {
    // A board above the camera, out of its sight, over the floor's left half;
    // the sun shines straight down, and a lamp high over the board throws its
    // shadow a third wider, still over the left half.
    const std::string lamp = R"("position": [0, 30, 0], "components": { "Light": { "type": "Point", "range": 60,
        "intensity": 4, "shadows": true } })";
    struct Case {
        const char* name;
        bool casts;
        int quality;  // -1: no choice made, the default level
        bool shadowed;
        std::string light;  // the light's entry after its name, or the sun
    } cases[] = {
        {"a casting light", true, -1, true, ""},
        {"a light that casts none", false, -1, false, ""},
        {"the lowest quality level has no shadows", true, 0, false, ""},
        {"the middle level has them", true, 1, true, ""},
        {"a casting point light", true, -1, true, lamp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sun = std::string(R"("rotation": [90, 0, 0], "components": { "Light": { "shadows": )") +
                                (c.casts ? "true" : "false") + " } }";
        const Shot s = play(kTopView + R"(,
  { "id": "sun", "name": "Sun", )" + (c.light.empty() ? sun : c.light) + R"( },
  { "id": "board", "name": "Board", "position": [-2.5, 8, 0],
    "components": { "MeshRenderer": { "mesh": "Cube" }, "MeshSize": { "size": [5, 0.2, 10] } } })" +
                            (c.quality >= 0 ? qualityChoice(c.quality) : ""));
        const float left = s.brightness(0.05f, 0.3f, 0.4f, 0.7f), right = s.brightness(0.6f, 0.3f, 0.95f, 0.7f);
        EXPECT_GT(right, 120) << "the lit floor";
        if (c.shadowed) EXPECT_LT(left, right * 0.5f) << left << " vs " << right;
        else EXPECT_NEAR(left, right, 12) << left << " vs " << right;
    }
}

// A slab 4 by 5 in the x-z plane over x -4.5..-0.5, z -2.5..2.5, one-sided
// and facing up (towards the light), whose morph target "Slide" moves it 5
// along +x, over the floor's right half.
std::string slidingSlab() {
    using desktop_test::pack;
    std::string bin = pack<float>({-4.5f, 0, -2.5f, -0.5f, 0, -2.5f, -0.5f, 0, 2.5f, -4.5f, 0, 2.5f}) +
                      pack<float>({5, 0, 0, 5, 0, 0, 5, 0, 0, 5, 0, 0}) + pack<std::uint32_t>({0, 2, 1, 0, 3, 2});
    const std::string json = R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":)" + std::to_string(bin.size()) +
                             R"(}],
 "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":48},
                {"buffer":0,"byteOffset":96,"byteLength":24}],
 "accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[-4.5,0,-2.5],"max":[-0.5,0,2.5]},
              {"bufferView":1,"componentType":5126,"count":4,"type":"VEC3","min":[5,0,0],"max":[5,0,0]},
              {"bufferView":2,"componentType":5125,"count":6,"type":"SCALAR"}],
 "meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":2,"targets":[{"POSITION":1}]}],
            "extras":{"targetNames":["Slide"]}}]})";
    return desktop_test::glb(json, bin);
}

TEST_F(EffectsInWindow, AModelsShadowFallsWhereItsMorphsAndBonesPutIt) {
#if !SURGEON_GLTF
    GTEST_SKIP() << "this build reads no glTF models";
#endif
    // Each caster is above the camera, out of its sight, with the light
    // straight down: at rest over the floor's left half, moved over its right.
    write("slab.glb", slidingSlab());
    const std::string slab = "slab.glb";  // under the scratch content root
    auto slabWith = [&](const std::string& renderers) {
        return R"(, { "id": "slab", "name": "Slab", "position": [0, 8, 0], "components": { )" + renderers + " } }";
    };
    auto weight = [](const char* w) {
        return std::string(R"("SkinnedMeshRenderer": { "blendShapes": ["Slide"], "weights": [)") + w + "]";
    };
    // The strip (0.4 by 2 from z=0) stretched to 4 by 5 over x -4.5..-0.5; both
    // bones moved half a unit of its own along x carry all of it 5 along.
    auto strip = [](const char* boneX) {
        return std::string(R"(, { "id": "strip", "name": "Strip", "position": [-2.5, 8, -2.5], "scale": [10, 1, 2.5],
    "components": { "SkinnedMeshRenderer": { "mesh": "SkinStrip" } } },
  { "id": "root", "name": "Root", "parent": "strip", "position": [)") +
               boneX + R"(, 0, 0] },
  { "id": "tip", "name": "Tip", "parent": "strip", "position": [)" + boneX + ", 0, 1] }";
    };
    struct Case {
        const char* name;
        std::string caster;
        bool onTheRight;
    } cases[] = {
        {"a model at rest", slabWith(weight("0") + R"(, "mesh": ")" + slab + "\" }"), false},
        {"its morph target at full weight", slabWith(weight("100") + R"(, "mesh": ")" + slab + "\" }"), true},
        {"the model of a mesh renderer, morphed", slabWith(R"("MeshRenderer": { "mesh": ")" + slab + "\" }, " +
                                                         weight("100") + " }"),
         true},
        {"a skin at rest", strip("0"), false},
        {"a skin whose bones moved", strip("0.5"), true},
        {"a model that cannot be read casts its stand-in box",
         R"(, { "id": "bad", "name": "Bad", "position": [-2.5, 8, 0], "scale": [4, 1, 5],
    "components": { "MeshRenderer": { "mesh": "NoSuchModel" } } })",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shot s = play(kTopView + R"(,
  { "id": "sun", "name": "Sun", "rotation": [90, 0, 0], "components": { "Light": { "shadows": true } } })" +
                            c.caster);
        const float left = s.brightness(0.05f, 0.3f, 0.4f, 0.7f), right = s.brightness(0.6f, 0.3f, 0.95f, 0.7f);
        const float dark = c.onTheRight ? right : left, lit = c.onTheRight ? left : right;
        EXPECT_GT(lit, 120) << "the lit floor\n" << last;
        EXPECT_LT(dark, lit * 0.5f) << dark << " vs " << lit << "\n" << last;
    }
}

TEST_F(EffectsInWindow, TheVignetteDarkensTheViewsCornersByTheVolumesWeightButNotTheWidgets) {
    // A bright floor filling the view, and a white image in the top-left corner.
    struct Case {
        const char* weight;
        bool darkened;
    } cases[] = {{"0", false}, {"1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("weight ") + c.weight);
        const Shot s = play(R"(
  { "id": "camera", "name": "Camera", "tag": "MainCamera", "position": [0, 3, 0], "rotation": [90, 0, 0],
    "components": { "Camera": {} } },
  { "id": "floor", "name": "Floor", "components": { "MeshRenderer": { "mesh": "Plane" },
      "Material": { "baseColor": [0, 0, 0], "emissive": [0.9, 0.9, 0.9] } } },
  { "id": "post", "name": "Post", "components": { "PostProcessVolume": { "weight": )" +
                            std::string(c.weight) + R"( } } },
  { "id": "badge", "name": "Badge", "components": { "Image": {},
      "RectTransform": { "anchorMin": [0, 1, 0], "anchorMax": [0, 1, 0], "pivot": [0, 1, 0], "sizeDelta": [120, 120, 0] } } })");
        const float centre = s.brightness(0.45f, 0.45f, 0.55f, 0.55f);
        const float corner = s.brightness(0.93f, 0.9f, 0.99f, 0.99f);  // bottom right, clear of the badge
        EXPECT_GT(centre, 200);
        if (c.darkened) EXPECT_LT(corner, centre * 0.6f) << corner << " vs " << centre;
        else EXPECT_NEAR(corner, centre, 10) << corner << " vs " << centre;
        EXPECT_GT(s.brightness(0.005f, 0.01f, 0.08f, 0.12f), 245) << "the widget is drawn after the vignette";
    }
}

TEST_F(EffectsInWindow, APlayingParticleSystemDrawsItsParticlesAndAStoppedOneNothing) {
    struct Case {
        const char* name;
        const char* fields;
        bool drawn;
    } cases[] = {
        {"playing", R"("loop": true, "playOnAwake": true)", true},
        {"never started", R"("loop": true)", false},
        {"run to its end", R"("duration": 0.1, "playOnAwake": true)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shot s = play(R"(
  { "id": "camera", "name": "Camera", "tag": "MainCamera", "position": [0, 0, -4], "components": { "Camera": {} } },
  { "id": "fx", "name": "Fx", "position": [0, -1, 0], "components": { "ParticleSystem": { )" +
                            std::string(c.fields) +
                            R"(, "rate": 50, "size": 0.3, "speed": 1.5, "color": [1, 0.2, 0.1, 1] } } })",
                            40);
        const int red = s.reddish(0, 0, 1, 1);
        if (c.drawn) {
            EXPECT_GT(red, 200);
            EXPECT_GT(s.reddish(0.3f, 0.2f, 0.7f, 0.62f), red / 2) << "they rise from the emitter, below the middle";
        } else {
            EXPECT_EQ(red, 0);
        }
    }
}

TEST_F(EffectsInWindow, TheHandsAreDrawnWhereTheSolverPutsThem) {
    // The rig's right hand rests on the left of the view; pulled fully to a
    // target on the right, the hand is drawn there and not at rest.
    struct Case {
        const char* weight;
        bool atTarget;
    } cases[] = {{"0", false}, {"1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("position weight ") + c.weight);
        const Shot s = play(R"(
  { "id": "camera", "name": "Camera", "tag": "MainCamera", "position": [0, 0, -1], "components": { "Camera": {} } },
  { "id": "rig", "name": "Rig", "components": { "FullBodyIK": { "rightHand": "#hand",
      "rightHandEffector": { "target": "#target", "positionWeight": )" +
                            std::string(c.weight) + R"( } } } },
  { "id": "hand", "name": "Hand", "parent": "rig", "position": [-0.3, 0, 0], "rotation": [-90, 0, 0], "scale": [2, 2, 2],
    "components": { "Material": { "baseColor": [0, 0, 0], "emissive": [1, 0.1, 0.1] } } },
  { "id": "target", "name": "Target", "position": [0.3, 0, 0] })");
        const int leftSide = s.reddish(0, 0, 0.5f, 1), rightSide = s.reddish(0.5f, 0, 1, 1);
        EXPECT_GT(c.atTarget ? rightSide : leftSide, 500);
        EXPECT_EQ(c.atTarget ? leftSide : rightSide, 0);
    }
}

}  // namespace
#endif
