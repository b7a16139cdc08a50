// PNG files of the framebuffer, written through the file-writing seam so that
// a full disk never leaves a cut-off picture over a good one.
#include <string>

#include "engine/fs/Files.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

bool writePng(const std::string& path, int width, int height, const unsigned char* rgba) {
    std::string png;
    const auto collect = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    if (stbi_write_png_to_func(collect, &png, width, height, 4, rgba, width * 4) == 0) return false;
    return !engine::files::replace(path, png);
}
