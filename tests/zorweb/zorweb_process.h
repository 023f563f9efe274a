// A server run by a test or a benchmark as a child process, zorweb above
// all: on 127.0.0.1, on a fresh copy of the built data, its log and children
// there to read.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch_folder.h"
#include "support/vt_screen.h"
#include "support/web_client.h"

namespace zor::testing {

class ServerProcess {
public:
    // Kills the server if it still runs, and removes its copy of the data
    // (a folder it was given stays as it is).
    virtual ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    unsigned short Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    // What it has written to its log (standard error) so far.
    std::string Log();
    // Its child processes, zombies included.
    std::vector<pid_t> Children() const;
    // Waits until it has no child left; false after `limit`.
    bool WaitForNoChildren(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Sends `signal` and waits for the exit; the exit status, or -1 if it
    // was still running after `limit` (then it is killed).
    int Stop(int signal, std::chrono::milliseconds limit);

protected:
    // Makes the copy of the built data, in a new folder named from `name`;
    // or, when `data` is given, works on that folder.
    explicit ServerProcess(const std::string& name, const std::filesystem::path& data = {});
    // The data folder.
    const std::filesystem::path& Folder() const { return folder_; }
    // Starts `args` with `env` in `directory`, standard error (and with
    // `outputToo` standard output) going to the log.
    void Spawn(std::vector<std::string> args, std::vector<std::string> env, const std::filesystem::path& directory,
               bool outputToo);
    // Waits up to `limit` for its log to grow, or for nothing more to come.
    void WaitForLog(std::chrono::milliseconds limit);
    // Whether it has ended (and is reaped) already.
    bool Ended();

    unsigned short port_ = 0;

private:
    std::optional<ScratchFolder> scratch_;  // its own copy of the data, or none
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int log_ = -1;
    std::string logText_;
};

class ZorwebProcess : public ServerProcess {
public:
    // Starts zorweb with `arguments` after --listen and --data, and with
    // `environment` added to this process's (less any password hash); on
    // `data` when given (which it leaves as it is), else on a copy of the
    // built data of its own.
    explicit ZorwebProcess(const std::vector<std::string>& arguments = {},
                           const std::vector<std::string>& environment = {},
                           const std::filesystem::path& data = {});
};

// The child processes of `parent`, zombies included.
std::vector<pid_t> ChildrenOf(pid_t parent);

// Upgrade headers as a browser sends them, with one header changed, added
// or (an empty value) left out.
Headers Upgrade(unsigned short port, const std::string& name = "", const std::string& value = "");

// What a shell command prints, and its exit status.
std::pair<std::string, int> CommandOutput(const std::string& command);

// The hash zortool hash-password makes of `password`, for
// ZORHELP_PASSWORD_HASH.
std::string PasswordHash(const std::string& password);

// Polls `condition` every 20 ms until it holds or `limit` passes.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// Reads a session's frames into `screen` until `done(screen)`; false when
// the session ended or `limit` passed first.
bool ReadUntil(WebClient& client, VtScreen& screen, const std::function<bool(const VtScreen&)>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// The program's password prompt, and its main menu, on a session's screen.
bool PasswordAsked(const VtScreen& screen);
bool MenuShown(const VtScreen& screen);

// Logs a session in: waits for the password prompt, sends `password` and
// Enter, and waits for the main menu; false when one did not come.
bool LogIn(WebClient& client, VtScreen& screen, const std::string& password = "5908");

// Reads to the end of a session: the exit code of its {"exit":N} message
// (-1 for none) and the close code that followed.
struct SessionEnd {
    int exitCode = -1;
    int closeCode = 0;
};
SessionEnd ReadToEnd(WebClient& client, VtScreen& screen, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace zor::testing
