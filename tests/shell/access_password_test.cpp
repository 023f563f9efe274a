#include "shell/access_password.h"
#include "support/cases.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "device/headless.h"
#include "screen/console.h"
#include "runtime/errors.h"

namespace zor {
namespace {

using testing::ForEachCase;

class AccessPassword : public ::testing::Test {
protected:
    void TearDown() override {
        ::unsetenv(kPasswordHashVariable);
        ::unsetenv(kRefusalReportVariable);
        SetAccessPasswordHash(ReadPasswordSetting().hash);
    }
};

TEST_F(AccessPassword, DefaultIsAHashOfTheFactoryPassword) {
    ::unsetenv(kPasswordHashVariable);
    const PasswordSetting setting = ReadPasswordSetting();
    ASSERT_TRUE(setting.error.empty());
    EXPECT_EQ(setting.hash.find("5908"), std::string::npos) << "the setting holds only a hash";
    SetAccessPasswordHash(setting.hash);
    EXPECT_TRUE(CheckAccessPassword("5908"));
    // Near misses: the input is neither trimmed nor matched by its beginning.
    ForEachCase({"", " 5908", "5908 ", "590", "59080", "5909"}, [&](const char* wrong) {
        EXPECT_FALSE(CheckAccessPassword(wrong)) << wrong;
    });
    EXPECT_FALSE(CheckAccessPassword(std::string(126, '5')));
    // The literal is split because the 8 would otherwise be read as a further digit of the hex
    // escape.
    EXPECT_FALSE(CheckAccessPassword("59\x87" "8"));
}

TEST_F(AccessPassword, SettingFromTheEnvironment) {
    struct Case {
        std::string hash;
        const char* password;
    };
    const Case cases[] = {
        {HashPassword("Troca-1").value(), "Troca-1"},  // yescrypt
        {"$6$saltsalt$mXmsbOzRhx9FdAbQCUHYMV8i33aUx8FUsjR813r/Te3OUwcAdbwkebLKfLOfUCihpvpN7Ji1TH3bltSG02PNE1", "abc"},
    };
    ForEachCase(cases, &Case::hash, [&](const Case& c) {
        ASSERT_EQ(CheckSettingCost(c.hash, std::chrono::seconds(5), [] {}), SettingCost::kAffordable) << c.hash;
        ::setenv(kPasswordHashVariable, c.hash.c_str(), 1);
        const PasswordSetting setting = ReadPasswordSetting();
        ASSERT_TRUE(setting.error.empty()) << c.hash;
        SetAccessPasswordHash(setting.hash);
        EXPECT_TRUE(CheckAccessPassword(c.password)) << c.hash;
        EXPECT_FALSE(CheckAccessPassword("5908")) << c.hash;
        EXPECT_FALSE(CheckAccessPassword(std::string(c.password) + " ")) << c.hash;
    });
}

TEST_F(AccessPassword, MalformedSettingIsAnError) {
    // A variable that is set but empty is an error too; it does not fall back to the default.
    ForEachCase({"", "5908", "garbage", "$1$abc$def", "$y$", "$6$saltsalt$short",
                 "xx9Zb1e4hRNPc" /* DES */}, [&](const char* bad) {
        ::setenv(kPasswordHashVariable, bad, 1);
        const PasswordSetting setting = ReadPasswordSetting();
        EXPECT_FALSE(setting.error.empty()) << bad;
        EXPECT_TRUE(setting.hash.empty()) << bad;
    });
}

// A setting's cost is known once one check with it has been tried: at most a
// second, in a child process; the form of the setting alone is checked before.
TEST_F(AccessPassword, ASettingCostingMoreThanASecondIsRefused) {
    const std::string slow = "$6$rounds=999999999$saltsalt$" + std::string(86, 'a');
    struct Case {
        std::string hash;
        SettingCost cost;
    };
    const Case cases[] = {
        {ReadPasswordSetting().hash, SettingCost::kAffordable},
        {HashPassword("Troca-1").value(), SettingCost::kAffordable},
        {slow, SettingCost::kTooSlow},
    };
    ForEachCase(cases, &Case::hash, [&](const Case& c) {
        ::setenv(kPasswordHashVariable, c.hash.c_str(), 1);
        const PasswordSetting setting = ReadPasswordSetting();  // cheap, whatever the cost
        ASSERT_TRUE(setting.error.empty()) << setting.error;
        EXPECT_TRUE(setting.given);
        EXPECT_EQ(CheckSettingCost(setting.hash, std::chrono::seconds(1), [] {}), c.cost);
    });
    const std::string message = SettingCostMessage(SettingCost::kTooSlow);
    EXPECT_NE(message.find(kPasswordHashVariable), std::string::npos) << message;
    EXPECT_EQ(SettingCostMessage(SettingCost::kAffordable), "");
}

// The break key ends the check at once, a slow one included; keys typed
// ahead of a check stay for the prompt.
TEST_F(AccessPassword, TheBreakKeyWorksDuringTheCheckAndTypedKeysStay) {
    HeadlessDevice device;
    AttachDevice(&device);
    auto pollBreak = [] { CheckBreakKey(); };
    // Sleeps longer than the 20-second limit, so no result can arrive before the break key is
    // polled.
    auto never = [](const std::string&) {
        ::sleep(60);
        return std::string();
    };
    device.Keys("{Break}");
    EXPECT_THROW(CheckSettingCost(ReadPasswordSetting().hash, std::chrono::seconds(20), pollBreak, never),
                 BreakRequested);

    device.Keys("5908{Enter}");
    // Polling must leave ordinary keys in the queue, or ReadTextLine below would get nothing.
    EXPECT_EQ(CheckSettingCost(ReadPasswordSetting().hash, std::chrono::seconds(20), pollBreak),
              SettingCost::kAffordable);
    EXPECT_EQ(ReadTextLine(), "5908");
    // device is local to this test and must be detached before it is destroyed.
    AttachDevice(nullptr);
}

// What is waiting to be read on a non-blocking descriptor.
std::string Pending(int fd) {
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// A refused password is told, as one line and nothing else, on an open pipe
// or socket the setting names, and written nowhere else.
TEST_F(AccessPassword, ARefusalIsToldOnlyOnThePipeOrSocketNamed) {
    int pipeFds[2], socketFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, socketFds), 0);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int closed = ::dup(pipeFds[1]);
    ::close(closed);
    const std::string pipeEnd = std::to_string(pipeFds[1]);
    struct Case {
        std::string value;
        int reader;  // where the line shows, -1: nowhere
    };
    const std::vector<Case> cases = {
        {pipeEnd, pipeFds[0]},
        {std::to_string(socketFds[1]), socketFds[0]},
        {"", -1},
        {" " + pipeEnd, -1},
        {pipeEnd + " ", -1},
        {pipeEnd + "x", -1},
        {"+" + pipeEnd, -1},
        {"-1", -1},
        {"0", -1},
        {"1", -1},
        {"2", -1},
        {"99999999999999999999", -1},
        {std::to_string(closed), -1},
        {std::to_string(::fileno(file)), -1},
        {std::to_string(pipeFds[0]), -1},  // the read end takes nothing
    };
    ForEachCase(cases, &Case::value, [&](const Case& c) {
        ::setenv(kRefusalReportVariable, c.value.c_str(), 1);
        // Standard output and error, should they be named, are a pipe here
        // for the while, to see that nothing is written on them either.
        int watch[2];
        ASSERT_EQ(::pipe2(watch, O_CLOEXEC | O_NONBLOCK), 0);
        const int savedOut = ::dup(1), savedErr = ::dup(2);
        ::dup2(watch[1], 1);
        ::dup2(watch[1], 2);
        ReportRefusedPassword();
        ::dup2(savedOut, 1);
        ::dup2(savedErr, 2);
        for (const int fd : {savedOut, savedErr, watch[1]}) ::close(fd);
        EXPECT_EQ(Pending(watch[0]), "");
        ::close(watch[0]);
        for (const int reader : {pipeFds[0], socketFds[0]})
            EXPECT_EQ(Pending(reader), reader == c.reader ? "refused\n" : "") << reader;
    });
    ::unsetenv(kRefusalReportVariable);
    ReportRefusedPassword();
    EXPECT_EQ(Pending(pipeFds[0]), "");
    std::fflush(file);
    EXPECT_EQ(std::ftell(file), 0L) << "written to a regular file";

    // A full pipe, blocking, is left alone at once; one whose reader has
    // gone raises no SIGPIPE.
    int full[2];
    ASSERT_EQ(::pipe2(full, O_CLOEXEC | O_NONBLOCK), 0);
    while (::write(full[1], "xxxxxxxxxxxxxxxx", 16) > 0) {
    }
    ::fcntl(full[1], F_SETFL, 0);
    ::setenv(kRefusalReportVariable, std::to_string(full[1]).c_str(), 1);
    ::alarm(5);  // a write that waits would end the test here
    ReportRefusedPassword();
    ::alarm(0);
    ::close(full[0]);
    ReportRefusedPassword();
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    for (const int fd : {pipeFds[0], pipeFds[1], socketFds[0], socketFds[1], full[1]}) ::close(fd);
    std::fclose(file);
}

TEST_F(AccessPassword, NewHashesUseFreshSalts) {
    const std::string a = HashPassword("x").value();
    // Same password, new salt, different text: two hashes cannot be compared to see whether their
    // passwords match.
    const std::string b = HashPassword("x").value();
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.starts_with("$y$"));
}

}  // namespace
}  // namespace zor
