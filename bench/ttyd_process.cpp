#include "ttyd_process.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace zor::bench {
namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in Loopback(unsigned short port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A port of 127.0.0.1 free a moment ago, for a server that is not told to
// pick one itself and say which.
unsigned short FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    const bool bound = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    if (s >= 0) ::close(s);
    if (!bound) throw std::runtime_error("no free port on 127.0.0.1");
    return ntohs(address.sin_port);
}

bool Listening(unsigned short port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected = s >= 0 && ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (s >= 0) ::close(s);
    return connected;
}

}  // namespace

std::string TtydExecutable() {
    const char* named = std::getenv("ZOR_BENCH_TTYD");
    return named ? named : "";
}

TtydProcess::TtydProcess(const std::string& executable, int maxClients) : ServerProcess("zorbench-ttyd") {
    port_ = FreePort();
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
    args.push_back(ZOR_PROGRAM);
    // The environment zorweb gives its programs.
    std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8",       "LC_ALL=C.UTF-8",
                                    "PATH=/usr/bin:/bin",  "ZORHELP_BLINK=soft", "HOME=" + Folder().string()};
    Spawn(std::move(args), std::move(env), Folder(), true);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        if (Ended()) throw std::runtime_error("ttyd ended before it listened: " + Log());
        if (Listening(port_)) return;
        WaitForLog(std::chrono::milliseconds(50));
        Log();
    }
    throw std::runtime_error("ttyd did not listen on 127.0.0.1:" + std::to_string(port_) + ": " + Log());
}

}  // namespace zor::bench
