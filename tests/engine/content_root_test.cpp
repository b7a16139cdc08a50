// The content root: which content paths are taken, and which folder a game
// finds its content in, from the command line, an installed prefix or the
// build folder it was built in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/ContentRoot.h"

namespace {

namespace fs = std::filesystem;
namespace content = engine::content;

// Checks two things: how a content path is accepted and joined to the root, and how the root
// folder itself is chosen. Path checks work on text against a root set by hand, while the search
// for a root runs on a real folder tree made in the temporary directory. The search takes its
// inputs as a plain structure, so one process can act as an installed program, a build program or
// a stray one. The current root is shared by the whole process, so tests that change it store the
// old value first and set it back at the end.
TEST(ContentPaths, RelativePathsAreTakenAndAbsoluteOrEscapingOnesRefused) {
    struct Row {
        const char* path;
        const char* error;  // empty: taken
    };
    // What counts is where the path stands at each point, not whether it contains "..":
    // levels/../templates comes back to the root and is taken, while scenes/../../outside.jsonc
    // goes one folder above it and is refused.
    const Row rows[] = {
        {"scenes/Gameplay.jsonc", ""},
        {"./models/Chest.glb", ""},
        {"levels/../templates/Marker.jsonc", ""},  // back down what was written first
        {"a//b.png", ""},
        {"", "empty content path"},
        {"/etc/passwd", "content path \"/etc/passwd\" is absolute; write it relative to the content root"},
        {"../outside.jsonc", "content path \"../outside.jsonc\" leaves the content root"},
        {"scenes/../../outside.jsonc", "content path \"scenes/../../outside.jsonc\" leaves the content root"},
        {"./../x", "content path \"./../x\" leaves the content root"},
    };
    const fs::path before = content::root();
    // The test does not create this folder, since only the joined path is compared.
    content::setRoot("/games/surgeon");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        std::string error;
        fs::path out;
        // Checking and resolving must give the same verdict and, on refusal, the same message; the
        // text compared below is the one left by resolve, which ran last.
        EXPECT_EQ(content::checkPath(r.path, error), !*r.error);
        EXPECT_EQ(content::resolve(r.path, out, error), !*r.error);
        if (*r.error)
            EXPECT_EQ(error, r.error);
        else
            EXPECT_EQ(out, fs::path("/games/surgeon") / fs::path(r.path).lexically_normal());
    }
    content::setRoot(before);
}

// A folder tree standing for an installed prefix, a build tree beside its
// sources, and a program somewhere else.
class ContentDiscovery : public ::testing::Test {
protected:
    ContentDiscovery() {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        top = fs::temp_directory_path() / ("surgeon-content-root-" + std::to_string(getpid()));
        // Process ids come round again, so a tree left by a run that was cut short is cleared
        // before the new one is built.
        fs::remove_all(top);
        for (const char* d : {"given", "prefix/bin", "prefix/share/surgeon", "build/tests", "build-other",
                              "src/content", "elsewhere/bin"})
            fs::create_directories(top / d);
        // A file where a folder is expected gives a different message from a path that does not
        // exist.
        std::ofstream(top / "plain-file") << "not a folder";
    }
    ~ContentDiscovery() override { fs::remove_all(top); }
    fs::path top;
};

TEST_F(ContentDiscovery, TheGivenFolderThenTheInstalledShareThenTheSourceTreeForABuildFolderProgram) {
    struct Row {
        const char* name;
        std::string given, executable;
        bool knowsSources;
        std::string root;   // found, relative to top; empty: refused
        std::string error;  // when refused
    };
    const std::string t = top.string();
    // The share folder is looked for beside the program's own folder: prefix/bin/surgeon leads to
    // prefix/share/surgeon. Build programs have none there, build/share/surgeon is never made, and
    // so they fall through to the sources. A wrong given folder is an error even when the program
    // has an installed share, so a mistyped option does not quietly load other content.
    const Row rows[] = {
        {"given wins over an installed share", t + "/given", t + "/prefix/bin/surgeon", true, "given", ""},
        {"an installed prefix", "", t + "/prefix/bin/surgeon", true, "prefix/share/surgeon", ""},
        {"a program in its build folder", "", t + "/build/tests/surgeon_tests", true, "src/content", ""},
        // Beside the build folder by name only: it is not inside it.
        {"a folder whose name starts like the build folder's", "", t + "/build-other/surgeon", true, "",
         "no content root: no folder " + t + "/share/surgeon; give --content DIR"},
        {"a program elsewhere", "", t + "/elsewhere/bin/surgeon", true, "",
         "no content root: no folder " + t + "/elsewhere/share/surgeon; give --content DIR"},
        {"a build that does not know its sources", "", t + "/build/tests/surgeon_tests", false, "",
         "no content root: no folder " + t + "/build/share/surgeon; give --content DIR"},
        {"a given folder that does not exist", t + "/nowhere", t + "/prefix/bin/surgeon", true, "",
         "content root \"" + t + "/nowhere\" does not exist"},
        {"a given file", t + "/plain-file", t + "/prefix/bin/surgeon", true, "",
         "content root \"" + t + "/plain-file\" is not a folder"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Empty source and build paths stand for a program that was built without knowing them.
        content::Places places{r.given, r.executable, r.knowsSources ? top / "src/content" : fs::path(),
                               r.knowsSources ? top / "build" : fs::path()};
        fs::path found;
        std::string error;
        const bool ok = content::find(places, found, error);
        EXPECT_EQ(ok, !r.root.empty()) << error;
        if (ok)
            EXPECT_EQ(found, fs::weakly_canonical(top / r.root));
        else
            EXPECT_EQ(error, r.error);
    }
}

TEST_F(ContentDiscovery, AGivenFolderIsReadFromTheWorkingDirectoryAndMadeAbsolute) {
    const fs::path relative = fs::relative(top / "given", fs::current_path());
    ASSERT_TRUE(relative.is_relative());
    fs::path found;
    std::string error;
    // The program's installed share exists here too, so the result also shows that a relative
    // given folder comes before it.
    ASSERT_TRUE(content::find({relative, top / "prefix/bin/surgeon", {}, {}}, found, error)) << error;
    EXPECT_TRUE(found.is_absolute());
    EXPECT_EQ(found, fs::weakly_canonical(top / "given"));
}

TEST(ContentRoot, ATestProgramInItsBuildFolderFindsTheSourceTreesContent) {
    const fs::path before = content::root();
    std::string error;
    ASSERT_TRUE(content::discover("", error)) << error;
    EXPECT_EQ(content::root(), fs::weakly_canonical(fs::path(SURGEON_SOURCE_DIR) / "content"));
    EXPECT_FALSE(content::discover("no/such/folder", error));
    // The message repeats the folder as it was typed, not the absolute form that a successful
    // search returns.
    EXPECT_EQ(error, "content root \"no/such/folder\" does not exist");
    content::setRoot(before);
}

}  // namespace
