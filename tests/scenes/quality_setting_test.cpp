// The graphics-quality choice: the settings panel puts the chosen entry in
// force when it is confirmed, and the game scene puts the stored choice in
// force at start-up, once a choice was ever confirmed.
#include "TestSupport.h"
#include "core/GameScene.h"
#include "platform/Quality.h"
#include "scenes/SettingsPanel.h"

namespace {

class QualityChoice : public EngineTest {
protected:
    // A panel whose drop-down has one entry more than there are levels.
    bool loadPanel() {
        return load(R"({ "objects": [
  { "id": "panel", "name": "Panel", "components": { "Setting": { "DropDown": "#quality", "Panel": "#panel" } } },
  { "id": "quality", "name": "Quality", "parent": "panel", "components": {
      "Dropdown": { "options": ["Low", "Medium", "High", "Ultra"] } } },
  { "id": "confirm", "name": "Confirm", "parent": "panel", "components": { "Button": {
      "onClick": [ { "target": "#panel", "type": "Setting", "op": "GraphicSetting" } ] } } }
] })");
    }
};

TEST_F(QualityChoice, ConfirmingAnEntryPutsItsLevelInForceAtOnce) {
    struct Case {
        int entry;
        int level;  // in force afterwards, from the default
        bool refused;
    } cases[] = {{0, 0, false}, {1, 1, false}, {2, 2, false}, {3, Quality::kDefaultLevel, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.entry));
        errors.clear();
        e.app().qualityLevel = Quality::kDefaultLevel;
        ASSERT_TRUE(loadPanel());
        component<Dropdown>("Quality").setValue(c.entry);
        ASSERT_TRUE(component<Button>("Confirm").click());
        EXPECT_EQ(Quality::level(), c.level);
        EXPECT_EQ(prefs.getInt("Graphics"), c.entry) << "the choice is stored whether or not it has a level";
        EXPECT_FALSE(object("Panel").activeSelf()) << "the panel closes either way";
        if (c.refused) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], "graphics quality 3: no such level (0 to 2); the level stays High");
        } else {
            EXPECT_TRUE(errors.empty());
        }
    }
}

TEST_F(QualityChoice, TheGameSceneAppliesTheStoredChoiceAtStartUp) {
    struct Case {
        const char* name;
        int confirmed, stored;  // "Graphic", "Graphics"
        int before;             // the level in force when the scene loads
        int level;              // and after its start-up
        bool refused;
    } cases[] = {
        {"a confirmed choice", 1, 0, 2, 0, false},
        {"another", 1, 1, 0, 1, false},
        {"never confirmed: the level in force stays", 0, 0, 1, 1, false},
        {"past the last level", 1, 7, 1, 1, true},
        {"negative", 1, -1, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        prefs.setInt("Graphic", c.confirmed);
        prefs.setInt("Graphics", c.stored);
        e.app().qualityLevel = c.before;
        ASSERT_TRUE(load(gameSceneText(2)));
        e.frame(kDt);
        EXPECT_EQ(Quality::level(), c.before) << "applied with the start-up's second step, a frame later";
        e.frame(kDt);
        EXPECT_EQ(Quality::level(), c.level);
        EXPECT_EQ(errors.size(), c.refused ? 1u : 0u);
        if (c.refused && !errors.empty()) {
            EXPECT_EQ(errors[0].rfind("graphics quality " + std::to_string(c.stored) + ": no such level", 0), 0u)
                << errors[0];
        }
    }
}

}  // namespace
