// The access password's system in a web page: the C library's crypt_r
// (password_hashing.cpp), which checks SHA-512 crypt hashes (not yescrypt),
// and no child processes, so a check runs in the program itself.
#include <unistd.h>

#include <cctype>

#include "shell/password_hashing.h"

namespace zor {
namespace {

// The rounds the C library takes in a SHA-512 crypt setting; more it refuses.
constexpr unsigned long kMostRounds = 9'999'999;

}  // namespace

bool SystemChecksMethod(std::string_view hash) { return hash.starts_with("$6$"); }

// $6$[rounds=N$]salt[$digest]: the C library's form, with a salt of the
// setting's own characters.
bool SystemTakesSetting(const std::string& setting) {
    if (!setting.starts_with("$6$")) return false;
    std::string_view rest = std::string_view(setting).substr(3);
    if (rest.starts_with("rounds=")) {
        rest.remove_prefix(7);
        std::size_t digits = 0;
        unsigned long rounds = 0;
        while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits])) && rounds <= kMostRounds)
            rounds = rounds * 10 + static_cast<unsigned long>(rest[digits++] - '0');
        if (digits == 0 || digits >= rest.size() || rest[digits] != '$' || rounds > kMostRounds) return false;
        rest.remove_prefix(digits + 1);
    }
    const std::string_view salt = rest.substr(0, rest.find('$'));
    return !salt.empty() && salt.find_first_of(":\n") == std::string_view::npos;
}

std::optional<std::string> SystemNewSetting(std::string_view method) {
    if (method != "$6$") return std::nullopt;
    static constexpr std::string_view kAlphabet =
        "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    unsigned char bytes[16];
    if (getentropy(bytes, sizeof bytes) != 0) return std::nullopt;
    std::string setting = "$6$";
    for (unsigned char b : bytes) setting.push_back(kAlphabet[b % kAlphabet.size()]);
    return setting + "$";
}

std::optional<std::string> RunWithTimeLimit(const std::function<std::string()>& work,
                                            std::chrono::milliseconds limit,
                                            const std::function<void()>& pollBreak) {
    pollBreak();
    const auto start = std::chrono::steady_clock::now();
    std::string result = work();
    if (std::chrono::steady_clock::now() - start > limit) return std::nullopt;
    return result;
}

}  // namespace zor
