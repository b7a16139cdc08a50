// surgeon: the game's command line. Picks the command and hands over; the
// headless runner lives in engine/headless/ (a windowed back-end would sit
// beside it).
//
//   surgeon --headless [--scene FILE] [--input FILE] [--frames N] ...   play (docs/runner.md)
//   surgeon validate FILE...                                          check scene files
#include <cstdio>
#include <string>
#include <vector>

#include "core/RegisterBehaviours.h"
#include "engine/Engine.h"
#include "engine/headless/Runner.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/Schema.h"

namespace {

int usage() {
    std::fputs(engine::headless::usage(), stderr);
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
    return engine::headless::run(argc, argv, &registerGameBehaviours);
}
