// Textures read from image files (PNG or JPEG, judged by their bytes), each
// made once and kept until the renderer shuts down, across scene loads. A file that cannot be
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
    // The texture of a material's picture, a content path under the root,
    // for the object `owner`. Looking up a picture already asked for reads
    // and allocates nothing, so drawing can call this every frame; the error
    // line of a bad or refused file is written on the first ask only.
    const Texture& get(std::string_view path, const SceneObject& owner);
    // The same for a file no scene object owns (an advert's creative, found
    // beside its catalogue): `ownerName` says whose it is in the error line.
    const Texture& file(std::string_view path, std::string_view ownerName);
    // The texture of an image's sprite by name: a name ending in ".png",
    // ".jpg" or ".jpeg" is that content path; any other NAME is
    // sprites/NAME.png under the root, else the advert creatives'
    // ads/NAME.png. Cached by name, like get().
    const Texture& sprite(std::string_view name, const SceneObject& owner);
    // The file a sprite name stands for under the content root; empty when
    // no file answers it or the root refuses it (`why` then says which).
    static std::string spritePath(std::string_view name, std::string& why);
    // The magenta and black check a picture that cannot be used is drawn with.
    const Texture& check() { return placeholder(); }
    // Frees every texture (the GL context must still be current).
    void clear();

private:
    enum class Kind : unsigned char { Content, File, Sprite };
    struct Entry {
        std::string key;  // the content path, the file, or the sprite's name
        Kind kind = Kind::Content;
        Texture texture;
    };
    const Texture* cached(std::string_view key, Kind kind);
    const Texture& load(std::string key, Kind kind, const std::string& path, const SceneObject* owner,
                        std::string_view ownerName);
    const Texture& refuse(std::string key, Kind kind, const std::string& line);
    const Texture& placeholder();
    std::vector<Entry> entries_;
    Texture placeholder_;
};

}  // namespace engine::desktop
