// Writes the figures, with the machine they were taken on, as Markdown.
#pragma once

#include <string>

#include "results.h"

namespace zor::bench {

void WriteReport(const Results& results, const std::string& path);
// The section of the zorweb load runs alone.
std::string WebLoadSection(const Results& results);
// The section of the offline page alone.
std::string OfflinePageSection(const Results& results);

}  // namespace zor::bench
