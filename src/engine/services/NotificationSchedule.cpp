// The local-notification service over a schedule file in the state folder.
// Scheduling and cancelling write no line: the ids come from the stored
// schedule, and a run's lines must not depend on what earlier runs left there.
// Showing a reminder does.
// Every change is written at once through the file-writing seam
// (engine/fs/Files.h), so neither a crash nor a full disk loses what was
// scheduled before: a write that fails leaves the old file as it was. A file that cannot be read is
// moved aside as "notifications.json.bad" with one error line, and the
// schedule starts empty.
#include "engine/services/NotificationSchedule.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/fs/Files.h"
#include "platform/Log.h"
#include "platform/Notifications.h"
#include "platform/StateFolder.h"

namespace {

constexpr const char* kFile = "notifications.json";
// The highest id handed out: one below the top of 32 bits, so that counting
// on from any id read from the file cannot overflow.
constexpr int kLastId = INT32_MAX - 1;

struct Entry {
    int id = 0;
    std::string channel;
    Notifications::Notification n;
    bool shown = false;  // a one-off that has fired
};

struct Schedule {
    bool loaded = false;
    int nextId = 1;
    std::vector<Entry> entries;
    std::vector<Notifications::Channel> channels;
    std::int64_t fixedNow = engine::notifications::kHeadlessStart;
    bool realClock = false;
    bool permission = false, grantOnRequest = false;
    std::int64_t nextDue = INT64_MAX;  // the earliest fire time pending, for a cheap check
    bool saveFailed = false;           // the last write failed, and said so
};

Schedule& schedule() {
    static Schedule s;
    return s;
}

void updateNextDue(Schedule& s) {
    s.nextDue = INT64_MAX;
    for (const Entry& e : s.entries)
        if (!e.shown) s.nextDue = std::min(s.nextDue, e.n.fireTime);
}

void save(Schedule& s) {
    const std::string path = StateFolder::file(kFile);
    if (path.empty()) return;  // the state folder said why, once
    nlohmann::json j;
    j["nextId"] = s.nextId;
    j["notifications"] = nlohmann::json::array();
    for (const Entry& e : s.entries)
        j["notifications"].push_back({{"id", e.id},
                                      {"channel", e.channel},
                                      {"title", e.n.title},
                                      {"text", e.n.text},
                                      {"fireTime", e.n.fireTime},
                                      {"repeatSeconds", e.n.repeatSeconds},
                                      {"smallIcon", e.n.smallIcon},
                                      {"largeIcon", e.n.largeIcon},
                                      {"showTimestamp", e.n.showTimestamp},
                                      {"shown", e.shown}});
    const engine::files::Problem problem = engine::files::replace(path, j.dump(2) + '\n');
    // A folder that cannot be written fails every change alike: said once,
    // and again only once a write has worked in between.
    if (problem && !s.saveFailed)
        Log::error("notifications: " + path + " cannot be written (" + *problem +
                   "); until a write succeeds the schedule lasts for this run only");
    s.saveFailed = problem.has_value();
}

engine::notifications::ShownHook& shownHook() {
    static engine::notifications::ShownHook hook;
    return hook;
}

void show(Entry& e) {
    Log::info("notification: shown " + std::to_string(e.id) + " \"" + e.n.title + "\" \"" + e.n.text + "\"");
    if (shownHook()) shownHook()(e.id, e.n.title, e.n.text);
}

// Shows what is due; a repeat shows once however many intervals passed, then
// moves to its next fire time after now.
void deliver(Schedule& s, std::int64_t now) {
    bool changed = false;
    for (Entry& e : s.entries) {
        if (e.shown || e.n.fireTime > now) continue;
        show(e);
        changed = true;
        if (e.n.repeatSeconds > 0) {
            const std::int64_t missed = (now - e.n.fireTime) / e.n.repeatSeconds + 1;
            e.n.fireTime += missed * e.n.repeatSeconds;
        } else {
            e.shown = true;
        }
    }
    if (changed) {
        updateNextDue(s);
        save(s);
    }
}

// Fire times and repeats far enough from the ends of 64 bits that moving a
// repeat on past now cannot overflow (about 300 000 years either way).
constexpr std::int64_t kTimeLimit = 10'000'000'000'000;

// The whole number at `key` of `o`, within [lo, hi]. Reading one past its type
// (nlohmann's get<int>() of 1e19) is undefined, so the range is checked first.
bool whole(const nlohmann::json& o, const char* key, std::int64_t lo, std::int64_t hi, std::int64_t& out,
           std::string& why) {
    const nlohmann::json& v = o.at(key);  // missing: the caller's catch says so
    bool inRange = false;
    if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        inRange = u <= static_cast<std::uint64_t>(hi) && (lo <= 0 || u >= static_cast<std::uint64_t>(lo));
        if (inRange) out = static_cast<std::int64_t>(u);
    } else if (v.is_number_integer()) {
        out = v.get<std::int64_t>();
        inRange = out >= lo && out <= hi;
    }
    if (!inRange)
        why = std::string("\"") + key + "\" is not a whole number from " + std::to_string(lo) + " to " +
              std::to_string(hi);
    return inRange;
}

bool readFile(const std::string& path, Schedule& s, std::string& why) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (j.is_discarded()) return why = "it is not JSON", false;
    try {
        std::int64_t nextId = 0, number = 0;
        // Ids are handed out from 1 up; the next one must leave room to count.
        if (!whole(j, "nextId", 1, kLastId, nextId, why)) return false;
        std::vector<Entry> entries;
        for (const auto& o : j.at("notifications")) {
            Entry e;
            if (!whole(o, "id", INT32_MIN, INT32_MAX, number, why)) return false;
            e.id = static_cast<int>(number);
            const std::string which = "notification " + std::to_string(e.id) + ": ";
            e.channel = o.at("channel").get<std::string>();
            e.n.title = o.at("title").get<std::string>();
            e.n.text = o.at("text").get<std::string>();
            if (!whole(o, "fireTime", -kTimeLimit, kTimeLimit, e.n.fireTime, why)) return why = which + why, false;
            if (!whole(o, "repeatSeconds", INT64_MIN, kTimeLimit, e.n.repeatSeconds, why))
                return why = which + why, false;
            e.n.smallIcon = o.at("smallIcon").get<std::string>();
            e.n.largeIcon = o.at("largeIcon").get<std::string>();
            e.n.showTimestamp = o.at("showTimestamp").get<bool>();
            e.shown = o.at("shown").get<bool>();
            if (e.n.repeatSeconds < 0) return why = "notification " + std::to_string(e.id) + " repeats every " +
                                                   std::to_string(e.n.repeatSeconds) + " s",
                                             false;
            entries.push_back(std::move(e));
        }
        s.nextId = static_cast<int>(nextId);
        s.entries = std::move(entries);
        return true;
    } catch (const nlohmann::json::exception& ex) {
        return why = std::string("a field is missing or of the wrong kind (") + ex.what() + ")", false;
    }
}

Schedule& loaded() {
    Schedule& s = schedule();
    if (s.loaded) return s;
    s.loaded = true;
    const std::string path = StateFolder::file(kFile);
    std::error_code ec;
    if (!path.empty() && std::filesystem::exists(path, ec)) {
        std::string why;
        if (!readFile(path, s, why)) {
            std::filesystem::rename(path, path + ".bad", ec);
            // A folder that cannot be written leaves the file where it is, untouched.
            Log::error("notifications: " + path + " cannot be read (" + why + "); " +
                       (ec ? std::string("left as it is") : std::string("kept aside as ") + kFile + ".bad") +
                       ", the schedule starts empty");
            s.entries.clear();
            s.nextId = 1;
        }
    }
    updateNextDue(s);
    deliver(s, Notifications::now());
    return s;
}

Entry* findEntry(Schedule& s, int id) {
    for (Entry& e : s.entries)
        if (e.id == id) return &e;
    return nullptr;
}

// The next free id. Past the last one the count starts again at 1, so the
// stored next id always reads back; an id still in use (a reminder kept that
// long, or one sent under an id of the caller's choosing) is passed over.
int takeId(Schedule& s) {
    for (;;) {
        const int id = s.nextId;
        s.nextId = id >= kLastId ? 1 : id + 1;
        if (!findEntry(s, id)) return id;
    }
}

void put(Schedule& s, int id, const Notifications::Notification& n, std::string_view channel) {
    Entry* e = findEntry(s, id);
    if (!e) e = &s.entries.emplace_back();
    e->id = id;
    e->channel = std::string(channel);
    e->n = n;
    e->shown = false;
    updateNextDue(s);
    save(s);
}

}  // namespace

namespace engine::notifications {
void useRealClock(bool on) { schedule().realClock = on; }
bool usingRealClock() { return schedule().realClock; }
void advanceClock(std::int64_t seconds) {
    schedule().fixedNow += seconds;
    deliverDue();
}
void setClock(std::int64_t localSeconds) { schedule().fixedNow = localSeconds; }
std::int64_t systemNow() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&t, &local);
    return static_cast<std::int64_t>(t) + local.tm_gmtoff;
}
void deliverDue() {
    Schedule& s = schedule();
    if (!s.loaded || s.nextDue == INT64_MAX) return;
    const std::int64_t now = Notifications::now();
    if (now >= s.nextDue) deliver(s, now);
}
void setShownHook(ShownHook hook) { shownHook() = std::move(hook); }
void reset() { schedule() = Schedule{}; }
void setPermissionAnswer(bool grant) { schedule().grantOnRequest = grant; }
}  // namespace engine::notifications

namespace Notifications {

std::int64_t now() {
    const Schedule& s = schedule();
    return s.realClock ? engine::notifications::systemNow() : s.fixedNow;
}

void registerChannel(const Channel& channel) {
    Schedule& s = loaded();
    for (Channel& c : s.channels)
        if (c.id == channel.id) {
            c = channel;
            return;
        }
    s.channels.push_back(channel);
}

int send(const Notification& n, std::string_view channel) {
    Schedule& s = loaded();
    const int id = takeId(s);
    put(s, id, n, channel);
    return id;
}

void sendWithId(const Notification& n, std::string_view channel, int id) {
    Schedule& s = loaded();
    put(s, id, n, channel);
}

Status status(int id) {
    Schedule& s = loaded();
    const Entry* e = findEntry(s, id);
    if (!e) return Status::Unknown;
    return e->shown ? Status::Delivered : Status::Scheduled;
}

void cancel(int id) {
    Schedule& s = loaded();
    const auto before = s.entries.size();
    s.entries.erase(std::remove_if(s.entries.begin(), s.entries.end(), [&](const Entry& e) { return e.id == id; }),
                    s.entries.end());
    if (s.entries.size() == before) return;
    updateNextDue(s);
    save(s);
}

void replace(int id, const Notification& n, std::string_view channel) {
    Schedule& s = loaded();
    if (!findEntry(s, id)) return;
    put(s, id, n, channel);
}

int findRepeating(std::string_view title, std::int64_t repeatSeconds) {
    Schedule& s = loaded();
    for (const Entry& e : s.entries)
        if (!e.shown && e.n.repeatSeconds == repeatSeconds && e.n.title == title) return e.id;
    return -1;
}

}  // namespace Notifications

namespace Permissions {
bool granted(std::string_view) { return schedule().permission; }
void request(std::string_view permission) {
    Log::info("permission: requested " + std::string(permission));
    if (schedule().grantOnRequest) schedule().permission = true;
}
}  // namespace Permissions
