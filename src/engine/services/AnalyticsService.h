// The engine's stand-in for the mobile analytics service. Each event handed
// over while collection is on is appended as one JSON line to "analytics.jsonl"
// in the state folder, by a writer thread. The dependency check and repair run
// on a worker thread of their own; unless the back-end lets them run free
// (`runDetached`), the call that starts one waits for the worker to finish,
// so that a headless run logs the same lines on the same frame every time.
#pragma once

#include <optional>

#include "platform/Analytics.h"

namespace engine::analytics {
// What the next dependency checks answer: `first`, then `recheck` for every
// later one (Available both, until told otherwise).
void setCheckOutcomes(Analytics::DependencyStatus first, Analytics::DependencyStatus recheck);
std::optional<Analytics::DependencyStatus> statusFromName(std::string_view name);
void runDetached(bool on);
// Checks and repairs started since the last reset, for tests.
int checks();
int repairs();
bool collectionEnabled();
// Waits until every event handed over so far has been written.
void flush();
void reset();
}  // namespace engine::analytics
