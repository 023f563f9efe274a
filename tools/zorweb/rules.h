// What a client may do: which origins may open a session, which address a
// request comes from, and how often an address or a session may act.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zor::web {

using Clock = std::chrono::steady_clock;

// An origin as browsers send it: scheme://host[:port] in lower case, no
// default port, no path; empty when `url` is not an http or https URL
// without path, query or user.
std::string NormalizeOrigin(std::string_view url);

// True when a WebSocket upgrade's Origin header is the page's own origin
// (http:// and the request's Host header) or the `configured` one (already
// normalised; empty for none).
bool OriginAllowed(std::string_view origin, std::string_view host, std::string_view configured);

// The client's address: the peer's, or with `trustProxy` the last address
// of X-Forwarded-For, the one the proxy in front of us added.
std::string ClientAddress(std::string_view peer, std::string_view forwardedFor, bool trustProxy);

// True for a Sec-WebSocket-Key header that is 16 bytes in base64.
bool WebSocketKeyValid(std::string_view key);

// At most `perWindow` new sessions from one address in any `window`.
class StartLimiter {
public:
    StartLimiter(int perWindow, Clock::duration window) : perWindow_(perWindow), window_(window) {}
    // Records a start and returns true when the address is under its limit.
    bool Allow(const std::string& address, Clock::time_point now);
    // How many addresses it keeps starts of.
    std::size_t Remembered() const { return starts_.size(); }

private:
    void Forget(std::deque<Clock::time_point>& starts, Clock::time_point now) const;

    int perWindow_;
    Clock::duration window_;
    Clock::time_point lastSweep_{};
    std::unordered_map<std::string, std::deque<Clock::time_point>> starts_;
};

// Messages from a browser: a burst of `perSecond`, then `perSecond` a
// second sustained.
class MessageRateLimiter {
public:
    MessageRateLimiter(double perSecond, Clock::time_point now)
        : perSecond_(perSecond), tokens_(perSecond), last_(now) {}
    bool Allow(Clock::time_point now);

private:
    double perSecond_;
    double tokens_;
    Clock::time_point last_;
};

}  // namespace zor::web
