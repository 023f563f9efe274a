#include "shell/access_password.h"
#include "support/cases.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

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
    ForEachCase({"", " 5908", "5908 ", "590", "59080", "5909"}, [&](const char* wrong) {
        EXPECT_FALSE(CheckAccessPassword(wrong)) << wrong;
    });
    EXPECT_FALSE(CheckAccessPassword(std::string(126, '5')));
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
    auto never = [](const std::string&) {
        ::sleep(60);
        return std::string();
    };
    device.Keys("{Break}");
    EXPECT_THROW(CheckSettingCost(ReadPasswordSetting().hash, std::chrono::seconds(20), pollBreak, never),
                 BreakRequested);

    device.Keys("5908{Enter}");
    EXPECT_EQ(CheckSettingCost(ReadPasswordSetting().hash, std::chrono::seconds(20), pollBreak),
              SettingCost::kAffordable);
    EXPECT_EQ(ReadTextLine(), "5908");
    AttachDevice(nullptr);
}

TEST_F(AccessPassword, NewHashesUseFreshSalts) {
    const std::string a = HashPassword("x").value();
    const std::string b = HashPassword("x").value();
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.starts_with("$y$"));
}

}  // namespace
}  // namespace zor
