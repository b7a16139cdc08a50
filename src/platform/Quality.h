// Graphics quality: the levels the settings drop-down offers, in the order of
// its entries, and the one in force, each cheaper to draw than the one after
// it. The headless back-end keeps the level as state; the window draws by it
// (the 3D view's resolution, how its edges are smoothed, and the shadow map).
#pragma once

namespace Quality {

struct Level {
    const char* name;
    float renderScale;  // the 3D view's resolution as a fraction of the window's
    // Samples a pixel asked for (0: none). Where the driver gives other than
    // that many (a software renderer gives 4 for 2, at four times the cost),
    // the window draws without and smooths the edges with a filter instead.
    int msaaSamples;
    int shadowMap;  // texels a side of the shadow's map; 0: no shadow
};

inline constexpr Level kLevels[] = {
    {"Low", 0.5f, 0, 0},
    // A map of half the texels a side: fitted to the view, still sharp at
    // three quarters of the resolution.
    {"Medium", 0.75f, 2, 512},
    // Full resolution without extra samples: on a software renderer the
    // samples cost more than the resolution and the shadow together.
    {"High", 1.f, 0, 1024},
};
inline constexpr int kLevelCount = static_cast<int>(sizeof kLevels / sizeof kLevels[0]);
// In force until a choice is applied: the window looks its best by default.
inline constexpr int kDefaultLevel = kLevelCount - 1;

// Puts level `index` in force. An index outside the table changes nothing and
// is one error line naming it; false then.
bool setLevel(int index);
int level();
inline const Level& current() { return kLevels[level()]; }

}  // namespace Quality
