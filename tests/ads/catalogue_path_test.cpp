// The advert catalogue is content: the setting names it under the content
// root and each creative's image lies beside it; a path that is absolute or
// climbs out is one error line, never read.
#include <unistd.h>

#include <fstream>

#include "AdScene.h"

namespace {

struct CatalogueSetting {
    std::string value;
    std::string error;  // empty: the catalogue is read and the interstitial loads
};

class CataloguePath : public AdScene, public ::testing::WithParamInterface<CatalogueSetting> {};

// The other four unit ids are empty, which leaves the interstitial as the one format whose load
// can show whether the catalogue was read. The setting is written before scene() starts the
// manager.
TEST_P(CataloguePath, TheSettingIsAContentPathAndOneOutsideTheRootFailsEveryLoad) {
    const CatalogueSetting& r = GetParam();
    setting("adsCatalogue", r.value);
    scene(R"("RewardedAdUnitId_Android": "", "BannerAdUnitId_Android": "", "MRecAdUnitId_Android": "",
      "AppOpenAdUnitId_Android": "")");
    // A refused path uses up the full five seconds. The error is counted over that whole time, so
    // a line repeated on a later load attempt would break the count of 1.
    const bool loaded = runUntil([&] { return seen("Interstitial loaded"); }, 5);
    EXPECT_EQ(loaded, r.error.empty());
    if (r.error.empty())
        EXPECT_TRUE(errors.empty()) << errors.front();
    else
        EXPECT_EQ(std::count(errors.begin(), errors.end(), r.error), 1) << (errors.empty() ? "" : errors.front());
}

// The absolute form of the file the first case reads, so it is refused for how it is written and
// not because it is missing. The second case climbs with ".." but stays inside the root, and is
// accepted.
const std::string kShipped = SURGEON_SOURCE_DIR "/content/ads/catalogue.jsonc";
INSTANTIATE_TEST_SUITE_P(
    ContentPaths, CataloguePath,
    ::testing::Values(
        CatalogueSetting{"ads/catalogue.jsonc", ""}, CatalogueSetting{"ads/../ads/catalogue.jsonc", ""},
        CatalogueSetting{kShipped, "setting adsCatalogue: content path \"" + kShipped +
                                       "\" is absolute; write it relative to the content root; every load fails"},
        CatalogueSetting{"../content/ads/catalogue.jsonc",
                         "setting adsCatalogue: content path \"../content/ads/catalogue.jsonc\" leaves the content "
                         "root; every load fails"}));

TEST(CatalogueImages, ACreativesImageOutsideTheCataloguesFolderIsRefused) {
    // The process id keeps test processes that run side by side out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("surgeon-catalogue-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "ads");
    std::ofstream(dir / "ads" / "a.png") << "beside the catalogue";
    // The file exists, so the refusals of "Up" and "Rooted" are about where it lies, not about a
    // missing image.
    std::ofstream(dir / "up.png") << "above it";
    const std::string catalogue = (dir / "ads" / "catalogue.jsonc").string();
    std::ofstream(catalogue) << R"({ "creatives": [
  { "name": "Kept", "image": "a.png", "link": "https://vantrell.example/a" },
  { "name": "Up", "image": "../up.png", "link": "https://vantrell.example/b" },
  { "name": "Rooted", "image": ")" + (dir / "up.png").string() +
                                    R"(", "link": "https://vantrell.example/c" } ] })";
    std::vector<std::string> errors;
    engine::LogSink previous = engine::setLogSink([&](bool isError, std::string_view line) {
        if (isError) errors.emplace_back(line);
    });
    engine::HouseAds h;
    engine::readCatalogueFile(h, catalogue);
    // The sink refers to the local errors vector, so the old one goes back before that vector
    // dies. This and the removal of the folder come before ASSERT_EQ, which leaves the function
    // when it fails.
    engine::setLogSink(std::move(previous));
    std::filesystem::remove_all(dir);
    ASSERT_EQ(h.catalogue.size(), 1u);
    EXPECT_EQ(h.catalogue[0].name, "Kept");
    const std::vector<std::string> expected = {
        catalogue + ": creative \"Up\": image: content path \"../up.png\" leaves the content root",
        catalogue + ": creative \"Rooted\": image: content path \"" + (dir / "up.png").string() +
            "\" is absolute; write it relative to the content root",
    };
    // Compares the whole list: one line for each refused creative, in catalogue order, and nothing
    // for "Kept".
    EXPECT_EQ(errors, expected);
}

}  // namespace
