#include "server.h"

#include <signal.h>
#include <sys/wait.h>

#include "session.h"

namespace zor::web {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

}  // namespace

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
      startLimiter_(options_.limits.sessionsPerWindow, options_.limits.startWindow) {}

Server::~Server() = default;

tcp::endpoint Server::Listen() {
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
            if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
            // Out of descriptors, say: try again a little later, not at once
            // and for ever.
            acceptPause_.expires_after(options_.limits.acceptRetry);
            acceptPause_.async_wait([this](beast::error_code waitError) {
                if (!waitError) Accept();
            });
            return;
        }
        // Connections beyond what the sessions and their pages need are
        // turned away at once.
        if (connections_->size() < options_.limits.MaxConnections()) {
            std::make_shared<HttpConnection>(*this, connections_, std::move(socket))->Start();
        }
        Accept();
    });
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
    while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
        const auto found = programs_.find(pid);
        if (found == programs_.end()) continue;
        const std::shared_ptr<Session> session = found->second.lock();
        programs_.erase(found);
        if (session) session->Exited(status);
    }
}

bool Server::AllowStart(const std::string& address) { return startLimiter_.Allow(address, Clock::now()); }

void Server::StartSession(beast::tcp_stream stream, http::request<http::string_body> request, std::string address) {
    auto session = std::make_shared<Session>(*this, std::move(stream), std::move(request), std::move(address));
    sessions_.insert(session);
    session->Start();
}

void Server::SessionEnded(const std::shared_ptr<Session>& session) {
    sessions_.erase(session);
    StopWhenDone();
}

void Server::Log(const std::string& line) { log_ << "zorweb: " << line << std::endl; }

void Server::LogRefusal(const std::string& address, std::string_view what) {
    Log("refused " + address + ": " + std::string(what));
}

void Server::Shutdown() {
    if (shuttingDown_) return;
    shuttingDown_ = true;
    Log("stopping: hanging up " + std::to_string(sessions_.size()) + " session(s)");
    beast::error_code ignored;
    acceptor_.close(ignored);
    acceptPause_.cancel();
    for (HttpConnection* connection : HttpConnection::Registry(*connections_)) connection->Close();
    for (const auto& session : std::set<std::shared_ptr<Session>>(sessions_)) session->HangUp("server stopped");
    shutdownTimer_.expires_after(options_.limits.hangUpGrace);
    shutdownTimer_.async_wait([this](beast::error_code ec) {
        if (ec) return;
        for (const auto& session : sessions_) session->KillNow();
        // Whatever is left once the kill has had its time is given up.
        shutdownTimer_.expires_after(options_.limits.killGrace);
        shutdownTimer_.async_wait([this](beast::error_code) { io_.stop(); });
    });
    StopWhenDone();
}

void Server::StopWhenDone() {
    if (!shuttingDown_ || !sessions_.empty()) return;
    beast::error_code ignored;
    shutdownTimer_.cancel();
    childSignals_.cancel(ignored);
    io_.stop();
}

}  // namespace zor::web
