/*
 * Runs asynchronous Boost.Asio and Beast operations to their end on the calling thread, so that a
 * test can use them as plain calls with a time limit. One-shot requests go through Converse, which
 * owns the io_context and stream of one connection and chains connect, write and read handlers
 * until one of them sets `done`. A WebSocket session keeps its io_context and stream in Impl
 * instead. Its read loop, started by a successful Connect, queues messages and the final close,
 * but moves on only while some method runs the context. The source address and the compression
 * offer must be set before Connect, which uses both.
 */
#include "support/web_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <deque>
#include <functional>

#include "support/tcp_bytes.h"

namespace zor::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Runs `io` until `done` or the deadline; false on time-out.
bool RunUntil(asio::io_context& io, const std::function<bool()>& done, Clock::time_point deadline) {
    // The condition is tested before the clock, so one already met gives true even when the
    // deadline has passed.
    while (!done()) {
        const auto now = Clock::now();
        if (now >= deadline) return false;
        // An io_context that ran out of work stays stopped, and without restart() every later run
        // would return at once.
        io.restart();
        // One handler at a time, so that `done` is looked at again after each.
        io.run_one_for(deadline - now);
    }
    return true;
}

std::string Lower(std::string_view text) {
    std::string lowered(text);
    // tolower is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// The first header of a name replaces the message's own; one named again
// is a line more.
template <class Message>
void SetHeaders(Message& message, const Headers& headers) {
    // Kept in lower case, as header names are equal whatever their case: with {"Host","a"} and
    // {"host","b"}, the first replaces the default Host and the second adds another line.
    std::vector<std::string> named;
    for (const auto& [name, value] : headers) {
        const std::string lower = Lower(name);
        if (std::find(named.begin(), named.end(), lower) == named.end()) {
            message.set(name, value);
            named.push_back(lower);
        } else {
            message.insert(name, value);
        }
    }
}

// Opens the socket bound to `source`, for a connection from that address.
void BindSource(tcp::socket& socket, const std::string& source) {
    // The socket stays unopened here; async_connect then opens it for the family of its endpoint.
    if (source.empty()) return;
    const auto address = asio::ip::make_address(source);
    // bind() needs an open socket of the address's own family. Port 0 leaves the choice of port to
    // the system.
    socket.open(address.is_v6() ? tcp::v6() : tcp::v4());
    socket.bind(tcp::endpoint(address, 0));
}

// Connects to host:port (from `source` when one is given), has `write` send
// what it sends (it calls the handler it is given as asio's writes do), then
// hands the stream to `read`, which sets `done` once it has what it came
// for; all within `timeout`.
template <class Write, class Read>
void Converse(const std::string& host, unsigned short port, std::chrono::milliseconds timeout,
              const std::string& source, Write write, Read read) {
    // Declared before the stream, so it is destroyed after it. Handlers still waiting when time
    // runs out are destroyed with it and never called, so their references to the locals here are
    // not used.
    asio::io_context io;
    beast::tcp_stream stream(io);
    BindSource(stream.socket(), source);
    const auto deadline = Clock::now() + timeout;
    // Beast applies this to the connect, the writes and the reads made through the stream: one
    // still pending then completes with a timeout error.
    stream.expires_at(deadline);
    bool done = false;
    // make_address takes numeric addresses only and throws on a name such as "localhost"; nothing
    // here resolves names.
    stream.async_connect(tcp::endpoint(asio::ip::make_address(host), port), [&](beast::error_code ec) {
        // A failure is not reported; it only ends the wait, and the caller's reply keeps its
        // defaults, such as status 0.
        if (ec) {
            done = true;
            return;
        }
        write(stream, [&](beast::error_code writeError, std::size_t) {
            if (writeError) {
                done = true;
                return;
            }
            read(stream, done);
        });
    });
    // The extra 100 ms let the stream's own timeout reach its handler before the loop gives up.
    RunUntil(io, [&] { return done; }, deadline + std::chrono::milliseconds(100));
}

// Sends `request` with the Host header and `headers`, then reads as
// Converse does.
template <class Request, class Read>
void Exchange(const std::string& host, unsigned short port, Request& request, const Headers& headers,
              std::chrono::milliseconds timeout, const std::string& source, Read read) {
    // Set before the caller's headers, so that a Host among them takes the place of this one.
    request.set(http::field::host, host + ":" + std::to_string(port));
    SetHeaders(request, headers);
    // The write refers to `request` without copying it; that holds because Converse returns only
    // after the last handler it will run.
    Converse(
        host, port, timeout, source,
        [&](beast::tcp_stream& stream, auto written) { http::async_write(stream, request, std::move(written)); },
        read);
}

template <class Fields>
void CopyFields(const Fields& fields, std::map<std::string, std::string>& into) {
    // A name that comes more than once keeps its last value, since each assignment overwrites the
    // one before.
    for (const auto& field : fields) into[Lower(field.name_string())] = std::string(field.value());
}

}  // namespace

// Builds the header by hand, so any opcode and FIN combination can be made. A final text frame
// (opcode 1) of 5 bytes starts 0x81 0x85, then four mask bytes, then the payload.
std::string ClientFrame(int opcode, bool fin, std::string_view payload) {
    std::string frame;
    frame.push_back(static_cast<char>((fin ? 0x80 : 0) | (opcode & 0x0f)));
    if (payload.size() < 126) {
        // The high bit says that a mask follows; the low seven bits hold the length.
        frame.push_back(static_cast<char>(0x80 | payload.size()));
    } else {
        // 126 announces a length in two bytes, high byte first: 300 goes as 0x01 0x2c. This form
        // reaches to 65535 bytes.
        frame.push_back(static_cast<char>(0x80 | 126));
        frame.push_back(static_cast<char>((payload.size() >> 8) & 0xff));
        frame.push_back(static_cast<char>(payload.size() & 0xff));
    }
    frame.append(4, '\0');  // the mask: zero, so the payload goes as it is
    frame.append(payload);
    return frame;
}

std::string RawHttp(const std::string& host, unsigned short port, std::string_view request,
                    std::chrono::milliseconds timeout) {
    std::string answer;
    std::array<char, 4096> buffer{};
    const auto send = [&](beast::tcp_stream& stream, auto written) {
        asio::async_write(stream, asio::buffer(request.data(), request.size()), std::move(written));
    };
    // Everything until the server closes; the stream and `done` are
    // Converse's, which outlive the reads.
    std::function<void(beast::tcp_stream&, bool&)> readMore = [&](beast::tcp_stream& stream, bool& done) {
        stream.async_read_some(asio::buffer(buffer), [&](beast::error_code ec, std::size_t n) {
            // Appended before the error is looked at, so bytes that arrive with one are kept.
            answer.append(buffer.data(), n);
            // The server's close arrives as an error too (end of file), so it is the normal end. A
            // timeout ends the loop in the same way, with what was read so far as the answer.
            if (ec) {
                done = true;
                return;
            }
            readMore(stream, done);
        });
    };
    Converse(host, port, timeout, "", send, readMore);
    return answer;
}

HttpReply HttpRequest(const std::string& host, unsigned short port, const std::string& method,
                      const std::string& target, const Headers& headers, std::chrono::milliseconds timeout,
                      const std::string& source) {
    HttpReply reply;
    http::request<http::string_body> request(http::string_to_verb(method), target, 11);
    // Asks the server to close after its answer, unless `headers` has a Connection of its own,
    // which is applied later.
    request.keep_alive(false);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // A body over 16 MiB makes the read fail, and the reply then keeps status 0.
    parser.body_limit(16 * 1024 * 1024);
    // The answer to HEAD may state a Content-Length without sending a body; the parser would
    // otherwise wait for those bytes.
    if (method == "HEAD") parser.skip(true);
    Exchange(host, port, request, headers, timeout, source, [&](beast::tcp_stream& stream, bool& done) {
        http::async_read(stream, buffer, parser, [&](beast::error_code readError, std::size_t) {
            done = true;
            if (readError) return;
            const auto& response = parser.get();
            reply.status = static_cast<int>(response.result_int());
            CopyFields(response, reply.headers);
            reply.body = response.body();
            // Asked here, while the socket is still open; Converse closes it on return.
            reply.wireBytes = TcpBytesReceived(stream.socket().native_handle());
        });
    });
    return reply;
}

UpgradeReply RawUpgrade(const std::string& host, unsigned short port, const Headers& headers,
                        std::chrono::milliseconds timeout) {
    UpgradeReply reply;
    // Holds no upgrade fields of its own: those have to come in `headers`, which lets a test leave
    // out or alter any of them.
    http::request<http::empty_body> request(http::verb::get, "/ws", 11);
    beast::flat_buffer buffer;
    http::response_parser<http::empty_body> parser;
    Exchange(host, port, request, headers, timeout, "", [&](beast::tcp_stream& stream, bool& done) {
        // Only the header is read, as the bytes after a 101 are WebSocket frames and not an HTTP
        // body.
        http::async_read_header(stream, buffer, parser, [&](beast::error_code readError, std::size_t) {
            if (readError) {
                done = true;
                return;
            }
            reply.status = static_cast<int>(parser.get().result_int());
            CopyFields(parser.get(), reply.headers);
            // What follows the header is the first frame.
            const auto firstByte = [&] {
                done = true;
                // Through unsigned char, so that a byte such as 0xc1 does not turn negative and
                // 0xff is not taken for the -1 that means none.
                if (buffer.size() > 0)
                    reply.firstFrameByte = static_cast<unsigned char>(*static_cast<const char*>(buffer.data().data()));
            };
            // The header read may already have taken in bytes past the header, and those come
            // first. A refusal has no frame to wait for.
            if (buffer.size() > 0 || reply.status != 101) return firstByte();
            stream.async_read_some(buffer.prepare(64), [&](beast::error_code frameError, std::size_t n) {
                if (!frameError) buffer.commit(n);
                firstByte();
            });
        });
    });
    return reply;
}

// State of one session, on the heap so that handlers can hold pointers to it. `io` comes first
// because `ws` is built on it and must be destroyed before it.
struct WebClient::Impl {
    asio::io_context io;
    websocket::stream<beast::tcp_stream> ws{io};
    beast::flat_buffer buffer;
    std::deque<WebFrame> frames;
    std::vector<std::string> pongs;
    std::string refusal;
    std::string source;
    bool open = false;
    // Set when the read loop stops, after which no frame is added. Sending needs `open` set and
    // this one clear.
    bool ended = false;
    bool compressed = false;

    // Keeps one read pending by starting the next from the handler of the last. The pending read
    // is also what lets Beast answer pings and report pongs.
    void ReadLoop() {
        ws.async_read(buffer, [this](beast::error_code ec, std::size_t) {
            if (ec) {
                WebFrame closed;
                closed.kind = WebFrame::Kind::Closed;
                // Without a close frame from the server, as when the connection just drops,
                // Beast's reason is `none` and 1006 takes its place.
                closed.closeCode = ws.reason().code != websocket::close_code::none ? ws.reason().code : 1006;
                frames.push_back(closed);
                ended = true;
                return;
            }
            WebFrame frame;
            frame.kind = ws.got_text() ? WebFrame::Kind::Text : WebFrame::Kind::Binary;
            frame.data = beast::buffers_to_string(buffer.data());
            // async_read appends to the buffer, so without this the next message would begin with
            // the bytes of this one.
            buffer.consume(buffer.size());
            frames.push_back(std::move(frame));
            ReadLoop();
        });
    }

    // While it waits for the write, the read loop's handlers run too, so messages that arrive
    // meanwhile are queued for Read. False stands for no session, a failed write and a timeout
    // alike.
    bool Send(std::string_view bytes, bool text, std::chrono::milliseconds timeout) {
        if (!open || ended) return false;
        bool done = false, ok = false;
        // Chooses the opcode of the message written next, text or binary.
        ws.text(text);
        ws.async_write(asio::buffer(bytes.data(), bytes.size()), [&](beast::error_code ec, std::size_t) {
            done = true;
            ok = !ec;
        });
        return RunUntil(io, [&] { return done; }, Clock::now() + timeout) && ok;
    }
};

WebClient::WebClient() : impl_(std::make_unique<Impl>()) {
    // Pings and closes come here as well and are passed over. The raw pointer stays good because
    // Impl never moves and owns the stream that holds this callback.
    impl_->ws.control_callback([impl = impl_.get()](websocket::frame_type kind, beast::string_view payload) {
        if (kind == websocket::frame_type::pong) impl->pongs.emplace_back(payload);
    });
}

void WebClient::BindTo(const std::string& source) { impl_->source = source; }

WebClient::~WebClient() { Drop(); }

int WebClient::Connect(const std::string& host, unsigned short port, const Headers& headers,
                       std::chrono::milliseconds timeout) {
    Impl& impl = *impl_;
    const auto deadline = Clock::now() + timeout;
    const std::string hostPort = host + ":" + std::to_string(port);
    bool hasOrigin = false;
    for (const auto& header : headers) hasOrigin = hasOrigin || Lower(header.first) == "origin";
    Headers all = headers;
    if (!hasOrigin) all.emplace_back("Origin", "http://" + hostPort);
    // The stream stores the decorator, so it takes its own copy of `all`.
    impl.ws.set_option(websocket::stream_base::decorator([all](websocket::request_type& request) {
        SetHeaders(request, all);
    }));
    BindSource(beast::get_lowest_layer(impl.ws).socket(), impl.source);
    // A message over 1 MiB fails the read, which ends the session with a Closed frame.
    impl.ws.read_message_max(1 << 20);
    websocket::response_type response;
    bool done = false;
    beast::error_code result;
    // One deadline for both the connect and the handshake.
    beast::get_lowest_layer(impl.ws).expires_at(deadline);
    beast::get_lowest_layer(impl.ws).async_connect(
        tcp::endpoint(asio::ip::make_address(host), port), [&](beast::error_code ec) {
            if (ec) {
                result = ec;
                done = true;
                return;
            }
            impl.ws.async_handshake(response, hostPort, "/ws", [&](beast::error_code handshakeError) {
                result = handshakeError;
                done = true;
            });
        });
    if (!RunUntil(impl.io, [&] { return done; }, deadline + std::chrono::milliseconds(100))) return 0;
    if (result) {
        // A response never read is still the default 200 with no fields.
        if (response.begin() == response.end()) return 0;
        impl.refusal = response.body();
        return static_cast<int>(response.result_int());
    }
    // The deadline above would otherwise cut off the session's later reads and writes.
    beast::get_lowest_layer(impl.ws).expires_never();
    impl.open = true;
    // An absent field reads as an empty string, so no extension gives false.
    impl.compressed = response[http::field::sec_websocket_extensions].find("permessage-deflate") != std::string::npos;
    impl.ReadLoop();
    return 101;
}

const std::string& WebClient::RefusalBody() const { return impl_->refusal; }

void WebClient::OfferCompression() {
    websocket::permessage_deflate deflate;
    // Off in a new permessage_deflate, so setting the option without it would offer nothing.
    deflate.client_enable = true;
    impl_->ws.set_option(deflate);
}

bool WebClient::Compressed() const { return impl_->compressed; }

std::uint64_t WebClient::BytesReceived() const {
    return TcpBytesReceived(beast::get_lowest_layer(impl_->ws).socket().native_handle());
}

bool WebClient::SendText(std::string_view text, std::chrono::milliseconds timeout) {
    return impl_->Send(text, true, timeout);
}

bool WebClient::SendBinary(std::string_view bytes, std::chrono::milliseconds timeout) {
    return impl_->Send(bytes, false, timeout);
}

// Writes to the socket beneath the WebSocket layer, which neither frames nor masks these bytes;
// ClientFrame makes suitable ones.
bool WebClient::SendRaw(std::string_view bytes, std::chrono::milliseconds timeout) {
    Impl& impl = *impl_;
    if (!impl.open || impl.ended) return false;
    bool done = false, ok = false;
    asio::async_write(beast::get_lowest_layer(impl.ws).socket(), asio::buffer(bytes.data(), bytes.size()),
                      [&](beast::error_code ec, std::size_t) {
                          done = true;
                          ok = !ec;
                      });
    return RunUntil(impl.io, [&] { return done; }, Clock::now() + timeout) && ok;
}

std::vector<std::string> WebClient::Pongs(std::chrono::milliseconds wait) {
    Impl& impl = *impl_;
    // The condition is never true, so an open session is read for the whole of `wait`, however
    // soon a pong comes. The list is not emptied: a later call returns the earlier pongs again.
    if (impl.open) RunUntil(impl.io, [] { return false; }, Clock::now() + wait);
    return impl.pongs;
}

WebFrame WebClient::Read(std::chrono::milliseconds timeout) {
    Impl& impl = *impl_;
    if (!impl.open) return {WebFrame::Kind::Closed, {}, 1006};
    RunUntil(impl.io, [&] { return !impl.frames.empty(); }, Clock::now() + timeout);
    // A default WebFrame has the kind Timeout.
    if (impl.frames.empty()) return {};
    WebFrame frame = std::move(impl.frames.front());
    // Closed stays in the queue when it is the last entry, so each later Read gives it again. With
    // Text and Closed queued, the first Read removes the Text, and the second and third both
    // return Closed.
    if (frame.kind != WebFrame::Kind::Closed || impl.frames.size() > 1) impl.frames.pop_front();
    return frame;
}

void WebClient::Close(std::chrono::milliseconds timeout) {
    Impl& impl = *impl_;
    if (!impl.open || impl.ended) return;
    bool done = false;
    impl.ws.async_close(websocket::close_code::normal, [&](beast::error_code) { done = true; });
    // Waits for the read loop as well as the close itself, so that the Closed frame is queued for
    // Read.
    RunUntil(impl.io, [&] { return done && impl.ended; }, Clock::now() + timeout);
}

// The destructor calls this as well, perhaps on a socket never opened or already closed; the
// error_code overloads keep that from throwing.
void WebClient::Drop() {
    beast::error_code ignored;
    beast::get_lowest_layer(impl_->ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(impl_->ws).socket().close(ignored);
    impl_->open = false;
    // Handlers still pending go with the io_context.
}

}  // namespace zor::testing
