// The engine's side of the HTTP client (platform/Http.h): libcurl's multi
// interface driven by one worker thread. The frame loop never blocks on it.
//
// When a request counts as done is a choice of the back-end:
//  - fixed frames (the default, and the headless runner's): a request is done
//    `kHttpDoneFrames` frames after the frame that asked for it, however the
//    transfer goes, so a run's frames and log do not depend on the network;
//  - on transfer: done once the worker has finished the transfer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine::http {

inline constexpr std::uint64_t kHttpDoneFrames = 3;
// Transfers the worker holds at once; a request beyond them is dropped.
inline constexpr std::size_t kMaxInFlight = 16;
inline constexpr long kMaxConnections = 2;
inline constexpr long kConnectTimeoutSeconds = 5;
inline constexpr long kRequestTimeoutSeconds = 10;
// A transfer slower than this many bytes a second for that many seconds is aborted.
inline constexpr long kLowSpeedBytes = 1;
inline constexpr long kLowSpeedSeconds = 5;
// How long the end of the process waits for transfers still running, so that
// a hit asked for in the last frames is not lost to the quit.
inline constexpr int kQuitGraceMilliseconds = 1000;

void completeOnTransfer(bool on);

// Requests dropped because too many were in flight, since the start.
std::uint64_t droppedCount();
// Transfers the worker has finished (well or not), since the start.
std::uint64_t finishedCount();
// Forgets the hosts already refused, so the next refusal is logged again.
void resetRefusals();

}  // namespace engine::http
