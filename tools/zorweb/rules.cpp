#include "rules.h"

#include <algorithm>
#include <cctype>

namespace zor::web {
namespace {

std::string Lower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// The longest text taken for an address: an IPv6 address with its brackets
// is at most 47 characters.
constexpr std::size_t kLongestAddress = 64;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string NormalizeOrigin(std::string_view url) {
    std::string origin = Lower(Trim(url));
    std::string_view defaultPort;
    if (origin.starts_with("http://")) {
        defaultPort = ":80";
    } else if (origin.starts_with("https://")) {
        defaultPort = ":443";
    } else {
        return {};
    }
    if (origin.ends_with('/')) origin.pop_back();
    const std::size_t hostStart = origin.find("//") + 2;
    const std::string_view host = std::string_view(origin).substr(hostStart);
    if (host.empty() || host.find_first_of("/?#@ ") != std::string_view::npos) return {};
    if (host.ends_with(defaultPort)) origin.resize(origin.size() - defaultPort.size());
    return origin;
}

bool OriginAllowed(std::string_view origin, std::string_view host, std::string_view configured) {
    const std::string given = NormalizeOrigin(origin);
    if (given.empty()) return false;
    if (!configured.empty() && given == configured) return true;
    host = Trim(host);
    if (host.empty()) return false;
    return given == NormalizeOrigin("http://" + std::string(host));
}

std::string ClientAddress(std::string_view peer, std::string_view forwardedFor, bool trustProxy) {
    if (trustProxy) {
        const std::size_t comma = forwardedFor.rfind(',');
        const std::string_view last = Trim(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1));
        // An address goes to the log: what could not be one is kept out of it.
        const bool address = last.size() <= kLongestAddress && std::all_of(last.begin(), last.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) || c == '.' || c == ':' || c == '[' || c == ']';
        });
        if (!last.empty() && address) return std::string(last);
    }
    return std::string(peer);
}

bool WebSocketKeyValid(std::string_view key) {
    key = Trim(key);
    if (key.size() != 24 || !key.ends_with("==")) return false;
    return std::all_of(key.begin(), key.end() - 2,
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'; });
}

void StartLimiter::Forget(std::deque<Clock::time_point>& starts, Clock::time_point now) const {
    while (!starts.empty() && now - starts.front() >= window_) starts.pop_front();
}

bool StartLimiter::Allow(const std::string& address, Clock::time_point now) {
    // Once a window, addresses with no start in the last window are
    // forgotten, so memory holds at most two windows of addresses.
    if (now - lastSweep_ >= window_) {
        for (auto it = starts_.begin(); it != starts_.end();) {
            Forget(it->second, now);
            it = it->second.empty() ? starts_.erase(it) : std::next(it);
        }
        lastSweep_ = now;
    }
    auto& starts = starts_[address];
    Forget(starts, now);
    if (static_cast<int>(starts.size()) >= perWindow_) return false;
    starts.push_back(now);
    return true;
}

bool MessageRateLimiter::Allow(Clock::time_point now) {
    const double elapsed = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    tokens_ = std::min(perSecond_, tokens_ + elapsed * perSecond_);
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
}

}  // namespace zor::web
