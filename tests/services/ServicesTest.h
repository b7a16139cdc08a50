// A fixture for the services: a state folder of the test's own, a fixed
// client id, and build settings it can change key by key.
#pragma once

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "engine/Platform.h"
#include "engine/StateFolderSetting.h"
#include "engine/services/AnalyticsService.h"
#include "engine/services/Identity.h"
#include "engine/services/NotificationSchedule.h"

// Gives each test a clean start for services whose state outlives a test: the constructor points
// them at an emptied folder and resets them, and the destructor resets them again.
class ServicesTest : public EngineTest {
protected:
    static constexpr const char* kClientId = "35009a79-1a05-49d7-b876-2b884d0f825b";

    ServicesTest() {
        // The process id and the test's name keep test processes running side by side out of each
        // other's folders.
        state = std::filesystem::temp_directory_path() /
                ("surgeon-services-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(state);
        engine::setStateFolder(state.string());
        engine::setClientIdOverride(kClientId);
        engine::resetSettings(e);
        engine::notifications::reset();
        engine::analytics::reset();
    }
    ~ServicesTest() override {
        engine::notifications::reset();
        engine::analytics::reset();
        engine::setClientIdOverride("");
        engine::setStateFolder("");
        std::error_code ec;
        // The error_code overload does not throw on a filesystem error, which would end the
        // program from a destructor.
        std::filesystem::remove_all(state, ec);
    }
    // Changes a key that is already listed; an unknown key adds nothing and gives no error.
    void setting(const std::string& key, const std::string& value) {
        for (auto& [k, v] : e.app().platform.settings)
            if (k == key) v = value;
    }

    std::filesystem::path state;
};
