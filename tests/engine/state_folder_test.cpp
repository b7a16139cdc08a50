// The user's state folder: made on first use where it is asked for, refused
// with one line when something else stands there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "engine/StateFolderSetting.h"
#include "platform/StateFolder.h"

namespace {

// Points the state folder setting at paths under a temporary root, then checks the paths
// StateFolder returns, the disk and the error lines collected. The setting outlives a test, so the
// destructor clears it before deleting the root.
class StateFolderTest : public EngineTest {
protected:
    StateFolderTest() {
        // The process id keeps test runs going on at the same time apart; tests within one process
        // share the path, hence the removal first.
        root_ = std::filesystem::temp_directory_path() / ("surgeon-state-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    ~StateFolderTest() override {
        engine::setStateFolder({});
        // The error code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::filesystem::path root_;
};

TEST_F(StateFolderTest, IsMadeOnFirstUseWithItsParents) {
    const std::filesystem::path dir = root_ / "deep" / "state";
    engine::setStateFolder(dir.string() + "/");
    EXPECT_EQ(StateFolder::path(), dir.string());
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(StateFolder::file("schedule.json"), (dir / "schedule.json").string());
    EXPECT_TRUE(errors.empty());
}

TEST_F(StateFolderTest, AFileInItsPlaceIsOneErrorLineAndNoFolder) {
    const std::filesystem::path taken = root_ / "taken";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // folder is asked for.
    std::ofstream(taken) << "not a folder";
    engine::setStateFolder(taken.string());
    EXPECT_EQ(StateFolder::path(), "");
    EXPECT_EQ(StateFolder::file("x"), "");
    EXPECT_EQ(StateFolder::path(), "");  // asked again: no second line
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(taken.string()), std::string::npos);
    // What stood there is untouched.
    std::ifstream in(taken);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "not a folder");
}

}  // namespace
