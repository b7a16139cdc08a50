// A scene's assets in the window: every model, texture, sprite and clip the
// scene names is read while it loads, inactive objects included, and kept
// across loads, so a level change reads no file again; a path the content
// root refuses is one line and a placeholder. In this process, with a
// window on the test display, so the files can be taken away between loads.
#if defined(SURGEON_DESKTOP) && defined(SURGEON_GLTF)
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/ContentRoot.h"
#include "engine/desktop/Assets.h"
#include "engine/desktop/Renderer.h"
#include "engine/desktop/Sound.h"
#include "engine/desktop/Window.h"
#include "platform/Audio.h"
#include "platform/Scenes.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

namespace fs = std::filesystem;
using engine::desktop::Renderer;
using engine::desktop::Sound;

const fs::path kContent = fs::path(SURGEON_SOURCE_DIR) / "content";

class SceneAssets : public EngineTest {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no display (the window tests run under xvfb-run)";
#if defined(__SANITIZE_ADDRESS__)
        // The GL driver keeps what it allocates to the end of the process;
        // each test runs in a process of its own.
        __lsan_disable();
#endif
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        root = fs::temp_directory_path() / ("surgeon-assets-" + std::to_string(getpid()));
        fs::remove_all(root);
        for (const char* d : {"scenes", "models", "sprites", "audio"}) fs::create_directories(root / d);
        fs::create_directory_symlink(kContent / "fonts", root / "fonts");
        before = engine::content::root();
        engine::content::setRoot(root);
        std::string why;
        ASSERT_TRUE(win.open(640, 360, why)) << why;
        ASSERT_TRUE(renderer.init(win.glsl, engine::desktop::fontFile().string()));
        sound.open(root / "audio", {});
        engine::desktop::readAssetsOnEveryLoad(e, renderer, sound);
        e.addSceneDirectory(root / "scenes");
    }
    void TearDown() override {
        if (root.empty()) return;
        e.setSceneBuiltHook({});
        e.shutdown();
        sound.close();
        renderer.shutdown();
        engine::content::setRoot(before);
        fs::remove_all(root);
    }
    void copy(const fs::path& from, const std::string& to) { fs::copy_file(from, root / to); }
    void scene(const std::string& objects) {
        std::ofstream(root / "scenes" / "Ward.jsonc") << R"({ "name": "Ward", "objects": [
  { "id": "camera", "name": "Camera", "tag": "MainCamera", "position": [0, 0, -3], "components": { "Camera": {} } },
)" + objects + "\n] }";
    }
    std::string all() const {
        std::string s;
        for (const std::string& line : errors) s += line + "\n";
        return s;
    }
    void drawn(int n) {
        for (int i = 0; i < n; ++i) {
            e.frame(kDt);
            sound.follow();
            renderer.draw(640, 360);
        }
    }

    fs::path root, before;
    engine::desktop::Window win;
    Renderer renderer;
    Sound sound;
};

TEST_F(SceneAssets, WhatTheSceneNamesIsReadAsItLoadsAndALevelChangeReadsNoFileAgain) {
    copy(kContent / "models" / "Chest.glb", "models/Strip.glb");
    copy(kContent / "sprites" / "level_button.png", "pic.png");
    copy(kContent / "sprites" / "sound_on.png", "sprites/dot.png");
    copy(kContent / "sprites" / "sound_off.png", "sprites/press.png");
    copy(kContent / "audio" / "marker_appear.ogg", "audio/beep.ogg");
    std::ofstream(root / "broken.png") << "this is no picture";
    // Everything but the strip waits switched off, as a level does until it starts.
    scene(R"(  { "id": "strip", "name": "Strip", "components": { "MeshRenderer": { "mesh": "Strip" },
      "Material": { "texture": "pic.png" } } },
  { "id": "later", "name": "Later", "active": false },
  { "id": "dot", "name": "Dot", "parent": "later", "components": { "RectTransform": {}, "Image": { "sprite": "dot" } } },
  { "id": "look", "name": "Look", "parent": "later", "components": { "RectTransform": {},
      "Button": { "pressedLook": { "sprite": "press" } } } },
  { "id": "beep", "name": "Beep", "parent": "later", "components": { "AudioSource": { "clip": "beep" } } },
  { "id": "broken", "name": "Broken", "parent": "later", "components": { "MeshRenderer": { "mesh": "Cube" },
      "Material": { "texture": "broken.png" } } })");
    ASSERT_TRUE(e.loadSceneNow(root / "scenes" / "Ward.jsonc"));
    // The broken picture of an object nobody sees yet is reported as the scene loads.
    ASSERT_EQ(errors.size(), 1u) << all();
    EXPECT_EQ(errors[0].rfind("texture \"broken.png\" of Later/Broken: ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("; drawn as a check"), std::string::npos) << errors[0];

    // From here on no file is there to read: whatever is drawn or heard comes from the caches.
    for (const char* f : {"models/Strip.glb", "pic.png", "sprites/dot.png", "sprites/press.png", "audio/beep.ogg"})
        fs::remove(root / f);
    Scenes::load("Ward");  // the level change: the game scene loads again
    drawn(2);
    object("Later").setActive(true);
    component<AudioSource>("Beep").play();
    drawn(3);
    EXPECT_EQ(errors.size(), 1u) << all();
    const std::string* why = nullptr;
    EXPECT_NE(renderer.models.cached("Strip", why), nullptr) << (why ? *why : "never read");
    EXPECT_FALSE(renderer.textures.get("pic.png", object("Strip")).placeholder);
    EXPECT_FALSE(renderer.textures.sprite("dot", object("Dot")).placeholder);
    EXPECT_FALSE(renderer.textures.sprite("press", object("Look")).placeholder);
#if defined(SURGEON_SOUND)
    const int channel = sound.channelOf(component<AudioSource>("Beep").handle());
    ASSERT_GE(channel, 0);
    EXPECT_TRUE(sound.channel(channel).playing);
#endif
}

TEST_F(SceneAssets, APathTheContentRootRefusesIsOneLineAndAPlaceholder) {
    scene(R"(  { "id": "up", "name": "Up", "components": { "MeshRenderer": { "mesh": "../up.glb" } } },
  { "id": "abs", "name": "Abs", "components": { "MeshRenderer": { "mesh": "Cube" },
      "Material": { "texture": "/etc/pic.png" } } },
  { "id": "sp", "name": "Sp", "components": { "RectTransform": {}, "Image": { "sprite": "sprites/../../s.png" } } },
  { "id": "clip", "name": "Clip", "components": { "AudioSource": { "clip": "../../beep" } } })");
    ASSERT_TRUE(e.loadSceneNow(root / "scenes" / "Ward.jsonc"));
    component<AudioSource>("Clip").play();
    drawn(4);
    std::vector<std::string> expected = {
        "texture \"/etc/pic.png\" of Abs: content path \"/etc/pic.png\" is absolute; write it relative to the "
        "content root; drawn as a check",
        "sprite \"sprites/../../s.png\" of Sp: content path \"sprites/../../s.png\" leaves the content root; drawn "
        "as a check",
        "mesh \"../up.glb\" of Up: content path \"../up.glb\" leaves the content root; drawn as a magenta box",
    };
#if defined(SURGEON_SOUND)
    expected.push_back(
        "sound: ../../beep: content path \"../../beep\" leaves the content root; \"Clip\" plays silent");
#endif
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> seen = errors;
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);
}

}  // namespace
#endif
