// zorweb's server: one event loop that accepts the connections, holds the
// sessions and their programs, sees the programs end, and stops.
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "http_connection.h"
#include "options.h"
#include "rules.h"

namespace zor::web {

// How the server names itself in its responses.
constexpr std::string_view kServerName = "zorweb";

class Session;

class Server {
public:
    Server(boost::asio::io_context& io, WebOptions options, std::filesystem::path program,
           std::vector<std::string> environment, std::ostream& log);
    ~Server();

    // Binds and listens; returns the address bound (port 0 picks one).
    boost::asio::ip::tcp::endpoint Listen();
    // Stops accepting, hangs up every session, and once their programs have
    // ended (SIGKILL after the hang-up's grace) lets the event loop run out.
    void Shutdown();

    const WebOptions& Options() const { return options_; }

    // For the connections: whether a session may start, and starting it.
    bool Busy() const { return static_cast<int>(sessions_.size()) >= options_.limits.maxSessions; }
    bool ShuttingDown() const { return shuttingDown_; }
    bool AllowStart(const std::string& address);
    void StartSession(boost::beast::tcp_stream stream,
                      boost::beast::http::request<boost::beast::http::string_body> request, std::string address);

    // For the sessions: the program to start, and their programs' ends.
    const std::filesystem::path& Program() const { return program_; }
    const std::vector<std::string>& Environment() const { return environment_; }
    void ProgramStarted(pid_t pid, const std::shared_ptr<Session>& session) { programs_[pid] = session; }
    void SessionEnded(const std::shared_ptr<Session>& session);

    // The log: one line for each session, each refusal, each failure; never
    // a key or the password.
    void Log(const std::string& line);
    void LogRefusal(const std::string& address, std::string_view what);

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
    std::shared_ptr<HttpConnection::Registry> connections_ = std::make_shared<HttpConnection::Registry>();
    std::set<std::shared_ptr<Session>> sessions_;
    std::map<pid_t, std::weak_ptr<Session>> programs_;
    bool shuttingDown_ = false;
};

}  // namespace zor::web
