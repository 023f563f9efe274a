/*
 * Runs a child in a pseudo-terminal, sends it keys and records when each piece of its output
 * arrives. Both constructors go through Start, which forks; after that the parent's reading
 * methods all rely on ReadOnce, which appends to arrivals_ and sets ended_ when the terminal
 * closes. Callers use indexes into arrivals_ to tell output before a key from output after it, and
 * Bursts groups neighbouring reads into frames. Further functions read a process's memory and CPU
 * time.
 */
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace zor::bench {
namespace {

// The environment of the program: the terminal type, a UTF-8 locale and no
// password setting, so that the factory password holds.
std::vector<std::string> ProgramEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // Inherited values are dropped so that the three settings appended below are the sole
        // ones. LINES and COLUMNS would otherwise override the terminal's real size in ncurses.
        if (name == "TERM" || name == "LANG" || name.rfind("LC_", 0) == 0 || name == "LINES" ||
            name == "COLUMNS" || name == "ZORHELP_PASSWORD_HASH" || name == "ESCDELAY")
            continue;
        env.push_back(entry);
    }
    env.push_back("TERM=xterm-256color");
    env.push_back("LANG=C.UTF-8");
    env.push_back("LC_ALL=C.UTF-8");
    return env;
}

}  // namespace

std::int64_t NowNs() {
    struct timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

PtySession::PtySession(const std::string& program, const std::string& directory) {
    // Prepared before the fork: the child only changes folder and execs.
    const std::vector<std::string> env = ProgramEnvironment();
    // These pointers lead into the strings of env, which must stay alive and unchanged until the
    // child has called execve.
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    Start([&] {
        // _exit skips the exit handlers and stdio buffers copied from the parent. Status 126 means
        // the folder could not be entered, 127 that the program could not be started.
        if (chdir(directory.c_str()) != 0) _exit(126);
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    });
}

PtySession::PtySession(const std::function<int()>& body) {
    Start([&] {
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        _exit(body());
    });
}

void PtySession::Start(const std::function<void()>& child) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    // Taken before the fork, so times measured from StartedAt include creating the process.
    started_ = NowNs();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
    // The callback must not return in the child, or the child would carry on with the parent's
    // code; both constructors end theirs with _exit.
    if (pid_ == 0) child();
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

// Once Wait has reaped the child its pid may belong to another process, so the kill is limited to
// a child not yet reaped. The waitpid after it leaves no zombie.
PtySession::~PtySession() {
    if (!reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

void PtySession::Send(std::string_view bytes) {
    // A write may take only part of the bytes, so the loop sends the rest; a full terminal buffer
    // (EAGAIN) is tried again.
    while (!bytes.empty()) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            throw std::runtime_error(std::string("write to the terminal: ") + std::strerror(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool PtySession::ReadOnce(std::int64_t timeoutNs) {
    if (ended_) return false;
    struct pollfd fd {
        master_, POLLIN, 0
    };
    // Rounded up to whole milliseconds: 1,500,000 ns waits 2 ms. Rounding down would turn the last
    // fraction before a deadline into a busy loop of zero waits.
    const int ms = static_cast<int>(std::max<std::int64_t>(0, (timeoutNs + 999'999) / 1'000'000));
    const int n = poll(&fd, 1, ms);
    if (n <= 0) return false;
    char buffer[65536];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) {
        arrivals_.push_back({NowNs(), static_cast<long>(got)});
        return true;
    }
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) ended_ = true;  // EIO: the program has gone
    return false;
}

void PtySession::ReadUntil(std::int64_t deadline) {
    for (std::int64_t now = NowNs(); now < deadline && !ended_; now = NowNs()) ReadOnce(deadline - now);
}

bool PtySession::ReadUntilQuiet(std::int64_t quietNs, std::int64_t deadline) {
    const std::int64_t from = NowNs();
    for (;;) {
        const std::int64_t now = NowNs();
        if (ended_) return true;
        if (now >= deadline) return false;
        // Silence counts from the later of this call and the last read. With a call at 100 ms, the
        // last output at 40 ms and a quiet time of 50 ms, it returns at 150 ms.
        const std::int64_t last = std::max(from, arrivals_.empty() ? started_ : arrivals_.back().at);
        if (now - last >= quietNs) return true;
        ReadOnce(std::min(deadline, last + quietNs) - now);
    }
}

bool PtySession::ReadFirstByte(std::size_t since, std::int64_t deadline) {
    // With since taken as the arrival count before a key is sent, one more entry means the answer
    // has begun.
    while (arrivals_.size() <= since) {
        const std::int64_t now = NowNs();
        if (now >= deadline || ended_) return false;
        ReadOnce(deadline - now);
    }
    return true;
}

bool PtySession::ReadBursts(std::size_t since, int count, std::int64_t deadline) {
    for (;;) {
        // Returns as soon as the last wanted burst has begun; the rest of it may still be unread.
        if (static_cast<int>(Bursts(arrivals_, since, arrivals_.size()).size()) >= count) return true;
        const std::int64_t now = NowNs();
        if (now >= deadline || ended_) return false;
        ReadOnce(deadline - now);
    }
}

int PtySession::Wait(std::int64_t deadline) {
    while (!reaped_) {
        // The wait does not block, because the output must still be drained: a child stuck writing
        // to a full terminal would never end.
        const pid_t r = waitpid(pid_, &status_, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            break;
        }
        if (NowNs() >= deadline) throw std::runtime_error("the program did not end");
        ReadOnce(10'000'000);
    }
    return status_;
}

std::vector<Arrival> Bursts(const std::vector<Arrival>& arrivals, std::size_t from, std::size_t to) {
    std::vector<Arrival> bursts;
    for (std::size_t i = from; i < to; ++i) {
        // The gap is measured from the previous read, not from the start of the burst. Reads at 0,
        // 2, 4 and 8 ms make two bursts, the second at 8 ms. Testing for an empty list first also
        // avoids reading arrivals[-1].
        if (bursts.empty() || arrivals[i].at - arrivals[i - 1].at >= kBurstGapNs)
            bursts.push_back(arrivals[i]);
        else
            bursts.back().bytes += arrivals[i].bytes;
    }
    return bursts;
}

long ProcKb(pid_t pid, const std::string& file, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string word;
    while (in >> word) {
        if (word == key) {
            long kb = 0;
            in >> kb;
            return kb;
        }
        // Skips the rest of the line, so the key is compared with the first word of each line and
        // must include its colon.
        std::getline(in, word);
    }
    return -1;
}

long PeakResidentKb(pid_t pid) {
    return ProcKb(pid, "status", "VmHWM:");
}

std::int64_t CpuTimeNs(pid_t pid) {
    clockid_t clock;
    struct timespec t {};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0)
        throw std::runtime_error("cannot read the CPU clock of process " + std::to_string(pid));
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace zor::bench
