// Level grades (core/Grades.h).
#include "core/Grades.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/Store.h"
#include "platform/PreferenceStore.h"

namespace Grades {

namespace {
// Holds the one grade record behind the whole namespace. complete() overwrites it and last() reads
// it, so a reference from either shows the newest completion, and its level stays -1 until the
// first one.
Result& lastResult() {
    static Result r;
    return r;
}
bool isLevel(int level) { return level >= 0 && level <= kLastLevel; }
}  // namespace

// With a par of 60, a finish at 60 s earns three stars without a retry and two after one; 121 s,
// or a second retry, leaves one.
int stars(double seconds, double parTime, int retries) {
    if (seconds <= parTime && retries == 0) return 3;
    if (seconds <= 2 * parTime && retries <= 1) return 2;
    return 1;
}

std::string key(const char* prefix, int level) { return prefix + std::to_string(level); }

int retries(int level) { return isLevel(level) ? preferences().getInt(key(StoreKeys::LevelRetriesPrefix, level)) : 0; }
int best(int level) { return isLevel(level) ? preferences().getInt(key(StoreKeys::LevelGradePrefix, level)) : 0; }

void prepare(int level) {
    if (!isLevel(level)) return;
    PreferenceStore& p = preferences();
    for (const char* prefix : {StoreKeys::LevelRetriesPrefix, StoreKeys::LevelGradePrefix}) {
        const std::string k = key(prefix, level);
        // Only a missing key is written, so stored retries and grades survive.
        if (!p.hasKey(k)) p.setInt(k, 0);
    }
}

void countRetry(int level) {
    if (!isLevel(level)) return;
    const std::string k = key(StoreKeys::LevelRetriesPrefix, level);
    // A damaged store may hold anything; the count never wraps.
    const int now = preferences().getInt(k);
    // A negative count restarts at 1, and INT32_MAX stays where it is.
    preferences().setInt(k, now < 0 ? 1 : now == INT32_MAX ? now : now + 1);
}

const Result& complete(int level, double seconds, double parTime, const std::string& levelName) {
    Result& r = lastResult();
    r.level = level;
    r.seconds = seconds;
    r.parTime = parTime;
    // A negative stored count is graded as no retry; unclamped, it would fail the `retries == 0`
    // test and cost the third star.
    r.retries = std::max(0, retries(level));
    r.stars = stars(seconds, parTime, r.retries);
    r.levelName = levelName;
    if (isLevel(level)) {
        PreferenceStore& p = preferences();
        const std::string bestKey = key(StoreKeys::LevelGradePrefix, level);
        // A stored grade above kMaxStars can't have been earned, so it is replaced even by a lower
        // one; otherwise only a better grade is written.
        if (p.getInt(bestKey) < r.stars || p.getInt(bestKey) > kMaxStars) p.setInt(bestKey, r.stars);
        // Cleared only after the count has gone into the grade above, so the next attempt starts
        // from zero.
        p.setInt(key(StoreKeys::LevelRetriesPrefix, level), 0);
    }
    return r;
}

const Result& last() { return lastResult(); }

std::string starText(int count) {
    if (count <= 0) return {};
    std::string s;
    for (int i = 0; i < kMaxStars; ++i) s += i < count ? "\u2605" : "\u2606";
    return s;
}

std::string clockText(double seconds) {
    // Rounding comes before the split into minutes and seconds, so 59.6 gives "1:00" and not
    // "0:60".
    const long long whole = std::llround(std::max(0.0, seconds));
    const long long s = whole % 60;
    return std::to_string(whole / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

}  // namespace Grades

void LevelResult::onEnable() {
    const Grades::Result& r = Grades::last();
    if (r.level < 0) return;  // nothing completed yet in this run: the panel keeps its scene text
    if (LevelName) LevelName->setText(r.levelName);
    if (Grade) Grade->setText(Grades::starText(r.stars));
    if (Time) Time->setText("Time " + Grades::clockText(r.seconds) + " (par " + Grades::clockText(r.parTime) + ")");
    for (std::size_t i = 0; i < Stars.size(); ++i)
        if (Stars[i]) Stars[i]->setActive(static_cast<int>(i) < r.stars);
}

void LevelResult::reflect(Reflect<LevelResult>& r) {
    r.field("LevelName", &LevelResult::LevelName)
        .field("Grade", &LevelResult::Grade)
        .field("Time", &LevelResult::Time)
        .field("Stars", &LevelResult::Stars);
}
