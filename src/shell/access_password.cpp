#include "shell/access_password.h"

#include <crypt.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace zor {
namespace {

// crypt(3) hash of "5908", the password the exchange's manual ships with.
// SHA-512 crypt: a password of four published digits gains nothing from
// yescrypt's memory-hard hashing, whose 16 MB would be most of the
// program's memory. Hashes made with zortool hash-password stay yescrypt.
constexpr const char* kDefaultPasswordHash =
    "$6$rounds=100000$15BcsG6.R.0y.fwk$EZcUOP/Efe45q17QAtmF9pB10MP6Tmo75.ioM3zIMM1WzMxgJVBh/gr1rEYEPouAkq9fojGTKLqgzCrarYM2i0";

std::string& HashInForce() {
    static std::string hash = kDefaultPasswordHash;
    return hash;
}

// crypt_rn of the phrase with the setting; empty on failure.
std::string Crypt(std::string_view phrase, const std::string& setting) {
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    std::string input(phrase);
    const char* out = crypt_rn(input.c_str(), setting.c_str(), data.get(), sizeof(crypt_data));
    std::string result = (out != nullptr && out[0] != '*') ? std::string(out) : std::string();
    explicit_bzero(input.data(), input.size());
    explicit_bzero(data.get(), sizeof(crypt_data));
    return result;
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    unsigned diff = a.size() == b.size() ? 0U : 1U;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(ca ^ cb);
    }
    return diff == 0;
}

}  // namespace

bool IsAcceptedHash(std::string_view hash) {
    if (!(hash.starts_with("$y$") || hash.starts_with("$6$"))) return false;
    const std::string h(hash);
    if (crypt_checksalt(h.c_str()) != CRYPT_SALT_OK) return false;
    // A well-formed hash reproduces its own shape: same prefix up to the last
    // '$', and a digest of the same length.
    const std::string probe = Crypt("", h);
    const auto cut = h.rfind('$');
    return !probe.empty() && probe.size() == h.size() && probe.compare(0, cut + 1, h, 0, cut + 1) == 0;
}

PasswordSetting ReadPasswordSetting() {
    const char* value = std::getenv(kPasswordHashVariable);
    if (value == nullptr) return {kDefaultPasswordHash, {}};
    if (!IsAcceptedHash(value))
        return {{}, std::string(kPasswordHashVariable) +
                        " is not a yescrypt or SHA-512 crypt(3) hash; make one with: zortool hash-password"};
    return {value, {}};
}

void SetAccessPasswordHash(std::string hash) { HashInForce() = std::move(hash); }

bool CheckAccessPassword(std::string_view typed) {
    const std::string& hash = HashInForce();
    std::string computed = Crypt(typed, hash);
    const bool ok = !computed.empty() && ConstantTimeEqual(computed, hash);
    explicit_bzero(computed.data(), computed.size());
    return ok;
}

std::optional<std::string> HashPassword(std::string_view password) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt) == nullptr) return std::nullopt;
    std::string hash = Crypt(password, salt);
    if (hash.empty()) return std::nullopt;
    return hash;
}

}  // namespace zor
