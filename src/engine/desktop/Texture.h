// Textures read from image files (PNG, JPEG, anything stb_image reads), each
// made once and kept until the renderer shuts down. A file that cannot be
// read is one error line naming it and the object that wanted it, and that
// object gets the placeholder (a magenta and black check), so the fault shows
// on screen and the game goes on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine::desktop {

class TextureCache {
public:
    struct Texture {
        unsigned id = 0;
        int width = 0, height = 0;
        bool placeholder = false;
    };
    // The texture of the file at `path`, for the object at `ownerPath`. Looking
    // up a file already asked for allocates nothing, so drawing can call this
    // every frame; the error line of a bad file is written on the first ask only.
    const Texture& get(std::string_view path, std::string_view ownerPath);
    // Frees every texture (the GL context must still be current).
    void clear();

private:
    struct Entry {
        std::string path;
        Texture texture;
    };
    const Texture& placeholder();
    std::vector<Entry> entries_;
    Texture placeholder_;
};

}  // namespace engine::desktop
