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

namespace {

// Whether every Huffman table a JPEG defines has at most the 256 codes a
// table holds. The decoder takes a table's counts as they come and writes
// that many codes into room for 256, past its own memory; so each table is
// counted first, the way the decoder will read it. Every FF C4 pair is
// taken as a table's marker wherever it stands: the decoder reads a marker
// wherever it meets one, and one that is no marker costs nothing here.
bool huffmanTablesFit(std::string_view bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // The decoder reads zeros past the end.
    auto at = [&](std::size_t i) -> unsigned { return i < n ? b[i] : 0u; };
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (b[i] != 0xff || b[i + 1] != 0xc4) continue;
        long left = static_cast<long>(at(i + 2) << 8 | at(i + 3)) - 2;
        std::size_t p = i + 4;
        while (left > 0 && p < n) {
            ++p;  // the table's class and number
            long codes = 0;
            for (int k = 0; k < 16; ++k) codes += at(p++);
            if (codes > 256) return false;
            p += static_cast<std::size_t>(codes);
            left -= 17 + codes;
        }
    }
    return true;
}

}  // namespace

bool decodeImage(std::string_view bytes, int maxSide, DecodedImage& out, std::string& why) {
    const char* kind = imageKind(bytes);
    if (!kind) return why = "neither a PNG nor a JPEG picture", false;
    if (std::strcmp(kind, "JPEG") == 0 && !huffmanTablesFit(bytes))
        return why = "a JPEG picture with a Huffman table of more than 256 codes", false;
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
