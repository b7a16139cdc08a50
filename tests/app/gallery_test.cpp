// docs/gallery holds a picture of every screen a player meets: each menu
// scene of the content root and each level the game scene lists
// (tools/gallery makes them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/RunnerSupport.h"

namespace {

namespace fs = std::filesystem;

// Scenes that only the tests and the developers play: no player reaches them.
const std::vector<std::string> kNotPlayers = {"Gameplay", "Surgery", "Procedures", "AdsDebug"};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(Gallery, EveryMenuAndEveryLevelHasItsPicture) {
    const fs::path gallery = kSourceDir / "docs" / "gallery";
    std::vector<std::string> wanted;
    for (const auto& entry : fs::directory_iterator(kContent / "scenes")) {
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() != ".jsonc") continue;
        if (std::find(kNotPlayers.begin(), kNotPlayers.end(), stem) != kNotPlayers.end()) continue;
        wanted.push_back(lower(stem));
    }
    std::ifstream scene(kContent / "scenes" / "Gameplay.jsonc");
    const nlohmann::json game = nlohmann::json::parse(scene, nullptr, true, /*ignore_comments=*/true);
    const std::size_t levels = game.at("levels").at("files").size();
    ASSERT_GT(levels, 0u);
    for (std::size_t i = 0; i < levels; ++i) wanted.push_back("level" + std::to_string(i));
    for (const std::string& name : wanted)
        EXPECT_TRUE(fs::is_regular_file(gallery / (name + ".png")))
            << "docs/gallery/" << name << ".png is missing: run tools/gallery " << name;
}

}  // namespace
