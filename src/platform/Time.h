// Game time and real time as the frame loop sees them.
//
// Scaled frame time is real frame time times the time scale: at scale 0 it is
// 0, scaled waits and delayed calls stand still and physics does not step,
// while real-time waits go on.
#pragma once

#include <cstdint>

namespace Time {
float deltaTime();            // scaled frame time, seconds
float unscaledDeltaTime();    // real frame time, seconds
double time();                // scaled seconds since start
double realtimeSinceStartup();
float timeScale();
void setTimeScale(float scale);  // negative values are stored as 0
float fixedDeltaTime();       // the physics step
std::uint64_t frameCount();   // frames started so far; the first frame is 1
}  // namespace Time
