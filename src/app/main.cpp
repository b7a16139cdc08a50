// surgeon: the game's command line. Picks the command and hands over; the
// headless runner lives in engine/headless/, the window in engine/desktop/.
//
//   surgeon                                                           play from the consent scene
//   surgeon --headless [--scene FILE] [--input FILE] [--frames N] ...   play (docs/runner.md)
//   surgeon --window [--scene FILE] [--input FILE] [--screenshot FILE] ... play in a window (docs/desktop.md)
//   surgeon validate [--content DIR] FILE...                          check scene files
//   surgeon --help                                                    every command and option
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/RegisterBehaviours.h"
#include "engine/ContentRoot.h"
#include "engine/Engine.h"
#include "engine/Session.h"
#include "engine/headless/Runner.h"
#ifdef SURGEON_DESKTOP
#include "engine/desktop/Desktop.h"
#endif
#include "engine/scene/SceneFile.h"
#include "engine/scene/Schema.h"

namespace {

// Every command and option, each with what it does.
void printUsage(std::FILE* to) {
    std::fputs("usage: surgeon [COMMAND] [OPTION]...\n"
               "  (no command)       plays the game from its first scene: in a window, headless without a display\n"
               "  --headless         plays a scene frame by frame without a window (options below)\n"
               "  --window           plays a scene in a window (options below)\n"
               "  validate [--content DIR] FILE...  checks scene files with what they place, and prints every fault\n"
               "  types [NAME]       lists every behaviour type (or the one named) with its fields and operations\n"
               "  schema             prints a JSON Schema of scene files, for editors\n"
               "  --help, -h         prints this text\n"
               "\n",
               to);
    std::fputs(engine::headless::usage(), to);
#ifdef SURGEON_DESKTOP
    std::fputs("\n", to);
    std::fputs(engine::desktop::usage(), to);
#endif
}

int usage() {
    printUsage(stderr);
    return 2;
}

bool asksForHelp(std::string_view a) { return a == "--help" || a == "-h"; }

int validate(int argc, char** argv) {
    int first = 2;
    std::string given;
    if (argc > 3 && std::strcmp(argv[2], "--content") == 0) {
        given = argv[3];
        first = 4;
    }
    if (argc <= first) return usage();
    std::string error;
    if (!engine::content::discover(given, error)) {
        std::fprintf(stderr, "surgeon: %s\n", error.c_str());
        return engine::kBadUsage;
    }
    engine::registerTypes(&registerGameBehaviours);
    int faults = 0;
    for (int i = first; i < argc; ++i) {
        std::vector<std::string> errors;
        engine::SceneFilePtr file = engine::readSceneFile(argv[i], errors);
        for (const std::string& e : errors) std::printf("%s\n", e.c_str());
        if (!file) ++faults;
        else std::printf("%s: ok\n", argv[i]);
    }
    return faults ? 1 : 0;
}

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* d = std::getenv(name); d && *d) return true;
    return false;
}

// No arguments: what a menu entry starts. The consent scene of the content
// root, in a window; with no display to open one on, headless for a while,
// so the game still shows it runs.
int playFromTheStart(char* self) {
    std::string error;
    if (!engine::content::discover("", error)) {
        std::fprintf(stderr, "surgeon: %s\n", error.c_str());
        return engine::kBadUsage;
    }
    std::string consent = (engine::content::root() / "scenes" / "Consent.jsonc").string();
    std::vector<std::string> args = {self, "--headless", "--scene", consent, "--frames", "600"};
#ifdef SURGEON_DESKTOP
    if (hasDisplay()) args = {self, "--window", "--scene", consent};
#endif
    if (args[1] == "--headless") std::printf("surgeon: no display; playing headless\n");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());
#ifdef SURGEON_DESKTOP
    if (args[1] == "--window") return engine::desktop::run(argc, argv.data(), &registerGameBehaviours);
#endif
    return engine::headless::run(argc, argv.data(), &registerGameBehaviours);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return playFromTheStart(argv[0]);
    const std::string command = argv[1];
    if (asksForHelp(command)) {
        printUsage(stdout);
        return 0;
    }
    if (command == "validate") return validate(argc, argv);
    if (command == "types" || command == "schema") {
        engine::registerTypes(&registerGameBehaviours);
        return command == "schema" ? engine::printSchema() : engine::printTypes(argc > 2 ? argv[2] : nullptr);
    }
    // Asked for anywhere among a run's options, help is all the run does.
    for (int i = 1; i < argc; ++i) {
        if (!asksForHelp(argv[i])) continue;
        printUsage(stdout);
        return 0;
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
