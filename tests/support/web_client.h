// A small client of zorweb for tests and benchmarks: plain HTTP requests,
// and a WebSocket session whose frames are read with a time limit. Every
// wait is bounded; nothing here blocks past the timeout it is given.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zor::testing {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpReply {
    int status = 0;  // 0: no answer in time
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::uint64_t wireBytes = 0;  // the answer as the connection carried it, header and body
};

// One request on a new connection, from `source` when one is given (a
// loopback address such as 127.0.0.2). A header named again is sent as a
// second line; the first of a name replaces the default one (Host).
HttpReply HttpRequest(const std::string& host, unsigned short port, const std::string& method,
                      const std::string& target, const Headers& headers = {},
                      std::chrono::milliseconds timeout = std::chrono::seconds(5), const std::string& source = "");

// Sends `request` as it is on a new connection and returns what comes back
// until the server closes it or `timeout` passes.
std::string RawHttp(const std::string& host, unsigned short port, std::string_view request,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5));

// A WebSocket frame as a client sends it, masked (with a zero key).
std::string ClientFrame(int opcode, bool fin, std::string_view payload);

// The answer to a WebSocket upgrade sent by hand, and the first byte of the
// first frame after it (FIN, the three reserved bits, the opcode), or -1 for
// none in time: RSV1 (0x40) marks a compressed message.
struct UpgradeReply {
    int status = 0;  // 0: no answer in time
    std::map<std::string, std::string> headers;  // names in lower case
    int firstFrameByte = -1;
};

// A WebSocket upgrade with `headers` (as Upgrade() in a test makes them), the
// connection closed once the first frame's first byte is read.
UpgradeReply RawUpgrade(const std::string& host, unsigned short port, const Headers& headers,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));

struct WebFrame {
    enum class Kind { Binary, Text, Closed, Timeout } kind = Kind::Timeout;
    std::string data;
    int closeCode = 0;  // for Closed: the code the server sent, 1006 for none
};

class WebClient {
public:
    WebClient();
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // Connects from this address (a loopback one such as 127.0.0.2).
    void BindTo(const std::string& source);
    // Opens a session at ws://host:port/ws with these extra headers (Origin
    // is http://host:port unless one is given; headers as HttpRequest sends
    // them). Returns 101 once open, else the status of the refusal (0 for no
    // answer); the refusal's body is in RefusalBody().
    int Connect(const std::string& host, unsigned short port, const Headers& headers = {},
                std::chrono::milliseconds timeout = std::chrono::seconds(5));
    const std::string& RefusalBody() const;

    // Before Connect: offer permessage-deflate as Beast's client does.
    void OfferCompression();
    // Whether the server agreed to compress the session.
    bool Compressed() const;
    // Bytes received on the connection so far, frames as they came.
    std::uint64_t BytesReceived() const;

    bool SendText(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool SendBinary(std::string_view bytes, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Bytes written to the connection as they are, frames made by hand.
    bool SendRaw(std::string_view bytes, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The payloads of the pongs the server has sent, after reading for
    // `wait` (frames read meanwhile wait for Read).
    std::vector<std::string> Pongs(std::chrono::milliseconds wait);
    // The next frame, Closed once the session has ended, or Timeout.
    WebFrame Read(std::chrono::milliseconds timeout);
    // A normal close from this side, then the server's answer.
    void Close(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The connection cut without a close, as when a browser goes away.
    void Drop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zor::testing
