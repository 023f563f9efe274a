/*
 * Runs an action in a forked child and brings its result back through a pipe as one message: the
 * growth of peak memory in decimal, a newline, then the action's text. StartChild gives the parent
 * the read end, and FinishChild reads it to end of file, reaps the process and splits the message.
 * Each started Child must be finished once, or its descriptor and zombie process remain.
 */
#include "reliability/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>

namespace zor::testing {

bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

Child StartChild(const std::function<std::string()>& action, const std::string& dir) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return {};
    }
    if (pid > 0) {
        // While the parent held this write end, its reads would never meet end of file.
        close(pipeFds[1]);
        return {pid, pipeFds[0], started};
    }
    close(pipeFds[0]);
    std::string said;
    if (!dir.empty() && chdir(dir.c_str()) != 0) said = "cannot enter " + dir;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    if (said.empty()) {
        try {
            said = action();
        } catch (const std::exception& e) {
            said = std::string("exception: ") + e.what();
        } catch (...) {
            said = "unknown exception";
        }
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const std::string message = std::to_string(after.ru_maxrss - before.ru_maxrss) + "\n" + said;
    const char* p = message.data();
    std::size_t left = message.size();
    while (left > 0) {
        const ssize_t n = write(pipeFds[1], p, left);
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Skips exit handlers and stdio flushing, so output buffered before the fork is not printed
    // twice.
    _exit(0);
}

ChildOutcome FinishChild(const Child& child, std::chrono::seconds limit) {
    ChildOutcome outcome;
    if (child.pid < 0) {
        outcome.said = "fork failed";
        return outcome;
    }
    std::string message;
    char buffer[4096];
    const auto deadline = child.started + limit;
    for (;;) {
        // Recomputed each round, so the limit counts from the fork: with 60 s allowed and 45 s
        // gone, poll waits at most 15 s.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{child.fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) == 0) {
            kill(child.pid, SIGKILL);
            break;
        }
        const ssize_t n = read(child.fd, buffer, sizeof buffer);
        if (n <= 0) break;
        message.append(buffer, static_cast<std::size_t>(n));
    }
    close(child.fd);
    int status = 0;
    waitpid(child.pid, &status, 0);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - child.started).count();
    // An action that ends the process itself sends no message, so even exit status 0 does not
    // count as exited.
    outcome.exited = WIFEXITED(status) && !message.empty();
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    const auto newline = message.find('\n');
    if (newline != std::string::npos) {
        outcome.peakGrowthKb = std::stol(message.substr(0, newline));
        outcome.said = message.substr(newline + 1);
    }
    return outcome;
}

}  // namespace zor::testing
