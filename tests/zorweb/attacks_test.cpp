// zorweb as an attacker meets it on loopback: a foreign name pointed at it,
// passwords guessed from many addresses, connections that never finish,
// keys and frames past the budget, forged forwarded addresses, one address
// holding every place, and refusals by the thousand in the log.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/cases.h"
#include "support/vt_screen.h"
#include "support/web_client.h"
#include "zorweb/zorweb_process.h"

namespace zor::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kHost = "127.0.0.1";

int StatusOf(const std::string& answer) {
    const std::regex status(R"(^HTTP/1\.[01] ([0-9]{3}) )");
    std::smatch match;
    return std::regex_search(answer, match, status) ? std::stoi(match[1]) : 0;
}

std::string UpgradeRequest(const std::string& host, const std::string& origin) {
    return "GET /ws HTTP/1.1\r\nHost: " + host +
           "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: " +
           origin + "\r\n\r\n";
}

// A connection made by hand from a loopback address, to hold open.
class RawConnection {
public:
    RawConnection(const std::string& source, unsigned short port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{}, to{};
        from.sin_family = to.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        ::inet_pton(AF_INET, kHost, &to.sin_addr);
        to.sin_port = htons(port);
        connected_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                     ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~RawConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Send(std::string_view bytes) {
        return connected_ && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // True once the server has closed it (an end of file or a reset).
    bool ClosedByServer() const {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1) return false;
        char byte;
        return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    }
    bool Connected() const { return connected_; }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// Of these, how many the server still holds open.
std::size_t StillOpen(const std::vector<std::unique_ptr<RawConnection>>& connections) {
    std::size_t open = 0;
    for (const auto& c : connections) open += c->ClosedByServer() ? 0 : 1;
    return open;
}

// A page with a foreign name pointed at 127.0.0.1 (DNS rebinding) sends its
// own name as Host and Origin: not answered, and no session. Only the names
// the server is known by are; a request without one Host, or not HTTP, is
// a 400.
TEST(ZorwebAttacks, AForeignNameIsNotAnsweredAndAMalformedRequestIs400) {
    ZorwebProcess server({"--origin", "https://zor.example.org", "--allow-factory-password"});
    const std::string port = std::to_string(server.Port());
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const std::vector<Case> cases = {
        {"the page under a foreign name", "GET / HTTP/1.1\r\nHost: evil.test:" + port + "\r\n\r\n", 421},
        {"a session for a foreign page", UpgradeRequest("evil.test:" + port, "http://evil.test:" + port), 421},
        {"a foreign name ending in ours", "GET / HTTP/1.1\r\nHost: zor.example.org.evil.test\r\n\r\n", 421},
        {"no Host", "GET / HTTP/1.1\r\n\r\n", 400},
        {"no Host, HTTP/1.0", "GET / HTTP/1.0\r\n\r\n", 400},
        {"two Hosts", "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nHost: evil.test\r\n\r\n", 400},
        {"a Host with a path", "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "/x\r\n\r\n", 400},
        {"not HTTP", "HELLO THERE\r\n\r\n", 400},
        {"a header line without a colon", "GET / HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n", 400},
        {"a header too big", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX: " + std::string(9000, 'x') + "\r\n\r\n", 431},
        {"the page at 127.0.0.1", "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nConnection: close\r\n\r\n", 200},
        {"the page at localhost", "GET / HTTP/1.1\r\nHost: localhost:" + port + "\r\nConnection: close\r\n\r\n", 200},
        {"the page at [::1]", "GET / HTTP/1.1\r\nHost: [::1]:" + port + "\r\nConnection: close\r\n\r\n", 200},
        {"the page at the proxy's name", "GET / HTTP/1.1\r\nHost: zor.example.org\r\nConnection: close\r\n\r\n", 200},
        // A known Host with another site's Origin: the origin check still holds.
        {"a known Host, a foreign Origin", UpgradeRequest("127.0.0.1:" + port, "http://evil.test:" + port), 403},
    };
    ForEachCase(cases, &Case::what, [&](const Case& c) {
        const std::string answer = RawHttp(kHost, server.Port(), c.request);
        EXPECT_EQ(StatusOf(answer), c.status) << answer.substr(0, 200);
    });
    EXPECT_TRUE(server.Children().empty());
    // Under the names it is known by, a session opens.
    for (const std::string& name : {"localhost:" + port, std::string("zor.example.org")}) {
        SCOPED_TRACE(name);
        WebClient client;
        const std::string origin = name == "zor.example.org" ? "https://zor.example.org" : "http://" + name;
        EXPECT_EQ(client.Connect(kHost, server.Port(), {{"Host", name}, {"Origin", origin}}), 101);
    }
}

// Every answer, refusals included, carries the policy that lets the page use
// only its own scripts, styles and WebSocket, and may not be framed.
TEST(ZorwebAttacks, EveryAnswerCarriesTheSecurityHeaders) {
    ZorwebProcess server;
    const std::string port = std::to_string(server.Port());
    struct Case {
        const char* method;
        const char* target;
        Headers headers;
        int status;
    };
    const std::vector<Case> cases = {
        {"GET", "/", {}, 200},
        {"GET", "/app.js", {}, 200},
        {"HEAD", "/xterm.css", {}, 200},
        {"GET", "/nothing", {}, 404},
        {"POST", "/", {}, 405},
        {"GET", "/ws", {}, 426},
        {"GET", "/", {{"Host", "evil.test"}}, 421},
        {"GET", "/", {{"Host", "bad host"}}, 400},
    };
    ForEachCase(cases, &Case::target, [&](const Case& c) {
        HttpReply reply = HttpRequest(kHost, server.Port(), c.method, c.target, c.headers);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.headers["x-content-type-options"], "nosniff");
        EXPECT_EQ(reply.headers["x-frame-options"], "DENY");
        // The policy, directive by directive.
        std::map<std::string, std::string> policy;
        std::istringstream directives(reply.headers["content-security-policy"]);
        std::string directive;
        while (std::getline(directives, directive, ';')) {
            directive.erase(0, directive.find_first_not_of(' '));
            const auto space = directive.find(' ');
            policy[directive.substr(0, space)] = space == std::string::npos ? "" : directive.substr(space + 1);
        }
        EXPECT_EQ(policy["default-src"], "'none'");
        EXPECT_EQ(policy["script-src"], "'self'");
        EXPECT_EQ(policy["connect-src"], "'self'");
        EXPECT_EQ(policy["frame-ancestors"], "'none'");
        EXPECT_EQ(policy["base-uri"], "'none'");
        EXPECT_EQ(policy.count("style-src"), 1u);
        EXPECT_EQ(policy["style-src"].find("'self'"), 0u);
    });
}

// Guesses of the password from many addresses at once, each typed ahead in
// a session of its own: past ten refusals within a minute, a new session
// only tells the page to wait, and the log says so once.
TEST(ZorwebAttacks, PasswordGuessesFromManyAddressesMakeNewSessionsWait) {
    ZorwebProcess server({"--max-sessions", "32"});
    std::vector<std::unique_ptr<WebClient>> guessers;
    for (int i = 0; i < 10; ++i) {
        guessers.push_back(std::make_unique<WebClient>());
        guessers.back()->BindTo("127.0.0." + std::to_string(2 + i));
        ASSERT_EQ(guessers.back()->Connect(kHost, server.Port()), 101) << i;
        ASSERT_TRUE(guessers.back()->SendText(std::to_string(1000 + i) + "\r")) << i;
    }
    // Each program refuses it as ever: the message, then exit code 0.
    for (auto& guesser : guessers) {
        VtScreen screen;
        EXPECT_TRUE(ReadUntil(*guesser, screen, [](const VtScreen& s) { return s.Contains(" Senha Incorreta"); }))
            << screen.Dump();
        EXPECT_EQ(ReadToEnd(*guesser, screen).exitCode, 0);
    }
    ASSERT_TRUE(server.WaitForNoChildren());
    ASSERT_TRUE(Eventually([&] { return server.Log().find("passwords: 10 refused within 60 s") != std::string::npos; },
                           5s))
        << server.Log();
    // New sessions, from addresses not seen before, are told to wait.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        WebClient late;
        late.BindTo("127.0.0." + std::to_string(20 + i));
        ASSERT_EQ(late.Connect(kHost, server.Port()), 101);
        const WebFrame told = late.Read(5s);
        ASSERT_EQ(told.kind, WebFrame::Kind::Text);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(told.data, match, std::regex(R"(^\{"wait":([0-9]+)\}$)"))) << told.data;
        EXPECT_GE(std::stoi(match[1]), 1);
        EXPECT_LE(std::stoi(match[1]), 10);
        const WebFrame closed = late.Read(5s);
        EXPECT_EQ(closed.kind, WebFrame::Kind::Closed);
        EXPECT_EQ(closed.closeCode, 1013);
        EXPECT_TRUE(server.Children().empty()) << "a program started";
    }
    const std::string log = server.Log();
    std::size_t lines = 0;
    for (std::size_t at = log.find("passwords:"); at != std::string::npos; at = log.find("passwords:", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << log;
    EXPECT_EQ(log.find("1000"), std::string::npos) << "a guess in the log";
}

// Connections that never finish their request, from one address and from
// many: the server keeps a few of one address, drops the oldest of all when
// full, and every other client still gets its page and its session.
TEST(ZorwebAttacks, UnfinishedRequestsNeitherFillTheServerNorLinger) {
    ZorwebProcess server({"--max-sessions", "4"});  // 4 x 4 + 64 = 80 connections at most
    const std::string unfinished = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    auto serves = [&](const std::string& source) {
        const HttpReply page = HttpRequest(kHost, server.Port(), "GET", "/", {}, 5s, source);
        WebClient client;
        client.BindTo(source);
        return page.status == 200 && client.Connect(kHost, server.Port()) == 101;
    };
    std::vector<std::unique_ptr<RawConnection>> fromOne;
    for (int i = 0; i < 200; ++i) {
        fromOne.push_back(std::make_unique<RawConnection>("127.0.0.1", server.Port()));
        ASSERT_TRUE(fromOne.back()->Send(unfinished)) << i;
    }
    EXPECT_TRUE(Eventually([&] { return StillOpen(fromOne) <= 16; }, 5s)) << StillOpen(fromOne) << " held";
    EXPECT_TRUE(serves("127.0.0.2"));
    EXPECT_TRUE(serves("127.0.0.1")) << "the address itself, its oldest dropped";
    EXPECT_TRUE(Eventually([&] { return server.Children().empty(); }, 10s));

    std::vector<std::unique_ptr<RawConnection>> fromMany;
    for (int i = 0; i < 120; ++i) {
        fromMany.push_back(std::make_unique<RawConnection>("127.0.1." + std::to_string(1 + i), server.Port()));
        ASSERT_TRUE(fromMany.back()->Send(unfinished)) << i;
    }
    EXPECT_TRUE(Eventually([&] { return StillOpen(fromOne) + StillOpen(fromMany) <= 80; }, 5s));
    EXPECT_TRUE(serves("127.0.0.3"));
    EXPECT_TRUE(serves("127.0.0.4"));

    // Left alone, an unfinished request is closed after the header's ten
    // seconds, not the thirty a response may take.
    const auto opened = Clock::now();
    RawConnection slow("127.0.0.5", server.Port());
    ASSERT_TRUE(slow.Send(unfinished));
    EXPECT_TRUE(Eventually([&] { return slow.ClosedByServer(); }, 15s));
    EXPECT_LT(Clock::now() - opened, 20s);
}

// A paste past the budget is slowed, not lost: the keys after it arrive,
// but only once the budget has let the paste through.
TEST(ZorwebAttacks, KeysPastTheBudgetAreSlowedAndNotLost) {
    ZorwebProcess server;
    WebClient client;
    ASSERT_EQ(client.Connect(kHost, server.Port()), 101);
    VtScreen screen;
    ASSERT_TRUE(ReadUntil(client, screen, PasswordAsked));
    // 24 KB of F1, which the prompt ignores: 16 KB pass at once, the rest at
    // 2 KB a second; then the password.
    std::string f1;
    while (f1.size() + 3 <= 4095) f1 += "\x1bOP";
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(client.SendText(f1)) << i;
    ASSERT_TRUE(client.SendText("5908\r"));
    EXPECT_FALSE(ReadUntil(client, screen, MenuShown, 2s)) << "the paste went through at once";
    EXPECT_TRUE(ReadUntil(client, screen, MenuShown, 15s)) << screen.Dump();
}

// Pings, and empty continuation frames, count towards the budget like any
// byte: a flood of them is read slowly, so it costs the server little.
TEST(ZorwebAttacks, PingsAndContinuationFramesAreReadWithinTheBudget) {
    ZorwebProcess server({"--sessions-per-minute", "10"});
    // A ping on its own is answered at once.
    WebClient quiet;
    ASSERT_EQ(quiet.Connect(kHost, server.Port()), 101);
    ASSERT_TRUE(quiet.SendRaw(ClientFrame(0x9, true, "marker")));
    EXPECT_EQ(quiet.Pongs(2s), std::vector<std::string>{"marker"});

    constexpr int kFrames = 20000;  // 6 bytes each: 120 KB
    std::string pings;
    for (int i = 0; i < kFrames; ++i) pings += ClientFrame(0x9, true, "");
    WebClient pinger;
    ASSERT_EQ(pinger.Connect(kHost, server.Port()), 101);
    pinger.SendRaw(pings, 3s);
    const std::size_t answered = pinger.Pongs(2s).size();
    EXPECT_GT(answered, 0u);
    EXPECT_LT(answered, static_cast<std::size_t>(kFrames / 2)) << "answered without a limit";

    // A message of empty continuations, a ping in the middle: the ping comes
    // after them, so its answer waits for them to be read.
    std::string continued = ClientFrame(0x1, false, "x");
    for (int i = 0; i < kFrames; ++i) continued += ClientFrame(0x0, false, "");
    continued += ClientFrame(0x9, true, "marker");
    WebClient continuer;
    ASSERT_EQ(continuer.Connect(kHost, server.Port()), 101);
    continuer.SendRaw(continued, 3s);
    EXPECT_TRUE(continuer.Pongs(2s).empty()) << "the continuations were read without a limit";
}

// X-Forwarded-For counts from a trusted proxy only, and there its last
// entry: a line a client wrote before the proxy's own is no way around the
// per-address limit.
TEST(ZorwebAttacks, ForgedForwardedAddressesDoNotDodgeThePerAddressLimit) {
    struct Step {
        const char* source;
        std::vector<std::string> forwardedFor;  // one line each
        int status;
    };
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<Step> steps;
        const char* logged;  // the address the sessions are logged from
    };
    std::vector<Step> forged;
    for (int i = 0; i < 8; ++i) {
        forged.push_back({"127.0.0.1", {"203.0.113." + std::to_string(i), "192.0.2.50"}, i < 6 ? 101 : 429});
    }
    std::vector<Step> untrustedPeer;
    for (int i = 0; i < 8; ++i) untrustedPeer.push_back({"127.0.0.1", {"203.0.113." + std::to_string(i)}, i < 6 ? 101 : 429});
    const std::vector<Case> cases = {
        {"a forged line before the proxy's", {"--trust-proxy"}, forged, "session from 192.0.2.50 "},
        {"from a peer that is not the proxy", {"--trust-proxy", "127.0.0.2"}, untrustedPeer, "session from 127.0.0.1 "},
        {"the proxy named",
         {"--trust-proxy", "127.0.0.2"},
         {{"127.0.0.2", {"192.0.2.60"}, 101}, {"127.0.0.2", {"192.0.2.61"}, 101}},
         "session from 192.0.2.61 "},
    };
    ForEachCase(cases, &Case::what, [&](const Case& c) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--sessions-per-minute", "6", "--allow-factory-password"});
        ZorwebProcess server(arguments);
        int index = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(index++);
            Headers headers;
            for (const std::string& line : step.forwardedFor) headers.emplace_back("X-Forwarded-For", line);
            WebClient client;
            client.BindTo(step.source);
            EXPECT_EQ(client.Connect(kHost, server.Port(), headers), step.status);
            client.Close();
        }
        EXPECT_TRUE(server.WaitForNoChildren());
        EXPECT_TRUE(Eventually([&] { return server.Log().find(c.logged) != std::string::npos; }, 5s)) << server.Log();
        EXPECT_EQ(server.Log().find("203.0.113."), std::string::npos) << "a forged address believed";
    });
}

// One address holds a few sessions, not every place: the others still get
// theirs, and an address gets a place back when one of its sessions ends.
TEST(ZorwebAttacks, OneAddressHoldsAFewSessionsNotEveryPlace) {
    ZorwebProcess server({"--max-sessions", "20", "--sessions-per-minute", "100"});
    std::vector<std::unique_ptr<WebClient>> held;
    for (int i = 0; i < 8; ++i) {
        held.push_back(std::make_unique<WebClient>());
        ASSERT_EQ(held.back()->Connect(kHost, server.Port()), 101) << i;
    }
    WebClient ninth;
    EXPECT_EQ(ninth.Connect(kHost, server.Port()), 429);
    EXPECT_NE(ninth.RefusalBody().find("Too many sessions open from this address"), std::string::npos)
        << ninth.RefusalBody();
    WebClient other;
    other.BindTo("127.0.0.2");
    EXPECT_EQ(other.Connect(kHost, server.Port()), 101);
    EXPECT_NE(HttpRequest(kHost, server.Port(), "GET", "/").body.find("data-busy=\"0\""), std::string::npos);
    held.front()->Close();
    ASSERT_TRUE(Eventually([&] { return server.Children().size() == 8; }, 10s));
    WebClient again;
    EXPECT_EQ(again.Connect(kHost, server.Port()), 101);
}

// Refusals by the thousand make a few lines of log, counted per address and
// reason, not a line each.
TEST(ZorwebAttacks, RefusalsAreLoggedAsCountsNotALineEach) {
    ZorwebProcess server;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(HttpRequest(kHost, server.Port(), "GET", "/ws",
                              {{"Connection", "Upgrade"},
                               {"Upgrade", "websocket"},
                               {"Sec-WebSocket-Version", "13"},
                               {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="},
                               {"Origin", "http://evil.test"}})
                      .status,
                  403)
            << i;
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(HttpRequest(kHost, server.Port(), "GET", "/", {{"Host", "evil.test"}}).status, 421) << i;
    EXPECT_EQ(server.Log().find("refused"), std::string::npos) << "a line before the interval is over";
    EXPECT_EQ(server.Stop(SIGTERM, 10s), 0);
    const std::string log = server.Log();
    EXPECT_NE(log.find("refused 127.0.0.1 1000 times: 403 origin not allowed\n"), std::string::npos) << log;
    EXPECT_NE(log.find("refused 127.0.0.1 100 times: 421 unknown Host\n"), std::string::npos) << log;
    EXPECT_LT(std::count(log.begin(), log.end(), '\n'), 8) << log;
}

}  // namespace
}  // namespace zor::testing
