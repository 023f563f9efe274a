/*
 * Starts a server as a child process and lets a test drive it: the base class forks and execs the
 * program with a pipe as its log, and zorweb's class builds the command line and reads that log
 * until the port shows. Log() alone reads the pipe, and start-up and Stop() both go through it, so
 * the text gathers in one string. The free functions find child processes in /proc, run shell
 * commands, build upgrade headers, and feed web frames to a screen until a condition or a
 * deadline.
 */
#include "zorweb/zorweb_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zor::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

}  // namespace

ServerProcess::ServerProcess(const std::string& name, const fs::path& data) {
    if (!data.empty()) {
        folder_ = data;
        return;
    }
    folder_ = CopyShippedData(scratch_.emplace(name).Path());
}

// The copy of the data goes after the body, with the scratch folder.
ServerProcess::~ServerProcess() {
    // Stop() still reads the log, so the descriptor is closed after it and not before.
    if (pid_ > 0) Stop(SIGKILL, std::chrono::seconds(5));
    // Programs it left behind would show in the next test; none should be.
    if (log_ >= 0) ::close(log_);
}

void ServerProcess::Spawn(std::vector<std::string> args, std::vector<std::string> env,
                          const std::filesystem::path& directory, bool outputToo) {
    std::vector<char*> argv, envp;
    // execve() wants writable char pointers, so these point into the by-value strings, which must
    // not change from here on; args[0] has to be the program's path, as PATH is not searched.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Built before the fork, so that the child makes only system calls before it turns into the
    // server; allocating there could hang if another thread held the heap's lock.
    const std::string folder = directory.string();

    int pipeFds[2];
    // Close-on-exec keeps the pipe's own ends out of the server; the copies dup2() makes lose the
    // flag and stay open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(pipeFds[1], 2);
        if (outputToo) ::dup2(pipeFds[1], 1);
        // _exit() leaves without running the test's exit handlers or flushing its copied buffers;
        // 126 and 127 tell a bad folder from a program that could not start.
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // Made non-blocking below, so that Log() can stop at an empty pipe instead of waiting for the
    // server to write.
    log_ = pipeFds[0];
    ::fcntl(log_, F_SETFL, O_NONBLOCK);
}

void ServerProcess::WaitForLog(std::chrono::milliseconds limit) {
    pollfd p{log_, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(limit.count()));
}

bool ServerProcess::Ended() {
    int status = 0;
    // A pid_ of -1 must not reach waitpid(), where it means any child. No server counts as ended;
    // a running one makes waitpid() return 0, so the answer is false.
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return pid_ <= 0;
    pid_ = -1;
    return true;
}

std::string ServerProcess::Log() {
    char buffer[4096];
    ssize_t n;
    while (log_ >= 0 && (n = ::read(log_, buffer, sizeof buffer)) > 0) logText_.append(buffer, static_cast<std::size_t>(n));
    return logText_;
}

std::vector<pid_t> ServerProcess::Children() const { return ChildrenOf(pid_); }

bool ServerProcess::WaitForNoChildren(std::chrono::milliseconds limit) const {
    return Eventually([&] { return Children().empty(); }, limit);
}

int ServerProcess::Stop(int signal, std::chrono::milliseconds limit) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int status = 0;
    const auto deadline = Clock::now() + limit;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1;
        }
        // Emptied while waiting: a server blocked on a full pipe would never come to its exit.
        Log();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    Log();
    // Death by a signal reads as in a shell: SIGKILL gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A server that never says where it listens is killed, and its folder
// removed, by the base's destructor as the exception leaves.
ZorwebProcess::ZorwebProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                             const fs::path& data)
    : ServerProcess("zorweb-test", data) {
    std::vector<std::string> args = {ZOR_ZORWEB, "--listen", "127.0.0.1:0", "--data", Folder().string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env;
    // A password hash set where the tests run would change the password the server takes, so only
    // one from `environment` gets in.
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("ZORHELP_PASSWORD_HASH=")) env.emplace_back(*e);
    env.insert(env.end(), environment.begin(), environment.end());
    Spawn(std::move(args), std::move(env), fs::current_path(), false);
    // The first line names the address bound.
    const std::regex listening(R"(listening on http://127\.0\.0\.1:([0-9]+)/)");
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    std::smatch match;
    while (Clock::now() < deadline) {
        const std::string text = Log();
        // The slash after the digits matters: a read may end inside the port, and :41 of :41234/
        // must not be taken for it.
        if (std::regex_search(text, match, listening)) {
            port_ = static_cast<unsigned short>(std::stoi(match[1]));
            return;
        }
        WaitForLog(std::chrono::milliseconds(100));
    }
    throw std::runtime_error("zorweb did not say where it listens: " + Log());
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The command name stands in parentheses and may hold spaces or brackets, so the fields
        // are counted from the last one: 12 (a) b) S 7 leaves S 7, parent 7.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 2));
        std::string state;
        pid_t ppid = 0;
        fields >> state >> ppid;
        if (ppid == parent) children.push_back(std::stoi(name));
    }
    return children;
}

Headers Upgrade(unsigned short port, const std::string& name, const std::string& value) {
    Headers headers = {{"Connection", "Upgrade"},
                       {"Upgrade", "websocket"},
                       {"Sec-WebSocket-Version", "13"},
                       {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="},
                       {"Origin", "http://127.0.0.1:" + std::to_string(port)}};
    // An existing header is replaced, or erased for an empty value; the return follows at once,
    // since erasing ends the iterator's life. An unknown name is appended below.
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it->first != name) continue;
        if (value.empty()) headers.erase(it);
        else it->second = value;
        return headers;
    }
    if (!name.empty()) headers.emplace_back(name, value);
    return headers;
}

std::pair<std::string, int> CommandOutput(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {"", -1};
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

std::string PasswordHash(const std::string& password) {
    std::string hash =
        CommandOutput("printf '%s\\n' '" + password + "' | " ZOR_ZORTOOL " hash-password").first;
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
    return hash;
}

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool ReadUntil(WebClient& client, VtScreen& screen, const std::function<bool(const VtScreen&)>& done,
               std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done(screen)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        const WebFrame frame = client.Read(left);
        // Binary frames carry the screen; text frames are skipped. Any other kind ends the reading
        // with a last look at the screen.
        if (frame.kind == WebFrame::Kind::Binary) screen.Feed(frame.data);
        else if (frame.kind != WebFrame::Kind::Text) return done(screen);
    }
    return true;
}

bool PasswordAsked(const VtScreen& screen) { return screen.Text(24, 10, 16) == "Digite a Senha :"; }
bool MenuShown(const VtScreen& screen) { return screen.Text(14, 3, 14) == "Menu Principal"; }

bool LogIn(WebClient& client, VtScreen& screen, const std::string& password) {
    return ReadUntil(client, screen, PasswordAsked) && client.SendText(password + "\r") &&
           ReadUntil(client, screen, MenuShown);
}

SessionEnd ReadToEnd(WebClient& client, VtScreen& screen, std::chrono::milliseconds limit) {
    SessionEnd end;
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const WebFrame frame = client.Read(left);
        if (frame.kind == WebFrame::Kind::Binary) {
            screen.Feed(frame.data);
        } else if (frame.kind == WebFrame::Kind::Text) {
            // The whole frame must match: {"exit":255} gives 255, and other text leaves the code
            // as it was.
            const std::regex exit(R"(^\{"exit":([0-9]+)\}$)");
            std::smatch match;
            if (std::regex_match(frame.data, match, exit)) end.exitCode = std::stoi(match[1]);
        } else if (frame.kind == WebFrame::Kind::Closed) {
            end.closeCode = frame.closeCode;
            break;
        }
    }
    return end;
}

}  // namespace zor::testing
