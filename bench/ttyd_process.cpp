/*
 * Starts ttyd on a free loopback port with the benchmarked program behind it, and returns from the
 * constructor only once that port accepts a connection. One environment variable names the
 * executable and another may add arguments. The load runs then use the object through
 * ServerProcess, just as they use zorweb.
 */
#include "ttyd_process.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "support/loopback_port.h"

namespace zor::bench {

using Clock = std::chrono::steady_clock;

std::string TtydExecutable() {
    const char* named = std::getenv("ZOR_BENCH_TTYD");
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    return named ? named : "";
}

TtydProcess::TtydProcess(const std::string& executable, int maxClients) : ServerProcess("zorbench-ttyd") {
    port_ = testing::FreeLoopbackPort();
    std::vector<std::string> args = {executable,
                                     "--port",
                                     std::to_string(port_),
                                     "--interface",
                                     "lo",
                                     "--writable",
                                     "--max-clients",
                                     std::to_string(maxClients),
                                     "--terminal-type",
                                     "xterm-256color"};
    if (const char* extra = std::getenv("ZOR_BENCH_TTYD_ARGS")) {
        std::istringstream words(extra);
        for (std::string word; words >> word;) args.push_back(word);
    }
    // ttyd takes the program after its own options, so the extra words have to be in place before
    // this.
    args.push_back(ZOR_PROGRAM);
    // The environment zorweb gives its programs.
    std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8",       "LC_ALL=C.UTF-8",
                                    "PATH=/usr/bin:/bin",  "ZORHELP_BLINK=soft", "HOME=" + Folder().string()};
    Spawn(std::move(args), std::move(env), Folder(), true);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // A ttyd that has already ended, over a bad argument for instance, fails at once with its log
    // instead of using up the ten seconds.
    while (Clock::now() < deadline) {
        if (Ended()) throw std::runtime_error("ttyd ended before it listened: " + Log());
        if (testing::LoopbackPortAccepts(port_)) return;
        WaitForLog(std::chrono::milliseconds(50));
        Log();
    }
    throw std::runtime_error("ttyd did not listen on 127.0.0.1:" + std::to_string(port_) + ": " + Log());
}

}  // namespace zor::bench
