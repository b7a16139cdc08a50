// The house-ad network: the advertising SDK of the desktop and headless
// builds. It serves the cross-promotion creatives listed in the catalogue
// (content/ads/), with per-format fill, latency and close delay from the
// settings, and scripted failures from the settings or the input file. Its
// own times (latency, close delay) run on real time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/ads/Pacing.h"
#include "platform/Ads.h"
#include "platform/ScreenOverlay.h"

namespace engine {

class Engine;

struct HouseCreative {
    std::string name, image, link;
    double revenue = 0;
    std::string file;  // the image's file, beside the catalogue
    std::string what;  // how an error line about its image names it
    // The pictures drawn at the banner's and the medium rectangle's own
    // shapes; empty: the full-screen image, fitted in.
    std::string bannerFile, mrecFile;
};

// Appends revenue records, one JSON line each, on a thread of its own.
class AttributionWriter {
public:
    AttributionWriter() = default;
    ~AttributionWriter();
    void append(std::string file, std::string line);
    // Waits until every queued line is written or has failed.
    void flush();
    // Failures since the last call, for the frame loop to log; those still
    // untold when the writer goes (after the last frame) are logged then.
    std::vector<std::string> takeFailures();

private:
    void run();
    std::mutex m_;
    std::condition_variable cv_, idle_;
    std::deque<std::pair<std::string, std::string>> queue_;
    std::vector<std::string> failures_;
    bool busy_ = false, stop_ = false;
    bool failing_ = false;  // the last write failed (and was reported)
    std::thread thread_;
};

// The network is the game's layer over the screen as well: pumped at the
// start of every frame (the start-up, load outcomes, shown-advert events and
// the attribution writer's failures are delivered there), and covering the
// whole game while a full-screen advert is shown. The engine that makes it
// has it registered for the engine's life.
struct HouseAds : ScreenOverlay {
    static constexpr int kFormats = 5;
    struct FormatState {
        std::string unit;        // the unit last loaded or created
        bool loading = false, ready = false;
        double dueAt = 0;        // real time the load's outcome arrives
        int creative = -1;
        double fillCredit = 0;
        bool failed = false;  // the last load came back unfilled
        Ads::ErrorCode lastError = Ads::ErrorCode::Unspecified;
        int scriptedFailures = 0;
        Ads::ErrorCode scriptedCode = Ads::ErrorCode::NoFill;
        // Views only.
        bool created = false, visible = false;
        // A loaded view loads a new creative after it has been on screen this
        // many real seconds (0: never); the old one stays up meanwhile, and
        // also when the new load fails.
        double refreshEvery = 0, shownFor = 0;
        bool refreshing = false;
        Ads::Position position = Ads::Position::BottomCenter;
        Color background{};
        std::vector<std::pair<std::string, std::string>> extras;
    };
    struct Covering {
        bool on = false;
        Ads::Format format = Ads::Format::Interstitial;
        std::string unit, placement;
        int creative = -1;
        double shownAt = 0;
        double closeAt = 0;  // real time the close button starts to work
    };
    struct Pending {
        Ads::Format format;
        Ads::Event event;
        std::string unit;
        Ads::AdInfo info;
        Ads::ErrorInfo error;
        Ads::Reward reward;
    };
    struct Sub {
        Ads::Format format;
        Ads::Event event;
        Handle owner;
        Ads::Listener fn;
    };

    std::string sdkKey;
    bool initStarted = false, initialized = false, initDelivered = false;
    std::vector<std::pair<Handle, Ads::InitializedListener>> initListeners;
    std::vector<Sub> subs;
    FormatState formats[kFormats];
    Covering covering;
    std::vector<HouseCreative> catalogue;
    bool catalogueRead = false, catalogueOk = false;
    int nextCreative = 0;
    std::vector<Pending> pending, delivering;
    double lastPump = -1;  // real time of the previous pump
    // The mediation debugger's panel, made on its first opening.
    Handle debugger{};
    // The frequency cap of the full-screen formats, started with the SDK.
    Pacing pacing;
    AttributionWriter writer;

    HouseAds() = default;
    HouseAds(const HouseAds&) = delete;
    HouseAds& operator=(const HouseAds&) = delete;
    // A network dropped before its engine ends leaves the engine's layers.
    ~HouseAds() override { ScreenOverlays::remove(*this); }

    void pump() override;
    bool coversGame() const override { return covering.on; }
};

// The network of `e`, made (and registered with it) on first use.
HouseAds& houseAds(Engine& e);

// The input file's `ads` commands. False with the reason when refused.
bool scriptAdFailures(Engine& e, Ads::Format format, int count, Ads::ErrorCode code, std::string& why);
bool closeCoveringAd(Engine& e, bool watchedToEnd, std::string& why);
bool clickAd(Engine& e, std::string& why);
// A click on one shown view (banner or medium rectangle) with a creative.
bool clickView(Engine& e, Ads::Format format, std::string& why);

// Seconds the pacing still holds the full-screen formats back; 0 when it
// does not (off, or not started yet).
double pacedFor(const HouseAds& h);

// The real time from which the shown full-screen advert's close button works.
double closeLiveAt(const HouseAds& h);
// The creative at `index`, nullptr when there is none.
const HouseCreative* creativeAt(const HouseAds& h, int index);

// One format's state as the mediation debugger shows it: "rewarded not
// loaded, last load failed NO_FILL", "banner ready, shown".
std::string debuggerLine(const HouseAds& h, Ads::Format f);

const char* formatName(Ads::Format f);
bool formatFromName(std::string_view name, Ads::Format& f);

void flushAttribution(Engine& e);

// Reads the advert catalogue at `path` into h.catalogue (h.catalogueOk: some
// creative is usable); every fault is one error line naming the file.
void readCatalogueFile(HouseAds& h, const std::string& path);

}  // namespace engine
