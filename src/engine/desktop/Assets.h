// What a scene names that the window reads from files: models, textures,
// sprites and sounds, all under the content root, and the font every label
// is drawn in. The window reads a scene's files while the scene loads, into
// caches kept across loads, so its frames read none: a level change, which
// loads the game scene again, reads no file at all. Headless, nothing reads
// them.
#pragma once

#include <cstddef>
#include <filesystem>

namespace engine {
class Engine;
}

namespace engine::desktop {

class Renderer;
class Sound;

// The font every label is drawn in: DejaVu Sans under the content root.
std::filesystem::path fontFile();

// Asks the caches for every model, material texture, sprite and sound clip
// that the engine's objects name, inactive ones included (a level waits
// switched off until it starts). A file not read before is read now; a bad
// one is reported as its cache reports it, once. Returns how many names
// were asked for.
std::size_t readSceneAssets(const Engine& e, Renderer& renderer, Sound& sound);

// Makes every scene load of `e` read its assets so, for as long as the
// renderer and the sound live.
void readAssetsOnEveryLoad(Engine& e, Renderer& renderer, Sound& sound);

}  // namespace engine::desktop
