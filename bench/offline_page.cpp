/*
 * Runs the offline page's script in node, reads the figures it prints and adds the native
 * program's opening time for comparison. RunOfflinePageBenchmarks sets the environment, gathers
 * the output into whole lines and passes each to Read, which stores the values by the name at the
 * line's start. Without a site it only records why nothing was measured.
 */
#include "offline_page.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "statistics.h"
#include "whole_process.h"

namespace zor::bench {
namespace {

constexpr int kNativeRuns = 5;

// One line of the script: its name, then the values.
void Read(const std::string& line, OfflinePageFigures& f) {
    std::istringstream in(line);
    std::string name;
    in >> name;
    // Takes the numbers up to the end of the line or the first word that is not one, so a line may
    // hold any number of samples.
    auto samples = [&] { return std::vector<double>(std::istream_iterator<double>(in), {}); };
    // Times of the runs: their median and the slowest.
    auto pair = [&](double& median, double& slowest) {
        const std::vector<double> times = samples();
        // For times 90, 100 and 130 the median is 100 and the slowest 130; an empty line gives 0
        // as the slowest.
        median = Median(times);
        slowest = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    };
    // Times of the keys: how many, their median and 99th percentile.
    auto keys = [&](int& count, double& median, double& p99) {
        const std::vector<double> times = samples();
        count = static_cast<int>(times.size());
        median = Median(times);
        p99 = Percentile(times, 0.99);
    };
    if (name == "file") {
        OfflinePageFigures::File file;
        in >> file.name >> file.bytes >> file.gzipped;
        f.files.push_back(file);
    } else if (name == "total_gz") {
        in >> f.totalGzipped;
    } else if (name == "single") {
        in >> f.singleBytes >> f.singleGzipped;
    } else if (name == "first_frame_ms") {
        pair(f.firstFrameMs, f.firstFrameMaxMs);
    } else if (name == "first_prompt_ms") {
        pair(f.firstPromptMs, f.firstPromptMaxMs);
    } else if (name == "again_frame_ms") {
        pair(f.againFrameMs, f.againFrameMaxMs);
    } else if (name == "again_prompt_ms") {
        pair(f.againPromptMs, f.againPromptMaxMs);
    } else if (name == "offline_key_ms") {
        keys(f.keys, f.keyMedianMs, f.keyP99Ms);
    } else if (name == "zorweb_key_ms") {
        // Read only to get past it: the report shows the key count of the offline page alone.
        int count = 0;
        keys(count, f.zorwebKeyMedianMs, f.zorwebKeyP99Ms);
    } else if (name == "offline_idle_cpu") {
        in >> f.cpuSeconds >> f.idleShare;
    } else if (name == "zorweb_idle_cpu") {
        int seconds = 0;
        in >> seconds >> f.zorwebIdleShare;
    } else if (name == "offline_blink_cpu") {
        int seconds = 0;
        in >> seconds >> f.blinkShare;
    }
}

}  // namespace

void RunOfflinePageBenchmarks(const std::string& dataDir, const std::string& workParent, Results& results) {
    OfflinePageFigures& f = results.offline;
    const char* site = std::getenv("ZOR_SITE_DIR");
    const std::string modules = ZOR_BROWSER_MODULES_DIR;
    // The script reads the variable from the environment it inherits, so here it is only tested.
    // The text completes the sentence OfflinePageSection prints.
    if (site == nullptr) {
        f.missing = "not measured: ZOR_SITE_DIR names no site (make bench gives the one make site builds)";
        return;
    }
    // What the script is told comes through the environment, which the
    // shell only hands on, so no path is ever read as shell words.
    ::setenv("ZOR_BROWSER_MODULES", modules.c_str(), 1);
    ::setenv("ZOR_ZORWEB", ZOR_ZORWEB, 1);
    ::setenv("ZOR_BUILD_DATA_DIR", dataDir.c_str(), 1);
    ::setenv("ZOR_NODE", ZOR_NODE, 1);
    ::setenv("ZOR_OFFLINE_SCRIPT", ZOR_OFFLINE_SCRIPT, 1);
    // With exec the shell is replaced by node, so the status from pclose is that of the script
    // itself.
    const std::string command = "exec \"$ZOR_NODE\" \"$ZOR_OFFLINE_SCRIPT\"";
    FILE* script = ::popen(command.c_str(), "r");
    if (script == nullptr) throw std::runtime_error("cannot run " + command);
    std::string line;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, script) != nullptr) {
        line += buffer;
        // A line longer than 511 characters comes from fgets in pieces; they are joined until the
        // newline arrives.
        if (line.empty() || line.back() != '\n') continue;
        line.pop_back();
        Read(line, f);
        line.clear();
    }
    const int status = ::pclose(script);
    // Figures already read stay in the results, but the throw keeps a failed run from reaching the
    // report.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("bench/offline_page.mjs failed (status " + std::to_string(status) + ")");
    std::fprintf(stderr, "zorbench: the native opening, %d runs\n", kNativeRuns);
    // Runs after the script has ended, so the browser does not compete with the native program for
    // the machine.
    f.nativePromptMs = NativeOpeningMs(dataDir, workParent, kNativeRuns);
    f.nativeRuns = kNativeRuns;
}

}  // namespace zor::bench
