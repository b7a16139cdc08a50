/*
 * Draws the house network's adverts over the screen and turns presses on them into clicks and
 * closes. Drawing and hit testing take their rectangles from the same helpers, so a press lands on
 * what is seen; y grows upwards, with y1 the top edge. Advert state is looked up through the
 * current engine on each call and not kept here. Banner and medium rectangle are drawn first and a
 * covering advert last, while presses are tested in the opposite order.
 */
#include "engine/desktop/AdOverlay.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/ads/HouseAds.h"
#include "engine/desktop/Renderer.h"

namespace engine::desktop {
namespace {

constexpr Color kCoverBackdrop{0.03f, 0.03f, 0.05f, 1};
constexpr Color kCloseLive{0.95f, 0.95f, 0.95f, 1}, kCloseWaiting{0.35f, 0.35f, 0.38f, 1};
constexpr Color kCloseInk{0.08f, 0.08f, 0.1f, 1}, kCloseTimer{0.85f, 0.85f, 0.85f, 1};
constexpr Color kWhite{1, 1, 1, 1};
// The "Ad" mark: dark letters on amber, as the stores' own advert labels.
constexpr Color kMark{0.98f, 0.77f, 0.15f, 1}, kMarkInk{0.1f, 0.07f, 0.02f, 1};

// The houseAds state, or nullptr while the game never touched the network.
HouseAds* network() {
    // `hasCurrent` is asked first because the engine may not exist yet; both callers treat nullptr
    // as nothing to draw or hit.
    if (!Engine::hasCurrent()) return nullptr;
    return Engine::current().app().platform.ads.get();
}

// The picture of `creative` for `format`: a view's own shape when the
// catalogue gives one, else the full-screen image.
const TextureCache::Texture* creativeTexture(Renderer& r, const HouseAds& h, int creative,
                                             Ads::Format format = Ads::Format::Interstitial) {
    // Returns nullptr when `creativeAt` finds no such creative. Otherwise the pointer refers to
    // the texture cache's own entry, and the callers use it at once without storing it.
    const HouseCreative* c = creativeAt(h, creative);
    if (!c) return nullptr;
    const std::string& own = format == Ads::Format::Banner ? c->bannerFile : format == Ads::Format::MRec ? c->mrecFile
                                                                                                         : c->file;
    return &r.textures.file(own.empty() ? c->file : own, c->what);
}

// The nanosecond of slack absorbs rounding in the sum of times. `closeCountdown` uses the same
// slack, so the button turns live in the same frame in which its number disappears.
bool closeLive(const HouseAds& h) { return Engine::current().clock().realTime + 1e-9 >= closeLiveAt(h); }

}  // namespace

// The mark is a friend's business: drawing text and quads is the renderer's.
void drawAdMark(Renderer& r, const ScreenRect& creative, const Canvas& canvas) {
    const ScreenRect m = adMarkRect(creative, canvas);
    r.quad(m, kMark);
    r.caption("Ad", m, kMarkInk, (m.y1 - m.y0) * 0.72f, true);
}

ScreenRect adMarkRect(const ScreenRect& creative, const Canvas& canvas) {
    // At most 30% of the picture's height, so the mark does not swamp a small banner. The width
    // follows from the height, which keeps the mark's proportions when the limit applies.
    const float h = std::min(kMarkHeight * canvas.scale, (creative.y1 - creative.y0) * 0.3f);
    const float w = h * kMarkWidth / kMarkHeight;
    return {creative.x0, creative.y1 - h, creative.x0 + w, creative.y1};
}

// The result points into `out`, is not null-terminated and is valid only while that buffer lives.
// Shown at 10 and live at 15, it reads 5 at 10.0, 4 at 11.0 and 1 at 14.2; from 15 on it is empty.
// A clock earlier than `shownAt` counts as `shownAt`, so the number never exceeds the full delay.
std::string_view closeCountdown(double shownAt, double liveAt, double now, char (&out)[12]) {
    if (now + 1e-9 >= liveAt) return {};
    // A whole second shows for a whole second: 5 from the first frame, 1 in the last.
    const double left = std::ceil(liveAt - std::max(now, shownAt) - 1e-9);
    // At least 1 while the button still waits; digits that do not fit the buffer give an empty
    // view.
    const auto [end, ec] = std::to_chars(out, out + sizeof out, static_cast<long long>(std::max(1.0, left)));
    return ec == std::errc() ? std::string_view(out, static_cast<std::size_t>(end - out)) : std::string_view{};
}

ScreenRect adViewRect(Ads::Format format, Ads::Position position, const Canvas& canvas) {
    const bool banner = format == Ads::Format::Banner;
    const float w = (banner ? kBannerWidth : kMRecWidth) * canvas.scale;
    const float h = (banner ? kBannerHeight : kMRecHeight) * canvas.scale;
    // Both axes start centred and each switch below moves only one of them, so CenterLeft changes
    // x alone, TopCenter y alone, and a position in neither switch stays in the middle.
    float x = (canvas.width - w) * 0.5f, y = (canvas.height - h) * 0.5f;
    switch (position) {
        case Ads::Position::TopLeft: case Ads::Position::CenterLeft: case Ads::Position::BottomLeft: x = 0; break;
        case Ads::Position::TopRight: case Ads::Position::CenterRight: case Ads::Position::BottomRight:
            x = canvas.width - w;
            break;
        default: break;
    }
    switch (position) {
        case Ads::Position::TopLeft: case Ads::Position::TopCenter: case Ads::Position::TopRight:
            y = canvas.height - h;
            break;
        case Ads::Position::BottomLeft: case Ads::Position::BottomCenter: case Ads::Position::BottomRight: y = 0; break;
        default: break;
    }
    return {x, y, x + w, y + h};
}

ScreenRect adCoverBox(const Canvas& canvas) {
    const float ix = kCoverInsetX * canvas.scale, iy = kCoverInsetY * canvas.scale;
    // On a canvas smaller than twice the inset the box shrinks to no size instead of turning
    // inside out.
    return {ix, iy, std::max(ix, canvas.width - ix), std::max(iy, canvas.height - iy)};
}

ScreenRect adCloseRect(const Canvas& canvas) {
    const float s = kCloseSize * canvas.scale, m = kCloseMargin * canvas.scale;
    return {canvas.width - m - s, canvas.height - m - s, canvas.width - m, canvas.height - m};
}

ScreenRect fitInside(const ScreenRect& box, int imageWidth, int imageHeight) {
    const float bw = box.x1 - box.x0, bh = box.y1 - box.y0;
    // Also keeps the divisions below from a zero size. An image without dimensions fills the whole
    // box.
    if (imageWidth <= 0 || imageHeight <= 0 || bw <= 0 || bh <= 0) return box;
    // The smaller ratio lets the whole picture show: 800 x 400 in a box of 400 x 300 gives
    // min(0.5, 0.75) = 0.5, so 400 x 200 with 50 free above and below.
    const float k = std::min(bw / static_cast<float>(imageWidth), bh / static_cast<float>(imageHeight));
    const float w = static_cast<float>(imageWidth) * k, h = static_cast<float>(imageHeight) * k;
    const Vec2 c = box.centre();
    return {c.x - w * 0.5f, c.y - h * 0.5f, c.x + w * 0.5f, c.y + h * 0.5f};
}

void drawAdOverlay(Renderer& r, const Canvas& canvas) {
    HouseAds* h = network();
    if (!h) return;
    // With the depth test off, later quads cover earlier ones, so the order of the calls below is
    // what layers the adverts.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The program must be in use before the uniforms are set, since they go to the current
    // program. The array buffer is bound on its own because a vertex array object does not record
    // that binding.
    glUseProgram(r.uiProgram_);
    glUniform2f(r.at_.screen, canvas.width, canvas.height);
    glUniform1i(r.at_.texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r.fontTexture_);
    glBindVertexArray(r.uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, r.uiVbo_);

    // Views first: a full-screen advert lies over them too.
    for (Ads::Format f : {Ads::Format::Banner, Ads::Format::MRec}) {
        const HouseAds::FormatState& s = h->formats[static_cast<int>(f)];
        if (!s.created || !s.visible) continue;
        const ScreenRect rect = adViewRect(f, s.position, canvas);
        r.quad(rect, s.background);
        // A visible view without an advert still shows its background, and `clickAdOverlay` still
        // takes presses on it.
        if (!s.ready) continue;
        if (const TextureCache::Texture* t = creativeTexture(r, *h, s.creative, f)) {
            const ScreenRect drawn = fitInside(rect, t->width, t->height);
            r.texturedQuad(drawn, kWhite, t->id);
            drawAdMark(r, drawn, canvas);
        }
    }

    // The backdrop and the close button do not depend on the picture, so a creative that cannot be
    // found still leaves the player a way out.
    if (h->covering.on) {
        r.quad({0, 0, canvas.width, canvas.height}, kCoverBackdrop);
        if (const TextureCache::Texture* t = creativeTexture(r, *h, h->covering.creative)) {
            const ScreenRect drawn = fitInside(adCoverBox(canvas), t->width, t->height);
            r.texturedQuad(drawn, kWhite, t->id);
            drawAdMark(r, drawn, canvas);
        }
        const ScreenRect close = adCloseRect(canvas);
        const bool live = closeLive(*h);
        r.quad(close, live ? kCloseLive : kCloseWaiting);
        const float w = close.x1 - close.x0, hh = close.y1 - close.y0, dot = w * 0.12f;
        char digits[12];
        const std::string_view left =
            closeCountdown(h->covering.shownAt, closeLiveAt(*h), Engine::current().clock().realTime, digits);
        if (!left.empty()) {
            // Until it works, the button says in how many seconds it will.
            r.caption(left, close, kCloseLive, hh * 0.6f, true);
        } else {
            // The cross, as a run of small squares along both diagonals.
            constexpr int kSteps = 12;
            for (int i = 0; i < kSteps; ++i) {
                // Takes the middle of each of twelve steps between 0.22 and 0.78 of the button,
                // from about 0.243 to 0.757, so the cross is centred. One diagonal counts up from
                // the bottom edge, the other down from the top.
                const float t = 0.22f + 0.56f * (static_cast<float>(i) + 0.5f) / kSteps;
                const float x = close.x0 + t * w, ya = close.y0 + t * hh, yb = close.y1 - t * hh;
                r.quad({x - dot * 0.5f, ya - dot * 0.5f, x + dot * 0.5f, ya + dot * 0.5f}, kCloseInk);
                r.quad({x - dot * 0.5f, yb - dot * 0.5f, x + dot * 0.5f, yb + dot * 0.5f}, kCloseInk);
            }
        }
        if (!live) {
            // Under the waiting button, a bar that fills until the close works.
            const double delay = closeLiveAt(*h) - h->covering.shownAt;
            // Without a delay the bar counts as full, which avoids dividing by zero. Two seconds
            // into a delay of five gives 0.4 of the button's width.
            const double done = delay > 0 ? (Engine::current().clock().realTime - h->covering.shownAt) / delay : 1;
            const float gap = 6 * canvas.scale;
            const float fill = static_cast<float>(std::clamp(done, 0.0, 1.0));
            // The bar lies between one and three gaps below the button: at scale 1, from 6 to 18
            // pixels under it.
            r.quad({close.x0, close.y0 - gap - 2 * gap, close.x0 + w * fill, close.y0 - gap}, kCloseTimer);
        }
    }
    // Only blending and the vertex array are put back. The depth test stays off and the UI program
    // stays in use, so whatever draws next must set its own.
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

// Returns true when an advert has taken the press, whether or not it led to anything, so the
// caller can keep it from the game. `pixel` must be in canvas coordinates with y growing upwards,
// as in the rectangles.
bool clickAdOverlay(Renderer& r, Vec2 pixel, const Canvas& canvas) {
    HouseAds* h = network();
    if (!h) return false;
    Engine& e = Engine::current();
    std::string why;
    if (h->covering.on) {
        // The button is tested before the picture because it is drawn on top of it; a press on a
        // waiting button must not count as a click on the advert beneath.
        if (adCloseRect(canvas).contains(pixel)) {
            // A click before the close delay does nothing, as on a phone.
            if (closeLive(*h)) closeCoveringAd(e, false, why);
        } else if (const TextureCache::Texture* t = creativeTexture(r, *h, h->covering.creative);
                   t && fitInside(adCoverBox(canvas), t->width, t->height).contains(pixel)) {
            clickAd(e, why);
        }
        // A covering advert takes presses on its bare backdrop too, so nothing under it can be
        // hit.
        return true;
    }
    // The medium rectangle is drawn over the banner, so it is hit first.
    for (Ads::Format f : {Ads::Format::MRec, Ads::Format::Banner}) {
        const HouseAds::FormatState& s = h->formats[static_cast<int>(f)];
        if (!s.created || !s.visible || !adViewRect(f, s.position, canvas).contains(pixel)) continue;
        // A view that is not ready swallows the press without a click, because its background
        // hides what lies below.
        if (s.ready) clickView(e, f, why);
        return true;
    }
    return false;
}

bool AdLayer::takePress(Vec2 pixel) {
    const ApplicationState& app = Engine::current().app();
    // The canvas is worked out anew from the current screen size for each press, so a resized
    // window needs no extra handling here.
    return clickAdOverlay(renderer_, pixel, canvasFor(app.screenWidth, app.screenHeight));
}

}  // namespace engine::desktop
