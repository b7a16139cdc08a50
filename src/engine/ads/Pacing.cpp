// The house network's pacing (engine/ads/Pacing.h).
#include "engine/ads/Pacing.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/Engine.h"
#include "engine/fs/Files.h"
#include "engine/services/NotificationSchedule.h"
#include "platform/Log.h"
#include "platform/Notifications.h"
#include "platform/Settings.h"
#include "platform/StateFolder.h"

namespace engine {
namespace {

constexpr const char* kFile = "ads-pacing.json";

// The settings file has refused a bad number already; a value set some other
// way that is none falls back to pacing off.
double seconds(const char* key) {
    const std::string& text = Settings::get(key);
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(v) && v > 0 ? v : 0;
}

bool time(const nlohmann::json& j, const char* key, double& out, std::string& why) {
    const auto it = j.find(key);
    if (it == j.end()) return why = std::string("no \"") + key + "\"", false;
    if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0)
        return why = std::string("\"") + key + "\" is no time of at least 0", false;
    out = it->get<double>();
    return true;
}

std::string secondsText(double s) { return std::to_string(static_cast<long long>(std::ceil(s))) + " s"; }

}  // namespace

bool parsePacing(std::string_view bytes, PacingTimes& out, std::string& why) {
    const nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
    if (j.is_discarded()) return why = "it is not JSON", false;
    if (!j.is_object()) return why = "it is not one object", false;
    PacingTimes t;
    if (!time(j, "firstRun", t.firstRun, why)) return false;
    if (j.contains("lastFullscreen") && !j["lastFullscreen"].is_null()) {
        if (!time(j, "lastFullscreen", t.lastFullscreen, why)) return false;
        t.hasLast = true;
    }
    out = t;
    return true;
}

std::string pacingRecord(const PacingTimes& t) {
    nlohmann::ordered_json j;
    j["firstRun"] = t.firstRun;
    if (t.hasLast) j["lastFullscreen"] = t.lastFullscreen;
    return j.dump() + "\n";
}

// The reminders' wall clock: a played window moves it after the system's a
// second at a time and records each step, so a replay of the run is paced
// exactly as the run was; an input file moves it with its `clock` steps.
// Frames alone do not move it (adding the run's real time would count a
// played window's seconds twice).
double pacingClock() {
    if (notifications::usingRealClock())
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return static_cast<double>(Notifications::now());
}

void Pacing::start(double now) {
    if (started_) return;
    started_ = true;
    interval_ = seconds("adsFullscreenInterval");
    grace_ = seconds("adsGraceSeconds");
    if (!on()) return;
    times_ = {now, false, 0};
    const std::string path = StateFolder::file(kFile);
    if (path.empty()) return;  // the state folder said why: the times live for this run
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        Log::info("ads pacing: no " + path + " yet: a fresh install, whose first run is now");
        save();
        return;
    }
    std::string why;
    PacingTimes read;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    if (!std::filesystem::is_regular_file(path, ec)) why = "it is not a regular file";
    else if (!in) why = "it cannot be opened";
    else if (in.peek() != std::ifstream::traits_type::eof()) text << in.rdbuf();
    if (why.empty() && parsePacing(text.str(), read, why)) {
        times_ = read;
        // A time ahead of the clock means the clock was set back; counting
        // from it would hold the adverts back for as long as it was moved.
        std::string ahead;
        if (times_.firstRun > now) ahead = "the first run lies " + secondsText(times_.firstRun - now);
        if (times_.hasLast && times_.lastFullscreen > now)
            ahead += (ahead.empty() ? "the last full-screen advert lies " : ", the last full-screen advert ") +
                     secondsText(times_.lastFullscreen - now);
        if (ahead.empty()) return;
        times_.firstRun = std::min(times_.firstRun, now);
        if (times_.hasLast) times_.lastFullscreen = std::min(times_.lastFullscreen, now);
        Log::info("ads pacing: " + path + ": " + ahead + " ahead of the clock (set back?); counted as now");
        save();
        return;
    }
    in.close();
    std::filesystem::rename(path, path + ".bad", ec);
    Log::error("ads pacing: " + path + " cannot be read (" + why + "); " +
               (ec ? std::string("left as it is") : std::string("kept aside as ") + kFile + ".bad") +
               ", counted as a fresh install");
    // What cannot be set aside cannot be replaced either: the times live for
    // this run, and the one line above has said so.
    if (ec) failing_ = true;
    else save();
}

double Pacing::heldFor(double now) const {
    if (!started_ || !on()) return 0;
    double until = times_.firstRun + grace_;
    if (times_.hasLast) until = std::max(until, times_.lastFullscreen + interval_);
    // Within a microsecond counts as there: a run's clock adds up fractions.
    return until - now > 1e-6 ? until - now : 0;
}

void Pacing::impression(double now) {
    if (!started_ || !on()) return;
    times_.hasLast = true;
    times_.lastFullscreen = now;
    save();
}

void Pacing::save() {
    const std::string path = StateFolder::file(kFile);
    if (path.empty()) return;
    const files::Problem problem = files::replace(path, pacingRecord(times_));
    if (problem && !failing_)
        Log::error("ads pacing: " + path + " cannot be written (" + *problem +
                   "); the times are kept for this run only");
    failing_ = problem.has_value();
}

}  // namespace engine
