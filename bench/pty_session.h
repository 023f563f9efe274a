// A program run in a pseudo-terminal of 80x25 with TERM=xterm-256color in a
// UTF-8 locale: keys are written to it and everything it writes is read and
// timed, read by read.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zor::bench {

// Nanoseconds on the monotonic clock.
std::int64_t NowNs();

struct Arrival {
    std::int64_t at;  // when the read returned
    long bytes;
};

class PtySession {
public:
    // Starts `program` in `directory` in a new pseudo-terminal. With
    // `body` instead of a program, the child runs it (no exec) and exits
    // with its result.
    PtySession(const std::string& program, const std::string& directory);
    explicit PtySession(const std::function<int()>& body);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    pid_t Pid() const { return pid_; }
    std::int64_t StartedAt() const { return started_; }
    void Send(std::string_view bytes);

    // Reads until the deadline (monotonic ns).
    void ReadUntil(std::int64_t deadline);
    // Reads until nothing has come for `quietNs` (counted from the call at
    // the earliest), or the program has ended;
    // at most until `deadline`. Returns false when the deadline came first.
    bool ReadUntilQuiet(std::int64_t quietNs, std::int64_t deadline);
    // Reads until the first byte after `since` (an index into Arrivals()).
    bool ReadFirstByte(std::size_t since, std::int64_t deadline);
    // Reads until `count` bursts (reads set apart by a gap) have begun since `since`.
    bool ReadBursts(std::size_t since, int count, std::int64_t deadline);

    const std::vector<Arrival>& Arrivals() const { return arrivals_; }
    bool Ended() const { return ended_; }
    // Waits for the program to end; its exit status as waitpid gives it.
    int Wait(std::int64_t deadline);

private:
    void Start(const std::function<void()>& child);
    // One wait for output of at most `timeoutNs`; false when none came.
    bool ReadOnce(std::int64_t timeoutNs);

    int master_ = -1;
    pid_t pid_ = -1;
    std::int64_t started_ = 0;
    bool ended_ = false;
    bool reaped_ = false;
    int status_ = 0;
    std::vector<Arrival> arrivals_;
};

// Reads at least this far apart begin a new burst: one frame of the program.
inline constexpr std::int64_t kBurstGapNs = 3'000'000;
// The bursts of arrivals [from, to): when each began and its bytes.
std::vector<Arrival> Bursts(const std::vector<Arrival>& arrivals, std::size_t from, std::size_t to);

// The figure in kB of a running process's /proc/PID/`file` on the line that
// starts with `key` ("VmRSS:"); -1 when there is none.
long ProcKb(pid_t pid, const std::string& file, const std::string& key);
// Peak resident memory of a running process (VmHWM), kB.
long PeakResidentKb(pid_t pid);
// CPU time a running process has used, ns.
std::int64_t CpuTimeNs(pid_t pid);

}  // namespace zor::bench
