// Runs pieces of a test in forked children: a crash, a hang or a memory
// blow-up stays there, and each child's peak memory is measured on its own.
// Children are started from the calling thread only (a fork beside other
// threads can inherit a lock one of them held), several at a time if wanted.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace zor::testing {

struct ChildOutcome {
    // What the child's action said, and how the child ended.
    std::string said;
    bool exited = false;  // false: killed by a signal, or out of time
    int signal = 0;
    // How much the child's peak resident memory grew while the action ran.
    long peakGrowthKb = 0;
    double seconds = 0;
};

struct Child {
    pid_t pid = -1;
    int fd = -1;
    std::chrono::steady_clock::time_point started;
};

// Forks and runs `action` in the child (in `dir` when it is given).
Child StartChild(const std::function<std::string()>& action, const std::string& dir = {});
// Waits for the child and returns what its action returned; a child still
// running `limit` after its start is killed.
ChildOutcome FinishChild(const Child& child, std::chrono::seconds limit = std::chrono::seconds(120));

// What the action said, or how the child ended when it said nothing.
inline std::string SaidOrEnd(const ChildOutcome& outcome) {
    return outcome.exited ? outcome.said : "killed by signal " + std::to_string(outcome.signal);
}

inline ChildOutcome RunInChild(const std::function<std::string()>& action, const std::string& dir = {}) {
    return FinishChild(StartChild(action, dir));
}

// True when this build runs under AddressSanitizer, whose shadow memory and
// quarantine make peak memory say nothing about the program's own needs.
bool UnderAddressSanitizer();

}  // namespace zor::testing
