// Reading a scene's assets as it loads (Assets.h).
#include "engine/desktop/Assets.h"

#include <string>
#include <vector>

#include "engine/ContentRoot.h"
#include "engine/Engine.h"
#include "engine/desktop/Renderer.h"
#include "engine/desktop/Sound.h"
#include "platform/Audio.h"
#include "platform/Blend.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/UI.h"

namespace engine::desktop {

std::filesystem::path fontFile() { return content::root() / "fonts" / "DejaVuSans.ttf"; }

std::size_t readSceneAssets(const Engine& e, Renderer& renderer, Sound& sound) {
    std::size_t asked = 0;
    auto model = [&](const std::string& mesh) {
        // A model counts only when readModel returns true, whereas a sprite, texture or clip
        // counts as soon as its name is not empty.
        if (!mesh.empty() && renderer.readModel(mesh)) ++asked;
    };
    auto sprite = [&](const std::string& name, const SceneObject& o) {
        if (name.empty()) return;
        renderer.textures.sprite(name, o);
        ++asked;
    };
    for (const SceneObject* o : e.objects()) {
        // An object about to be destroyed is never drawn (drawnMesh passes it over too), so its
        // files are not read for it.
        if (o->destroyQueued()) continue;
        for (Behaviour* b : o->behaviours()) {
            if (auto* mr = dynamic_cast<MeshRenderer*>(b)) {
                model(mr->mesh);
            } else if (auto* skinned = dynamic_cast<SkinnedMeshRenderer*>(b)) {
                model(skinned->mesh);
            } else if (auto* mat = dynamic_cast<Material*>(b); mat && !mat->texture.empty()) {
                renderer.textures.get(mat->texture, *o);
                ++asked;
            } else if (auto* img = dynamic_cast<Image*>(b)) {
                sprite(img->sprite(), *o);
            } else if (auto* button = dynamic_cast<Button*>(b)) {
                // Each look is asked for on its own, so a button whose four looks name one sprite
                // adds four to the count.
                for (const ButtonLook* look :
                     {&button->normalLook, &button->hoverLook, &button->pressedLook, &button->disabledLook})
                    sprite(look->sprite, *o);
            } else if (auto* source = dynamic_cast<AudioSource*>(b); source && !source->clip.empty()) {
                sound.preload(source->clip);
                ++asked;
            }
        }
    }
    // This counts requests, not files: two objects with the same texture add two.
    return asked;
}

void readAssetsOnEveryLoad(Engine& e, Renderer& renderer, Sound& sound) {
    // The hook holds references, so the renderer and the sound must still exist whenever a scene
    // of this engine is built. The count is dropped here.
    e.setSceneBuiltHook([&e, &renderer, &sound] { readSceneAssets(e, renderer, sound); });
}

}  // namespace engine::desktop
