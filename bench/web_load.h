// zorweb under load: many sessions at once over loopback, each logging in
// and moving through the menus, timed from each key to the first frame it
// causes; the server's CPU and memory read from /proc, apart from those of
// its programs.
#pragma once

#include <vector>

#include "results.h"

namespace zor::bench {

// The session counts of the load runs of `make bench`.
inline constexpr int kWebLoadSessions[] = {100, 250, 500};
// The load client: one io_context run by this many threads.
inline constexpr int kWebLoadClientThreads = 4;
// Targets.
inline constexpr double kWebLoadP99TargetUs = 10'000;  // at 250 sessions
inline constexpr int kWebLoadP99TargetSessions = 250;
inline constexpr double kWebLoadPerSessionTargetKb = 64;

// Runs zorweb on a fresh copy of the built data under each session count.
void RunWebLoadBenchmarks(const std::vector<int>& sessionCounts, Results& results);

}  // namespace zor::bench
