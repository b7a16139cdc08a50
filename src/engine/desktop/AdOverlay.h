// The house-ad network's adverts on screen, over everything the game draws:
// a shown full-screen advert covers the window with its creative and a close
// button that counts down the seconds until it works; banners and medium
// rectangles sit at their positions in their background colour with their
// creative drawn at their own shape. Every creative carries the "Ad" mark in
// its top-left corner, so an advert is never taken for the game. The adverts
// take the clicks that land on them, as a phone's advert views do, so a click
// never reaches a widget under an advert.
#pragma once

#include <string_view>

#include "engine/desktop/Layout.h"
#include "platform/Ads.h"
#include "platform/ScreenOverlay.h"

namespace engine::desktop {

class Renderer;

// Sizes in reference units.
inline constexpr float kBannerWidth = 728, kBannerHeight = 90;
inline constexpr float kMRecWidth = 300, kMRecHeight = 250;
inline constexpr float kCloseSize = 72, kCloseMargin = 16;
// The "Ad" mark, at most this size (less on a creative too low for it).
inline constexpr float kMarkWidth = 40, kMarkHeight = 24;
// The full-screen creative keeps this much of the window's edge free.
inline constexpr float kCoverInsetX = 64, kCoverInsetY = 96;

// Where a banner or medium rectangle at `position` lies in the window.
ScreenRect adViewRect(Ads::Format format, Ads::Position position, const Canvas& canvas);
// The box a full-screen creative is fitted into, and its close button.
ScreenRect adCoverBox(const Canvas& canvas);
ScreenRect adCloseRect(const Canvas& canvas);
// The largest rectangle of the image's shape centred in `box`.
ScreenRect fitInside(const ScreenRect& box, int imageWidth, int imageHeight);
// Where the "Ad" mark of a creative drawn at `creative` lies.
ScreenRect adMarkRect(const ScreenRect& creative, const Canvas& canvas);
// What the close button of an advert shown since `shownAt`, live from
// `liveAt`, says at `now`: the whole seconds left, rounded up ("5" ... "1"),
// written into `out`; empty once it is live. Allocates nothing.
std::string_view closeCountdown(double shownAt, double liveAt, double now, char (&out)[12]);

// Draws the adverts of the current engine; allocates nothing once each
// creative's texture is loaded.
void drawAdOverlay(Renderer& renderer, const Canvas& canvas);

// A click at `pixel` (window pixels, origin bottom-left). True when an advert
// took it: a shown full-screen advert takes every click (its close button
// closes it once live, its creative opens the creative's link), a view takes
// the clicks on its rectangle (its creative's link).
bool clickAdOverlay(Renderer& renderer, Vec2 pixel, const Canvas& canvas);

// The adverts as the window's layer over the game: registered with the
// current engine for as long as it lives, it takes the presses that land on
// a shown advert (clickAdOverlay) before any widget or touch control sees
// them.
class AdLayer final : public ScreenOverlay {
public:
    explicit AdLayer(Renderer& renderer) : renderer_(renderer) { ScreenOverlays::add(*this); }
    ~AdLayer() override { ScreenOverlays::remove(*this); }
    AdLayer(const AdLayer&) = delete;
    AdLayer& operator=(const AdLayer&) = delete;

    bool takePress(Vec2 pixel) override;

private:
    Renderer& renderer_;
};

}  // namespace engine::desktop
