// zorweb run by a test: a child process on 127.0.0.1, on a fresh copy of
// the built data, whose log and children the test can read.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/vt_screen.h"
#include "support/web_client.h"

namespace zor::testing {

class ZorwebProcess {
public:
    // Starts zorweb with `arguments` after --listen and --data, and with
    // `environment` added to this process's (less any password hash).
    explicit ZorwebProcess(const std::vector<std::string>& arguments = {},
                           const std::vector<std::string>& environment = {});
    ~ZorwebProcess();
    ZorwebProcess(const ZorwebProcess&) = delete;
    ZorwebProcess& operator=(const ZorwebProcess&) = delete;

    unsigned short Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    // What it has written to standard error so far.
    std::string Log();
    // Its child processes, zombies included.
    std::vector<pid_t> Children() const;
    // Waits until it has no child left; false after `limit`.
    bool WaitForNoChildren(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Sends `signal` and waits for the exit; the exit status, or -1 if it
    // was still running after `limit` (then it is killed).
    int Stop(int signal, std::chrono::milliseconds limit);

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int log_ = -1;
    std::string logText_;
    unsigned short port_ = 0;
};

// Upgrade headers as a browser sends them, with one header changed, added
// or (an empty value) left out.
Headers Upgrade(unsigned short port, const std::string& name = "", const std::string& value = "");

// Polls `condition` every 20 ms until it holds or `limit` passes.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// Reads a session's frames into `screen` until `done(screen)`; false when
// the session ended or `limit` passed first.
bool ReadUntil(WebClient& client, VtScreen& screen, const std::function<bool(const VtScreen&)>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// Reads to the end of a session: the exit code of its {"exit":N} message
// (-1 for none) and the close code that followed.
struct SessionEnd {
    int exitCode = -1;
    int closeCode = 0;
};
SessionEnd ReadToEnd(WebClient& client, VtScreen& screen, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace zor::testing
