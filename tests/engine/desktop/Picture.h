// Screenshots read back for the window tests: coarse regions and colours.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
// The decoder itself is the desktop back-end's, linked in with it.
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace desktop_test {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    // (x, y) from the top-left corner, as the file stores rows.
    const unsigned char* at(int x, int y) const { return rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4; }
    // The share of pixels in the box of half-size `r` around (x, y) that pass `is`.
    double share(int x, int y, int r, const std::function<bool(const unsigned char*)>& is) const {
        int hits = 0, all = 0;
        for (int j = y - r; j <= y + r; ++j)
            for (int i = x - r; i <= x + r; ++i) {
                if (i < 0 || j < 0 || i >= w || j >= h) continue;
                ++all;
                hits += is(at(i, j)) ? 1 : 0;
            }
        return all ? static_cast<double>(hits) / all : 0;
    }
};

inline Picture readPng(const std::filesystem::path& file) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.w, &p.h, &channels, 4);
    if (!data) {
        ADD_FAILURE() << "no picture in " << file;
        return p;
    }
    p.rgba.assign(data, data + static_cast<std::size_t>(p.w) * p.h * 4);
    stbi_image_free(data);
    return p;
}

// Window runs need a display (`./test` starts Xvfb); the GL driver keeps
// allocations to the end of the process, which a sanitizer build's leak
// checker would report as the game's.
inline bool windowRunsPossible() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    return true;
}

}  // namespace desktop_test
