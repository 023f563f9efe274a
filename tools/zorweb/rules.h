// What a client may do: which origins may open a session, which address a
// request comes from, and how often an address or a session may act.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// The names the server answers to: localhost, 127.0.0.1 and [::1], the
// address it listens on, and the host of the configured origin; IP
// addresses in their usual form, IPv6 ones in brackets, names in lower case.
std::vector<std::string> KnownHostNames(std::string_view listenHost, std::string_view origin);

// The host of an origin (scheme://host[:port]) without its port; nothing
// when it has no "//" or its port is not a number from 1 to 65535.
std::optional<std::string_view> OriginHost(std::string_view origin);

// A Host header: one of the known names (any port), another name, or not
// a host at all (empty, stray characters, a bad port).
enum class HostVerdict { Known, Unknown, Malformed };
HostVerdict CheckHost(std::string_view host, const std::vector<std::string>& knownNames);

// True for an address or name of this machine only: a loopback address or
// localhost.
bool IsLoopbackHost(std::string_view host);

// The peers whose X-Forwarded-For is believed: addresses and networks.
class TrustedProxies {
public:
    TrustedProxies() = default;
    // 127.0.0.0/8 and ::1.
    static TrustedProxies Loopback();
    // "ADDRESS[/BITS],..."; nothing when an entry is not one.
    static std::optional<TrustedProxies> Parse(std::string_view list);
    bool Contains(std::string_view address) const;
    bool Empty() const { return networks_.empty(); }
    bool operator==(const TrustedProxies&) const = default;

private:
    struct Network {
        std::array<unsigned char, 16> bytes{};  // an IPv4 network in the first 4
        bool v6 = false;
        int bits = 0;
        bool operator==(const Network&) const = default;
    };
    std::vector<Network> networks_;
};

// The client's address: the peer's, or from a trusted proxy the last entry
// of X-Forwarded-For (its header lines joined with commas in order), the one
// that proxy added. Always an IP address in its usual form.
std::string ClientAddress(std::string_view peer, std::string_view forwardedFor, const TrustedProxies& proxies);

// What the per-address limits count an address as: an IPv4 address itself,
// an IPv6 one as its /64 (a single client commonly holds a whole one).
std::string AddressKey(std::string_view address);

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

// Bytes a session may pass: a burst of `burst`, then `perSecond`.
class ByteBudget {
public:
    ByteBudget(double perSecond, double burst, Clock::time_point now)
        : perSecond_(perSecond), burst_(burst), tokens_(burst), last_(now) {}
    // How many may pass now.
    std::size_t Available(Clock::time_point now);
    // Takes `bytes`, into debt if need be; how long until the debt is paid
    // (zero when there is none).
    Clock::duration Take(std::size_t bytes, Clock::time_point now);

private:
    void Refill(Clock::time_point now);

    double perSecond_;
    double burst_;
    double tokens_;
    Clock::time_point last_;
};

// Messages from a browser: a burst of `perSecond`, then `perSecond` a
// second sustained; a budget that counts messages.
class MessageRateLimiter {
public:
    MessageRateLimiter(double perSecond, Clock::time_point now) : budget_(perSecond, perSecond, now) {}
    bool Allow(Clock::time_point now) {
        if (budget_.Available(now) == 0) return false;
        budget_.Take(1, now);
        return true;
    }

private:
    ByteBudget budget_;
};

// The passwords the sessions' programs refused, for the whole server, and
// the wait they impose on new sessions: none while fewer than `perWindow`
// came within `window`; then `firstWait` between one start and the next,
// doubled by each further refusal up to `longestWait`, until a window
// longer than `longestWait` passes without one. (A shorter quiet time would
// hand a guesser who keeps to one try a wait the whole budget again.)
class PasswordGuard {
public:
    PasswordGuard(int perWindow, Clock::duration window, Clock::duration firstWait, Clock::duration longestWait)
        : perWindow_(perWindow), window_(window), firstWait_(firstWait), longestWait_(longestWait) {}
    // A refusal; true when it is the one that spends the budget.
    bool Refused(Clock::time_point now);
    // How long a new session must wait; zero: it may start now, and the
    // next one, while the guard is on, waits a whole wait after it.
    Clock::duration Admit(Clock::time_point now);
    // On: new sessions are spaced out; the wait between them.
    bool On(Clock::time_point now);
    Clock::duration Wait() const { return wait_; }
    // Refusals within the last window.
    int Recent(Clock::time_point now);

private:
    void Forget(Clock::time_point now);

    int perWindow_;
    Clock::duration window_, firstWait_, longestWait_;
    std::deque<Clock::time_point> refusals_;
    Clock::time_point lastRefusal_{};
    Clock::time_point nextStart_{};
    Clock::duration wait_{};
    bool on_ = false;
};

// The HTTP connections the server holds, as far as the limits go: how many
// in all and from each address, and which still wait for their request
// (unfinished) in the order they began to wait.
class ConnectionLimiter {
public:
    using Id = std::uint64_t;
    ConnectionLimiter(std::size_t total, std::size_t perAddress) : total_(total), perAddress_(perAddress) {}

    struct Admission {
        bool admitted = false;
        std::optional<Id> dropped;  // an unfinished one whose place it takes
        std::string droppedKey;
        enum class Why { None, Address, Total } why = Why::None;  // the limit it met
    };
    // A new connection from `key`, unfinished; `capped` is false for a
    // trusted proxy, which counts only towards the total. Over a limit it
    // takes the place of the oldest unfinished connection (of its address
    // for the per-address limit), which is forgotten here and is for the
    // caller to close; with none, it is not admitted.
    Admission Admit(Id id, const std::string& key, bool capped);
    // It waits for a request again: unfinished, the newest.
    void Waiting(Id id);
    // Its request has come: it is answered and not dropped.
    void Working(Id id);
    void Remove(Id id);
    std::size_t Held() const { return entries_.size(); }
    std::size_t HeldBy(const std::string& key) const;

private:
    struct Entry {
        std::string key;
        bool capped = true;
        std::list<Id>::iterator waiting;  // into unfinished_, or its end
    };
    std::optional<Id> Oldest(const std::string* key) const;

    std::size_t total_, perAddress_;
    std::unordered_map<Id, Entry> entries_;
    std::unordered_map<std::string, std::size_t> perKey_;
    std::list<Id> unfinished_;
};

}  // namespace zor::web
