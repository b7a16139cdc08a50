// The game's random numbers, from one seeded source so that a run with the
// same seed plays the same.
#pragma once

namespace Random {
// A uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
int range(int minInclusive, int maxExclusive);
// A uniform float in [0, 1).
float value();
}  // namespace Random
