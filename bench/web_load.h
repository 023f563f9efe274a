// zorweb under load: many sessions at once over loopback, each logging in,
// moving through the menus and then parked on a blinking screen, their
// browsers offering compression or not; timed from each key to the first
// frame it causes, the bytes the connections carried counted, the server's
// CPU and memory read from /proc apart from those of its programs. When
// ZOR_BENCH_TTYD names a ttyd executable, the same load runs against it.
// The page is fetched as a browser fetches it, then reloaded.
#pragma once

#include <vector>

#include "results.h"

namespace zor::bench {

// The session counts of the load runs of `make bench`.
inline constexpr int kWebLoadSessions[] = {100, 250, 500};
// The load client: one io_context run by this many threads.
inline constexpr int kWebLoadClientThreads = 4;
// How long the sessions stay parked on the blinking screen, measured.
inline constexpr double kWebLoadBlinkSeconds = 5;
// Targets.
inline constexpr double kWebLoadP99TargetUs = 10'000;  // at 250 sessions
inline constexpr int kWebLoadP99TargetSessions = 250;
inline constexpr double kWebLoadPerSessionTargetKb = 64;       // compressed
inline constexpr double kWebLoadPerSessionPlainTargetKb = 16;  // uncompressed
inline constexpr double kWebLoadCompressedP99Ratio = 1.1;      // compressed p99 over uncompressed
inline constexpr double kWebLoadMoveTargetBytes = 40;          // a main-menu move, compressed
inline constexpr double kWebLoadBlinkTargetBytesPerSecond = 40;
inline constexpr long kWebLoadPageTargetBytes = 110'000;

// Runs zorweb on a fresh copy of the built data under each session count,
// offering compression and not, and ttyd beside it when it is named.
void RunWebLoadBenchmarks(const std::vector<int>& sessionCounts, Results& results);

}  // namespace zor::bench
