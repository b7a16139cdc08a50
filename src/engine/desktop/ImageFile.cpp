#include "engine/desktop/ImageFile.h"

#include <cstring>
#include <limits>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_FAILURE_USERMSG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wconversion"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine::desktop {

const char* imageKind(std::string_view bytes) {
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return "PNG";
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xff\xd8\xff", 3) == 0) return "JPEG";
    return nullptr;
}

bool decodeImage(std::string_view bytes, int maxSide, DecodedImage& out, std::string& why) {
    if (!imageKind(bytes)) return why = "neither a PNG nor a JPEG picture", false;
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return why = "larger than a picture can be", false;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // Measured before decoding, so that a header claiming a huge picture costs nothing.
    if (!stbi_info_from_memory(data, size, &w, &h, &channels))
        return why = std::string("a picture that cannot be read (") + stbi_failure_reason() + ")", false;
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide)
        return why = "a picture of " + std::to_string(w) + "x" + std::to_string(h) + " pixels, more than " +
                     std::to_string(maxSide) + " a side",
               false;
    stbi_uc* px = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!px) return why = std::string("a picture that cannot be read (") + stbi_failure_reason() + ")", false;
    out.width = w;
    out.height = h;
    out.rgba.assign(px, px + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(px);
    return true;
}

}  // namespace engine::desktop
