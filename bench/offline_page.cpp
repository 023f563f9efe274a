#include "offline_page.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "whole_process.h"

namespace zor::bench {
namespace {

constexpr int kNativeRuns = 5;

// The text in single quotes for the shell.
std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// One line of the script: its name, then the values.
void Read(const std::string& line, OfflinePageFigures& f) {
    std::istringstream in(line);
    std::string name;
    in >> name;
    auto pair = [&](double& median, double& slowest) { in >> median >> slowest; };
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
        in >> f.keys >> f.keyMedianMs >> f.keyP99Ms;
    } else if (name == "zorweb_key_ms") {
        int keys = 0;
        in >> keys >> f.zorwebKeyMedianMs >> f.zorwebKeyP99Ms;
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
    if (site == nullptr) {
        f.missing = "not measured: ZOR_SITE_DIR names no site (make bench gives the one make site builds)";
        return;
    }
    const std::string command = "env ZOR_SITE_DIR=" + Quoted(site) + " ZOR_BROWSER_MODULES=" + Quoted(modules) +
                                " ZOR_ZORWEB=" + Quoted(ZOR_ZORWEB) + " ZOR_BUILD_DATA_DIR=" + Quoted(dataDir) +
                                " node " + Quoted(ZOR_OFFLINE_SCRIPT);
    FILE* script = ::popen(command.c_str(), "r");
    if (script == nullptr) throw std::runtime_error("cannot run " + command);
    std::string line;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, script) != nullptr) {
        line += buffer;
        if (line.empty() || line.back() != '\n') continue;
        line.pop_back();
        Read(line, f);
        line.clear();
    }
    const int status = ::pclose(script);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("bench/offline_page.mjs failed (status " + std::to_string(status) + ")");
    std::fprintf(stderr, "zorbench: the native opening, %d runs\n", kNativeRuns);
    f.nativePromptMs = NativeOpeningMs(dataDir, workParent, kNativeRuns);
    f.nativeRuns = kNativeRuns;
}

}  // namespace zor::bench
