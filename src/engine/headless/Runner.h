// The headless runner: plays a scene at a fixed step without a window, driven
// and checked by an input file. docs/runner.md describes its command line.
#pragma once

class TypeRegistry;

namespace engine::headless {

// `argv` is the whole command line (argv[0] the program); `registerGame`
// registers the game's behaviour types. Returns the process status: 0 played
// through, 1 scene refused, 2 bad command line or input file, 3 an
// expectation of the input file failed or was never reached.
int run(int argc, char** argv, void (*registerGame)(TypeRegistry&));

// The command line's usage lines, for the dispatcher's help.
const char* usage();

}  // namespace engine::headless
