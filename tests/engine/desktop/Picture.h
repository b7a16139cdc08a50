// Screenshots read back for the window tests: coarse regions and colours.
// The one place the tests include the image codecs, which are the desktop
// back-end's, linked in with it.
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
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace desktop_test {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    // (x, y) from the top-left corner, as the file stores rows; a point off
    // the picture reads as black.
    const unsigned char* at(int x, int y) const {
        static const unsigned char kOff[4] = {0, 0, 0, 0};
        if (x < 0 || y < 0 || x >= w || y >= h) return kOff;
        return rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
    }
    // (x, y) in reference pixels (1280x720) from the bottom-left corner, as
    // input files give them.
    const unsigned char* atReference(float x, float y) const {
        return at(static_cast<int>(x * static_cast<float>(w) / 1280),
                  h - 1 - static_cast<int>(y * static_cast<float>(h) / 720));
    }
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
    // Over a box given in fractions of the picture from its top-left corner:
    // the pixels that pass `is`, and the mean brightness (0-255).
    int count(float x0, float y0, float x1, float y1, const std::function<bool(const unsigned char*)>& is) const {
        int n = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) n += is(at(x, y)) ? 1 : 0;
        return n;
    }
    float brightness(float x0, float y0, float x1, float y1) const {
        double sum = 0;
        int n = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x, ++n) {
                const unsigned char* c = at(x, y);
                sum += (c[0] + c[1] + c[2]) / 3.0;
            }
        return n ? static_cast<float>(sum / n) : 0.f;
    }
};

// The picture in `file`; an empty one, and a failure naming the file and
// `context` (the run's output, say), when there is none.
inline Picture readPng(const std::filesystem::path& file, const std::string& context = "") {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.w, &p.h, &channels, 4);
    if (!data) {
        ADD_FAILURE() << "no picture in " << file << (context.empty() ? "" : "\n") << context;
        p.w = p.h = 0;
        return p;
    }
    p.rgba.assign(data, data + static_cast<std::size_t>(p.w) * p.h * 4);
    stbi_image_free(data);
    return p;
}

// The GL driver keeps allocations to the end of the process, which a
// sanitizer build's leak checker would report as the game's: the windows a
// test starts run without that report.
inline void noLeakReportInWindows() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
}

// Window runs need a display (`./test` starts Xvfb).
inline bool windowRunsPossible() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    noLeakReportInWindows();
    return true;
}

}  // namespace desktop_test
