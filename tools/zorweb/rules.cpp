/*
 * Turns text from headers, options and peers into one spelling and judges it, then keeps the
 * counts and times behind the limits. Hosts and addresses pass through ParseAddress and
 * CanonicalHost, so that later checks can compare plain strings or raw bytes. The limiters read no
 * clock: the caller hands in `now`, and old records are dropped when a method next runs.
 * ConnectionLimiter ties an entry map, a count per key and a list in waiting order together, and
 * its methods must change them in step.
 */
#include "rules.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "http_text.h"
#include "runtime/text.h"

namespace zor::web {
namespace {

// The longest text taken for an address: an IPv6 address with its brackets
// is at most 47 characters.
constexpr std::size_t kLongestAddress = 64;

namespace ip = boost::asio::ip;

// An IP address, an IPv4 one written as IPv6 (::ffff:a.b.c.d) taken as IPv4.
std::optional<ip::address> ParseAddress(std::string_view text) {
    boost::system::error_code ec;
    const ip::address address = ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return ip::make_address_v4(ip::v4_mapped, address.to_v6());
    return address;
}

// The longest DNS name.
constexpr std::size_t kLongestName = 253;

// A host as the known names are written: an IP address in its usual form
// (IPv6 in brackets), a name in lower case; nothing for what is neither.
// `host` has no port; an IPv6 address comes in brackets, or bare when
// `bareV6` (as --listen keeps it).
std::optional<std::string> CanonicalHost(std::string_view host, bool bareV6) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        const auto address = ParseAddress(host.substr(1, host.size() - 2));
        if (!address || !address->is_v6()) return std::nullopt;
        // Printing the parsed address settles the spelling: [0:0:0:0:0:0:0:1] becomes [::1], the
        // form KnownHostNames lists.
        return "[" + address->to_string() + "]";
    }
    if (const auto address = ParseAddress(host)) {
        if (address->is_v4()) return address->to_string();
        if (bareV6) return "[" + address->to_string() + "]";
        return std::nullopt;
    }
    if (host.empty() || host.size() > kLongestName) return std::nullopt;
    const bool nameCharacters = std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
    });
    if (!nameCharacters) return std::nullopt;
    return LowerCase(host);
}

// The host of a Host header, without its port; nothing when the port is not
// a number from 1 to 65535 or a bare IPv6 address stands there.
std::optional<std::string_view> HostWithoutPort(std::string_view host) {
    std::size_t end = host.size();
    if (host.starts_with('[')) {
        end = host.find(']');
        if (end == std::string_view::npos) return std::nullopt;
        // The closing bracket stays in the result, since CanonicalHost knows an IPv6 host by its
        // brackets: [::1]:80 gives [::1].
        ++end;
        if (end < host.size() && host[end] != ':') return std::nullopt;
    } else {
        end = host.find(':');
        if (end == std::string_view::npos) end = host.size();
        else if (host.find(':', end + 1) != std::string_view::npos) return std::nullopt;
    }
    if (end < host.size()) {
        const std::string_view port = host.substr(end + 1);
        unsigned number = 0;
        const auto [stop, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
        // Five digits at most, and from_chars must consume them all: 80x, 000080 and the empty
        // port of `host:` are refused.
        if (port.empty() || port.size() > 5 || ec != std::errc() || stop != port.data() + port.size() ||
            number == 0 || number > 65535)
            return std::nullopt;
    }
    return host.substr(0, end);
}

}  // namespace

std::string NormalizeOrigin(std::string_view url) {
    std::string origin = LowerCase(Trimmed(url));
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
    // Without this an unusable Origin and an unusable Host would both normalise to empty text and
    // compare equal below.
    if (given.empty()) return false;
    if (!configured.empty() && given == configured) return true;
    host = Trimmed(host);
    if (host.empty()) return false;
    return given == NormalizeOrigin("http://" + std::string(host));
}

std::vector<std::string> KnownHostNames(std::string_view listenHost, std::string_view origin) {
    std::vector<std::string> names = {"localhost", "127.0.0.1", "[::1]"};
    auto add = [&](std::optional<std::string> name) {
        if (name && std::find(names.begin(), names.end(), *name) == names.end()) names.push_back(std::move(*name));
    };
    add(CanonicalHost(listenHost, true));
    if (const auto host = OriginHost(origin)) add(CanonicalHost(*host, false));
    return names;
}

std::optional<std::string_view> OriginHost(std::string_view origin) {
    const std::size_t hostStart = origin.find("//");
    if (hostStart == std::string_view::npos) return std::nullopt;
    return HostWithoutPort(origin.substr(hostStart + 2));
}

HostVerdict CheckHost(std::string_view host, const std::vector<std::string>& knownNames) {
    host = Trimmed(host);
    const auto withoutPort = HostWithoutPort(host);
    if (!withoutPort) return HostVerdict::Malformed;
    const auto name = CanonicalHost(*withoutPort, false);
    if (!name) return HostVerdict::Malformed;
    return std::find(knownNames.begin(), knownNames.end(), *name) != knownNames.end() ? HostVerdict::Known
                                                                                        : HostVerdict::Unknown;
}

bool IsLoopbackHost(std::string_view host) {
    if (LowerCase(host) == "localhost") return true;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const auto address = ParseAddress(host);
    return address && address->is_loopback();
}

TrustedProxies TrustedProxies::Loopback() { return *Parse("127.0.0.0/8,::1"); }

// Reads one entry per turn and gives up on the first bad one, so no partial list is returned. An
// empty list or a trailing comma leaves an empty entry, which is no address and fails the whole
// list.
std::optional<TrustedProxies> TrustedProxies::Parse(std::string_view list) {
    TrustedProxies proxies;
    while (true) {
        const std::size_t comma = list.find(',');
        std::string_view entry = Trimmed(list.substr(0, comma));
        const std::size_t slash = entry.find('/');
        const auto address = ParseAddress(entry.substr(0, slash));
        if (!address) return std::nullopt;
        Network network;
        network.v6 = address->is_v6();
        const int most = network.v6 ? 128 : 32;
        network.bits = most;
        if (slash != std::string_view::npos) {
            const std::string_view bits = entry.substr(slash + 1);
            const auto [end, ec] = std::from_chars(bits.data(), bits.data() + bits.size(), network.bits);
            if (bits.empty() || ec != std::errc() || end != bits.data() + bits.size() || network.bits < 0 ||
                network.bits > most)
                return std::nullopt;
        }
        if (network.v6) {
            const auto bytes = address->to_v6().to_bytes();
            std::copy(bytes.begin(), bytes.end(), network.bytes.begin());
        } else {
            const auto bytes = address->to_v4().to_bytes();
            std::copy(bytes.begin(), bytes.end(), network.bytes.begin());
        }
        proxies.networks_.push_back(network);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return proxies;
}

bool TrustedProxies::Contains(std::string_view text) const {
    const auto address = ParseAddress(text);
    if (!address) return false;
    std::array<unsigned char, 16> bytes{};
    if (address->is_v6()) {
        const auto v6 = address->to_v6().to_bytes();
        std::copy(v6.begin(), v6.end(), bytes.begin());
    } else {
        const auto v4 = address->to_v4().to_bytes();
        std::copy(v4.begin(), v4.end(), bytes.begin());
    }
    return std::any_of(networks_.begin(), networks_.end(), [&](const Network& network) {
        if (network.v6 != address->is_v6()) return false;
        for (int bit = 0; bit < network.bits; ++bit) {
            const int byte = bit / 8, mask = 0x80 >> (bit % 8);
            if ((bytes[static_cast<std::size_t>(byte)] & mask) != (network.bytes[static_cast<std::size_t>(byte)] & mask))
                return false;
        }
        return true;
    });
}

std::string ClientAddress(std::string_view peer, std::string_view forwardedFor, const TrustedProxies& proxies) {
    const auto peerAddress = ParseAddress(peer);
    if (proxies.Contains(peer)) {
        const std::size_t comma = forwardedFor.rfind(',');
        std::string_view last = Trimmed(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1));
        if (last.size() >= 2 && last.front() == '[' && last.back() == ']') last = last.substr(1, last.size() - 2);
        // An address goes to the log: what is not one is kept out of it.
        if (last.size() <= kLongestAddress) {
            if (const auto forwarded = ParseAddress(last)) return forwarded->to_string();
        }
    }
    return peerAddress ? peerAddress->to_string() : std::string(peer);
}

std::string AddressKey(std::string_view text) {
    const auto address = ParseAddress(text);
    if (!address) return std::string(text);
    // Loopback is returned before the cut: ::1 has only zeros in its upper half and would
    // otherwise become ::/64.
    if (address->is_v4() || address->is_loopback()) return address->to_string();
    auto bytes = address->to_v6().to_bytes();
    // Clears the lower 64 bits: 2001:db8:1:2:3:4:5:6 gives 2001:db8:1:2::/64, one key for the
    // whole network.
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return ip::address_v6(bytes).to_string() + "/64";
}

bool WebSocketKeyValid(std::string_view key) {
    key = Trimmed(key);
    // 16 bytes are 128 bits, which take 22 characters of 6 bits, and two = fill the last group of
    // four. The length test also makes end() - 2 below valid.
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
    // A refused attempt is not recorded, so trying again does not lengthen the wait: the next
    // place opens when the oldest start leaves the window.
    if (static_cast<int>(starts.size()) >= perWindow_) return false;
    starts.push_back(now);
    return true;
}

void ByteBudget::Refill(Clock::time_point now) {
    if (now <= last_) return;
    // Tokens may be negative after Take. At 1000 a second, a debt of 500 stands at 1500 after two
    // seconds, or at `burst_` if that is lower.
    tokens_ = std::min(burst_, tokens_ + std::chrono::duration<double>(now - last_).count() * perSecond_);
    last_ = now;
}

std::size_t ByteBudget::Available(Clock::time_point now) {
    Refill(now);
    return tokens_ < 1 ? 0 : static_cast<std::size_t>(tokens_);
}

Clock::duration ByteBudget::Take(std::size_t bytes, Clock::time_point now) {
    Refill(now);
    tokens_ -= static_cast<double>(bytes);
    if (tokens_ >= 0) return Clock::duration::zero();
    // A debt of 500 at 1000 a second gives half a second. Rounding up keeps a caller that waits
    // exactly this long from waking while still in debt.
    return std::chrono::ceil<Clock::duration>(std::chrono::duration<double>(-tokens_ / perSecond_));
}

void PasswordGuard::Forget(Clock::time_point now) {
    while (!refusals_.empty() && now - refusals_.front() >= window_) refusals_.pop_front();
}

bool PasswordGuard::On(Clock::time_point now) {
    // Quiet for a window past the longest wait: sessions that started
    // meanwhile without a refusal do not keep it on.
    if (on_ && now - lastRefusal_ >= longestWait_ + window_) {
        on_ = false;
        wait_ = Clock::duration::zero();
    }
    return on_;
}

int PasswordGuard::Recent(Clock::time_point now) {
    Forget(now);
    return static_cast<int>(refusals_.size());
}

bool PasswordGuard::Refused(Clock::time_point now) {
    // Called for its effect: a guard quiet long enough must go off before `lastRefusal_` is
    // renewed, or this refusal would double an old wait.
    On(now);
    Forget(now);
    refusals_.push_back(now);
    // Only whether the budget is spent matters: no more are kept.
    if (static_cast<int>(refusals_.size()) > perWindow_) refusals_.pop_front();
    lastRefusal_ = now;
    if (!on_) {
        // With `perWindow_` 5 the fifth refusal within the window turns the guard on and returns
        // true; later ones return false while it stays on.
        if (static_cast<int>(refusals_.size()) < perWindow_) return false;
        on_ = true;
        wait_ = firstWait_;
        nextStart_ = now + wait_;
        return true;
    }
    // From 10 s with a longest wait of 60 s: 20, 40, 60, 60. The maximum below keeps a start
    // already set further off from moving nearer.
    wait_ = std::min(wait_ * 2, longestWait_);
    nextStart_ = std::max(nextStart_, now + wait_);
    return false;
}

Clock::duration PasswordGuard::Admit(Clock::time_point now) {
    if (!On(now)) return Clock::duration::zero();
    if (now < nextStart_) return nextStart_ - now;
    // Only a start that is let through moves the next one: with a wait of 30 s and `nextStart_` at
    // 100, a call at 90 gets 10 and changes nothing, one at 105 gets zero and sets 135.
    nextStart_ = now + wait_;
    return Clock::duration::zero();
}

std::size_t ConnectionLimiter::HeldBy(const std::string& key) const {
    const auto found = perKey_.find(key);
    return found == perKey_.end() ? 0 : found->second;
}

std::optional<ConnectionLimiter::Id> ConnectionLimiter::Oldest(const std::string* key) const {
    for (const Id id : unfinished_)
        if (!key || entries_.at(id).key == *key) return id;
    return std::nullopt;
}

ConnectionLimiter::Admission ConnectionLimiter::Admit(Id id, const std::string& key, bool capped) {
    Admission admission;
    std::optional<Id> victim;
    // The address limit comes first: its victim frees a place in the total too, so one removal is
    // enough for both.
    if (capped && HeldBy(key) >= perAddress_) {
        admission.why = Admission::Why::Address;
        victim = Oldest(&key);
    } else if (entries_.size() >= total_) {
        admission.why = Admission::Why::Total;
        victim = Oldest(nullptr);
    }
    if (admission.why != Admission::Why::None) {
        if (!victim) return admission;
        admission.dropped = victim;
        admission.droppedKey = entries_.at(*victim).key;
        Remove(*victim);
    }
    // The list's end marks an entry that is not waiting; Waiting reads that mark, so it must be
    // set first. `id` must be new, or the old entry's list node would be left behind.
    entries_[id] = Entry{key, capped, unfinished_.end()};
    if (capped) ++perKey_[key];
    Waiting(id);
    admission.admitted = true;
    return admission;
}

void ConnectionLimiter::Waiting(Id id) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) return;
    if (found->second.waiting != unfinished_.end()) unfinished_.erase(found->second.waiting);
    found->second.waiting = unfinished_.insert(unfinished_.end(), id);
}

void ConnectionLimiter::Working(Id id) {
    const auto found = entries_.find(id);
    if (found == entries_.end() || found->second.waiting == unfinished_.end()) return;
    unfinished_.erase(found->second.waiting);
    found->second.waiting = unfinished_.end();
}

void ConnectionLimiter::Remove(Id id) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) return;
    if (found->second.waiting != unfinished_.end()) unfinished_.erase(found->second.waiting);
    // Only capped entries were counted in Admit, so only they are taken off. Dropping a zero count
    // keeps `perKey_` to addresses with a connection now.
    if (found->second.capped) {
        const auto count = perKey_.find(found->second.key);
        if (count != perKey_.end() && --count->second == 0) perKey_.erase(count);
    }
    entries_.erase(found);
}

}  // namespace zor::web
