// Shared timing for the benchmark programs: medians over batches of frames,
// so one hiccup of the machine does not move a figure.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/Engine.h"

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Median over `batches` batches of `framesPerBatch` frames, in ns per frame.
inline double medianFrameNs(engine::Engine& e, float dt, int batches, int framesPerBatch) {
    std::vector<double> perFrame;
    perFrame.reserve(static_cast<std::size_t>(batches));
    for (int b = 0; b < batches; ++b) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < framesPerBatch; ++f) e.frame(dt);
        const auto t1 = std::chrono::steady_clock::now();
        perFrame.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / framesPerBatch);
    }
    return median(std::move(perFrame));
}
