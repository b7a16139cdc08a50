// Textures read from image files (PNG, JPEG, anything stb_image reads), each
// made once and kept until the renderer shuts down. A file that cannot be
// read is one error line naming it and the object that wanted it, and that
// object gets the placeholder (a magenta and black check), so the fault shows
// on screen and the game goes on.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class SceneObject;

namespace engine::desktop {

class TextureCache {
public:
    struct Texture {
        unsigned id = 0;
        int width = 0, height = 0;
        bool placeholder = false;
    };
    // The texture of the file at `path`, for the object `owner`. Looking up a
    // file already asked for allocates nothing, so drawing can call this every
    // frame; the error line of a bad file is written on the first ask only.
    const Texture& get(std::string_view path, const SceneObject& owner);
    // The same for a picture no scene object owns (an advert's creative):
    // `ownerName` says whose it is in the error line.
    const Texture& get(std::string_view path, std::string_view ownerName);
    // The texture of an image's sprite by name: a name ending in ".png",
    // ".jpg" or ".jpeg" is that file; any other NAME is content/sprites/NAME.png,
    // else the advert creatives' content/ads/NAME.png. Cached by name, like get().
    const Texture& sprite(std::string_view name, const SceneObject& owner);
    // The file a sprite name stands for, looked for under `root` (the working
    // folder when empty) and returned as found there; empty when no file answers it.
    static std::string spritePath(std::string_view name, const std::filesystem::path& root = {});
    // Frees every texture (the GL context must still be current).
    void clear();

private:
    struct Entry {
        std::string key;  // the file, or the sprite's name
        bool sprite = false;
        Texture texture;
    };
    const Texture* cached(std::string_view key, bool sprite);
    const Texture& load(std::string key, bool sprite, const std::string& path, const SceneObject* owner,
                        std::string_view ownerName);
    const Texture& placeholder();
    std::vector<Entry> entries_;
    Texture placeholder_;
};

}  // namespace engine::desktop
