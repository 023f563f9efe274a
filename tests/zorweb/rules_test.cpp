// What zorweb lets a client do, and its command line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include "options.h"
#include "rules.h"
#include "server.h"
#include "support/cases.h"

namespace zor::web {
namespace {

using namespace std::chrono_literals;

// Without a configured origin, the Origin header must name the same host and port as the Host
// header, under http. With one configured, Host no longer matters and only that origin passes.
// Letter case, a default port (80 for http, 443 for https) and a lone trailing slash make no
// difference, while a path, a user name or a longer host name does.
TEST(ZorwebRules, OriginIsThePagesOwnOrTheConfiguredOne) {
    struct Case {
        const char* origin;
        const char* host;
        const char* configured;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:8487", "127.0.0.1:8487", "", true},
        {"http://LOCALHOST:8487", "localhost:8487", "", true},
        {"http://zor.example.org", "zor.example.org:80", "", true},
        {"http://zor.example.org:80", "zor.example.org", "", true},
        {"http://127.0.0.1:8487", "127.0.0.1:8488", "", false},
        {"https://127.0.0.1:8487", "127.0.0.1:8487", "", false},
        {"http://127.0.0.1:8487/", "127.0.0.1:8487", "", true},
        {"http://127.0.0.1:8487/path", "127.0.0.1:8487", "", false},
        {"http://user@127.0.0.1:8487", "127.0.0.1:8487", "", false},
        {"", "127.0.0.1:8487", "", false},
        {"null", "127.0.0.1:8487", "", false},
        {"http://127.0.0.1:8487", "", "", false},
        {"https://zor.example.org", "127.0.0.1:8487", "https://zor.example.org", true},
        {"https://zor.example.org:443", "127.0.0.1:8487", "https://zor.example.org", true},
        {"http://zor.example.org", "127.0.0.1:8487", "https://zor.example.org", false},
        {"https://zor.example.org.evil.example", "127.0.0.1:8487", "https://zor.example.org", false},
    };
    for (const Case& c : cases) {
        // This table is walked by a plain loop, so the trace is what tells a failing row from its
        // neighbours.
        SCOPED_TRACE(std::string(c.origin) + " for Host " + c.host);
        EXPECT_EQ(OriginAllowed(c.origin, c.host, NormalizeOrigin(c.configured)), c.allowed);
    }
}

// The forwarded header is read only when the peer itself is among the trusted proxies. Its last
// entry is the one the nearest proxy added; those before it may be the client's own words. If the
// last entry is no plain address, as with "unknown", a port behind it or nothing after the comma,
// the answer falls back to the peer and never to an earlier entry.
TEST(ZorwebRules, ClientAddressIsTheLastForwardedEntryFromATrustedProxyOnly) {
    const TrustedProxies none;
    const TrustedProxies loopback = TrustedProxies::Loopback();
    const TrustedProxies lan = *TrustedProxies::Parse("10.0.0.0/8, 2001:db8::5");
    struct Case {
        const char* peer;
        const char* forwardedFor;
        // A pointer to one of the three sets above, which outlive the table; the same header can
        // so be tried with and without trust in its sender.
        const TrustedProxies* proxies;
        const char* client;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", "192.0.2.1", &none, "127.0.0.1"},
        {"127.0.0.1", "192.0.2.1", &loopback, "192.0.2.1"},
        {"127.0.0.1", "198.51.100.7, 192.0.2.1 ", &loopback, "192.0.2.1"},
        {"127.0.0.1", "", &loopback, "127.0.0.1"},
        {"127.0.0.1", "192.0.2.1, ", &loopback, "127.0.0.1"},
        {"::1", "2001:db8::7", &loopback, "2001:db8::7"},
        {"127.0.0.1", "unknown", &loopback, "127.0.0.1"},
        {"127.0.0.1", "192.0.2.1 started 2026", &loopback, "127.0.0.1"},
        {"127.0.0.1", "192.0.2.1:4711", &loopback, "127.0.0.1"},
        // A client's own line first, the proxy's last, joined.
        {"127.0.0.1", "203.0.113.9,192.0.2.1", &loopback, "192.0.2.1"},
        {"127.0.0.9", "203.0.113.9", &loopback, "203.0.113.9"},
        {"10.1.2.3", "192.0.2.1", &lan, "192.0.2.1"},
        {"11.1.2.3", "192.0.2.1", &lan, "11.1.2.3"},
        {"127.0.0.1", "192.0.2.1", &lan, "127.0.0.1"},
        {"2001:db8::5", "192.0.2.1", &lan, "192.0.2.1"},
        {"2001:db8::6", "192.0.2.1", &lan, "2001:db8::6"},
        // IPv4 written as IPv6 is IPv4.
        {"::ffff:127.0.0.1", "192.0.2.1", &loopback, "192.0.2.1"},
        {"::ffff:10.0.0.1", "::ffff:192.0.2.1", &lan, "192.0.2.1"},
        {"127.0.0.1", "[2001:db8::7]", &loopback, "2001:db8::7"},
    };
    // Peer and header together name the row, as many rows share the peer 127.0.0.1.
    zor::testing::ForEachCase(cases, [](const Case& c) { return std::string(c.peer) + " / " + c.forwardedFor; },
                              [](const Case& c) { EXPECT_EQ(ClientAddress(c.peer, c.forwardedFor, *c.proxies), c.client); });
}

TEST(ZorwebRules, TrustedProxiesAreAddressesAndNetworks) {
    struct Case {
        const char* list;
        bool valid;
        std::vector<std::string> inside, outside;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", true, {"127.0.0.1", "::ffff:127.0.0.1"}, {"127.0.0.2", "::1", "10.0.0.1"}},
        {"127.0.0.0/8,::1", true, {"127.0.0.1", "127.255.0.9", "::1"}, {"128.0.0.1", "::2"}},
        {"10.0.0.0/24, 2001:db8::/32", true, {"10.0.0.255", "2001:db8:ffff::1"}, {"10.0.1.0", "2001:db9::1"}},
        {"0.0.0.0/0", true, {"192.0.2.1", "8.8.8.8"}, {"::1"}},
        {"10.0.0.5/33", false, {}, {}},
        {"10.0.0.5/", false, {}, {}},
        {"10.0.0.5/x", false, {}, {}},
        {"localhost", false, {}, {}},
        {"10.0.0.5,", false, {}, {}},
        {"", false, {}, {}},
        {"10.0.0.256", false, {}, {}},
    };
    zor::testing::ForEachCase(cases, &Case::list, [](const Case& c) {
        const auto proxies = TrustedProxies::Parse(c.list);
        // The assertion leaves only this lambda, so a failing row does not keep the next ones from
        // running.
        ASSERT_EQ(proxies.has_value(), c.valid);
        // A refused list has no value to ask, and dereferencing the empty optional below would be
        // undefined.
        if (!proxies) return;
        for (const std::string& address : c.inside) EXPECT_TRUE(proxies->Contains(address)) << address;
        for (const std::string& address : c.outside) EXPECT_FALSE(proxies->Contains(address)) << address;
        // Text that is no address is outside even the network that holds all of IPv4.
        EXPECT_FALSE(proxies->Contains("not an address"));
    });
    // A set made without a list trusts nobody, not even this machine; loopback has to be asked for
    // by Loopback() or by a list.
    EXPECT_TRUE(TrustedProxies().Empty());
    EXPECT_FALSE(TrustedProxies().Contains("127.0.0.1"));
}

// The Host header names the server only as it is known; a page that a
// foreign name was made to point here (DNS rebinding) is not answered.
TEST(ZorwebRules, HostIsOneOfTheNamesTheServerIsKnownBy) {
    // The first argument is the listen address, the second the origin, of which only the host is
    // kept.
    const std::vector<std::string> names = KnownHostNames("192.0.2.10", "https://zor.example.org");
    const std::vector<std::string> v6 = KnownHostNames("2001:db8::10", "http://[2001:DB8::20]:8080");
    // Unknown is a well-formed host that is not on the list, Malformed one that cannot be read as
    // host and optional port. Names are compared as they stand, not resolved, so "localhost." and
    // "127.1" are Unknown although a resolver may lead both to this machine. A port must lie in 1
    // to 65535 but need not be the server's own. An IPv6 address needs its brackets, and brackets
    // may hold nothing else.
    struct Case {
        const char* host;
        const std::vector<std::string>* names;
        HostVerdict verdict;
    };
    using V = HostVerdict;
    const std::vector<Case> cases = {
        {"127.0.0.1:8487", &names, V::Known},
        {"localhost:8487", &names, V::Known},
        {"LocalHost", &names, V::Known},
        {"[::1]:8487", &names, V::Known},
        {"[0:0:0:0:0:0:0:1]:8487", &names, V::Known},
        {"192.0.2.10:8487", &names, V::Known},
        {"zor.example.org", &names, V::Known},
        {"ZOR.example.org:443", &names, V::Known},
        {" zor.example.org ", &names, V::Known},
        {"[2001:db8::10]:8487", &v6, V::Known},
        {"[2001:db8::20]:8080", &v6, V::Known},
        {"192.0.2.10", &v6, V::Unknown},
        {"evil.test:8487", &names, V::Unknown},
        {"zor.example.org.evil.test", &names, V::Unknown},
        {"localhost.", &names, V::Unknown},
        {"127.1:8487", &names, V::Unknown},
        {"127.0.0.2:8487", &names, V::Unknown},
        {"", &names, V::Malformed},
        {"127.0.0.1:", &names, V::Malformed},
        {"127.0.0.1:0", &names, V::Malformed},
        {"127.0.0.1:65536", &names, V::Malformed},
        {"127.0.0.1:84x7", &names, V::Malformed},
        {"::1", &names, V::Malformed},
        {"[::1", &names, V::Malformed},
        {"[::1]x", &names, V::Malformed},
        {"[zor.example.org]", &names, V::Malformed},
        {"zor.example.org/x", &names, V::Malformed},
        {"user@zor.example.org", &names, V::Malformed},
        {"zor example.org", &names, V::Malformed},
        {"zor.example.org\r\nX: 1", &names, V::Malformed},
    };
    zor::testing::ForEachCase(cases, &Case::host,
                              [](const Case& c) { EXPECT_EQ(CheckHost(c.host, *c.names), c.verdict); });
    // The three names of this machine, the listen address and the origin's host.
    EXPECT_EQ(names, (std::vector<std::string>{"localhost", "127.0.0.1", "[::1]", "192.0.2.10", "zor.example.org"}));
    // A listen address already among the three local names is not added twice.
    EXPECT_EQ(KnownHostNames("127.0.0.1", ""), (std::vector<std::string>{"localhost", "127.0.0.1", "[::1]"}));
}

// The first four groups are the 64 bits kept, so 2001:db8:1:2:3:4:5:6 and 2001:db8:1:2::ffff share
// one key while 2001:db8:1:3::1 has its own. One IPv6 host can commonly use any address of its
// /64, so counting single addresses would limit nothing. The loopback ::1 stays whole, and IPv4
// written as IPv6 gets the key of the plain IPv4 address.
TEST(ZorwebRules, AnAddressCountsAsItselfAndAnIpv6OneAsItsSlash64) {
    zor::testing::ForEachCase(std::vector<std::pair<std::string, std::string>>{
                                  {"127.0.0.1", "127.0.0.1"},
                                  {"::ffff:192.0.2.1", "192.0.2.1"},
                                  {"::1", "::1"},
                                  {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
                                  {"2001:db8:1:2::ffff", "2001:db8:1:2::/64"},
                                  {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
                              },
                              [](const auto& c) { EXPECT_EQ(AddressKey(c.first), c.second); });
}

// The limit is a window that slides with each start, not a counter cleared every minute. The tests
// of the limiters pass the time in as an argument, so no test has to sleep.
TEST(ZorwebRules, StartsPerAddressInAnySixtySeconds) {
    StartLimiter limiter(2, 60s);
    const Clock::time_point t0{};
    EXPECT_TRUE(limiter.Allow("a", t0));
    EXPECT_TRUE(limiter.Allow("a", t0 + 30s));
    // The starts at 0 and 30 seconds are both younger than a minute, so a has none left; b, asked
    // at the same moment, has its own count.
    EXPECT_FALSE(limiter.Allow("a", t0 + 59s));
    EXPECT_TRUE(limiter.Allow("b", t0 + 59s));
    // The first start is a minute old: one more; a refusal counts for nothing.
    EXPECT_TRUE(limiter.Allow("a", t0 + 60s));
    // Now the starts at 30 and 60 seconds fill the window.
    EXPECT_FALSE(limiter.Allow("a", t0 + 89s));
    // The start at 30 seconds is exactly a minute old and no longer counts. Had the refusal at 89
    // seconds been recorded, it would stand beside the one at 60 and this would fail.
    EXPECT_TRUE(limiter.Allow("a", t0 + 90s));
    // Many addresses seen once are forgotten after their minute.
    for (int i = 0; i < 10000; ++i) ASSERT_TRUE(limiter.Allow("x" + std::to_string(i), t0 + 200s));
    // These come 100 seconds after the x addresses, whose starts are by then all past the window.
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(limiter.Allow("y" + std::to_string(i), t0 + 300s));
    // Only the y addresses remain: the 10000 x ones, a and b have been dropped, so memory follows
    // the recent addresses and not all that ever came.
    EXPECT_EQ(limiter.Remembered(), 5000u);
}

// The limiter starts with a full second's worth, 200 messages, to spend at once and then earns
// them back at 200 a second.
TEST(ZorwebRules, MessagesABurstThenTwoHundredASecond) {
    const Clock::time_point t0{};
    MessageRateLimiter rate(200, t0);
    // The count stops at 1000, so a limiter that never refuses fails the check below instead of
    // looping for ever.
    int taken = 0;
    while (taken < 1000 && rate.Allow(t0)) ++taken;
    EXPECT_EQ(taken, 200);
    // One millisecond earns only a fifth of a message.
    EXPECT_FALSE(rate.Allow(t0 + 1ms));
    EXPECT_TRUE(rate.Allow(t0 + 10ms));  // two earned, one used
    // Typing at 100 a second goes on for ever.
    for (int i = 1; i <= 1000; ++i) ASSERT_TRUE(rate.Allow(t0 + 10ms + i * 10ms)) << i;
}

// The budget differs from the message limiter in that Take never refuses: it books the bytes, goes
// into debt if it must, and returns how long the caller has to wait until the debt is paid. The
// rate is 2048 bytes a second, the burst 16384.
TEST(ZorwebRules, BytesABurstThenASteadyRateAndTheDebtToldInTime) {
    const Clock::time_point t0{};
    ByteBudget budget(2048, 16384, t0);
    EXPECT_EQ(budget.Available(t0), 16384u);
    // Spending exactly what is there leaves no debt, hence no wait.
    EXPECT_EQ(budget.Take(16384, t0), Clock::duration::zero());
    EXPECT_EQ(budget.Available(t0), 0u);
    // Half a second at 2048 a second earns 1024 bytes, all of which the next call takes.
    EXPECT_EQ(budget.Available(t0 + 500ms), 1024u);
    // 4096 bytes over: two seconds to make them up.
    EXPECT_EQ(budget.Take(5120, t0 + 500ms), 2s);
    // The two seconds have only paid the debt of 4096, so nothing is available yet.
    EXPECT_EQ(budget.Available(t0 + 2500ms), 0u);
    // The half second after that earns 1024 again.
    EXPECT_EQ(budget.Available(t0 + 3s), 1024u);
    // Never more than the burst saved up.
    EXPECT_EQ(budget.Available(t0 + 1h), 16384u);
    // Typing, 200 bytes a second, never waits.
    for (int i = 1; i <= 1000; ++i) ASSERT_EQ(budget.Take(20, t0 + 1h + i * 100ms), Clock::duration::zero()) << i;
}

// The guard takes ten refusals within 60 seconds, then a first wait of 10 seconds that may grow to
// 320. Refused records a wrong password and returns true only for the one that puts the guard on.
// Admit returns zero if a session may start now, otherwise the time left to wait.
TEST(ZorwebRules, RefusedPasswordsPastTheBudgetSpaceNewSessionsOutLongerAndLonger) {
    const Clock::time_point t0{};
    PasswordGuard guard(10, 60s, 10s, 320s);
    // Nine refusals, at 0 to 8 seconds, stay one short of the budget.
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(guard.Refused(t0 + i * 1s)) << i;
    EXPECT_EQ(guard.Admit(t0 + 9s), 0s);
    // Asked twice at one moment: while the guard is off, an admitted session does not hold back
    // the next.
    EXPECT_EQ(guard.Admit(t0 + 9s), 0s);
    EXPECT_FALSE(guard.On(t0 + 9s));
    // The tenth within the minute spends the budget.
    EXPECT_TRUE(guard.Refused(t0 + 9s));
    EXPECT_TRUE(guard.On(t0 + 9s));
    // The refusals at 0 to 9 seconds all lie in the window.
    EXPECT_EQ(guard.Recent(t0 + 9s), 10);
    EXPECT_EQ(guard.Admit(t0 + 9s), 10s);
    // The wait runs from the refusal at 9 seconds to 19, so 4 seconds are left at 15. Being turned
    // away does not lengthen it.
    EXPECT_EQ(guard.Admit(t0 + 15s), 4s);
    // One starts once the wait is over; the next waits a whole wait after it.
    EXPECT_EQ(guard.Admit(t0 + 19s), 0s);
    // The session just admitted at 19 seconds starts a new wait, so a second one at the same
    // moment gets the whole 10 seconds.
    EXPECT_EQ(guard.Admit(t0 + 19s), 10s);
    // Each further refusal doubles the wait, up to the longest.
    Clock::time_point t = t0 + 20s;
    // The first wait of 10 seconds doubles with each refusal; 320 appears twice because the sixth
    // doubling is held at the longest wait.
    for (const auto wait : {20s, 40s, 80s, 160s, 320s, 320s}) {
        SCOPED_TRACE(wait.count());
        // False here means only that the guard was on already, not that the refusal went
        // uncounted: the wait below has grown.
        EXPECT_FALSE(guard.Refused(t));
        EXPECT_EQ(guard.Wait(), wait);
        // The wait is measured anew from this refusal, whatever was left of the one before.
        EXPECT_EQ(guard.Admit(t), wait);
        t += 1s;
    }
    // The wait over, one more starts; the next waits a whole wait again.
    const Clock::time_point last = t - 1s;
    // The last refusal came at `last`, so its wait of 320 seconds ends exactly here and this call
    // uses up the one start.
    EXPECT_EQ(guard.Admit(last + 320s), 0s);
    // The start at 320 makes the next one wait until 640, which is 319 seconds away.
    EXPECT_EQ(guard.Admit(last + 321s), 319s);
    // A guesser who keeps to one try a wait gets no more than that: only a
    // quiet time past the longest wait and a window puts the guard off.
    EXPECT_TRUE(guard.On(last + 379s));
    // The guard is still on one second before its end, and 640 less 379 leaves 261 seconds.
    EXPECT_EQ(guard.Admit(last + 379s), 261s);
    // The longest wait and the window, 320 and 60 seconds, have passed since the last refusal. The
    // session admitted in between did not put this off, since only refusals do.
    EXPECT_FALSE(guard.On(last + 380s));
    EXPECT_EQ(guard.Admit(last + 380s), 0s);
    // As at the start, a second admission at the same moment shows that the spacing is gone,
    // including the 260 seconds that were still open.
    EXPECT_EQ(guard.Admit(last + 380s), 0s);
    EXPECT_FALSE(guard.Refused(last + 381s)) << "the budget is whole again";

    // Refusals that never come ten within a minute put nothing on.
    PasswordGuard slow(10, 60s, 10s, 320s);
    // One refusal every 7 seconds puts at most nine into any window of 60, so forty in all never
    // reach the budget of ten.
    for (int i = 0; i < 40; ++i) EXPECT_FALSE(slow.Refused(t0 + i * 7s)) << i;
    EXPECT_EQ(slow.Admit(t0 + 280s), 0s);
}

TEST(ZorwebRules, ConnectionsPerAddressAndInAllTheOldestUnfinishedMakingRoom) {
    using Why = ConnectionLimiter::Admission::Why;
    // Five places in all, two for each address. A connection can be dropped for a newcomer only
    // while it is unfinished, that is, not marked as Working.
    ConnectionLimiter limiter(5, 2);
    // The flag says whether the limit per address applies; it is false for a trusted proxy, behind
    // which many clients share one address.
    auto admit = [&](ConnectionLimiter::Id id, const std::string& key, bool capped = true) {
        return limiter.Admit(id, key, capped);
    };
    EXPECT_TRUE(admit(1, "a").admitted);
    EXPECT_TRUE(admit(2, "a").admitted);
    // From here on connection 1 may not be dropped, so 2 becomes a's oldest unfinished one.
    limiter.Working(1);
    // A third from a takes the place of a's oldest one still unfinished.
    auto third = admit(3, "a");
    EXPECT_TRUE(third.admitted);
    // The limiter only names the connection it gave up, with its key; the fields of the answer
    // tell the caller which one that was.
    EXPECT_EQ(third.dropped, 2u);
    EXPECT_EQ(third.droppedKey, "a");
    EXPECT_EQ(third.why, Why::Address);
    // Connection 2 has left the count already at the admission, so a holds 1 and 3.
    EXPECT_EQ(limiter.HeldBy("a"), 2u);
    // With both answering, none is dropped: the newcomer is turned away.
    limiter.Working(3);
    // Connections 1 and 3 are both Working. The two free places in all do not help a, as its own
    // limit comes first.
    auto fourth = admit(4, "a");
    EXPECT_FALSE(fourth.admitted);
    EXPECT_FALSE(fourth.dropped.has_value());
    // The reason is filled in for a refusal as well as for a drop.
    EXPECT_EQ(fourth.why, Why::Address);

    // In all: b, c and a proxy fill the places; a newcomer takes the oldest
    // unfinished one of anyone's.
    EXPECT_TRUE(admit(5, "b").admitted);
    EXPECT_TRUE(admit(6, "c").admitted);
    EXPECT_TRUE(admit(7, "proxy", false).admitted);
    // Held are 1 and 3 of a, then 5, 6 and 7.
    EXPECT_EQ(limiter.Held(), 5u);
    auto full = admit(8, "d");
    EXPECT_TRUE(full.admitted);
    // Connections 1 and 3 are older but Working, so the first that can go is 5, though it belongs
    // to another address than the newcomer's.
    EXPECT_EQ(full.dropped, 5u);
    EXPECT_EQ(full.why, Why::Total);
    // Waiting for its next request, c is the newest unfinished one.
    limiter.Working(6);
    // Going back to unfinished puts 6 at the end of the line, behind 7 and 8, although it was
    // admitted before them.
    limiter.Waiting(6);
    EXPECT_EQ(admit(9, "e").dropped, 7u);
    // A trusted proxy counts only towards the whole.
    for (ConnectionLimiter::Id id = 10; id < 13; ++id) EXPECT_TRUE(admit(id, "proxy", false).admitted) << id;
    // Three at once would be over the limit of two. Each took the place of the oldest unfinished
    // one, 8, 6 and 9 in turn.
    EXPECT_EQ(limiter.HeldBy("proxy"), 0u);
    EXPECT_EQ(limiter.Held(), 5u);
    // Gone, they free their places; a dropped one is already forgotten.
    limiter.Remove(1);
    // Connection 2 was dropped long ago; removing it again must not free a second place or lower
    // a's count.
    limiter.Remove(2);
    // Left are 3, 10, 11 and 12.
    EXPECT_EQ(limiter.Held(), 4u);
    EXPECT_EQ(limiter.HeldBy("a"), 1u);
    // Both limits have room for exactly this one, a's second and the fifth in all, so nobody has
    // to go.
    auto room = admit(13, "a");
    EXPECT_TRUE(room.admitted);
    EXPECT_FALSE(room.dropped.has_value());
}

// The first number limits the lines told by one Flush, the second the pairs of address and reason
// kept apart between two of them.
TEST(ZorwebLog, RefusalsAreCountedAndToldAFewLinesAtATime) {
    RefusalLog log(3, 4);
    // Returns whether any of the calls was answered with true, which Count does for the first
    // refusal after the log was empty.
    auto count = [&](const std::string& address, const std::string& why, int times) {
        bool first = false;
        for (int i = 0; i < times; ++i) first = log.Count(address, why) || first;
        return first;
    };
    EXPECT_TRUE(count("192.0.2.1", "403 origin not allowed", 5));
    EXPECT_FALSE(count("192.0.2.2", "429 too many", 3));
    EXPECT_FALSE(count("192.0.2.3", "421 unknown Host", 2));
    // The same address with another reason is a pair of its own, here the fourth and last one
    // kept.
    EXPECT_FALSE(count("192.0.2.1", "421 unknown Host", 1));
    // Beyond the four pairs kept: summed up.
    EXPECT_FALSE(count("192.0.2.9", "400 malformed request", 7));
    // Three pairs get a line. The 8 of the last line are the one refusal of the fourth pair, which
    // was kept but is past the three lines, and the 7 that found no place.
    EXPECT_EQ(log.Flush(), (std::vector<std::string>{
                               "refused 192.0.2.1 5 times: 403 origin not allowed",
                               "refused 192.0.2.2 3 times: 429 too many",
                               "refused 192.0.2.3 2 times: 421 unknown Host",
                               "refused 8 times more, from other addresses or for other reasons",
                           }));
    // Flush also empties the log, so nothing is told twice.
    EXPECT_TRUE(log.Flush().empty());
    // After a Flush the next refusal is a first one again, and an address that found no place
    // before now gets its own line.
    EXPECT_TRUE(count("192.0.2.9", "400 malformed request", 1));
    EXPECT_EQ(log.Flush(), (std::vector<std::string>{"refused 192.0.2.9 1 time: 400 malformed request"}));
}

// A key is the base64 form of 16 bytes, which is always 24 characters ending in "==". The last two
// rows have the right length but a character that does not belong, one in the padding and one
// before it.
TEST(ZorwebRules, WebSocketKeys) {
    EXPECT_TRUE(WebSocketKeyValid("dGhlIHNhbXBsZSBub25jZQ=="));
    EXPECT_FALSE(WebSocketKeyValid(""));
    EXPECT_FALSE(WebSocketKeyValid("c2hvcnQ="));
    EXPECT_FALSE(WebSocketKeyValid("dGhlIHNhbXBsZSBub25jZQ=!"));
    EXPECT_FALSE(WebSocketKeyValid("dGhlIHNhbXBsZSBub25j*Q=="));
}

// The command line zorweb ARGS..., read (with `home` as the home folder),
// and what it printed.
struct Parsed {
    ParsedCommandLine result;
    std::string out, err;
};
Parsed ParseArguments(const std::vector<std::string>& args, const char* home = nullptr) {
    // The array holds pointers into `args`, which must stay unchanged until ParseCommandLine
    // returns.
    std::vector<const char*> argv = {"zorweb"};
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    Parsed parsed{ParseCommandLine(static_cast<int>(argv.size()), argv.data(), nullptr, home, out, err), {}, {}};
    parsed.out = out.str();
    parsed.err = err.str();
    return parsed;
}

// The command line zorweb --data DIR ARGS....
Parsed Parse(const std::string& folder, std::vector<std::string> args) {
    // Put in front, so that the last option of a case stays last on the line; a bare --trust-proxy
    // is then tested with nothing behind it.
    args.insert(args.begin(), {"--data", folder});
    return ParseArguments(args);
}

TEST(ZorwebOptions, CommandLine) {
    const std::string folder = ::testing::TempDir();
    const std::string file = folder + "/zorweb-options-file";
    // The stream is a temporary, closed at the end of the statement, so the file is there before
    // the first row names it.
    std::ofstream(file) << "not a folder\n";
    // Rows that run do not look at `says`; for the others it is a piece of the text that must be
    // printed.
    struct Case {
        std::vector<std::string> args;
        int status;  // -1: runs
        const char* says;
    } cases[] = {
        {{"--data", folder}, -1, ""},
        {{"--help"}, 0, "--sessions-per-minute N"},
        {{"--version"}, 0, "zorweb (ZOR HELP) " ZOR_VERSION "\n"},
        {{"--data", folder, "--listen", "127.0.0.1:0"}, -1, ""},
        {{"--data", folder, "--listen", "[::1]:9000"}, -1, ""},
        {{"--data", folder, "--listen", "8487"}, 2, "ADDRESS:PORT"},
        {{"--data", folder, "--listen", "127.0.0.1:65536"}, 2, "ADDRESS:PORT"},
        {{"--data", folder, "--listen", "localhost:0"}, 2, "an IP address (127.0.0.1, [::1])"},
        {{"--data", folder, "--listen", "127.0.0.256:80"}, 2, "not '127.0.0.256:80'"},
        {{"--data", folder, "--listen", "[::g]:80"}, 2, "ADDRESS:PORT"},
        {{"--data", folder, "--listen", "[127.0.0.1]:80"}, -1, ""},
        {{"--data", folder, "--max-sessions", "0"}, 2, "--max-sessions"},
        {{"--data", folder, "--idle-timeout", "ten"}, 2, "--idle-timeout"},
        {{"--data", folder, "--sessions-per-minute"}, 2, "needs a value"},
        {{"--data", folder, "--origin", "zor.example.org"}, 2, "--origin"},
        {{"--data", folder, "--origin", "https://zor.example.org/app"}, 2, "--origin"},
        {{"--data", folder, "--verbose"}, 2, "unknown option"},
        {{"--data", folder, "--trust-proxy", "10.0.0.0/8,192.0.2.7"}, -1, ""},
        {{"--data", folder, "--trust-proxy", "--max-sessions", "3"}, -1, ""},
        {{"--data", folder, "--trust-proxy", "proxy.example.org"}, 2, "--trust-proxy takes"},
        {{"--data", folder, "--allow-factory-password"}, -1, ""},
        {{"--data", folder + "/no-such-folder"}, 2, "does not exist"},
        {{"--data", file}, 2, "is not a folder"},
        {{}, 2, "does not exist"},  // the default folder under a home that has none
    };
    for (const Case& c : cases) {
        // The home folder does not exist, so the row without arguments cannot find a default data
        // folder on the machine that runs the test.
        const Parsed parsed = ParseArguments(c.args, "/nonexistent-home");
        SCOPED_TRACE(parsed.err);
        if (c.status < 0) {
            EXPECT_TRUE(parsed.result.options.has_value());
        } else {
            // Help and version leave the options empty too, so only the exit status, 0 or 2, tells
            // them from an error.
            EXPECT_FALSE(parsed.result.options.has_value());
            EXPECT_EQ(parsed.result.exitStatus, c.status);
            // Both streams are searched, as the table does not say which one the text goes to.
            EXPECT_NE((parsed.out + parsed.err).find(c.says), std::string::npos);
            // A bad option is followed by the usage; a folder that will not do is only named.
            const bool aboutTheFolder = std::string_view(c.says) == "does not exist" ||
                                        std::string_view(c.says) == "is not a folder";
            const bool usageShown = parsed.err.find("Usage: zorweb [OPTION]...") != std::string::npos;
            // Help has status 0 and is left out, because its usage is asked for and not the mark
            // of an error.
            if (c.status == 2) {
                EXPECT_EQ(usageShown, !aboutTheFolder);
            }
        }
    }
    const Parsed parsed = Parse(folder, {"--listen", "127.0.0.1:9000", "--max-sessions", "3", "--idle-timeout", "60",
                                         "--sessions-per-minute", "4", "--origin", "HTTPS://Zor.Example.org:443/",
                                         "--trust-proxy"});
    ASSERT_TRUE(parsed.result.options.has_value()) << parsed.err;
    const WebOptions& o = *parsed.result.options;
    EXPECT_EQ(o.listenHost, "127.0.0.1");
    EXPECT_EQ(o.listenPort, 9000);
    EXPECT_EQ(o.limits.maxSessions, 3);
    EXPECT_EQ(o.limits.idleTimeout, 60s);
    EXPECT_EQ(o.limits.sessionsPerWindow, 4);
    // Capitals, the default port 443 and the trailing slash are gone, the form in which a
    // browser's Origin header can be compared with it.
    EXPECT_EQ(o.origin, "https://zor.example.org");
    // Alone at the end of the line, --trust-proxy means this machine, in both address families.
    EXPECT_TRUE(o.trustedProxies.Contains("127.0.0.1"));
    EXPECT_TRUE(o.trustedProxies.Contains("::1"));
    EXPECT_FALSE(o.trustedProxies.Contains("192.0.2.1"));
    EXPECT_TRUE(o.data.is_absolute());
}

// Each option sets its own limit and leaves every other at its default; the
// help gives the defaults the server runs with.
TEST(ZorwebOptions, EachLimitOptionFillsItsLimitAlone) {
    const std::string folder = ::testing::TempDir();
    struct Case {
        std::vector<std::string> args;
        // The whole set of limits is compared, so an option that also changed a neighbouring field
        // would be found.
        Limits expected;
    };
    // Starts from the defaults and applies one change, so the rows stay right when a default is
    // altered.
    auto with = [](auto change) {
        Limits limits;
        change(limits);
        return limits;
    };
    // The largest values accepted, 100000 and 2678400, stand here, and one more of each is refused
    // below. In the last row --sessions-per-minute comes twice and the later value, 3, holds.
    const std::vector<Case> cases = {
        {{}, Limits{}},
        {{"--max-sessions", "1"}, with([](Limits& l) { l.maxSessions = 1; })},
        {{"--max-sessions", "100000"}, with([](Limits& l) { l.maxSessions = 100000; })},
        {{"--idle-timeout", "2678400"}, with([](Limits& l) { l.idleTimeout = 2678400s; })},
        {{"--sessions-per-minute", "9"}, with([](Limits& l) { l.sessionsPerWindow = 9; })},
        {{"--sessions-per-address", "3"}, with([](Limits& l) { l.sessionsPerAddress = 3; })},
        {{"--sessions-per-minute", "2", "--max-sessions", "5", "--sessions-per-minute", "3"},
         with([](Limits& l) { l.sessionsPerWindow = 3, l.maxSessions = 5; })},
    };
    zor::testing::ForEachCase(cases, &Case::args, [&](const Case& c) {
        const Parsed parsed = Parse(folder, c.args);
        ASSERT_TRUE(parsed.result.options.has_value()) << parsed.err;
        EXPECT_TRUE(parsed.result.options->limits == c.expected);
    });
    // Past the ends of each range: refused.
    for (const char* refused : {"--max-sessions=100001", "--idle-timeout=2678401", "--sessions-per-minute=0",
                                "--sessions-per-address=0"}) {
        // The "=" is only this list's way of writing a pair; name and value are passed as two
        // arguments.
        const std::string option(refused);
        const std::string name = option.substr(0, option.find('='));
        const std::string value = option.substr(option.find('=') + 1);
        EXPECT_FALSE(Parse(folder, {name, value}).result.options.has_value()) << refused;
    }
    const std::string help = ParseArguments({"--help"}).out;
    // The numbers looked for in the help come from the same type the server is given, so a changed
    // default with an old help text fails here.
    const Limits defaults;
    for (const std::string& line :
         {"sessions at once (default " + std::to_string(defaults.maxSessions) + ")",
          "one client address holds at once (default " + std::to_string(defaults.sessionsPerAddress) + ")",
          "after this long (default " + std::to_string(defaults.idleTimeout.count()) + ")",
          "per client address per minute (default " + std::to_string(defaults.sessionsPerWindow) + ")"}) {
        EXPECT_NE(help.find(line), std::string::npos) << line;
    }
    // The limit is kept per window, so the option's name is true only while the default window is
    // 60 seconds.
    EXPECT_EQ(defaults.startWindow, 60s) << "--sessions-per-minute counts a minute";
}


// --trust-proxy with its addresses, or alone for a proxy on this machine.
TEST(ZorwebOptions, TrustProxyTakesItsAddressesOrMeansThisMachine) {
    const std::string folder = ::testing::TempDir();
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> trusted, untrusted;
    };
    const std::vector<Case> cases = {
        {{}, {}, {"127.0.0.1", "::1"}},
        {{"--trust-proxy"}, {"127.0.0.1", "127.0.0.2", "::1"}, {"192.0.2.1"}},
        {{"--trust-proxy", "192.0.2.1"}, {"192.0.2.1"}, {"127.0.0.1", "192.0.2.2"}},
        {{"--trust-proxy", "--max-sessions", "2"}, {"127.0.0.1"}, {"192.0.2.1"}},
    };
    zor::testing::ForEachCase(cases, &Case::args, [&](const Case& c) {
        const Parsed parsed = Parse(folder, c.args);
        ASSERT_TRUE(parsed.result.options.has_value()) << parsed.err;
        for (const auto& a : c.trusted) EXPECT_TRUE(parsed.result.options->trustedProxies.Contains(a)) << a;
        for (const auto& a : c.untrusted) EXPECT_FALSE(parsed.result.options->trustedProxies.Contains(a)) << a;
    });
}

// The factory password is served on this machine alone, unless told.
TEST(ZorwebOptions, TheFactoryPasswordBeyondThisMachineIsRefusedAtStart) {
    const std::string folder = ::testing::TempDir();
    // The command line is valid in every row; what is tested is the separate question asked
    // afterwards, whether these options may be served with the password as it is.
    struct Case {
        std::vector<std::string> args;
        bool passwordSet;
        const char* refusedFor;  // nullptr: it may start
    };
    // Each way of being reached from elsewhere refuses by itself: the listen address, a trusted
    // proxy, the origin. A proxy does so even with a loopback listen address, since it brings in
    // clients of other machines. The origin's host is compared whole, so localhost.example.org is
    // not this machine. A password of one's own or the explicit option lifts the refusal.
    const std::vector<Case> cases = {
        {{}, false, nullptr},
        {{"--listen", "[::1]:8487"}, false, nullptr},
        {{"--listen", "127.0.0.2:8487"}, false, nullptr},
        {{"--origin", "http://localhost:9000"}, false, nullptr},
        {{"--origin", "http://[::1]:9000"}, false, nullptr},
        {{"--origin", "http://127.0.0.1:9000"}, false, nullptr},
        {{"--listen", "0.0.0.0:8487"}, false, "it listens on 0.0.0.0"},
        {{"--listen", "[::]:8487"}, false, "it listens on ::"},
        {{"--listen", "192.0.2.10:8487"}, false, "it listens on 192.0.2.10"},
        {{"--trust-proxy"}, false, "it trusts a proxy"},
        {{"--trust-proxy", "192.0.2.1"}, false, "it trusts a proxy"},
        {{"--origin", "https://zor.example.org"}, false, "it serves the origin https://zor.example.org"},
        {{"--origin", "http://localhost.example.org"}, false, "localhost.example.org"},
        // No browser sends this port: the origin is not known to be this machine.
        {{"--origin", "http://localhost:0"}, false, "it serves the origin http://localhost:0"},
        {{"--listen", "0.0.0.0:8487"}, true, nullptr},
        {{"--origin", "https://zor.example.org", "--trust-proxy"}, true, nullptr},
        {{"--listen", "0.0.0.0:8487", "--allow-factory-password"}, false, nullptr},
    };
    zor::testing::ForEachCase(cases, &Case::args, [&](const Case& c) {
        const Parsed parsed = Parse(folder, c.args);
        ASSERT_TRUE(parsed.result.options.has_value()) << parsed.err;
        // The answer is the text of the refusal, empty if the server may start.
        const std::string refusal = FactoryPasswordRefusal(*parsed.result.options, c.passwordSet);
        if (!c.refusedFor) {
            EXPECT_EQ(refusal, "");
            return;
        }
        EXPECT_NE(refusal.find(c.refusedFor), std::string::npos) << refusal;
        // The message must offer both ways out, setting a password and allowing the factory one,
        // or the reader would not know how to go on.
        EXPECT_NE(refusal.find("ZORHELP_PASSWORD_HASH=\"$(zortool hash-password)\""), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("--allow-factory-password"), std::string::npos) << refusal;
        EXPECT_EQ(refusal.find("5908"), std::string::npos) << "the factory password in the message";
    });
}

}  // namespace
}  // namespace zor::web
