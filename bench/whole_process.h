// The whole-process measurements: the real program in a pseudo-terminal for
// terminal bytes, idle CPU, paced time, response and peak memory, each with
// its comparison.
#pragma once

#include <string>

#include "results.h"

namespace zor::bench {

// Lists every step of the terminal runs on standard error.
extern bool g_trace;

// `dataDir` holds the shipped data, `workParent` is where scratch folders go.
void RunWholeProcessBenchmarks(const std::string& dataDir, const std::string& workParent, Results& results);

// The program's opening, from its start in a pseudo-terminal to the password
// prompt drawn, ms: the median of `runs`.
double NativeOpeningMs(const std::string& dataDir, const std::string& workParent, int runs);

}  // namespace zor::bench
