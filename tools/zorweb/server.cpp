#include "server.h"

#include <signal.h>
#include <sys/wait.h>

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <array>
#include <chrono>
#include <ctime>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

#include "assets.h"
#include "program_process.h"

namespace zor::web {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

constexpr std::string_view kServerName = "zorweb";

std::string Timestamp(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    gmtime_r(&t, &parts);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text.data();
}

// The page, and the same page telling that every session is taken.
const std::string& Page(bool busy) {
    static const std::string ready(FindAsset("/")->body);
    static const std::string full = [] {
        std::string page = ready;
        const std::string marker = "data-busy=\"0\"";
        const auto at = page.find(marker);
        if (at != std::string::npos) page.replace(at, marker.size(), "data-busy=\"1\"");
        return page;
    }();
    return busy ? full : ready;
}

}  // namespace

// One program's session on one WebSocket.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(Server& server, beast::tcp_stream stream, http::request<http::string_body> request, std::string address)
        : server_(server),
          ws_(std::move(stream)),
          request_(std::move(request)),
          address_(std::move(address)),
          pty_(ws_.get_executor()),
          idleTimer_(ws_.get_executor()),
          killTimer_(ws_.get_executor()),
          drainTimer_(ws_.get_executor()),
          rate_(server.Options().limits.messagesPerSecond, Clock::now()),
          output_(server.Options().limits.outputBytes) {}

    void Start() {
        beast::get_lowest_layer(ws_).expires_never();
        websocket::stream_base::timeout timeouts{};
        const Limits& limits = server_.Options().limits;
        timeouts.handshake_timeout = limits.handshakeTimeout;
        timeouts.idle_timeout = limits.silenceTimeout;
        timeouts.keep_alive_pings = true;
        ws_.set_option(timeouts);
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& response) { response.set(http::field::server, kServerName); }));
        ws_.read_message_max(limits.messageBytes);
        ws_.async_accept(request_, [self = shared_from_this()](beast::error_code ec) { self->Accepted(ec); });
    }

    // The browser went away, the session was idle or the server stops: the
    // program gets a hang-up, then SIGKILL if it has not ended in time.
    void HangUp(std::string_view why) {
        if (hungUp_) return;
        hungUp_ = true;
        if (endReason_.empty()) endReason_ = why;
        idleTimer_.cancel();
        beast::error_code ignored;
        if (pid_ < 0) {
            // No program yet: the handshake under way fails and ends it.
            beast::get_lowest_layer(ws_).socket().close(ignored);
            return;
        }
        pty_.close(ignored);
        if (pid_ > 0 && !exited_) {
            ::kill(-pid_, SIGHUP);
            killTimer_.expires_after(server_.Options().limits.hangUpGrace);
            killTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
                if (!ec && !self->exited_) ::kill(-self->pid_, SIGKILL);
            });
        }
        MaybeFinish();
    }

    void KillNow() {
        if (pid_ > 0 && !exited_) ::kill(-pid_, SIGKILL);
    }

    void Exited(int status) {
        exited_ = true;
        exitCode_ = ExitCode(status);
        killTimer_.cancel();
        // What the program wrote last is still to be read; a terminal kept
        // open by something else ends the wait.
        drainTimer_.expires_after(server_.Options().limits.drainAfterExit);
        drainTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec) return;
            beast::error_code ignored;
            self->pty_.close(ignored);
        });
        MaybeFinish();
    }

private:
    void Accepted(beast::error_code ec) {
        if (ec || hungUp_) {
            server_.Log("refused " + address_ + ": handshake failed (" + ec.message() + ")");
            Finish();
            return;
        }
        wsOpen_ = true;
        started_ = std::chrono::system_clock::now();
        request_ = {};
        try {
            const ProgramProcess process = StartProgram(server_.Program(), server_.Options().data, server_.Environment());
            pid_ = process.pid;
            pty_.assign(process.master);
        } catch (const std::system_error& error) {
            server_.Log(std::string("cannot start the program: ") + error.what());
            wsOpen_ = false;
            ws_.async_close(websocket::close_code::internal_error,
                            [self = shared_from_this()](beast::error_code) { self->Finish(); });
            return;
        }
        server_.ProgramStarted(pid_, shared_from_this());
        ReadProgram();
        ReadBrowser();
        ArmIdleTimer();
    }

    void ReadProgram() {
        pty_.async_read_some(asio::buffer(output_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            if (ec) {
                // EIO: the program and everything on its terminal closed it.
                self->programOutputDone_ = true;
                self->MaybeFinish();
                return;
            }
            if (!self->wsOpen_) {
                self->ReadProgram();
                return;
            }
            self->writingOutput_ = true;
            self->ws_.binary(true);
            self->ws_.async_write(asio::buffer(self->output_.data(), n),
                                  [self](beast::error_code writeError, std::size_t) {
                                      self->writingOutput_ = false;
                                      if (writeError) self->BrowserGone("browser left");
                                      self->ReadProgram();
                                  });
        });
    }

    void ReadBrowser() {
        ws_.async_read(input_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                self->BrowserGone(ec == websocket::error::message_too_big ? "message too big" : "browser left");
                return;
            }
            if (!self->ws_.got_text()) {
                self->Refuse(websocket::close_code::unknown_data, "binary message");
                return;
            }
            if (!self->rate_.Allow(Clock::now())) {
                self->Refuse(websocket::close_code::policy_error, "too many messages");
                return;
            }
            self->ArmIdleTimer();
            if (self->hungUp_ || self->programOutputDone_) {
                self->input_.clear();
                self->ReadBrowser();
                return;
            }
            asio::async_write(self->pty_, self->input_.data(), [self](beast::error_code, std::size_t) {
                self->input_.clear();
                self->ReadBrowser();
            });
        });
    }

    void ArmIdleTimer() {
        idleTimer_.expires_after(server_.Options().limits.idleTimeout);
        idleTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->HangUp("idle");
        });
    }

    // Ends the session for what the browser sent, with the close code that
    // says why; the program is hung up.
    void Refuse(websocket::close_code code, std::string_view why) {
        endReason_ = why;
        wsOpen_ = false;
        ws_.async_close(code, [self = shared_from_this()](beast::error_code) {
            self->closed_ = true;
            if (self->finishing_) self->WaitForClose();
        });
        HangUp(why);
    }

    void BrowserGone(std::string_view why) {
        if (wsOpen_) {
            wsOpen_ = false;
            closed_ = true;
        }
        HangUp(why);
    }

    void MaybeFinish() {
        if (finishing_ || !exited_ || !programOutputDone_ || writingOutput_) return;
        finishing_ = true;
        if (endReason_.empty()) endReason_ = "program ended";
        idleTimer_.cancel();
        drainTimer_.cancel();
        if (!wsOpen_) {
            WaitForClose();
            return;
        }
        wsOpen_ = false;
        exitMessage_ = "{\"exit\":" + std::to_string(exitCode_) + "}";
        ws_.text(true);
        ws_.async_write(asio::buffer(exitMessage_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                self->closed_ = true;
                self->WaitForClose();
                return;
            }
            self->ws_.async_close(websocket::close_code::normal, [self](beast::error_code) {
                self->closed_ = true;
                self->WaitForClose();
            });
        });
    }

    // A close already under way (a refusal) completes before the session ends.
    void WaitForClose() {
        if (!closed_) return;
        LogEnd();
        Finish();
    }

    void LogEnd() {
        const auto ended = std::chrono::system_clock::now();
        std::ostringstream line;
        line.setf(std::ios::fixed);
        line.precision(1);
        line << "session from " << address_ << " started " << Timestamp(started_) << " ended " << Timestamp(ended)
             << " exit " << exitCode_ << " after " << std::chrono::duration<double>(ended - started_).count() << " s ("
             << endReason_ << ")";
        server_.Log(line.str());
    }

    void Finish() {
        if (finished_) return;
        finished_ = true;
        beast::error_code ignored;
        pty_.close(ignored);
        beast::get_lowest_layer(ws_).socket().close(ignored);
        server_.SessionEnded(shared_from_this());
    }

    Server& server_;
    websocket::stream<beast::tcp_stream> ws_;
    http::request<http::string_body> request_;
    std::string address_;
    asio::posix::stream_descriptor pty_;
    asio::steady_timer idleTimer_, killTimer_, drainTimer_;
    MessageRateLimiter rate_;
    std::vector<char> output_;
    beast::flat_buffer input_;
    std::string exitMessage_;
    std::string endReason_;
    std::chrono::system_clock::time_point started_{};
    pid_t pid_ = -1;
    int exitCode_ = -1;
    bool wsOpen_ = false, closed_ = false, hungUp_ = false, exited_ = false;
    bool programOutputDone_ = false, writingOutput_ = false, finishing_ = false, finished_ = false;
};

// One HTTP connection: the page's files, or the upgrade to a session.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(Server& server, std::shared_ptr<std::set<HttpConnection*>> registry, tcp::socket socket)
        : server_(server), registry_(std::move(registry)), stream_(std::move(socket)) {
        registry_->insert(this);
    }
    // The registry outlives the server: a connection whose handler is
    // dropped with the event loop is still taken out of it.
    ~HttpConnection() { registry_->erase(this); }

    void Start() { Read(); }

    void Close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

private:
    void Read() {
        parser_.emplace();
        const Limits& limits = server_.Options().limits;
        parser_->header_limit(static_cast<std::uint32_t>(limits.headerBytes));
        parser_->body_limit(limits.bodyBytes);
        stream_.expires_after(limits.requestTimeout);
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                self->Close();
                return;
            }
            self->Handle(self->parser_->release());
        });
    }

    void Handle(http::request<http::string_body> request) {
        std::string_view target = request.target();
        target = target.substr(0, target.find('?'));
        const bool get = request.method() == http::verb::get;
        const bool head = request.method() == http::verb::head;
        if (!get && !head) {
            Respond(request, http::status::method_not_allowed, "text/plain; charset=utf-8", "Only GET and HEAD.\n",
                    {{http::field::allow, "GET, HEAD"}});
            return;
        }
        if (target == "/ws") {
            Upgrade(std::move(request));
            return;
        }
        if (target == "/") {
            Respond(request, http::status::ok, "text/html; charset=utf-8", Page(server_.Busy()), {});
            return;
        }
        const Asset* asset = FindAsset(target);
        if (!asset) {
            Respond(request, http::status::not_found, "text/plain; charset=utf-8", "Not found.\n", {});
            return;
        }
        Respond(request, http::status::ok, asset->contentType, asset->body, {});
    }

    void Upgrade(http::request<http::string_body> request) {
        beast::error_code peerError;
        const tcp::endpoint peer = stream_.socket().remote_endpoint(peerError);
        if (peerError) {
            Close();
            return;
        }
        const std::string address = ClientAddress(peer.address().to_string(), request["X-Forwarded-For"],
                                                  server_.Options().trustProxy);
        auto refuse = [&](http::status status, std::string_view body, std::string_view why,
                          std::vector<std::pair<http::field, std::string>> extra = {}) {
            server_.Log("refused " + address + ": " + std::to_string(static_cast<int>(status)) + " " + std::string(why));
            request.keep_alive(false);
            Respond(request, status, "text/plain; charset=utf-8", body, std::move(extra));
        };
        if (!websocket::is_upgrade(request)) {
            refuse(http::status::upgrade_required, "This address takes a WebSocket connection.\n", "no upgrade",
                   {{http::field::upgrade, "websocket"}, {http::field::connection, "Upgrade"}});
            return;
        }
        if (request[http::field::sec_websocket_version] != "13") {
            refuse(http::status::upgrade_required, "WebSocket version 13 only.\n", "wrong WebSocket version",
                   {{http::field::sec_websocket_version, "13"}});
            return;
        }
        if (!WebSocketKeyValid(request[http::field::sec_websocket_key])) {
            refuse(http::status::bad_request, "Bad WebSocket key.\n", "bad WebSocket key");
            return;
        }
        if (!OriginAllowed(request[http::field::origin], request[http::field::host], server_.Options().origin)) {
            refuse(http::status::forbidden, "Origin not allowed.\n", "origin not allowed");
            return;
        }
        if (server_.ShuttingDown() || server_.Busy()) {
            refuse(http::status::service_unavailable, "Busy: every session is taken; try again later.\n", "busy");
            return;
        }
        if (!server_.AllowStart(address)) {
            refuse(http::status::too_many_requests, "Too many new sessions from this address; try again later.\n",
                   "too many sessions from this address",
                   {{http::field::retry_after, std::to_string(server_.Options().limits.startWindow.count())}});
            return;
        }
        stream_.expires_never();
        auto session = std::make_shared<Session>(server_, std::move(stream_), std::move(request), address);
        server_.AddSession(session);
        session->Start();
    }

    void Respond(const http::request<http::string_body>& request, http::status status, std::string_view type,
                 std::string_view body, std::vector<std::pair<http::field, std::string>> extra) {
        auto response = std::make_shared<http::response<http::string_body>>(status, request.version());
        response->set(http::field::server, kServerName);
        response->set(http::field::content_type, type);
        response->set(http::field::cache_control, "no-cache");
        response->set("X-Content-Type-Options", "nosniff");
        response->set("Content-Security-Policy", "frame-ancestors 'none'");
        response->set("Referrer-Policy", "no-referrer");
        for (auto& [field, value] : extra) response->set(field, value);
        response->keep_alive(request.keep_alive());
        if (request.method() == http::verb::head) {
            response->content_length(body.size());
        } else {
            response->body() = std::string(body);
            response->prepare_payload();
        }
        stream_.expires_after(server_.Options().limits.requestTimeout);
        http::async_write(stream_, *response,
                          [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
                              if (ec || response->need_eof()) {
                                  self->Close();
                                  return;
                              }
                              self->Read();
                          });
    }

    Server& server_;
    std::shared_ptr<std::set<HttpConnection*>> registry_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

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

void Server::SessionEnded(const std::shared_ptr<Session>& session) {
    sessions_.erase(session);
    StopWhenDone();
}

void Server::Log(const std::string& line) { log_ << "zorweb: " << line << std::endl; }

void Server::Shutdown() {
    if (shuttingDown_) return;
    shuttingDown_ = true;
    Log("stopping: hanging up " + std::to_string(sessions_.size()) + " session(s)");
    beast::error_code ignored;
    acceptor_.close(ignored);
    acceptPause_.cancel();
    for (HttpConnection* connection : std::set<HttpConnection*>(*connections_)) connection->Close();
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
