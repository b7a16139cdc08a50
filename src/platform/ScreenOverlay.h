// What a platform service may lay over the game: a full-screen advert, a
// banner, a system sheet. The engine knows such layers only through this
// interface: it pumps each at the start of every frame, on the frame loop,
// so that what the service delivers (its callbacks) arrives there; it asks
// them first about every press, so that a press on a layer never reaches a
// widget under it; and no button fires while one covers the whole game.
// A service registers its layer with the engine that runs it; the layer
// must outlive its registration.
#pragma once

#include "platform/Math.h"

class ScreenOverlay {
public:
    virtual ~ScreenOverlay() = default;

    // The start of every frame, before the first-frame hooks.
    virtual void pump() {}
    // True while it covers the whole game.
    virtual bool coversGame() const { return false; }
    // A press at `pixel` (screen pixels from the bottom-left corner), before
    // any widget sees it: true when the layer took it. Only a back-end that
    // draws the layer knows where it lies; the others leave it to the game.
    virtual bool takePress(Vec2 pixel) { return false; }
};

namespace ScreenOverlays {

// Registers `overlay` with the current engine until removed or the engine
// ends; registering it twice keeps one registration.
void add(ScreenOverlay& overlay);
void remove(ScreenOverlay& overlay);

// Whether any registered layer covers the whole game now.
bool coverGame();
// Offers a press to the layers, the last registered (the topmost) first;
// true when one took it.
bool takePress(Vec2 pixel);

}  // namespace ScreenOverlays
