// The content root (engine/ContentRoot.h).
#include "engine/ContentRoot.h"

#include <system_error>

namespace engine::content {

namespace fs = std::filesystem;

namespace {

// The build compiles in where its sources and its build folder are; a build
// without them (a packaged one may leave them out) has neither.
#ifdef SURGEON_SOURCE_CONTENT
const char* const kSourceContent = SURGEON_SOURCE_CONTENT;
#else
const char* const kSourceContent = "";
#endif
#ifdef SURGEON_BUILD_TREE
const char* const kBuildTree = SURGEON_BUILD_TREE;
#else
const char* const kBuildTree = "";
#endif

// The one root shared by all lookups. root() hands out a reference to it, so a reference kept by a
// caller shows the new folder after setRoot.
fs::path& current() {
    static fs::path dir = *kSourceContent ? fs::path(kSourceContent) : fs::path("content");
    return dir;
}

// The error_code form turns a missing or unreadable path into false instead of an exception.
bool isDirectory(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Whether `inner` lies in `outer` (or is it), step by step after making
// both absolute and following their links.
bool within(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    // The weakly canonical form also accepts a path whose last steps do not exist. If either path
    // cannot be worked out, the answer is false.
    const fs::path a = fs::weakly_canonical(inner, ec);
    if (ec) return false;
    const fs::path b = fs::weakly_canonical(outer, ec);
    if (ec || b.empty()) return false;
    auto ai = a.begin();
    // Compares whole steps, not characters, so /a/build2 does not count as lying in /a/build.
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;  // the trailing step of a path ending in '/'
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

fs::path absoluteOf(const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::weakly_canonical(p, ec);
    // When links cannot be followed, falls back to an absolute path tidied by its text alone.
    if (ec) a = fs::absolute(p, ec).lexically_normal();
    return a;
}

}  // namespace

const fs::path& root() { return current(); }

void setRoot(const fs::path& dir) { current() = dir; }

bool checkPath(std::string_view relative, std::string& error) {
    const fs::path written{std::string(relative)};
    if (relative.empty()) {
        error = "empty content path";
        return false;
    }
    if (written.has_root_path()) {
        error = "content path \"" + std::string(relative) + "\" is absolute; write it relative to the content root";
        return false;
    }
    // Walk the steps: a ".." may go back down what was written before it,
    // never above the root itself.
    int depth = 0;
    // Depth is tested at every step, not just at the end: "a/../b" goes 1, 0, 1 and passes, while
    // "../a" would end at 0 but is refused at -1.
    for (const auto& step : written) {
        if (step == "..") {
            if (--depth < 0) {
                error = "content path \"" + std::string(relative) + "\" leaves the content root";
                return false;
            }
        } else if (step != "." && !step.empty()) {
            // A "." or the empty step after a trailing slash goes nowhere, so it must not earn
            // room for a later "..".
            ++depth;
        }
    }
    return true;
}

bool resolve(std::string_view relative, fs::path& out, std::string& error) {
    if (!checkPath(relative, error)) return false;
    // Normalised before it is joined, so each ".." cancels a step of the relative path and never
    // one of the root. This reads the steps as checkPath counted them, without following links.
    out = current() / fs::path(std::string(relative)).lexically_normal();
    return true;
}

bool find(const Places& places, fs::path& out, std::string& error) {
    // A folder given by the user settles the search: if it is unusable the result is an error, not
    // a quiet fall back to another place.
    if (!places.given.empty()) {
        std::error_code ec;
        if (!fs::exists(places.given, ec)) {
            error = "content root \"" + places.given.string() + "\" does not exist";
            return false;
        }
        if (!isDirectory(places.given)) {
            error = "content root \"" + places.given.string() + "\" is not a folder";
            return false;
        }
        out = absoluteOf(places.given);
        return true;
    }
    // For /opt/x/bin/game this leads to /opt/x/share/surgeon. With no known executable, bin is
    // empty and installed becomes a relative path, which the test on bin keeps from matching in
    // the working directory.
    const fs::path bin = places.executable.parent_path();
    const fs::path installed = bin.parent_path() / "share" / "surgeon";
    if (!bin.empty() && isDirectory(installed)) {
        out = absoluteOf(installed);
        return true;
    }
    // Being in the build tree is required so that a copy of the program moved elsewhere does not
    // read the source tree's content.
    const bool inBuildTree = !places.buildTree.empty() && !bin.empty() && within(bin, places.buildTree);
    if (inBuildTree && !places.sourceContent.empty() && isDirectory(places.sourceContent)) {
        out = absoluteOf(places.sourceContent);
        return true;
    }
    // Names the source content only if the program is in the build tree, as that place was not
    // considered otherwise.
    error = "no content root: no folder " + (bin.empty() ? std::string("../share/surgeon") : installed.string()) +
            (inBuildTree ? " nor " + places.sourceContent.string() : std::string()) + "; give --content DIR";
    return false;
}

Places placesOfThisProgram(std::string_view given) {
    Places p;
    p.given = fs::path(std::string(given));
    std::error_code ec;
    p.executable = fs::read_symlink("/proc/self/exe", ec);
    // With the path cleared, find() can succeed only through the given folder.
    if (ec) p.executable.clear();
    p.sourceContent = kSourceContent;
    p.buildTree = kBuildTree;
    return p;
}

bool discover(std::string_view given, std::string& error) {
    // Searched into a local, so a failed search leaves the root in force unchanged.
    fs::path found;
    if (!find(placesOfThisProgram(given), found, error)) return false;
    setRoot(found);
    return true;
}

}  // namespace engine::content
