// The timed interstitial in the game scene itself, when the manager lists
// it: the countdown runs during a level, the advert covers the level and
// stops its presses, and once closed the level plays on to its end.
#include "AdScene.h"

namespace {

class TimedInGame : public AdScene {
protected:
    bool active(const char* path) {
        Ref<SceneObject> o = World::find(path);
        return o && o->activeInHierarchy();
    }
};

TEST_F(TimedInGame, AListedGameSceneGetsTheTimedInterstitialAndTheLevelPlaysOn) {
    scene(R"("useTimeBaseAds": true, "timeBaseGameplayAds": "#timed", "ScenesThatShowTimeBaseAds": ["Gameplay"],
      "AppOpenAdUnitId_Android": "")",
          R"({ "id": "timed", "name": "TimedAds", "parent": "ads", "components": { "TimeBaseGameplayAds": {
      "TimeAfterAdsPreparedTocall": 3, "adsCalInfoObject": "#info" } } },
  { "id": "info", "name": "AdArrives", "parent": "timed", "active": false },
  { "id": "infoText", "name": "Text", "parent": "info", "components": { "Text": {} } })");
    ASSERT_TRUE(runUntil([&] { return ads().IsInterstitialAvailable(); }));
    // The game scene of tests/core/fixtures, whose level 0 is a subtitle that
    // makes the action button live.
    const std::filesystem::path scenes = std::filesystem::path(SURGEON_SOURCE_DIR) / "tests" / "core" / "fixtures";
    e.addSceneDirectory(scenes);
    prefs.setInt("Level", 0);
    ASSERT_TRUE(e.loadSceneNow(scenes / "Gameplay.jsonc"));
    frames(2);
    ASSERT_EQ(e.activeSceneName(), "Gameplay");
    EXPECT_FALSE(seen("----------- in the dismiss event")) << "loading a listed scene starts nothing by itself";

    // The countdown starts when a full-screen advert closes in a listed scene.
    AddsCalling::showAds();
    frames(1);
    std::string why;
    ASSERT_TRUE(engine::closeCoveringAd(e, true, why)) << why;
    frames(1);
    EXPECT_TRUE(seen("----------- in the dismiss event"));
    const double closedAt = e.clock().time;

    // Three quiet seconds, then 5, 4, ... 0 over the level, then the advert.
    std::vector<std::string> shown;
    ASSERT_TRUE(runUntil(
        [&] {
            if (active("Ads/TimedAds/AdArrives")) {
                const std::string t(object("Text").getComponent<Text>()->text());
                if (shown.empty() || shown.back() != t) shown.push_back(t);
            }
            return Ads::isCovering();
        },
        20, kDt));
    const double waited = e.clock().time - closedAt;
    EXPECT_GT(waited, 7.5);
    EXPECT_LT(waited, 8.5);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "Ad Arrives In '\n'5 S");
    EXPECT_EQ(shown.back(), "Ad Arrives In '\n'0 S");
    EXPECT_EQ(count("Ads: interstitial"), 2) << "the one asked for here, then the timed one";
    EXPECT_EQ(e.activeSceneName(), "Gameplay");

    // The level is at its action button; under the advert it takes no press.
    ASSERT_TRUE(active("Hud/ActionButton"));
    EXPECT_FALSE(World::find("Hud/ActionButton")->getComponent<Button>()->click());
    ASSERT_TRUE(runUntil([&] { return engine::closeCoveringAd(e, false, why); }, 10, kDt));
    frames(2);
    ASSERT_TRUE(World::find("Hud/ActionButton")->getComponent<Button>()->click());
    EXPECT_TRUE(runUntil([&] { return active("LevelComplete"); }, 2, kDt));
}

}  // namespace
