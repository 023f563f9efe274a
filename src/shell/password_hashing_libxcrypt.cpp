// The access password's system on Linux: libxcrypt (its crypt_r in
// password_hashing.cpp), and the check of a setting's cost in a child
// process that is killed when it runs too long.
#include <crypt.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/write_all.h"
#include "shell/password_hashing.h"

namespace zor {

// Looks at the prefix alone; whether the rest is well formed is for SystemTakesSetting to tell.
bool SystemChecksMethod(std::string_view hash) { return hash.starts_with("$y$") || hash.starts_with("$6$"); }

// Results other than CRYPT_SALT_OK count as a refusal, including the one libxcrypt gives for a
// legacy method that it can still compute.
bool SystemTakesSetting(const std::string& setting) { return crypt_checksalt(setting.c_str()) == CRYPT_SALT_OK; }

std::optional<std::string> SystemNewSetting(std::string_view method) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    const std::string prefix(method);
    // Count 0 asks for the method's default cost, and the null pointer with length 0 lets
    // libxcrypt fetch the random bytes itself.
    if (crypt_gensalt_rn(prefix.c_str(), 0, nullptr, 0, salt, sizeof salt) == nullptr) return std::nullopt;
    return std::string(salt);
}

// The child does the work and sends the result through a pipe; the parent collects it until end of
// file, which it can see only because it has closed its own copy of the write end.
std::optional<std::string> RunWithTimeLimit(const std::function<std::string()>& work,
                                            std::chrono::milliseconds limit,
                                            const std::function<void()>& pollBreak) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(out[0]);
        const std::string result = work();
        // The child then leaves by _exit, so it neither flushes stdio buffers copied from the
        // parent nor runs the parent's exit handlers.
        WriteAll(out[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(out[1]);
    // Whatever ends the wait, the child goes with it.
    struct Reaper {
        // Killing a child that has already ended does no harm: until waitpid collects it, its pid
        // cannot pass to another process.
        pid_t pid;
        int fd;
        ~Reaper() {
            ::kill(pid, SIGKILL);
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            ::close(fd);
        }
    } reaper{child, out[0]};

    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string result;
    for (;;) {
        // May throw; the reaper then ends the child during unwinding.
        pollBreak();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The remainder is cut to whole milliseconds, so 0.9 ms left already counts as expired.
        if (left.count() <= 0) return std::nullopt;
        pollfd fd{out[0], POLLIN, 0};
        // Waits 10 ms at most, or less near the deadline: with 4 ms left it waits 4.
        const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 10)));
        if (ready <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.append(buffer, static_cast<std::size_t>(n));
    }
    return result;
}

}  // namespace zor
