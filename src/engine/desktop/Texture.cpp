/*
 * Turns picture names into GL textures, with a flat list of entries as the memory of what was
 * asked for before. A lookup searches that list by name and kind; on a miss the name becomes a
 * file path, the file is read, decoded to RGBA and uploaded, and the outcome is stored whether it
 * worked or not. A failed entry keeps id 0, which later lookups answer with the shared check. A
 * first ask and a clear need the GL context current, and a returned reference should be used
 * before the next new entry or clear.
 */
#include "engine/desktop/Texture.h"

#include <epoxy/gl.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/ContentRoot.h"
#include "platform/Log.h"
#include "platform/Object.h"

#include "engine/desktop/ImageFile.h"

namespace engine::desktop {
namespace {

// GL's own limit is larger on most drivers; a picture this large is a mistake in the content.
constexpr int kMaxSide = 8192;

bool readFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Leaves the new texture bound to GL_TEXTURE_2D, so a first ask in the middle of drawing changes
// the binding and the drawing code has to bind its own again.
unsigned upload(const unsigned char* rgba, int w, int h) {
    unsigned id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Must follow the upload of level 0: the minifying filter below samples mipmaps, and without
    // the full chain the texture would be incomplete.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

}  // namespace

const TextureCache::Texture& TextureCache::placeholder() {
    if (placeholder_.id) return placeholder_;
    // 8x8 cells of magenta and black: nothing a real image is likely to look like.
    constexpr int kSize = 64;
    std::vector<unsigned char> px(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // With 8-pixel cells, pixel (0,0) gives 0 and is magenta, (8,0) gives 1 and is black,
            // (8,8) gives 2 and is magenta again.
            const bool on = ((x / 8) + (y / 8)) % 2 == 0;
            unsigned char* p = &px[static_cast<std::size_t>((y * kSize + x) * 4)];
            p[0] = on ? 255 : 0, p[1] = 0, p[2] = on ? 255 : 0, p[3] = 255;
        }
    placeholder_ = {upload(px.data(), kSize, kSize), kSize, kSize, true};
    return placeholder_;
}

const TextureCache::Texture* TextureCache::cached(std::string_view key, Kind kind) {
    // The kind is part of the match, so a sprite and a content path spelled the same stay separate
    // entries.
    for (const Entry& e : entries_)
        if (e.kind == kind && e.key == key) return e.texture.id ? &e.texture : &placeholder();
    return nullptr;
}

const TextureCache::Texture& TextureCache::get(std::string_view path, const SceneObject& owner) {
    if (const Texture* t = cached(path, Kind::Content)) return *t;
    std::filesystem::path file;
    std::string why;
    if (!content::resolve(path, file, why))
        return refuse(std::string(path), Kind::Content,
                      "texture \"" + std::string(path) + "\" of " + owner.path() + ": " + why);
    return load(std::string(path), Kind::Content, file.string(), &owner, {});
}

const TextureCache::Texture& TextureCache::file(std::string_view path, std::string_view ownerName) {
    if (const Texture* t = cached(path, Kind::File)) return *t;
    return load(std::string(path), Kind::File, std::string(path), nullptr, ownerName);
}

std::string TextureCache::spritePath(std::string_view name, std::string& why) {
    auto ends = [&](std::string_view tail) {
        return name.size() > tail.size() && name.substr(name.size() - tail.size()) == tail;
    };
    std::filesystem::path file;
    std::error_code ec;
    // Only the root is asked here; load() checks that the file exists.
    if (ends(".png") || ends(".jpg") || ends(".jpeg"))
        return content::resolve(name, file, why) ? file.string() : std::string();
    // For "coin" this tries sprites/coin.png, then ads/coin.png, and the first regular file wins.
    // The error_code overload turns a failed check into false instead of an exception.
    for (const char* folder : {"sprites/", "ads/"})
        if (content::resolve(folder + std::string(name) + ".png", file, why) &&
            std::filesystem::is_regular_file(file, ec))
            return file.string();
    why = "no sprites/" + std::string(name) + ".png nor ads/" + std::string(name) + ".png under the content root";
    return {};
}

const TextureCache::Texture& TextureCache::sprite(std::string_view name, const SceneObject& owner) {
    if (const Texture* t = cached(name, Kind::Sprite)) return *t;
    std::string why;
    const std::string path = spritePath(name, why);
    if (path.empty())
        return refuse(std::string(name), Kind::Sprite,
                      "sprite \"" + std::string(name) + "\" of " + owner.path() + ": " + why);
    return load(std::string(name), Kind::Sprite, path, &owner, {});
}

const TextureCache::Texture& TextureCache::refuse(std::string key, Kind kind, const std::string& line) {
    Log::error(line + "; drawn as a check");
    // The entry without a texture makes the refusal stick: the next ask ends in cached(), with no
    // second error line.
    entries_.push_back({std::move(key), kind, {}});
    return placeholder();
}

const TextureCache::Texture& TextureCache::load(std::string key, Kind kind, const std::string& path,
                                                 const SceneObject* owner, std::string_view ownerName) {
    // The owner's path is only built for the error line: looking it up allocates.
    auto who = [&] { return owner ? owner->path() : std::string(ownerName); };
    // A content file is named as the content names it; any other by its path.
    Entry e{std::move(key), kind, {}};
    // Reads e.key because key has been moved from; the reference must not be used once e is moved
    // into the list below.
    const std::string& named = kind == Kind::File ? path : e.key;
    std::error_code ec;
    std::string bytes, why;
    DecodedImage image;
    if (!std::filesystem::is_regular_file(path, ec)) {
        Log::error("texture \"" + named + "\" of " + who() + ": no such file; drawn as a check");
    } else if (!readFile(path, bytes)) {
        Log::error("texture \"" + named + "\" of " + who() + ": cannot be read; drawn as a check");
    } else if (decodeImage(bytes, kMaxSide, image, why)) {
        e.texture = {upload(image.rgba.data(), image.width, image.height), image.width, image.height, false};
    } else {
        Log::error("texture \"" + named + "\" of " + who() + ": " + why + "; drawn as a check");
    }
    entries_.push_back(std::move(e));
    return entries_.back().texture.id ? entries_.back().texture : placeholder();
}

void TextureCache::clear() {
    for (Entry& e : entries_)
        if (e.texture.id) glDeleteTextures(1, &e.texture.id);
    entries_.clear();
    if (placeholder_.id) glDeleteTextures(1, &placeholder_.id);
    // Id 0 lets placeholder() build the check anew if something is asked for after a clear.
    placeholder_ = {};
}

}  // namespace engine::desktop
