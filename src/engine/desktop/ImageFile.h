// Decoding the pictures the game reads (PNG and JPEG) into RGBA pixels, apart
// from GL, so that a model's embedded images can be read and checked (and
// fed any bytes) without a window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine::desktop {

struct DecodedImage {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;  // top row first, four bytes a pixel
};

// "PNG" or "JPEG" when the bytes begin as one does, else nullptr: a file is
// judged by what it holds, never by what it is called.
const char* imageKind(std::string_view bytes);

// Decodes PNG or JPEG bytes of at most `maxSide` pixels a side; false, with
// `why` on one line, for anything else, a truncated picture or a larger one.
bool decodeImage(std::string_view bytes, int maxSide, DecodedImage& out, std::string& why);

}  // namespace engine::desktop
