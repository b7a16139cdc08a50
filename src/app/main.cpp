// surgeon: the game's command line. Picks the command and hands over; the
// headless runner lives in engine/headless/, the window in engine/desktop/.
//
//   surgeon --headless [--scene FILE] [--input FILE] [--frames N] ...   play (docs/runner.md)
//   surgeon --window [--scene FILE] [--input FILE] [--screenshot FILE] ... play in a window (docs/desktop.md)
//   surgeon validate FILE...                                          check scene files
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/RegisterBehaviours.h"
#include "engine/Engine.h"
#include "engine/headless/Runner.h"
#ifdef SURGEON_DESKTOP
#include "engine/desktop/Desktop.h"
#endif
#include "engine/scene/SceneFile.h"
#include "engine/scene/Schema.h"

namespace {

int usage() {
    std::fputs(engine::headless::usage(), stderr);
#ifdef SURGEON_DESKTOP
    std::fputs(engine::desktop::usage(), stderr);
#endif
    std::fputs("       surgeon validate FILE...\n"
               "       surgeon types [NAME]\n"
               "       surgeon schema\n",
               stderr);
    return 2;
}

int validate(int argc, char** argv) {
    if (argc < 3) return usage();
    engine::registerTypes(&registerGameBehaviours);
    int faults = 0;
    for (int i = 2; i < argc; ++i) {
        std::vector<std::string> errors;
        engine::SceneFilePtr file = engine::readSceneFile(argv[i], errors);
        for (const std::string& e : errors) std::printf("%s\n", e.c_str());
        if (!file) ++faults;
        else std::printf("%s: ok\n", argv[i]);
    }
    return faults ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "validate") return validate(argc, argv);
    if (command == "types" || command == "schema") {
        engine::registerTypes(&registerGameBehaviours);
        return command == "schema" ? engine::printSchema() : engine::printTypes(argc > 2 ? argv[2] : nullptr);
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") != 0) continue;
#ifdef SURGEON_DESKTOP
        return engine::desktop::run(argc, argv, &registerGameBehaviours);
#else
        std::fputs("surgeon: this build has no window (SDL2, epoxy or FreeType were missing); run with --headless\n",
                   stderr);
        return 2;
#endif
    }
    return engine::headless::run(argc, argv, &registerGameBehaviours);
}
