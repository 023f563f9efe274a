// Catalogue scale: load, enumerate in list order, look up every code and save,
// for the program's list and for the naive chain.
#pragma once

#include <string>

#include "results.h"

namespace zor::bench {

// Runs the Google Benchmark cases in `workDir` (on the disk the program
// would use) and adds their figures to `results`.
void RunCatalogueBenchmarks(const std::string& workDir, int argc, char** argv, Results& results);

}  // namespace zor::bench
