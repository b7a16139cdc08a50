// A scene with a mediation manager on the house-ad network, adverts on, the
// catalogue of the content folder and a state folder of the test's own.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "TestSupport.h"
#include "ads/AdMediationManager.h"
#include "ads/AddsCalling.h"
#include "ads/TimeBaseGameplayAds.h"
#include "engine/Platform.h"
#include "engine/StateFolderSetting.h"
#include "engine/ads/HouseAds.h"

class AdScene : public EngineTest {
protected:
    AdScene() {
        engine::resetSettings(e);
        stateDir = std::filesystem::path(::testing::TempDir()) /
                   ("ads-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(stateDir);
        engine::setStateFolder(stateDir.string());
    }
    ~AdScene() override { engine::setStateFolder({}); }

    void setting(const std::string& key, const std::string& value) {
        for (auto& [k, v] : e.app().platform.settings)
            if (k == key) v = value;
    }

    // `manager` is the manager's fields; `objects` more objects of the scene.
    void scene(const std::string& manager, const std::string& objects = "", const std::string& name = "AdTest") {
        const std::string text = R"({ "name": ")" + name + R"(", "objects": [
  { "id": "ads", "name": "Ads", "components": { "AdMediationManager": { "InitSdk": true )" +
                                 (manager.empty() ? "" : ", " + manager) + R"( } } } )" +
                                 (objects.empty() ? "" : ", " + objects) + " ] }";
        ASSERT_TRUE(load(text));
    }
    AdMediationManager& ads() { return *AdMediationManager::Instance; }
    engine::HouseAds& network() { return engine::houseAds(e); }

    // Runs frames of `dt` until `done` holds; false after `limit` seconds.
    template <class F>
    bool runUntil(F done, double limit = 200, float dt = 0.1f) {
        for (double t = 0; t < limit; t += dt) {
            if (done()) return true;
            e.frame(dt);
        }
        return done();
    }
    bool seen(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    std::filesystem::path stateDir;
};
