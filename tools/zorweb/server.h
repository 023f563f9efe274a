// zorweb's server: one event loop that serves the page over HTTP and runs
// one program per WebSocket session, its pseudo-terminal read through Asio.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "options.h"
#include "rules.h"

namespace zor::web {

class HttpConnection;
class Session;

class Server {
public:
    Server(boost::asio::io_context& io, WebOptions options, std::filesystem::path program,
           std::vector<std::string> environment, std::ostream& log);
    ~Server();

    // Binds and listens; returns the address bound (port 0 picks one).
    boost::asio::ip::tcp::endpoint Listen();
    // Stops accepting, hangs up every session, and once their programs have
    // ended (SIGKILL after 10 seconds) lets the event loop run out.
    void Shutdown();

    // For the connections and sessions.
    const WebOptions& Options() const { return options_; }
    bool Busy() const { return static_cast<int>(sessions_.size()) >= options_.limits.maxSessions; }
    bool ShuttingDown() const { return shuttingDown_; }
    bool AllowStart(const std::string& address);
    void AddSession(const std::shared_ptr<Session>& session) { sessions_.insert(session); }
    void SessionEnded(const std::shared_ptr<Session>& session);
    void ProgramStarted(pid_t pid, const std::shared_ptr<Session>& session) { programs_[pid] = session; }
    const std::filesystem::path& Program() const { return program_; }
    const std::vector<std::string>& Environment() const { return environment_; }
    void Log(const std::string& line);

private:
    void Accept();
    void WaitForChildren();
    void ReapChildren();
    void StopWhenDone();

    boost::asio::io_context& io_;
    WebOptions options_;
    std::filesystem::path program_;
    std::vector<std::string> environment_;
    std::ostream& log_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::signal_set childSignals_;
    boost::asio::steady_timer shutdownTimer_;
    boost::asio::steady_timer acceptPause_;
    StartLimiter startLimiter_;
    std::shared_ptr<std::set<HttpConnection*>> connections_ = std::make_shared<std::set<HttpConnection*>>();
    std::set<std::shared_ptr<Session>> sessions_;
    std::map<pid_t, std::weak_ptr<Session>> programs_;
    bool shuttingDown_ = false;
};

}  // namespace zor::web
