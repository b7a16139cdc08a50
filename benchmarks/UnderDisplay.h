// The window benchmarks' start: with a display, measure; without one, start
// this same program again under xvfb-run (once: the variable stops a loop
// when xvfb-run gives no display either); without that, say so and give no
// figure.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

inline int measureUnderDisplay(const char* name, int (*measure)(), char** argv) {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return measure();
    if (!std::getenv("SURGEON_BENCH_XVFB") && std::system("command -v xvfb-run >/dev/null 2>&1") == 0) {
        setenv("SURGEON_BENCH_XVFB", "1", 1);
        char* args[] = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                        const_cast<char*>("-screen 0 1280x720x24"), argv[0], nullptr};
        execvp("xvfb-run", args);
    }
    std::printf("%s: no display (run under xvfb-run); no figure\n", name);
    return 0;
}
