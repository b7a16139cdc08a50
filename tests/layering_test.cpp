// The layers stay apart: game code reaches the engine only through the
// platform/ interfaces, so a second back-end can sit beside the first. The
// source tree itself is scanned, every game folder there is and will be.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders of game code; those not written yet are checked once they exist.
const char* const kGameFolders[] = {"core", "player", "ads", "scenes", "surgery", "services", "popups"};

// The path an include directive names, or "" when the line is none (a
// directive inside a line comment or a string does not count).
std::string includedPath(const std::string& line) {
    static const std::regex directive(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::smatch m;
    return std::regex_search(line, m, directive) ? m[1].str() : std::string();
}

bool namesEngineHeader(const std::string& included) {
    static const std::regex engine(R"((^|/)engine/)");
    return std::regex_search(included, engine);
}

bool isSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".inl";
}

TEST(Layering, TheScannerTellsEngineIncludesFromOthers) {
    struct Case {
        const char* line;
        bool engine;
    };
    const Case cases[] = {
        {"#include \"engine/Engine.h\"", true},
        {"#  include <engine/prefs/FilePreferenceStore.h>", true},
        {"  #include \"../engine/Internals.h\"", true},
        {"#include \"engine/headless/Runner.h\" // the runner", true},
        {"#include \"platform/Log.h\"", false},
        {"#include <gameengine/x.h>", false},
        {"// #include \"engine/Engine.h\"", false},
        {"const char* s = \"#include \\\"engine/Engine.h\\\"\";", false},
        {"#include <vector>", false},
    };
    for (const Case& c : cases) EXPECT_EQ(namesEngineHeader(includedPath(c.line)), c.engine) << c.line;
}

TEST(Layering, GameCodeIncludesNoEngineHeader) {
    const fs::path src = fs::path(SURGEON_SOURCE_DIR) / "src";
    ASSERT_TRUE(fs::is_directory(src / "engine")) << src;
    std::vector<std::string> offences;
    std::size_t scanned = 0;
    for (const char* folder : kGameFolders) {
        const fs::path dir = src / folder;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (!entry.is_regular_file() || !isSource(entry.path())) continue;
            ++scanned;
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number)
                if (namesEngineHeader(includedPath(line)))
                    offences.push_back(fs::relative(entry.path(), src).string() + ":" + std::to_string(number) + ": " +
                                       line);
        }
    }
    EXPECT_GT(scanned, 0u) << "no game source found under " << src;
    std::ostringstream list;
    for (const auto& o : offences) list << "\n  " << o;
    EXPECT_TRUE(offences.empty()) << "game code must include platform/ headers only:" << list.str();
}

// Every #include line of a source file, numbered, with the path it names.
struct IncludeLine {
    std::string file;
    int number;
    std::string path, line;
};
std::vector<IncludeLine> includesUnder(const fs::path& dir, bool recursive) {
    std::vector<IncludeLine> found;
    const fs::path src = fs::path(SURGEON_SOURCE_DIR) / "src";
    auto scan = [&](const fs::path& file) {
        if (!isSource(file)) return;
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            if (std::string path = includedPath(line); !path.empty())
                found.push_back({fs::relative(file, src).string(), number, path, line});
    };
    if (recursive) {
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.is_regular_file()) scan(entry.path());
    } else {
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file()) scan(entry.path());
    }
    return found;
}

std::string listed(const std::vector<IncludeLine>& lines) {
    std::ostringstream list;
    for (const IncludeLine& l : lines) list << "\n  " << l.file << ":" << l.number << ": " << l.line;
    return list.str();
}

// Neither the engine nor the platform interfaces name a game header: the game
// is built on them, never the other way round.
TEST(Layering, TheEngineAndThePlatformIncludeNoGameHeader) {
    const fs::path src = fs::path(SURGEON_SOURCE_DIR) / "src";
    std::vector<IncludeLine> offences;
    for (const char* layer : {"engine", "platform"}) {
        for (const IncludeLine& l : includesUnder(src / layer, true))
            for (const char* folder : kGameFolders)
                if (l.path.rfind(std::string(folder) + "/", 0) == 0) offences.push_back(l);
    }
    EXPECT_TRUE(offences.empty()) << "the engine and platform/ must not include game code:" << listed(offences);
}

// The engine's core (the frame loop, the object table, the widgets) knows the
// adverts only as one of the platform's layers over the game
// (platform/ScreenOverlay.h): the advertising SDK and its back-ends live in
// their own folders.
TEST(Layering, TheEngineCoreIncludesNoAdvertHeader) {
    const fs::path src = fs::path(SURGEON_SOURCE_DIR) / "src";
    std::vector<IncludeLine> offences;
    for (const IncludeLine& l : includesUnder(src / "engine", false))
        if (l.path == "platform/Ads.h" || l.path.rfind("engine/ads/", 0) == 0) offences.push_back(l);
    EXPECT_TRUE(offences.empty()) << "the engine's core must not include an advert header:" << listed(offences);
}

// A cycle among the folders' headers, as "a -> b -> a", or "" when there is
// none. `edges` holds each folder's header includes of the other folders.
std::string folderCycle(const std::map<std::string, std::set<std::string>>& edges) {
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::string found;
    std::function<void(const std::string&)> visit = [&](const std::string& at) {
        state[at] = 1;
        path.push_back(at);
        if (auto it = edges.find(at); it != edges.end())
            for (const std::string& next : it->second) {
                if (!found.empty()) break;
                if (state[next] == 1) {
                    for (auto p = std::find(path.begin(), path.end(), next); p != path.end(); ++p) found += *p + " -> ";
                    found += next;
                } else if (state[next] == 0) {
                    visit(next);
                }
            }
        path.pop_back();
        state[at] = 2;
    };
    for (const auto& [folder, targets] : edges)
        if (found.empty() && state[folder] == 0) visit(folder);
    return found;
}

TEST(Layering, TheCycleFinderNamesTheFoldersOfACycle) {
    EXPECT_EQ(folderCycle({{"player", {"surgery"}}, {"surgery", {"core"}}}), "");
    EXPECT_EQ(folderCycle({{"player", {"surgery"}}, {"surgery", {"player"}}}), "player -> surgery -> player");
    EXPECT_EQ(folderCycle({{"ads", {"core"}}, {"core", {"scenes"}}, {"scenes", {"ads"}}}), "ads -> core -> scenes -> ads");
}

// A header that only needs another folder's class by name declares it
// instead of including its header, so that no two game folders' headers
// include each other round in a circle.
TEST(Layering, GameHeadersIncludeNoCycleBetweenFolders) {
    const fs::path src = fs::path(SURGEON_SOURCE_DIR) / "src";
    std::map<std::string, std::set<std::string>> edges;
    for (const char* folder : kGameFolders) {
        if (!fs::is_directory(src / folder)) continue;
        for (const IncludeLine& l : includesUnder(src / folder, true)) {
            if (fs::path(l.file).extension() != ".h") continue;
            const std::string target = l.path.substr(0, l.path.find('/'));
            for (const char* other : kGameFolders)
                if (target == other && target != folder) edges[folder].insert(target);
        }
    }
    EXPECT_EQ(folderCycle(edges), "");
}

}  // namespace
