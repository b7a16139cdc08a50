// The drawing components as scene data: what the headless back-end keeps of
// a material and of an image's fill is what the window draws.
#include "platform/Render.h"

#include "TestSupport.h"

namespace {

// Loads small scenes through the fixture and reads the built components back, so the checks cover
// the whole way from JSON text to field value. Fill methods are written by name, and a name
// outside the enumeration must fail the load with a message. A material's texture is compared as
// plain text, so the path has to come through unchanged.
class DrawingData : public EngineTest {};

TEST_F(DrawingData, EveryFillMethodLoadsByNameAndAnUnknownOneIsRefused) {
    struct Case {
        const char* name;
        Graphic::Fill fill;
    } cases[] = {
        {"Horizontal", Graphic::Fill::Horizontal},
        {"Vertical", Graphic::Fill::Vertical},
        {"Radial", Graphic::Fill::Radial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The raw string closes just after the value's opening quote so that c.name lands inside
        // the quotes: the first case gives "fillMethod": "Horizontal".
        ASSERT_TRUE(load(std::string(R"({ "objects": [ { "id": "w", "name": "W", "components": {
            "Image": { "fillAmount": 0.5 }, "Graphic": { "fillMethod": ")") +
                         c.name + R"(" } } } ] })"));
        EXPECT_EQ(component<Graphic>("W").fillMethod, c.fill);
    }
    std::vector<std::string> errs;
    EXPECT_FALSE(e.loadSceneText(R"({ "objects": [ { "id": "w", "name": "W", "components": {
        "Graphic": { "fillMethod": "Spiral" } } } ] })",
                                 "fill.jsonc", &errs));
    // Asserted, not merely expected, because indexing errs[0] on an empty vector is undefined.
    ASSERT_FALSE(errs.empty());
    EXPECT_NE(errs[0].find("fill.jsonc"), std::string::npos) << errs[0];
    EXPECT_NE(errs[0].find("Spiral"), std::string::npos) << errs[0];
}

TEST_F(DrawingData, AMaterialKeepsItsTextureFileAsWritten) {
    ASSERT_TRUE(load(R"({ "objects": [ { "id": "m", "name": "M", "components": { "MeshRenderer": {},
        "Material": { "baseColor": [1, 0, 0], "texture": "content/textures/skin.png" } } },
      { "id": "n", "name": "N", "components": { "MeshRenderer": {}, "Material": {} } } ] })"));
    EXPECT_EQ(component<Material>("M").texture, "content/textures/skin.png");
    EXPECT_EQ(component<Material>("N").texture, "") << "no texture unless one is named";
}

}  // namespace
