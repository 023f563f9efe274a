// ttyd, the web terminal zorweb is set beside, serving the same program the
// same way for the load runs: on the loopback interface, in a fresh copy of
// the built data, each session a program of its own on an 80x25
// pseudo-terminal with zorweb's environment. The benchmark runs it only when
// ZOR_BENCH_TTYD names its executable; it never fetches or builds it.
#pragma once

#include <string>

#include "zorweb/zorweb_process.h"

namespace zor::bench {

// The ttyd executable named by ZOR_BENCH_TTYD, or empty.
std::string TtydExecutable();

class TtydProcess : public testing::ServerProcess {
public:
    // Starts `executable` for at most `maxClients` sessions, the words of
    // ZOR_BENCH_TTYD_ARGS added before the program; throws when it does not
    // listen within 10 s.
    TtydProcess(const std::string& executable, int maxClients);
};

}  // namespace zor::bench
