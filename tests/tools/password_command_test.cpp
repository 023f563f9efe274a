#include "password_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "shell/access_password.h"
#include "support/cases.h"

namespace zor {
namespace {

struct Outcome {
    int status;
    std::string out, err;
};

Outcome HashFrom(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = HashPasswordCommand(in, false, out, err);
    return {status, out.str(), err.str()};
}

// A password the prompt could never match is refused with the reason, and no
// hash is printed.
TEST(HashPassword, RefusesWhatThePromptCannotTake) {
    struct Case {
        std::string input;
        const char* reason;
    };
    const Case cases[] = {
        {"\n", "an empty password"},
        {"\r\n", "an empty password"},
        {"", "no password given"},
        {"ab\tcd\n", "control character"},
        {"abcd\r\r\n", "control character"},
        {"ab\x1b[0mcd\n", "control character"},
        {"abc\x7f\n", "control character"},
        {"senha\xe2\x82\xac\n", "outside code page 437"},       // the euro sign
        {"senha\xc2\x85\n", "outside code page 437"},           // a C1 control
        {"senha\xff\xfe\n", "outside code page 437"},           // not UTF-8
        {"senha\xe2\x98\xba\n", "reads as a control code"},     // CP437 code 1
        {std::string(127, 'a') + "\n", "longer than the 126 characters"},
        {std::string(125, 'a') + "\xc3\xa7\xc3\xa7\n", "longer than the 126 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const Outcome o = HashFrom(c.input);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    }
}

// What is taken is hashed as the prompt reads it: without its line end, in
// CP437.
TEST(HashPassword, HashesThePasswordAsThePromptReadsIt) {
    struct Case {
        std::string input;
        std::string typed;  // CP437, as the prompt gives it
    };
    const Case cases[] = {
        {"Troca-1\r\n", "Troca-1"},
        {"Troca-1\n", "Troca-1"},
        {"Troca-1", "Troca-1"},
        {"senha\xc3\xa7\n", "senha\x87"},
        {"\xe2\x8c\x82 x\n", "\x7f x"},
        {std::string(126, 'z') + "\n", std::string(126, 'z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const Outcome o = HashFrom(c.input);
        ASSERT_EQ(o.status, 0) << o.err;
        ASSERT_FALSE(o.out.empty());
        SetAccessPasswordHash(o.out.substr(0, o.out.size() - 1));
        EXPECT_TRUE(CheckAccessPassword(c.typed));
    }
    SetAccessPasswordHash(ReadPasswordSetting().hash);
}

// On a terminal the password is asked for twice, in English; a second line
// that differs, or a terminal that cannot be read, makes no hash, and a
// refused password is refused before it is asked again.
TEST(HashPassword, OnATerminalAsksTwice) {
    const std::vector<std::string> both = {"New password: ", "The same password again: "};
    struct Case {
        const char* name;
        std::vector<std::optional<std::string>> typed;
        int status;
        std::vector<std::string> prompts;
        const char* says;  // on standard error
    };
    const Case cases[] = {
        {"the same twice", {"Troca-1", "Troca-1"}, 0, both, ""},
        {"another", {"Troca-1", "Troca-2"}, 1, both, "the two passwords differ; no hash was made"},
        {"another case", {"Troca-1", "troca-1"}, 1, both, "the two passwords differ"},
        {"a prefix", {"Troca-1", "Troca-"}, 1, both, "the two passwords differ"},
        {"refused at once", {"", ""}, 1, {both[0]}, "an empty password"},
        {"first unread", {std::nullopt}, 1, {both[0]}, "cannot read a password from the terminal"},
        {"second unread", {"Troca-1", std::nullopt}, 1, both, "cannot read a password from the terminal"},
    };
    testing::ForEachCase(cases, &Case::name, [](const Case& c) {
        std::vector<std::string> prompts;
        const HiddenPrompt ask = [&](const char* prompt) {
            prompts.emplace_back(prompt);
            return prompts.size() <= c.typed.size() ? c.typed[prompts.size() - 1] : std::nullopt;
        };
        std::istringstream in("Outra-9\n");  // not read
        std::ostringstream out, err;
        EXPECT_EQ(HashPasswordCommand(in, ask, out, err), c.status) << err.str();
        EXPECT_EQ(prompts, c.prompts);
        if (c.status != 0) {
            EXPECT_EQ(out.str(), "");
            EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
            return;
        }
        EXPECT_EQ(err.str(), "");
        SetAccessPasswordHash(out.str().substr(0, out.str().size() - 1));
        EXPECT_TRUE(CheckAccessPassword("Troca-1"));
        EXPECT_FALSE(CheckAccessPassword("Outra-9"));
        SetAccessPasswordHash(ReadPasswordSetting().hash);
    });
}

// The command itself, from a pipe, with a CR LF line end.
TEST(HashPassword, TheCommandReadsAPipe) {
    FILE* p = ::popen(("printf 'Troca-1\\r\\n' | " + std::string(ZOR_ZORTOOL) + " hash-password").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, p) != nullptr;
    EXPECT_EQ(::pclose(p), 0);
    ASSERT_TRUE(got);
    std::string hash(line);
    if (!hash.empty() && hash.back() == '\n') hash.pop_back();
    SetAccessPasswordHash(hash);
    EXPECT_TRUE(CheckAccessPassword("Troca-1"));
    SetAccessPasswordHash(ReadPasswordSetting().hash);
}

}  // namespace
}  // namespace zor
