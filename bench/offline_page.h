// The offline page's benchmarks: bench/offline_page.mjs in node (Chromium
// headless on the site make site built, served by zorweb), its figures read
// into the results, beside the native program's opening to its prompt.
#pragma once

#include <string>

#include "results.h"

namespace zor::bench {

// Needs ZOR_SITE_DIR, the site, which make bench gives; without it, says so
// in the results.
void RunOfflinePageBenchmarks(const std::string& dataDir, const std::string& workParent, Results& results);

}  // namespace zor::bench
