// One browser's session: a WebSocket that carries the program's output to
// the page and the page's keys to the program, for as long as both last.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/basic_stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/rate_policy.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "pty_program.h"
#include "rules.h"

namespace zor::web {

class Server;

// How a session's connection reads what the browser sends: every byte of
// every frame, data or control, drawn from a budget, so that a browser
// sending more than the limit is read more slowly. Writes are not limited.
class ReadBudget {
public:
    explicit ReadBudget(const Limits& limits)
        : budget_(limits.keyBytesPerSecond, limits.keyBurstBytes, Clock::now()) {}

private:
    friend class boost::beast::rate_policy_access;
    std::size_t available_read_bytes() { return budget_.Available(Clock::now()); }
    std::size_t available_write_bytes() const { return std::numeric_limits<std::size_t>::max(); }
    void transfer_read_bytes(std::size_t n) { budget_.Take(n, Clock::now()); }
    void transfer_write_bytes(std::size_t) {}
    void on_timer() {}

    ByteBudget budget_;
};

using SessionStream =
    boost::beast::basic_stream<boost::asio::ip::tcp, boost::asio::any_io_executor, ReadBudget>;

class Session : public std::enable_shared_from_this<Session> {
public:
    // Takes over a connection whose request is a WebSocket upgrade that
    // every rule let through. With a `passwordWait`, the session only tells
    // the page how long to wait before the next try and closes.
    Session(Server& server, boost::beast::tcp_stream stream,
            boost::beast::http::request<boost::beast::http::string_body> request, std::string address,
            Clock::duration passwordWait);

    const std::string& Address() const { return address_; }

    // Completes the handshake, then starts the program.
    void Start();
    // The browser went away, the session was idle or the server stops: the
    // program is hung up, and the session ends once the program has.
    void HangUp(std::string_view why);
    // SIGKILL for a program that outlived its hang-up.
    void KillNow();
    // The program's exit, as waitpid reported it.
    void Exited(int waitStatus);

private:
    // The session's own life: the handshake, the program running, the
    // page told how it ended, done.
    enum class Stage { Starting, Running, Ending, Ended };
    // The WebSocket: being accepted, open, open with a frame of output on
    // its way (the next waits for it), our close under way, closed.
    enum class Socket { Handshake, Open, Sending, Closing, Closed };

    void Accepted(boost::beast::error_code ec);
    void TellWait();
    void ReadProgram();
    void ReadBrowser();
    void GiveKeys();
    void ArmIdleTimer();
    void Refuse(boost::beast::websocket::close_code code, std::string_view why);
    void BrowserGone(std::string_view why);
    void MaybeFinish();
    void WaitForClose();
    void LogEnd();
    void Finish();

    Server& server_;
    boost::beast::websocket::stream<SessionStream> ws_;
    boost::beast::http::request<boost::beast::http::string_body> request_;
    std::string address_;
    Clock::duration passwordWait_;
    std::shared_ptr<PtyProgram> program_;
    boost::asio::steady_timer idleTimer_;
    MessageRateLimiter rate_;
    // The keys given to the program, after any decoding; over the budget,
    // the next are read only once it has been made up.
    ByteBudget keys_;
    boost::asio::steady_timer keyPause_;
    boost::beast::flat_buffer input_;
    std::string exitMessage_;
    std::string endReason_;
    std::chrono::system_clock::time_point started_{};
    bool compressed_ = false;  // permessage-deflate agreed
    Stage stage_ = Stage::Starting;
    Socket socket_ = Socket::Handshake;
};

}  // namespace zor::web
