// The desktop back-end: the game in a window, played with keyboard and mouse,
// or driven by the same input files as the headless runner. docs/desktop.md
// describes its command line.
#pragma once

class TypeRegistry;

namespace engine::desktop {

// `argv` is the whole command line, `--window` among it. Returns the
// process status, with the headless runner's meanings: 0 played through,
// 1 scene refused, 2 bad command line or input file (or no window could be
// opened), 3 an expectation of the input file failed or was never reached.
int run(int argc, char** argv, void (*registerGame)(TypeRegistry&));

const char* usage();

}  // namespace engine::desktop
