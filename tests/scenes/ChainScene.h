// A fixture that plays the game's own scenes from content/scenes, in-process.
#pragma once

#include <filesystem>

#include "TestSupport.h"
#include "ads/AdRequests.h"
#include "platform/Input.h"

class ChainScene : public EngineTest {
protected:
    ChainScene() {
        e.addSceneDirectory(dir());
    }
    static std::filesystem::path dir() { return std::filesystem::path(SURGEON_SOURCE_DIR) / "content" / "scenes"; }
    void play(const char* scene) { ASSERT_TRUE(e.loadSceneNow(dir() / (std::string(scene) + ".jsonc"))); }
    bool active(const char* path) {
        SceneObject* o = find(path);
        return o && o->activeInHierarchy();
    }
    // Active or not, by path from a root.
    SceneObject* find(std::string_view path) {
        for (SceneObject* o : e.objects())
            if (!o->destroyQueued() && o->path() == path) return o;
        return nullptr;
    }
    bool press(const char* path) {
        SceneObject* o = find(path);
        if (!o) ADD_FAILURE() << "no object " << path;
        return o && o->getComponent<Button>() && o->getComponent<Button>()->click();
    }
    void key(KeyCode k, bool down) { e.input().keys[static_cast<int>(k)] = down; }
    // Frames until the named scene is playing, at most `limit`.
    bool until(const char* scene, int limit = 600) {
        for (int i = 0; i < limit && e.activeSceneName() != scene; ++i) frames(1);
        return e.activeSceneName() == scene;
    }
};
