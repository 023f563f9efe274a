/*
 * Runs the server on one io_context: it accepts connections, admits and counts sessions, reaps
 * their programs and writes the log. Listen starts two loops, Accept and WaitForChildren, each of
 * which arms itself again from its own handler. A session goes through AdmitSession, StartSession
 * and SessionEnded, which must agree on the AddressKey it is counted under. Refusals are gathered
 * in RefusalLog and told in batches by a timer. Shutdown hangs sessions up and kills what remains
 * after a grace time, and StopWhenDone ends the loop once none is left.
 */
#include "server.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>

#include "session.h"

namespace zor::web {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::string Times(std::uint64_t n) { return n == 1 ? "1 time" : std::to_string(n) + " times"; }

// Rounds up, so that a wait of 1.2 s is told as 2 and a short one not as 0.
long long Seconds(Clock::duration d) { return std::chrono::ceil<std::chrono::seconds>(d).count(); }

}  // namespace

bool RefusalLog::Count(const std::string& address, std::string_view why) {
    const bool first = total_ == 0;
    ++total_;
    auto key = std::make_pair(address, std::string(why));
    const auto found = counts_.find(key);
    // `addressesKept_` bounds the pairs of address and reason. Past it a new pair raises only
    // `total_`, and Flush tells it among the remainder.
    if (found != counts_.end()) {
        ++found->second;
    } else if (counts_.size() < addressesKept_) {
        counts_.emplace(std::move(key), 1);
    }
    return first;
}

std::vector<std::string> RefusalLog::Flush() {
    std::vector<std::pair<std::pair<std::string, std::string>, std::uint64_t>> rows(counts_.begin(), counts_.end());
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> lines;
    std::uint64_t told = 0;
    for (const auto& [what, count] : rows) {
        if (lines.size() == linesPerInterval_) break;
        lines.push_back("refused " + what.first + " " + Times(count) + ": " + what.second);
        told += count;
    }
    // With counts 5, 4 and 2, one refusal not kept and two lines allowed, 9 of 12 are told and
    // this line says 3 times more.
    if (told < total_) lines.push_back("refused " + Times(total_ - told) + " more, from other addresses or for other reasons");
    counts_.clear();
    total_ = 0;
    return lines;
}

// Members are initialised in the order they are declared, and the limiters, `knownHosts_` and
// `connections_` read `options_`, not the moved-from parameter, so `options_` has to be declared
// before them.
Server::Server(asio::io_context& io, WebOptions options, std::filesystem::path program,
               std::vector<std::string> environment, std::ostream& log)
    : io_(io),
      options_(std::move(options)),
      program_(std::move(program)),
      environment_(std::move(environment)),
      log_(log),
      acceptor_(io),
      childSignals_(io, SIGCHLD),
      shutdownTimer_(io),
      acceptPause_(io),
      logTimer_(io),
      knownHosts_(KnownHostNames(options_.listenHost, options_.origin)),
      startLimiter_(options_.limits.sessionsPerWindow, options_.limits.startWindow),
      passwordGuard_(options_.limits.refusalsPerWindow, options_.limits.refusalWindow,
                     options_.limits.firstPasswordWait, options_.limits.longestPasswordWait),
      refusals_(options_.limits.logLinesPerInterval, options_.limits.logAddressesKept),
      connections_(std::make_shared<HttpConnection::Registry>(options_.limits)) {}

Server::~Server() = default;

tcp::endpoint Server::Listen() {
    // make_address throws for text that is not an IP address, so a host name does not work here.
    // With port 0 the system picks one, which the returned endpoint tells.
    const tcp::endpoint endpoint(asio::ip::make_address(options_.listenHost), options_.listenPort);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
    Accept();
    WaitForChildren();
    return acceptor_.local_endpoint();
}

void Server::Accept() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            // Shutdown closes the acceptor, which ends the pending accept with an error; retrying
            // then would keep the loop going.
            if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
            // Out of descriptors, say: try again a little later, not at once
            // and for ever.
            acceptPause_.expires_after(options_.limits.acceptRetry);
            acceptPause_.async_wait([this](beast::error_code waitError) {
                if (!waitError) Accept();
            });
            return;
        }
        Admit(std::move(socket));
        Accept();
    });
}

// A new connection takes a place if there is one for its address and in
// all, else that of the oldest one still waiting for its request; with none
// to take, it is turned away at once.
void Server::Admit(tcp::socket socket) {
    beast::error_code peerError;
    const tcp::endpoint peer = socket.remote_endpoint(peerError);
    if (peerError) return;
    const std::string address = peer.address().to_string();
    const std::string key = AddressKey(address);
    const HttpConnection::Id id = nextConnection_++;
    const ConnectionLimiter::Admission admission =
        connections_->limiter.Admit(id, key, !options_.trustedProxies.Contains(address));
    const std::string why = admission.why == ConnectionLimiter::Admission::Why::Address
                                ? "too many connections from this address"
                                : "every connection taken";
    if (admission.dropped) {
        // The limiter has already given the place away; the connection itself is closed here, if
        // it is still in the map.
        const auto found = connections_->open.find(*admission.dropped);
        if (found != connections_->open.end()) found->second->Close();
        LogRefusal(admission.droppedKey, "unfinished request dropped: " + why);
    }
    if (!admission.admitted) {
        LogRefusal(key, "connection turned away: " + why);
        return;
    }
    std::make_shared<HttpConnection>(*this, connections_, id, address, std::move(socket))->Start();
}

void Server::WaitForChildren() {
    childSignals_.async_wait([this](beast::error_code ec, int) {
        if (ec) return;
        ReapChildren();
        WaitForChildren();
    });
}

void Server::ReapChildren() {
    int status = 0;
    pid_t pid;
    // One SIGCHLD can stand for several children, so the loop runs until waitpid has no more.
    // WNOHANG keeps it from blocking the other handlers.
    while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
        const auto found = programs_.find(pid);
        if (found == programs_.end()) continue;
        const std::shared_ptr<Session> session = found->second.lock();
        // The pid is free for reuse once reaped, so its entry goes before the session is told.
        programs_.erase(found);
        if (session) session->Exited(status);
    }
}

SessionAdmission Server::AdmitSession(const std::string& address) {
    using Verdict = SessionAdmission::Verdict;
    if (shuttingDown_ || Busy()) return {Verdict::Busy};
    const std::string key = AddressKey(address);
    const auto held = sessionsHeld_.find(key);
    if (held != sessionsHeld_.end() && held->second >= options_.limits.sessionsPerAddress) return {Verdict::TooManyHeld};
    const auto now = Clock::now();
    // Allow records a start, so it comes after the checks above: a request turned away as Busy or
    // TooManyHeld costs its address none.
    if (!startLimiter_.Allow(key, now)) return {Verdict::TooManyStarts};
    const Clock::duration wait = passwordGuard_.Admit(now);
    if (wait > Clock::duration::zero()) LogRefusal(address, "told to wait: too many passwords refused");
    return {Verdict::Start, wait};
}

void Server::StartSession(beast::tcp_stream stream, http::request<http::string_body> request, std::string address,
                          Clock::duration passwordWait) {
    ++sessionsHeld_[AddressKey(address)];
    auto session =
        std::make_shared<Session>(*this, std::move(stream), std::move(request), std::move(address), passwordWait);
    // In the set before Start, so that SessionEnded finds it even if it ends at once.
    sessions_.insert(session);
    session->Start();
}

void Server::SessionEnded(const std::shared_ptr<Session>& session) {
    // erase returns 0 for a session already taken out, so a second call does not lower the count
    // again.
    if (sessions_.erase(session) != 0) {
        const auto held = sessionsHeld_.find(AddressKey(session->Address()));
        if (held != sessionsHeld_.end() && --held->second <= 0) sessionsHeld_.erase(held);
    }
    StopWhenDone();
}

void Server::PasswordRefused() {
    const auto now = Clock::now();
    ++passwordsRefused_;
    if (passwordGuard_.Refused(now)) {
        Log("passwords: " + std::to_string(passwordGuard_.Recent(now)) + " refused within " +
            std::to_string(options_.limits.refusalWindow.count()) + " s; new sessions now wait " +
            std::to_string(Seconds(passwordGuard_.Wait())) + " s, one at a time");
        // Told just now, so the next report must not count them again.
        passwordsRefused_ = 0;
    }
    ArmLogTimer();
}

void Server::Log(const std::string& line) { log_ << "zorweb: " << line << std::endl; }

void Server::LogRefusal(const std::string& address, std::string_view what) {
    if (refusals_.Count(address, what)) ArmLogTimer();
}

void Server::ArmLogTimer() {
    // Setting the expiry again would cancel the wait under way; steady refusals could then put the
    // report off without end.
    if (logTimerArmed_ || shuttingDown_) return;
    logTimerArmed_ = true;
    logTimer_.expires_after(options_.limits.logInterval);
    logTimer_.async_wait([this](beast::error_code ec) {
        // Cleared first, because FlushLog may arm the timer again.
        logTimerArmed_ = false;
        if (!ec) FlushLog();
    });
}

// What was counted since the last time: the refusals, and the passwords
// refused with the wait they impose; while that wait lasts, the log tells it
// again an interval later.
void Server::FlushLog() {
    for (const std::string& line : refusals_.Flush()) Log(line);
    const auto now = Clock::now();
    const bool waiting = passwordGuard_.On(now);
    if (passwordsRefused_ > 0 || waiting) {
        std::string line = "passwords: " + std::to_string(passwordsRefused_) + " refused since the last report";
        line += waiting ? "; new sessions wait " + std::to_string(Seconds(passwordGuard_.Wait())) + " s, one at a time"
                        : "; new sessions do not wait";
        Log(line);
        passwordsRefused_ = 0;
    }
    if (waiting) ArmLogTimer();
}

void Server::Shutdown() {
    if (shuttingDown_) return;
    // Set before anything is closed: from here AdmitSession answers Busy and ArmLogTimer does
    // nothing.
    shuttingDown_ = true;
    Log("stopping: hanging up " + std::to_string(sessions_.size()) + " session(s)");
    beast::error_code ignored;
    acceptor_.close(ignored);
    acceptPause_.cancel();
    // Both loops walk copies, so that a connection or session may leave the original while it is
    // being closed.
    for (const auto& [id, connection] : std::map(connections_->open)) connection->Close();
    for (const auto& session : std::set<std::shared_ptr<Session>>(sessions_)) session->HangUp("server stopped");
    shutdownTimer_.expires_after(options_.limits.hangUpGrace);
    shutdownTimer_.async_wait([this](beast::error_code ec) {
        // StopWhenDone cancels the timer when the last session ends in time; then nothing is left
        // to kill.
        if (ec) return;
        for (const auto& session : sessions_) session->KillNow();
        // Whatever is left once the kill has had its time is given up.
        shutdownTimer_.expires_after(options_.limits.killGrace);
        shutdownTimer_.async_wait([this](beast::error_code) {
            FlushLog();
            io_.stop();
        });
    });
    StopWhenDone();
}

void Server::StopWhenDone() {
    if (!shuttingDown_ || !sessions_.empty()) return;
    beast::error_code ignored;
    shutdownTimer_.cancel();
    childSignals_.cancel(ignored);
    logTimer_.cancel();
    // The log timer was just cancelled, so what it would have told is written here, before the
    // loop stops.
    FlushLog();
    io_.stop();
}

}  // namespace zor::web
