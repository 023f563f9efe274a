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

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "http_connection.h"
#include "options.h"
#include "rules.h"

namespace zor::web {

// How the server names itself in its responses.
constexpr std::string_view kServerName = "zorweb";

class Session;

// Refusals counted per address and reason, for a few lines of log once per
// interval rather than one per refusal. At most `addressesKept` pairs of
// address and reason are told apart; the rest are summed up.
class RefusalLog {
public:
    RefusalLog(std::size_t linesPerInterval, std::size_t addressesKept)
        : linesPerInterval_(linesPerInterval), addressesKept_(addressesKept) {}
    // Counts one; true when it is the first since the last Flush.
    bool Count(const std::string& address, std::string_view why);
    // What was counted since the last Flush, most frequent first, in at most
    // linesPerInterval + 1 lines; then it is forgotten.
    std::vector<std::string> Flush();

private:
    std::size_t linesPerInterval_, addressesKept_;
    std::map<std::pair<std::string, std::string>, std::uint64_t> counts_;
    std::uint64_t total_ = 0;
};

// Whether an upgrade may start a session, and with what wait.
struct SessionAdmission {
    enum class Verdict { Start, Busy, TooManyHeld, TooManyStarts } verdict = Verdict::Start;
    // Passwords were refused of late: the session only tells the page to
    // wait this long.
    Clock::duration passwordWait{};
};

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

    // For the connections: the names the server answers to, whether a
    // session may start (which counts the start), and starting it.
    const std::vector<std::string>& KnownHosts() const { return knownHosts_; }
    bool Busy() const { return static_cast<int>(sessions_.size()) >= options_.limits.maxSessions; }
    SessionAdmission AdmitSession(const std::string& address);
    void StartSession(boost::beast::tcp_stream stream,
                      boost::beast::http::request<boost::beast::http::string_body> request, std::string address,
                      Clock::duration passwordWait);

    // For the sessions: the program to start, and their programs' ends.
    const std::filesystem::path& Program() const { return program_; }
    const std::vector<std::string>& Environment() const { return environment_; }
    void ProgramStarted(pid_t pid, const std::shared_ptr<Session>& session) { programs_[pid] = session; }
    void SessionEnded(const std::shared_ptr<Session>& session);
    // A session's program refused a password.
    void PasswordRefused();

    // The log: one line for each session and each failure, refusals counted
    // and written once per interval; never a key or the password.
    void Log(const std::string& line);
    void LogRefusal(const std::string& address, std::string_view what);

private:
    void Accept();
    void Admit(boost::asio::ip::tcp::socket socket);
    void ArmLogTimer();
    void FlushLog();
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
    boost::asio::steady_timer logTimer_;
    std::vector<std::string> knownHosts_;
    StartLimiter startLimiter_;
    PasswordGuard passwordGuard_;
    RefusalLog refusals_;
    int passwordsRefused_ = 0;  // since the log last told them
    bool logTimerArmed_ = false;
    std::shared_ptr<HttpConnection::Registry> connections_;
    HttpConnection::Id nextConnection_ = 1;
    std::set<std::shared_ptr<Session>> sessions_;
    std::unordered_map<std::string, int> sessionsHeld_;  // by AddressKey
    std::map<pid_t, std::weak_ptr<Session>> programs_;
    bool shuttingDown_ = false;
};

}  // namespace zor::web
