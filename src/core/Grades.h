// A finished level's grade, one to three stars, from the game time it took
// against the level's par time and the retries that came before it; the best
// grade of each level and its retries are kept in the preference store.
//
//   three stars  time <= par, and no retry
//   two stars    time <= 2 x par, and at most one retry
//   one star     any other finish
//
// The time runs in scaled game time from the level's start (its OnStart) to
// the call that completes it, so a paused game (time scale 0) does not count
// and neither does the completion's own delay.
#pragma once

#include <string>

#include "platform/Reflect.h"
#include "platform/UI.h"

namespace Grades {

// The store keys: StoreKeys::LevelRetriesPrefix and LevelGradePrefix, with
// the level index after them.
inline constexpr int kMaxStars = 3;

int stars(double seconds, double parTime, int retries);

std::string key(const char* prefix, int level);
int retries(int level);
int best(int level);

// Makes both keys of `level` exist, so that the frame completing it writes
// into keys the store already holds and allocates nothing.
void prepare(int level);

// A retry of `level` (its Retry button): one more on its count.
void countRetry(int level);

// What the last completion in this run earned, for the completion panel.
struct Result {
    int level = -1;
    double seconds = 0;
    double parTime = 0;
    int retries = 0;
    int stars = 0;
    std::string levelName;
};

// Grades a completion of `level`: keeps the better of the stored and the new
// grade, clears the level's retries and returns what it earned.
const Result& complete(int level, double seconds, double parTime, const std::string& levelName);
const Result& last();

// "★★☆" for two stars of three; "" for 0 (never completed).
std::string starText(int stars);
// "1:05" for 65 seconds (rounded to the second).
std::string clockText(double seconds);

}  // namespace Grades

// Fills the completion panel from the last graded completion when the panel
// is switched on: the level's name, the stars (the first `stars` objects of
// `Stars` switched on, the rest off; and `Grade` as text) and the time against
// par.
class LevelResult : public Behaviour {
public:
    Ref<Text> LevelName;
    Ref<Text> Grade;
    Ref<Text> Time;
    List<Ref<SceneObject>> Stars;

    static void reflect(Reflect<LevelResult>& r);

protected:
    void onEnable() override;
};
