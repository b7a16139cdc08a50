// The advertising SDK: one mediation layer serving five formats. A phone
// build puts a commercial SDK behind these calls; the desktop and headless
// builds serve the game's own cross-promotion creatives (the house network).
//
// Every event is delivered on the frame loop, at the start of a frame, never
// from another thread. Listeners belong to an owner: an owner that is gone
// (destroyed with its scene) is skipped. The privacy flags are AdConsent's:
// the consent scene hands them over there, and initialize() reads them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/AdConsent.h"
#include "platform/Color.h"
#include "platform/Handle.h"

namespace Ads {

enum class Format : std::uint8_t { Interstitial, Rewarded, Banner, MRec, AppOpen };

enum class Event : std::uint8_t { Loaded, LoadFailed, DisplayFailed, Displayed, Hidden, Clicked, RewardReceived, RevenuePaid };

// The error codes, by the names the game logs. The one table of them.
#define SURGEON_AD_ERRORS(X)                 \
    X(Unspecified, "UNSPECIFIED")            \
    X(NoFill, "NO_FILL")                     \
    X(AdLoadFailed, "AD_LOAD_FAILED")        \
    X(NetworkError, "NETWORK_ERROR")         \
    X(NetworkTimeout, "NETWORK_TIMEOUT")     \
    X(NoNetwork, "NO_NETWORK")               \
    X(FullscreenAdAlreadyShowing, "FULLSCREEN_AD_ALREADY_SHOWING") \
    X(FullscreenAdNotReady, "FULLSCREEN_AD_NOT_READY")             \
    X(InvalidConfiguration, "INVALID_CONFIGURATION")

enum class ErrorCode : std::uint8_t {
#define SURGEON_AD_ERROR_ENUM(id, name) id,
    SURGEON_AD_ERRORS(SURGEON_AD_ERROR_ENUM)
#undef SURGEON_AD_ERROR_ENUM
};
const char* errorName(ErrorCode code);
// False when `name` is none of the table's names.
bool errorFromName(std::string_view name, ErrorCode& code);

enum class Position : std::uint8_t { TopCenter, Centered, BottomCenter, TopLeft, TopRight, BottomLeft, BottomRight, CenterLeft, CenterRight };

// What a revenue record is filed under.
inline constexpr const char* kRevenueSource = "house_mediation";
inline constexpr const char* kRevenueCurrency = "USD";

struct AdInfo {
    std::string networkName;
    std::string adUnitId;
    std::string placement;
    double revenue = 0;
};
struct ErrorInfo {
    ErrorCode code = ErrorCode::Unspecified;
    std::string message;
};
struct Reward {
    std::string label;
    int amount = 0;
};

// One event as a listener sees it; `error` is set for the two failures,
// `reward` for reward-received.
struct Callback {
    Format format = Format::Interstitial;
    Event event = Event::Loaded;
    std::string_view adUnitId;
    const AdInfo* info = nullptr;
    const ErrorInfo* error = nullptr;
    const Reward* reward = nullptr;
};
using Listener = void (*)(EngineObject& owner, const Callback& callback);
using InitializedListener = void (*)(EngineObject& owner);

// ---- Start-up ---------------------------------------------------------------
void setSdkKey(std::string_view key);
void initialize();
bool isInitialized();
void subscribeInitialized(const EngineObject& owner, InitializedListener fn);
void subscribe(Format format, Event event, const EngineObject& owner, Listener fn);
void showMediationDebugger();

// ---- Full-screen formats (interstitial, rewarded, app-open) ------------------
void load(Format format, std::string_view adUnitId);
bool isReady(Format format, std::string_view adUnitId);
void show(Format format, std::string_view adUnitId, std::string_view placement = {});

// ---- Views (banner, medium rectangle) -------------------------------------
void createView(Format format, std::string_view adUnitId, Position position);
void showView(Format format, std::string_view adUnitId);
void hideView(Format format, std::string_view adUnitId);
void setBannerExtraParameter(std::string_view adUnitId, std::string_view key, std::string_view value);
void setBannerBackgroundColor(std::string_view adUnitId, Color color);

// A full-screen advert covers the game: no panel takes a press meanwhile.
bool isCovering();

}  // namespace Ads

// The attribution service: one record per paid impression.
namespace Attribution {
struct AdRevenue {
    std::string source;
    double revenue = 0;
    std::string currency;
    std::string adNetwork;
    std::string adUnit;
    std::string placement;
};
// Queued; written by the service's own writer, so the frame never waits on it.
void reportAdRevenue(const AdRevenue& record);
}  // namespace Attribution
