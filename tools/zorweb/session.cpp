#include "session.h"

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <array>
#include <ctime>
#include <optional>
#include <sstream>
#include <system_error>

#include "negotiation.h"
#include "server.h"

namespace zor::web {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

std::string Timestamp(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    gmtime_r(&t, &parts);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text.data();
}

}  // namespace

Session::Session(Server& server, beast::tcp_stream stream, http::request<http::string_body> request,
                 std::string address, Clock::duration passwordWait)
    : server_(server),
      ws_(ReadBudget(server.Options().limits), std::move(stream).release_socket()),
      request_(std::move(request)),
      address_(std::move(address)),
      passwordWait_(passwordWait),
      program_(std::make_shared<PtyProgram>(ws_.get_executor(), server.Options().limits)),
      idleTimer_(ws_.get_executor()),
      rate_(server.Options().limits.messagesPerSecond, Clock::now()),
      keys_(server.Options().limits.keyBytesPerSecond, server.Options().limits.keyBurstBytes, Clock::now()),
      keyPause_(ws_.get_executor()) {}

void Session::Start() {
    const Limits& limits = server_.Options().limits;
    beast::get_lowest_layer(ws_).expires_never();
    // Each frame goes at once, small as it is, not held back for the
    // acknowledgement of the one before (Nagle's algorithm).
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().set_option(asio::ip::tcp::no_delay(true), ignored);
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = limits.handshakeTimeout;
    timeouts.idle_timeout = limits.silenceTimeout;
    timeouts.keep_alive_pings = true;
    ws_.set_option(timeouts);
    // Compression of the program's output when the browser offers it, each
    // message using what the ones before it sent; the browser compresses
    // each of its messages on its own (the password goes that way).
    websocket::permessage_deflate deflate;
    deflate.server_enable = true;
    deflate.server_max_window_bits = limits.deflateWindowBits;
    deflate.client_max_window_bits = BrowserWindowBits(request_[http::field::sec_websocket_extensions], limits);
    deflate.client_no_context_takeover = true;
    deflate.compLevel = limits.deflateLevel;
    deflate.memLevel = limits.deflateMemoryLevel;
    ws_.set_option(deflate);
    ws_.write_buffer_bytes(limits.compressedFrameBytes);
    // The decorator sees the handshake's answer once the extension is agreed.
    ws_.set_option(websocket::stream_base::decorator([this](websocket::response_type& response) {
        response.set(http::field::server, kServerName);
        compressed_ = response.count(http::field::sec_websocket_extensions) > 0;
    }));
    ws_.read_message_max(limits.messageBytes);
    ws_.async_accept(request_, [self = shared_from_this()](beast::error_code ec) { self->Accepted(ec); });
}

void Session::HangUp(std::string_view why) {
    if (endReason_.empty()) endReason_ = why;
    idleTimer_.cancel();
    keyPause_.cancel();
    if (stage_ == Stage::Starting) {
        // No program yet: the handshake under way fails and ends it.
        socket_ = Socket::Closed;
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
        return;
    }
    program_->HangUp();
    MaybeFinish();
}

void Session::KillNow() { program_->Kill(); }

void Session::Exited(int waitStatus) {
    program_->Exited(waitStatus);
    MaybeFinish();
}

void Session::Accepted(beast::error_code ec) {
    if (ec || socket_ == Socket::Closed) {
        server_.LogRefusal(address_, "handshake failed (" + ec.message() + ")");
        Finish();
        return;
    }
    socket_ = Socket::Open;
    started_ = std::chrono::system_clock::now();
    request_ = {};
    if (passwordWait_ > Clock::duration::zero()) {
        TellWait();
        return;
    }
    try {
        program_->Start(server_.Program(), server_.Options().data, server_.Environment(),
                        [server = &server_] { server->PasswordRefused(); });
    } catch (const std::system_error& error) {
        server_.Log(std::string("cannot start the program: ") + error.what());
        socket_ = Socket::Closing;
        ws_.async_close(websocket::close_code::internal_error,
                        [self = shared_from_this()](beast::error_code) { self->Finish(); });
        return;
    }
    stage_ = Stage::Running;
    server_.ProgramStarted(program_->Pid(), shared_from_this());
    ReadProgram();
    ReadBrowser();
    ArmIdleTimer();
}

// Too many passwords were refused of late: the page is told how long to wait
// ({"wait":SECONDS}), and the session closes with "try again later" before
// any program starts.
void Session::TellWait() {
    stage_ = Stage::Ending;
    socket_ = Socket::Closing;
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(passwordWait_).count();
    exitMessage_ = "{\"wait\":" + std::to_string(seconds) + "}";
    ws_.text(true);
    ws_.async_write(asio::buffer(exitMessage_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) {
            self->Finish();
            return;
        }
        self->ws_.async_close(websocket::close_code::try_again_later,
                              [self](beast::error_code) { self->Finish(); });
    });
}

// The program's output goes to the page as it comes, one frame at a time;
// what comes once the page can no longer be told is read and dropped.
void Session::ReadProgram() {
    program_->Read([self = shared_from_this()](std::optional<std::string_view> output) {
        if (!output) {
            self->MaybeFinish();
            return;
        }
        if (self->socket_ != Socket::Open) {
            self->ReadProgram();
            return;
        }
        self->socket_ = Socket::Sending;
        self->ws_.binary(true);
        self->ws_.async_write(asio::buffer(output->data(), output->size()),
                              [self](beast::error_code writeError, std::size_t) {
                                  if (self->socket_ == Socket::Sending) self->socket_ = Socket::Open;
                                  if (writeError) self->BrowserGone("browser left");
                                  self->ReadProgram();
                              });
    });
}

void Session::ReadBrowser() {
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
        const Clock::duration debt = self->keys_.Take(self->input_.size(), Clock::now());
        if (debt <= Clock::duration::zero()) {
            self->GiveKeys();
            return;
        }
        self->keyPause_.expires_after(debt);
        self->keyPause_.async_wait([self](beast::error_code waitError) {
            if (!waitError) self->GiveKeys();
        });
    });
}

void Session::GiveKeys() {
    program_->Write(input_.data(), [self = shared_from_this()] {
        self->input_.clear();
        self->ReadBrowser();
    });
}

void Session::ArmIdleTimer() {
    idleTimer_.expires_after(server_.Options().limits.idleTimeout);
    idleTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec) self->HangUp("idle");
    });
}

// Ends the session for what the browser sent, with the close code that says
// why; the program is hung up.
void Session::Refuse(websocket::close_code code, std::string_view why) {
    endReason_ = why;
    socket_ = Socket::Closing;
    ws_.async_close(code, [self = shared_from_this()](beast::error_code) {
        self->socket_ = Socket::Closed;
        self->WaitForClose();
    });
    HangUp(why);
}

void Session::BrowserGone(std::string_view why) {
    if (socket_ == Socket::Open || socket_ == Socket::Sending) socket_ = Socket::Closed;
    HangUp(why);
}

// Once the program has ended and no frame of its output is on its way, the
// page is told its exit code and the WebSocket closed.
void Session::MaybeFinish() {
    if (stage_ != Stage::Running || !program_->Ended() || socket_ == Socket::Sending) return;
    stage_ = Stage::Ending;
    if (endReason_.empty()) endReason_ = "program ended";
    idleTimer_.cancel();
    if (socket_ != Socket::Open) {
        WaitForClose();
        return;
    }
    socket_ = Socket::Closing;
    exitMessage_ = "{\"exit\":" + std::to_string(program_->ExitCode()) + "}";
    ws_.text(true);
    ws_.async_write(asio::buffer(exitMessage_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) {
            self->socket_ = Socket::Closed;
            self->WaitForClose();
            return;
        }
        self->ws_.async_close(websocket::close_code::normal, [self](beast::error_code) {
            self->socket_ = Socket::Closed;
            self->WaitForClose();
        });
    });
}

// A close already under way (a refusal) completes before the session ends.
void Session::WaitForClose() {
    if (stage_ != Stage::Ending || socket_ != Socket::Closed) return;
    LogEnd();
    Finish();
}

void Session::LogEnd() {
    const auto ended = std::chrono::system_clock::now();
    std::ostringstream line;
    line.setf(std::ios::fixed);
    line.precision(1);
    line << "session from " << address_ << " started " << Timestamp(started_) << " ended " << Timestamp(ended)
         << " exit " << program_->ExitCode() << " after " << std::chrono::duration<double>(ended - started_).count()
         << " s" << (compressed_ ? ", compressed" : "") << " (" << endReason_ << ")";
    server_.Log(line.str());
}

void Session::Finish() {
    if (stage_ == Stage::Ended) return;
    stage_ = Stage::Ended;
    program_->Close();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    server_.SessionEnded(shared_from_this());
}

}  // namespace zor::web
