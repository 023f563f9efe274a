// The AccessPassword setting: a crypt(3) hash (yescrypt or SHA-512 crypt),
// read from the environment variable ZORHELP_PASSWORD_HASH at start-up; when
// it is unset, a hash of the default password "5908".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zor {

inline constexpr const char* kPasswordHashVariable = "ZORHELP_PASSWORD_HASH";

// The hash in force. Checks it when the setting is given.
struct PasswordSetting {
    std::string hash;
    std::string error;  // not empty: the setting is malformed
};
PasswordSetting ReadPasswordSetting();

// True when the hash is one the program accepts: yescrypt or SHA-512 crypt,
// well formed.
bool IsAcceptedHash(std::string_view hash);

// Uses the hash for the rest of the run.
void SetAccessPasswordHash(std::string hash);

// True when the typed line is the password; the comparison takes the same
// time however much of it was right.
bool CheckAccessPassword(std::string_view typed);

// A new hash of the password, with a fresh random salt (yescrypt);
// nothing when the system cannot make one.
std::optional<std::string> HashPassword(std::string_view password);

}  // namespace zor
