// What zorweb lets a client do, and its command line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include "options.h"
#include "rules.h"
#include "support/cases.h"

namespace zor::web {
namespace {

using namespace std::chrono_literals;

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
        SCOPED_TRACE(std::string(c.origin) + " for Host " + c.host);
        EXPECT_EQ(OriginAllowed(c.origin, c.host, NormalizeOrigin(c.configured)), c.allowed);
    }
}

TEST(ZorwebRules, ClientAddressTrustsTheLastForwardedAddressOnlyWhenTold) {
    EXPECT_EQ(ClientAddress("127.0.0.1", "192.0.2.1", false), "127.0.0.1");
    EXPECT_EQ(ClientAddress("127.0.0.1", "192.0.2.1", true), "192.0.2.1");
    EXPECT_EQ(ClientAddress("127.0.0.1", "198.51.100.7, 192.0.2.1 ", true), "192.0.2.1");
    EXPECT_EQ(ClientAddress("127.0.0.1", "", true), "127.0.0.1");
    EXPECT_EQ(ClientAddress("127.0.0.1", "192.0.2.1, ", true), "127.0.0.1");
    EXPECT_EQ(ClientAddress("::1", "2001:db8::7", true), "2001:db8::7");
    EXPECT_EQ(ClientAddress("127.0.0.1", "unknown", true), "127.0.0.1");
    EXPECT_EQ(ClientAddress("127.0.0.1", "192.0.2.1 started 2026", true), "127.0.0.1");
}

TEST(ZorwebRules, StartsPerAddressInAnySixtySeconds) {
    StartLimiter limiter(2, 60s);
    const Clock::time_point t0{};
    EXPECT_TRUE(limiter.Allow("a", t0));
    EXPECT_TRUE(limiter.Allow("a", t0 + 30s));
    EXPECT_FALSE(limiter.Allow("a", t0 + 59s));
    EXPECT_TRUE(limiter.Allow("b", t0 + 59s));
    // The first start is a minute old: one more; a refusal counts for nothing.
    EXPECT_TRUE(limiter.Allow("a", t0 + 60s));
    EXPECT_FALSE(limiter.Allow("a", t0 + 89s));
    EXPECT_TRUE(limiter.Allow("a", t0 + 90s));
    // Many addresses seen once are forgotten after their minute.
    for (int i = 0; i < 10000; ++i) ASSERT_TRUE(limiter.Allow("x" + std::to_string(i), t0 + 200s));
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(limiter.Allow("y" + std::to_string(i), t0 + 300s));
    EXPECT_EQ(limiter.Remembered(), 5000u);
}

TEST(ZorwebRules, MessagesABurstThenTwoHundredASecond) {
    const Clock::time_point t0{};
    MessageRateLimiter rate(200, t0);
    int taken = 0;
    while (taken < 1000 && rate.Allow(t0)) ++taken;
    EXPECT_EQ(taken, 200);
    EXPECT_FALSE(rate.Allow(t0 + 1ms));
    EXPECT_TRUE(rate.Allow(t0 + 10ms));  // two earned, one used
    // Typing at 100 a second goes on for ever.
    for (int i = 1; i <= 1000; ++i) ASSERT_TRUE(rate.Allow(t0 + 10ms + i * 10ms)) << i;
}

TEST(ZorwebRules, WebSocketKeys) {
    EXPECT_TRUE(WebSocketKeyValid("dGhlIHNhbXBsZSBub25jZQ=="));
    EXPECT_FALSE(WebSocketKeyValid(""));
    EXPECT_FALSE(WebSocketKeyValid("c2hvcnQ="));
    EXPECT_FALSE(WebSocketKeyValid("dGhlIHNhbXBsZSBub25jZQ=!"));
    EXPECT_FALSE(WebSocketKeyValid("dGhlIHNhbXBsZSBub25j*Q=="));
}

TEST(ZorwebOptions, CommandLine) {
    const std::string folder = ::testing::TempDir();
    const std::string file = folder + "/zorweb-options-file";
    std::ofstream(file) << "not a folder\n";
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
        {{"--data", folder + "/no-such-folder"}, 2, "does not exist"},
        {{"--data", file}, 2, "is not a folder"},
        {{}, 2, "does not exist"},  // the default folder under a home that has none
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"zorweb"};
        for (const auto& a : c.args) argv.push_back(a.c_str());
        std::ostringstream out, err;
        const ParsedCommandLine parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), nullptr,
                                                          "/nonexistent-home", out, err);
        SCOPED_TRACE(err.str());
        if (c.status < 0) {
            EXPECT_TRUE(parsed.options.has_value());
        } else {
            EXPECT_FALSE(parsed.options.has_value());
            EXPECT_EQ(parsed.exitStatus, c.status);
            EXPECT_NE((out.str() + err.str()).find(c.says), std::string::npos);
            // A bad option is followed by the usage; a folder that will not do is only named.
            const bool aboutTheFolder = std::string_view(c.says) == "does not exist" ||
                                        std::string_view(c.says) == "is not a folder";
            const bool usageShown = err.str().find("Usage: zorweb [OPTION]...") != std::string::npos;
            if (c.status == 2) {
                EXPECT_EQ(usageShown, !aboutTheFolder);
            }
        }
    }
    std::vector<const char*> argv = {"zorweb",          "--data",       folder.c_str(), "--listen",
                                     "127.0.0.1:9000",  "--max-sessions", "3",          "--idle-timeout",
                                     "60",              "--sessions-per-minute", "4",   "--origin",
                                     "HTTPS://Zor.Example.org:443/", "--trust-proxy"};
    std::ostringstream out, err;
    const ParsedCommandLine parsed =
        ParseCommandLine(static_cast<int>(argv.size()), argv.data(), nullptr, nullptr, out, err);
    ASSERT_TRUE(parsed.options.has_value()) << err.str();
    const WebOptions& o = *parsed.options;
    EXPECT_EQ(o.listenHost, "127.0.0.1");
    EXPECT_EQ(o.listenPort, 9000);
    EXPECT_EQ(o.limits.maxSessions, 3);
    EXPECT_EQ(o.limits.idleTimeout, 60s);
    EXPECT_EQ(o.limits.sessionsPerWindow, 4);
    EXPECT_EQ(o.origin, "https://zor.example.org");
    EXPECT_TRUE(o.trustProxy);
    EXPECT_TRUE(o.data.is_absolute());
}

// Each option sets its own limit and leaves every other at its default; the
// help gives the defaults the server runs with.
TEST(ZorwebOptions, EachLimitOptionFillsItsLimitAlone) {
    const std::string folder = ::testing::TempDir();
    struct Case {
        std::vector<std::string> args;
        Limits expected;
    };
    auto with = [](auto change) {
        Limits limits;
        change(limits);
        return limits;
    };
    const std::vector<Case> cases = {
        {{}, Limits{}},
        {{"--max-sessions", "1"}, with([](Limits& l) { l.maxSessions = 1; })},
        {{"--max-sessions", "100000"}, with([](Limits& l) { l.maxSessions = 100000; })},
        {{"--idle-timeout", "2678400"}, with([](Limits& l) { l.idleTimeout = 2678400s; })},
        {{"--sessions-per-minute", "9"}, with([](Limits& l) { l.sessionsPerWindow = 9; })},
        {{"--sessions-per-minute", "2", "--max-sessions", "5", "--sessions-per-minute", "3"},
         with([](Limits& l) { l.sessionsPerWindow = 3, l.maxSessions = 5; })},
    };
    zor::testing::ForEachCase(cases, &Case::args, [&](const Case& c) {
        std::vector<const char*> argv = {"zorweb", "--data", folder.c_str()};
        for (const auto& a : c.args) argv.push_back(a.c_str());
        std::ostringstream out, err;
        const ParsedCommandLine parsed =
            ParseCommandLine(static_cast<int>(argv.size()), argv.data(), nullptr, nullptr, out, err);
        ASSERT_TRUE(parsed.options.has_value()) << err.str();
        EXPECT_TRUE(parsed.options->limits == c.expected);
    });
    // Past the ends of each range: refused.
    for (const char* refused : {"--max-sessions=100001", "--idle-timeout=2678401", "--sessions-per-minute=0"}) {
        const std::string option(refused);
        const std::string name = option.substr(0, option.find('='));
        const std::string value = option.substr(option.find('=') + 1);
        std::vector<const char*> argv = {"zorweb", "--data", folder.c_str(), name.c_str(), value.c_str()};
        std::ostringstream out, err;
        EXPECT_FALSE(ParseCommandLine(5, argv.data(), nullptr, nullptr, out, err).options.has_value()) << refused;
    }
    std::ostringstream help, none;
    const char* argv[] = {"zorweb", "--help"};
    ParseCommandLine(2, argv, nullptr, nullptr, help, none);
    const Limits defaults;
    for (const std::string& line :
         {"sessions at once (default " + std::to_string(defaults.maxSessions) + ")",
          "after this long (default " + std::to_string(defaults.idleTimeout.count()) + ")",
          "per client address per minute (default " + std::to_string(defaults.sessionsPerWindow) + ")"}) {
        EXPECT_NE(help.str().find(line), std::string::npos) << line;
    }
    EXPECT_EQ(defaults.startWindow, 60s) << "--sessions-per-minute counts a minute";
}

}  // namespace
}  // namespace zor::web
