// The house-ad network (engine/ads/HouseAds.h) behind platform/Ads.h.
#include "engine/ads/HouseAds.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/ContentRoot.h"
#include "engine/Engine.h"
#include "engine/Internals.h"
#include "engine/Platform.h"
#include "engine/fs/Files.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Settings.h"
#include "platform/StateFolder.h"
#include "platform/UI.h"

namespace engine {

// File-local helpers, named inside engine so the platform functions below reach them.
inline namespace house {

// Indexed by the numeric value of Ads::Format, as is the key table below, so both must keep the
// enum's order. These names are also what formatFromName accepts, and so what the adsFailures
// setting must use.
constexpr const char* kFormatNames[HouseAds::kFormats] = {"interstitial", "rewarded", "banner", "mrec", "app-open"};
// The settings keys' middle part, format by format.
constexpr const char* kFormatKeys[HouseAds::kFormats] = {"Interstitial", "Rewarded", "Banner", "MRec", "AppOpen"};

int index(Ads::Format f) { return static_cast<int>(f); }
bool fullScreen(Ads::Format f) { return f != Ads::Format::Banner && f != Ads::Format::MRec; }

// Takes the setting only when the whole text is a finite number of at least 0. "12s", "-1", "inf"
// and an empty text all give the fallback.
double number(const std::string& key, double fallback) {
    const std::string& text = Settings::get(key);
    double v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v) || v < 0) return fallback;
    return v;
}
// Joins the key from three parts: Banner with "Refresh" reads adsBannerRefresh.
double formatNumber(Ads::Format f, const char* what, double fallback) {
    return number(std::string("ads") + kFormatKeys[index(f)] + what, fallback);
}

double now() { return Engine::current().clock().realTime; }

// The current engine's ad state, made on first use, so a current engine must exist before any call
// that comes through here.
HouseAds& state() { return houseAds(Engine::current()); }

void readCatalogue(HouseAds& h) {
    if (h.catalogueRead) return;
    // Marked before the attempt, so a catalogue that cannot be read is reported once and not tried
    // again.
    h.catalogueRead = true;
    std::filesystem::path file;
    std::string why;
    if (!content::resolve(Settings::get("adsCatalogue"), file, why)) {
        Log::error("setting adsCatalogue: " + why + "; every load fails");
        return;
    }
    readCatalogueFile(h, file.string());
}

}  // namespace house

// Adds each creative that passes every check to h.catalogue and logs the reason for each one it
// drops, so one bad entry does not cost the others. The catalogue counts as usable when at least
// one creative is in it.
void readCatalogueFile(HouseAds& h, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in || !std::filesystem::is_regular_file(path)) {
        Log::error(path + ": cannot read the advert catalogue; every load fails");
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The last two arguments turn exceptions off and allow comments: text that is not JSON comes
    // back as a discarded value, which the next test catches.
    const auto doc = nlohmann::json::parse(text.str(), nullptr, false, true);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("creatives") || !doc["creatives"].is_array()) {
        Log::error(path + ": the catalogue is one object with a list \"creatives\"; every load fails");
        return;
    }
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    int n = 0;
    for (const auto& c : doc["creatives"]) {
        // Counted before the checks, so the number in a message is the entry's place in the file,
        // from 1, even after entries were dropped.
        ++n;
        if (!c.is_object() || !c.contains("name") || !c["name"].is_string() || !c.contains("image") ||
            !c["image"].is_string() || !c.contains("link") || !c["link"].is_string()) {
            Log::error(path + ": creative " + std::to_string(n) + " needs \"name\", \"image\" and \"link\" texts");
            continue;
        }
        // A revenue that is no amount would be paid out as a default of nothing.
        if (c.contains("revenue") && (!c["revenue"].is_number() || !(c["revenue"].get<double>() >= 0) ||
                                       !std::isfinite(c["revenue"].get<double>()))) {
            Log::error(path + ": creative \"" + c["name"].get<std::string>() +
                       "\": \"revenue\" is an amount of at least 0");
            continue;
        }
        HouseCreative hc{c["name"].get<std::string>(), c["image"].get<std::string>(), c["link"].get<std::string>(),
                         c.value("revenue", 0.0), {}, {}, {}, {}};
        std::string why;
        if (!checkLink(hc.link, why)) {
            Log::error(path + ": creative \"" + hc.name + "\": " + why);
            continue;
        }
        // Only local files are served: a creative is an image beside the
        // catalogue or below its folder, never a path out of it.
        if (!content::checkPath(hc.image, why)) {
            Log::error(path + ": creative \"" + hc.name + "\": image: " + why);
            continue;
        }
        // checkPath has judged only the text of the path; this makes sure the file is there now,
        // so a missing image shows up at start and not when the advert is drawn.
        if (!std::filesystem::is_regular_file(folder / hc.image)) {
            Log::error(path + ": creative \"" + hc.name + "\": no image file " + hc.image);
            continue;
        }
        hc.file = (folder / hc.image).string();
        // The views' own pictures, each optional and held to the same rules as the image.
        bool viewsOk = true;
        // Walks the two optional keys with the field each one fills. After the first bad picture
        // the other is not looked at, and the whole creative is dropped below rather than kept
        // without that picture.
        for (auto [key, out] : {std::pair{"banner", &hc.bannerFile}, std::pair{"mrec", &hc.mrecFile}}) {
            if (!viewsOk || !c.contains(key)) continue;
            const std::string where = path + ": creative \"" + hc.name + "\": " + key + ": ";
            if (!c[key].is_string()) {
                Log::error(where + "a text naming an image beside the catalogue");
                viewsOk = false;
            } else if (!content::checkPath(c[key].get<std::string>(), why)) {
                Log::error(where + why);
                viewsOk = false;
            } else if (!std::filesystem::is_regular_file(folder / c[key].get<std::string>())) {
                Log::error(where + "no image file " + c[key].get<std::string>());
                viewsOk = false;
            } else {
                *out = (folder / c[key].get<std::string>()).string();
            }
        }
        if (!viewsOk) continue;
        hc.what = "advert creative \"" + hc.name + "\"";
        h.catalogue.push_back(std::move(hc));
    }
    h.catalogueOk = !h.catalogue.empty();
    if (!h.catalogueOk) Log::error(path + ": no usable creative; every load fails");
}

inline namespace house {

// Puts an event in line for HouseAds::pump, so no listener runs inside the call that caused it. A
// creative of -1, or one outside the catalogue, leaves the revenue at its default. The unit and
// placement are copied, as the caller's views may be gone by delivery.
void queue(HouseAds& h, Ads::Format f, Ads::Event ev, std::string_view unit, int creative = -1,
           Ads::ErrorCode code = Ads::ErrorCode::Unspecified, std::string_view placement = {}) {
    HouseAds::Pending p{f, ev, std::string(unit), {}, {}, {}};
    p.info.networkName = "House";
    p.info.adUnitId = std::string(unit);
    p.info.placement = std::string(placement);
    if (creative >= 0 && creative < static_cast<int>(h.catalogue.size()))
        p.info.revenue = h.catalogue[static_cast<std::size_t>(creative)].revenue;
    p.error.code = code;
    p.error.message = Ads::errorName(code);
    // Each reward is the same, one of "coins", whichever creative was watched.
    if (ev == Ads::Event::RewardReceived) p.reward = {"coins", 1};
    h.pending.push_back(std::move(p));
}

// The cap holds back full-screen formats only; banners and mrecs load however recently an advert
// was shown.
bool paced(const HouseAds& h, Ads::Format f) { return fullScreen(f) && pacedFor(h) > 0; }

// The outcome of a load that has come due.
void finishLoad(HouseAds& h, Ads::Format f) {
    HouseAds::FormatState& s = h.formats[index(f)];
    s.loading = false;
    s.refreshing = false;
    s.shownFor = 0;
    Ads::ErrorCode code = Ads::ErrorCode::NoFill;
    bool filled = false;
    // The order of these cases matters: a load stopped by the network or the cap does not use up a
    // scripted failure, and a scripted failure does not touch the fill credit.
    if (!Application::isNetworkReachable()) code = Ads::ErrorCode::NoNetwork;
    else if (paced(h, f)) code = Ads::ErrorCode::NoFill;  // the network's cap: nothing to serve yet
    else if (s.scriptedFailures > 0) {
        --s.scriptedFailures;
        code = s.scriptedCode;
    } else if (!h.catalogueOk) code = Ads::ErrorCode::InvalidConfiguration;
    else {
        // Fill as a share of loads, spread evenly: 0.5 fills every other one.
        s.fillCredit += std::min(1.0, formatNumber(f, "Fill", 1));
        // At a fill of 0.5 the credit goes 0.5, 1.0, so the second load fills and leaves 0, and so
        // on in pairs. The small tolerance lets ten additions of 0.1, which sum to just under 1 in
        // binary, still fill on the tenth load.
        if (s.fillCredit >= 1 - 1e-9) {
            s.fillCredit -= 1;
            filled = true;
        }
    }
    // ready is left alone on failure, so a view whose refresh fails keeps the creative it was
    // showing.
    s.failed = !filled;
    s.lastError = filled ? Ads::ErrorCode::Unspecified : code;
    if (filled) {
        s.ready = true;
        // All formats take turns through one counter: with three creatives the fills get 0, 1, 2,
        // 0. The catalogue cannot be empty here, since catalogueOk was tested above, so the
        // remainder is defined.
        s.creative = h.nextCreative++ % static_cast<int>(h.catalogue.size());
        queue(h, f, Ads::Event::Loaded, s.unit, s.creative);
        // A view earns when it has something to show.
        if (!fullScreen(f)) queue(h, f, Ads::Event::RevenuePaid, s.unit, s.creative);
    } else {
        queue(h, f, Ads::Event::LoadFailed, s.unit, -1, code);
    }
}

// Starts a load that pump finishes once dueAt has passed. A repeat for the unit already loading
// changes nothing, so its due time is not pushed back; another unit takes the format's single slot
// over, and the earlier load never reports.
void startLoad(HouseAds& h, Ads::Format f, std::string_view unit) {
    HouseAds::FormatState& s = h.formats[index(f)];
    if (s.loading && s.unit == unit) return;
    s.unit = std::string(unit);
    // What was loaded before is given up at once, unlike in refreshViews, which leaves ready set
    // so the old picture stays up while the new one loads.
    s.ready = false;
    s.loading = true;
    s.dueAt = now() + formatNumber(f, "Latency", 0.5);
}

// Counts the real time each loaded view is on screen and starts its refresh
// when due. Allocates nothing until a refresh starts.
void refreshViews(HouseAds& h, double t) {
    // The first pump has no earlier time to measure from and counts as 0 seconds. Without this the
    // whole clock value would be added to a view's time on screen.
    const double step = h.lastPump < 0 ? 0 : t - h.lastPump;
    h.lastPump = t;
    for (Ads::Format f : {Ads::Format::Banner, Ads::Format::MRec}) {
        HouseAds::FormatState& s = h.formats[index(f)];
        // A hidden view keeps the time it has gathered but gains none. With a refresh of 30, a
        // view shown for 20 s, hidden for 60 s and shown again starts its refresh 10 s later. A
        // refreshEvery of 0 means no refresh.
        if (s.refreshEvery <= 0 || !s.created || !s.visible || !s.ready || s.loading) continue;
        s.shownFor += step;
        if (s.shownFor + 1e-9 < s.refreshEvery) continue;
        s.loading = true;
        s.refreshing = true;
        // shownFor is not reset here but in finishLoad; until then the loading flag keeps this
        // view from starting a second refresh.
        s.dueAt = t + formatNumber(f, "Latency", 0.5);
    }
}

// "FORMAT COUNT CODE" entries, comma-separated: the failures the first loads
// of each format meet, as the input file's `ads fail` scripts them.
void readScriptedFailures(HouseAds& h) {
    std::stringstream list(Settings::get("adsFailures"));
    std::string entry;
    while (std::getline(list, entry, ',')) {
        std::stringstream words(entry);
        std::string format, code, rest;
        int count = -1;
        // An entry with no words in it is skipped without a message, so an unset list or a
        // trailing comma is no error.
        if (!(words >> format)) continue;
        Ads::Format f;
        Ads::ErrorCode c;
        // The read of a fourth word must fail, so an entry with anything after its code is refused
        // whole. Nothing is stored before all parts have passed.
        if (!formatFromName(format, f) || !(words >> count) || count < 0 || !(words >> code) ||
            !Ads::errorFromName(code, c) || (words >> rest)) {
            Log::error("setting \"adsFailures\": \"" + entry + "\" is not FORMAT COUNT CODE; it is ignored");
            continue;
        }
        // The count is set, not added: of two entries for one format the later one holds.
        h.formats[index(f)].scriptedFailures = count;
        h.formats[index(f)].scriptedCode = c;
    }
}

}  // namespace house

const char* formatName(Ads::Format f) { return kFormatNames[index(f)]; }
// Matches the exact lower-case names of kFormatNames; on false, f is left as it was.
bool formatFromName(std::string_view name, Ads::Format& f) {
    for (int i = 0; i < HouseAds::kFormats; ++i)
        if (name == kFormatNames[i]) return f = static_cast<Ads::Format>(i), true;
    return false;
}

// Makes the state on first use and registers it with ScreenOverlays in the same step, so each
// instance is registered once. Code that only wants to look, such as Ads::isCovering, reads the
// pointer itself and creates nothing.
HouseAds& houseAds(Engine& e) {
    auto& p = e.app().platform.ads;
    if (!p) {
        p = std::make_shared<HouseAds>();
        ScreenOverlays::add(*p);
    }
    return *p;
}

// The one place where listeners are called. Calls such as load and show only change state and
// queue events; each pump reports the writer's failures, announces the start once, finishes due
// loads, advances view refreshes and then delivers the queue. Loads finish before delivery, so a
// Loaded event goes out in the pump that completed it.
void HouseAds::pump() {
    Engine& e = Engine::current();
    HouseAds& h = *this;
    // The writer's thread does not log while it runs; it leaves its messages to be collected here,
    // on the thread that pumps.
    for (const std::string& f : h.writer.takeFailures()) Log::error(f);
    if (h.initStarted && !h.initDelivered) {
        h.initialized = true;
        // Set before the listeners run, so the start is announced once. A listener added after
        // this pump is not called, so it has to subscribe earlier.
        h.initDelivered = true;
        Log::info("ads sdk: initialised");
        // A copy, because a listener may subscribe another and so move the list under the loop.
        // Owners are looked up by handle, and one that no longer exists is skipped.
        const auto listeners = h.initListeners;
        for (const auto& [owner, fn] : listeners)
            if (EngineObject* o = detail::resolve(owner)) fn(*o);
    }
    const double t = e.clock().realTime;
    for (int i = 0; i < HouseAds::kFormats; ++i)
        if (h.formats[i].loading && t + 1e-9 >= h.formats[i].dueAt) finishLoad(h, static_cast<Ads::Format>(i));
    refreshViews(h, t);
    if (h.pending.empty()) return;
    // Events that listeners queue during delivery land in pending and wait for the next pump, so
    // the loop cannot run on without end or see its list grow. Swapping also lets the two buffers
    // be used again.
    h.delivering.swap(h.pending);
    for (const HouseAds::Pending& p : h.delivering) {
        // The callback points into the queued event, so a listener that needs the info, error or
        // reward later must copy it. The error is passed only with the two failure events and the
        // reward only with RewardReceived; otherwise they are null.
        Ads::Callback cb{p.format, p.event, p.unit, &p.info, &p.error, &p.reward};
        if (p.event != Ads::Event::LoadFailed && p.event != Ads::Event::DisplayFailed) cb.error = nullptr;
        if (p.event != Ads::Event::RewardReceived) cb.reward = nullptr;
        Log::info(std::string("ads sdk: ") + formatName(p.format) + " " +
                  (p.event == Ads::Event::Loaded          ? "loaded"
                   : p.event == Ads::Event::LoadFailed    ? std::string("load failed ") + Ads::errorName(p.error.code)
                   : p.event == Ads::Event::DisplayFailed ? std::string("display failed ") + Ads::errorName(p.error.code)
                   : p.event == Ads::Event::Displayed     ? "displayed"
                   : p.event == Ads::Event::Hidden        ? "hidden"
                   : p.event == Ads::Event::Clicked       ? "clicked"
                   : p.event == Ads::Event::RewardReceived ? "reward received"
                                                           : "revenue paid"));
        // Copied for each event: a listener that subscribes during one event is first heard at the
        // next, even within the same pump.
        const std::vector<HouseAds::Sub> listening = h.subs;
        for (const HouseAds::Sub& s : listening)
            if (s.format == p.format && s.event == p.event)
                if (EngineObject* o = detail::resolve(s.owner)) s.fn(*o, cb);
        // The phone's pause and resume around a full-screen advert.
        if (fullScreen(p.format) && p.event == Ads::Event::Displayed) e.setApplicationPaused(true);
        // The pause and the resume both come after the event's listeners, so Displayed listeners
        // run before the pause and Hidden listeners run while the game is still paused.
        if (fullScreen(p.format) && p.event == Ads::Event::Hidden) e.setApplicationPaused(false);
    }
    h.delivering.clear();
}

bool scriptAdFailures(Engine& e, Ads::Format f, int count, Ads::ErrorCode code, std::string& why) {
    if (count < 0) return why = "a count of failures is 0 or more", false;
    HouseAds::FormatState& s = houseAds(e).formats[index(f)];
    // Replaces what is left of an earlier script, so a count of 0 ends it.
    s.scriptedFailures = count;
    s.scriptedCode = code;
    return true;
}

// Seconds until the cap lets the next full-screen advert through; 0 until initialize has started
// the pacing.
double pacedFor(const HouseAds& h) { return h.pacing.started() ? h.pacing.heldFor(pacingClock()) : 0; }

double closeLiveAt(const HouseAds& h) { return h.covering.closeAt; }

const HouseCreative* creativeAt(const HouseAds& h, int index) {
    return index >= 0 && index < static_cast<int>(h.catalogue.size()) ? &h.catalogue[static_cast<std::size_t>(index)]
                                                                      : nullptr;
}

// Ends the full-screen advert, either by its close button, which must be live by now, or as
// watched to the end, which does not wait for the button. On false, why holds the reason and
// nothing has changed.
bool closeCoveringAd(Engine& e, bool watchedToEnd, std::string& why) {
    HouseAds& h = houseAds(e);
    if (!h.covering.on) return why = "no advert is shown", false;
    const double closeAfter = formatNumber(h.covering.format, "CloseAfter", 5);
    if (!watchedToEnd && e.clock().realTime + 1e-9 < closeLiveAt(h))
        return why = "the close button works " + std::to_string(static_cast<int>(closeAfter)) + " s after the advert shows",
               false;
    // Queued before Hidden, so the game hears of the reward before it hears that the advert has
    // gone. Closing a rewarded advert early queues Hidden alone.
    if (watchedToEnd && h.covering.format == Ads::Format::Rewarded)
        queue(h, h.covering.format, Ads::Event::RewardReceived, h.covering.unit, h.covering.creative);
    queue(h, h.covering.format, Ads::Event::Hidden, h.covering.unit, h.covering.creative);
    // Cleared last, because the events above take their format, unit and creative from it.
    h.covering = {};
    return true;
}

namespace house {
// The Clicked event waits for the next pump, while the link opens at once. The creative must be a
// valid catalogue index, which both callers check with creative >= 0.
void click(HouseAds& h, Ads::Format f, const std::string& unit, int creative) {
    queue(h, f, Ads::Event::Clicked, unit, creative);
    Application::openURL(h.catalogue[static_cast<std::size_t>(creative)].link);
}
bool viewOnScreen(const HouseAds::FormatState& s) { return s.created && s.visible && s.ready && s.creative >= 0; }
}  // namespace house

// Clicks what is in front: the covering advert first, then the banner, then the mrec.
bool clickAd(Engine& e, std::string& why) {
    HouseAds& h = houseAds(e);
    if (h.covering.on && h.covering.creative >= 0) return click(h, h.covering.format, h.covering.unit, h.covering.creative), true;
    for (Ads::Format v : {Ads::Format::Banner, Ads::Format::MRec})
        if (viewOnScreen(h.formats[index(v)])) return click(h, v, h.formats[index(v)].unit, h.formats[index(v)].creative), true;
    return why = "no advert is on screen to click", false;
}

bool clickView(Engine& e, Ads::Format f, std::string& why) {
    HouseAds& h = houseAds(e);
    const HouseAds::FormatState& s = h.formats[index(f)];
    if (fullScreen(f) || !viewOnScreen(s)) return why = std::string("no ") + formatName(f) + " is on screen to click", false;
    click(h, f, s.unit, s.creative);
    return true;
}

void flushAttribution(Engine& e) { houseAds(e).writer.flush(); }

// ---- The attribution writer -------------------------------------------------------

AttributionWriter::~AttributionWriter() {
    {
        std::lock_guard lock(m_);
        // Set under the lock so the writer cannot miss it between testing its condition and going
        // to sleep. The thread still writes all queued records before it ends, so the join may
        // wait on the disk.
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    // The last records of a run fail after the last frame that could have
    // told of it: said here, so no failure goes unsaid.
    for (const std::string& f : failures_) Log::error(f);
}

// Hands one record to the writer's thread, which the first call starts, so the game does not wait
// for the disk. An empty file name is accepted and counted by run() as a failed write.
void AttributionWriter::append(std::string file, std::string line) {
    std::lock_guard lock(m_);
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    queue_.emplace_back(std::move(file), std::move(line));
    cv_.notify_all();
}

void AttributionWriter::flush() {
    std::unique_lock lock(m_);
    // An empty queue is not enough: the last record is taken off it before it is written, and
    // busy_ covers that gap.
    idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

std::vector<std::string> AttributionWriter::takeFailures() {
    std::lock_guard lock(m_);
    return std::exchange(failures_, {});
}

void AttributionWriter::run() {
    std::unique_lock lock(m_);
    for (;;) {
        // Wakes for work or for the end. Since stop_ alone does not leave the loop, an empty queue
        // at the next line means that the end was asked for and all records are dealt with.
        cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        auto [file, line] = std::move(queue_.front());
        queue_.pop_front();
        // Set before the lock is released, so flush() cannot see an empty queue and return while
        // this record is still being written. The lock is open during the file work so append()
        // does not wait for it.
        busy_ = true;
        lock.unlock();
        // Whole records only: a failed append is cut back, and a record cut
        // off by a crash is cut away before the next one is added.
        files::Problem problem;
        std::size_t cut = 0;
        if (!file.empty()) {
            // Opened anew for each record, as the file may differ from one to the next; open()
            // also reports through cut how many bytes of an unfinished last record it removed.
            files::LineAppender out;
            problem = out.open(file, &cut);
            if (!problem) problem = out.append(line);
        }
        const bool failed = file.empty() || problem;
        lock.lock();
        busy_ = false;
        if (cut > 0)
            failures_.push_back("attribution: " + file + " ended in a cut-off record (" + std::to_string(cut) +
                                " bytes); cut it back to its last whole line");
        // A folder that cannot be written fails every record alike: said once,
        // and again only once a write has worked in between.
        if (failed && !failing_)
            failures_.push_back("attribution: cannot append to " + (file.empty() ? std::string("the state folder") : file) +
                                (problem ? " (" + *problem + ")" : std::string()) +
                                "; revenue records are dropped until a write succeeds");
        // Three failed writes in a row give one message; if the fourth works and the fifth fails,
        // there is a second.
        failing_ = failed;
        if (queue_.empty()) idle_.notify_all();
    }
}

}  // namespace engine

// ---- platform/Ads.h ------------------------------------------------------------

using engine::HouseAds;
using engine::state;

const char* Ads::errorName(ErrorCode code) {
    switch (code) {
#define SURGEON_AD_ERROR_CASE(id, name) \
    case ErrorCode::id:                 \
        return name;
        SURGEON_AD_ERRORS(SURGEON_AD_ERROR_CASE)
#undef SURGEON_AD_ERROR_CASE
    }
    // Reached only by a value that is not in the SURGEON_AD_ERRORS list, from which the cases
    // above are generated.
    return "UNSPECIFIED";
}
// Built from the same list as errorName, so a name from one is understood by the other. The match
// is exact, and code is untouched on false.
bool Ads::errorFromName(std::string_view name, ErrorCode& code) {
#define SURGEON_AD_ERROR_FIND(id, text) \
    if (name == text) return code = ErrorCode::id, true;
    SURGEON_AD_ERRORS(SURGEON_AD_ERROR_FIND)
#undef SURGEON_AD_ERROR_FIND
    return false;
}

void Ads::setSdkKey(std::string_view key) {
    // Registered before it is kept, so no later line can show it.
    if (!key.empty()) Log::registerSecret(key);
    state().sdkKey = std::string(key);
}

// Reads the catalogue and the scripted failures and starts the pacing clock. isInitialized() stays
// false until the next pump, which also tells the listeners. Later calls do nothing, so settings
// and consent should be in place before the first.
void Ads::initialize() {
    HouseAds& h = state();
    if (h.initStarted) return;
    h.initStarted = true;
    engine::readCatalogue(h);
    engine::readScriptedFailures(h);
    h.pacing.start(engine::pacingClock());
    std::string flags = "ads sdk: starting with consent ";
    flags += AdConsent::consentWasSet() ? (AdConsent::hasUserConsent() ? "true" : "false") : "unset";
    flags += ", age restricted ";
    flags += AdConsent::ageRestrictionWasSet() ? (AdConsent::isAgeRestrictedUser() ? "true" : "false") : "unset";
    flags += ", key ";
    flags += h.sdkKey.empty() ? "empty" : h.sdkKey;
    Log::info(flags);
}
bool Ads::isInitialized() { return state().initialized; }

void Ads::subscribeInitialized(const EngineObject& owner, InitializedListener fn) {
    state().initListeners.emplace_back(owner.handle(), fn);
}
// Keeps the owner's handle and not its address, so an owner may be destroyed without
// unsubscribing; pump finds that the handle no longer resolves.
void Ads::subscribe(Format format, Event event, const EngineObject& owner, Listener fn) {
    state().subs.push_back({format, event, owner.handle(), fn});
}

namespace engine {
inline namespace house {

// The SDK line comes first and then the formats in enum order, as showMediationDebugger puts
// format i in row i + 1. The count below must stay HouseAds::kFormats + 1, since it also sizes the
// array of lines there.
constexpr const char* kDebuggerRows[] = {"Sdk", "Interstitial", "Rewarded", "Banner", "MRec", "AppOpen"};
constexpr int kDebuggerRowCount = 6;

SceneObject& widget(Engine& e, std::string_view name, SceneObject* parent, Vec3 anchorMin, Vec3 anchorMax) {
    SceneObject& o = e.createObject(name);
    if (parent) o.setParent(parent, false);
    o.addComponent<RectTransform>([&](RectTransform& r) {
        r.anchorMin = anchorMin;
        r.anchorMax = anchorMax;
        r.sizeDelta = {};
    });
    return o;
}

// The debugger's panel: a dark sheet on the right half with one line per
// format and a close button. It belongs to the network, not to a scene, so
// it stays over every later scene until closed.
SceneObject& makeDebuggerPanel(Engine& e) {
    SceneObject& root = widget(e, "MediationDebuggerPanel", nullptr, {0.52f, 0.08f, 0}, {0.98f, 0.92f, 0});
    root.markSurviveLoads();
    root.addComponent<Graphic>([](Graphic& g) { g.color = {0.1f, 0.11f, 0.14f, 0.94f}; });
    root.addComponent<Image>();
    SceneObject& title = widget(e, "Title", &root, {0.04f, 0.86f, 0}, {0.96f, 0.98f, 0});
    title.addComponent<Graphic>([](Graphic& g) { g.fontSize = 30; });
    title.addComponent<Text>().setText("Mediation debugger");
    for (int i = 0; i < kDebuggerRowCount; ++i) {
        // Each row is 0.1 high and starts 0.11 below the last: the first spans 0.74 to 0.84, the
        // sixth 0.19 to 0.29, which stays clear of the close button's top at 0.13. A seventh row
        // would run into the button.
        const float top = 0.84f - 0.11f * static_cast<float>(i);
        SceneObject& row = widget(e, kDebuggerRows[i], &root, {0.05f, top - 0.1f, 0}, {0.96f, top, 0});
        row.addComponent<Graphic>([](Graphic& g) {
            g.fontSize = 22;
            g.alignment = Graphic::Align::Left;
            g.color = {0.85f, 0.9f, 0.85f, 1};
        });
        row.addComponent<Text>();
    }
    SceneObject& close = widget(e, "Close", &root, {0.35f, 0.03f, 0}, {0.65f, 0.13f, 0});
    Button& b = close.addComponent<Button>();
    // Close calls SetActive(false) on the root, so the panel is hidden and not destroyed, and the
    // next showMediationDebugger can use it again.
    EventBinding hide{root.handle(), root.type()->op("SetActive"), {}, 0};
    hide.arg.kind = Value::Kind::Bool;
    hide.arg.b = false;
    b.onClick.bindings().push_back(std::move(hide));
    SceneObject& label = widget(e, "Label", &close, {0, 0, 0}, {1, 1, 0});
    label.addComponent<Text>().setText("Close");
    e.activateRoots({&root});
    return root;
}

}  // namespace house

std::string debuggerLine(const HouseAds& h, Ads::Format f) {
    const HouseAds::FormatState& s = h.formats[index(f)];
    std::string line = formatName(f);
    // Loading is tested before ready, so a view that is being refreshed reads as loading though
    // its old picture is still up.
    line += s.unit.empty() ? " unused" : s.loading ? " loading" : s.ready ? " ready" : " not loaded";
    if (!s.unit.empty() && !s.loading && !s.ready && s.failed) line += std::string(", last load failed ") + Ads::errorName(s.lastError);
    if (fullScreen(f) && !s.unit.empty())
        if (const double held = pacedFor(h); held > 0)
            line += ", paced for " + std::to_string(static_cast<long long>(std::ceil(held))) + " s more";
    if (s.created) line += s.visible ? ", shown" : ", hidden";
    return line;
}

}  // namespace engine

void Ads::showMediationDebugger() {
    engine::Engine& e = engine::Engine::current();
    HouseAds& h = state();
    std::string lines[engine::kDebuggerRowCount];
    lines[0] = std::string("sdk ") + (h.initialized ? "initialised" : "not initialised");
    for (int i = 0; i < HouseAds::kFormats; ++i) lines[i + 1] = engine::debuggerLine(h, static_cast<Format>(i));
    for (const std::string& l : lines) Log::info("ads debugger: " + l);
    auto* panel = dynamic_cast<SceneObject*>(detail::resolve(h.debugger));
    // The handle no longer resolves once the panel is gone, and a panel waiting to be destroyed
    // must not be filled either; in both cases a new one is built.
    if (!panel || panel->destroyQueued()) {
        panel = &engine::makeDebuggerPanel(e);
        h.debugger = panel->handle();
    }
    panel->setActive(true);
    for (int i = 0; i < engine::kDebuggerRowCount; ++i)
        if (SceneObject* row = panel->findChild(engine::kDebuggerRows[i]))
            if (Ref<Text> t = row->getComponent<Text>()) t->setText(lines[i]);
}

void Ads::load(Format format, std::string_view adUnitId) {
    // Banners and mrecs are loaded through createView, which also sets their position and refresh;
    // a load asked for here is ignored.
    if (!engine::fullScreen(format)) return;
    engine::startLoad(state(), format, adUnitId);
}
// Can be false for an advert that is loaded, while the cap holds. It turns true again without a
// new load once the cap has run out.
bool Ads::isReady(Format format, std::string_view adUnitId) {
    const HouseAds& h = state();
    const auto& s = h.formats[engine::index(format)];
    return s.ready && s.unit == adUnitId && !engine::paced(h, format);
}
// Shows the loaded advert, or queues DisplayFailed with the reason: the caller gets no result and
// must listen for the event. A refused show keeps the loaded advert for a later try.
void Ads::show(Format format, std::string_view adUnitId, std::string_view placement) {
    HouseAds& h = state();
    auto& s = h.formats[engine::index(format)];
    if (h.covering.on) {
        engine::queue(h, format, Event::DisplayFailed, adUnitId, -1, ErrorCode::FullscreenAdAlreadyShowing);
        return;
    }
    if (!engine::fullScreen(format) || !s.ready || s.unit != adUnitId || engine::paced(h, format)) {
        engine::queue(h, format, Event::DisplayFailed, adUnitId, -1, ErrorCode::FullscreenAdNotReady);
        return;
    }
    // A loaded advert is good for one showing; the next needs a new load.
    s.ready = false;
    h.pacing.impression(engine::pacingClock());
    const double shownAt = engine::now();
    // The close time is fixed now, from the setting in force: shown at 100 s with the default of
    // 5, the button works from 105 s.
    h.covering = {true, format, std::string(adUnitId), std::string(placement), s.creative, shownAt,
                  shownAt + engine::formatNumber(format, "CloseAfter", 5)};
    Log::info(std::string("ads sdk: showing ") + engine::formatName(format) + " \"" +
              h.catalogue[static_cast<std::size_t>(s.creative)].name + "\"");
    engine::queue(h, format, Event::Displayed, adUnitId, s.creative, ErrorCode::Unspecified, placement);
    // An app-open advert reports no revenue to the game.
    engine::queue(h, format, Event::RevenuePaid, adUnitId, s.creative, ErrorCode::Unspecified, placement);
}

bool Ads::isCovering() {
    // Asked without going through state(), so the question can be put when no engine is running
    // and does not create the ad state.
    if (!engine::Engine::hasCurrent()) return false;
    const auto& p = engine::Engine::current().app().platform.ads;
    return p && p->covering.on;
}

// Sets up a view and starts its load but does not show it; that takes showView. Calling it again
// with another unit replaces the view, since each format has one slot.
void Ads::createView(Format format, std::string_view adUnitId, Position position) {
    if (engine::fullScreen(format)) return;
    HouseAds& h = state();
    auto& s = h.formats[engine::index(format)];
    s.created = true;
    s.position = position;
    s.refreshEvery = engine::formatNumber(format, "Refresh", 0);
    engine::startLoad(h, format, adUnitId);
}
void Ads::showView(Format format, std::string_view adUnitId) {
    auto& s = state().formats[engine::index(format)];
    // May be called before the load is done: the flag is kept, and the view counts as on screen
    // once it is ready. A unit other than the one created is ignored.
    if (s.created && s.unit == adUnitId) s.visible = true;
}
void Ads::hideView(Format format, std::string_view adUnitId) {
    auto& s = state().formats[engine::index(format)];
    if (s.created && s.unit == adUnitId) s.visible = false;
}
void Ads::setBannerExtraParameter(std::string_view adUnitId, std::string_view key, std::string_view value) {
    auto& s = state().formats[engine::index(Format::Banner)];
    for (auto& kv : s.extras)
        if (kv.first == key) return void(kv.second = std::string(value));
    s.extras.emplace_back(std::string(key), std::string(value));
}
void Ads::setBannerBackgroundColor(std::string_view adUnitId, Color color) {
    state().formats[engine::index(Format::Banner)].background = color;
}

void Attribution::reportAdRevenue(const AdRevenue& r) {
    // The ordered type writes the keys in the order they are set below, so every record has the
    // same layout.
    nlohmann::ordered_json j;
    j["source"] = r.source;
    j["revenue"] = r.revenue;
    j["currency"] = r.currency;
    j["adNetwork"] = r.adNetwork;
    j["adUnit"] = r.adUnit;
    j["placement"] = r.placement;
    // Without indentation dump() gives one line and escapes line breaks inside texts, so each
    // record is exactly one line of the file. The path is worked out here, on the caller's thread;
    // with no state folder it is empty, and the writer reports that.
    state().writer.append(StateFolder::file("attribution.jsonl"), j.dump());
}
