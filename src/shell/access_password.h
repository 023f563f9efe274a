// The AccessPassword setting: a crypt(3) hash (yescrypt or SHA-512 crypt;
// SHA-512 crypt only where the system cannot check yescrypt, in a web page),
// read from the environment variable ZORHELP_PASSWORD_HASH at start-up; when
// it is unset, a hash of the default password "5908".
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/settings.h"

namespace zor {

// The hash in force. Checks its form when the setting is given; what a check
// with it costs is known only once it has been tried (CheckSettingCost).
struct PasswordSetting {
    std::string hash;
    std::string error;  // not empty: the setting is malformed
    bool given = false;  // from the environment, not the default
};
PasswordSetting ReadPasswordSetting();

// True when the hash has the form of a yescrypt or SHA-512 crypt hash; cheap.
bool IsWellFormedHash(std::string_view hash);

// What one password check with a setting costs on this machine.
enum class SettingCost { kAffordable, kTooSlow, kMalformed };
// crypt(3) of a dummy password with the hash as setting: what `verify` does.
std::string ProbeHash(const std::string& hash);
// Runs `verify` with the hash in a child process for at most `limit`: too
// slow when it has not finished by then (the child is killed), malformed when
// its result does not have the hash's form. `pollBreak` is called about every 10 ms
// while the child runs; when it throws, the child is killed and the exception
// goes on.
SettingCost CheckSettingCost(const std::string& hash, std::chrono::milliseconds limit,
                             const std::function<void()>& pollBreak,
                             const std::function<std::string(const std::string&)>& verify = ProbeHash);
// The message that refuses a setting of that cost, naming the setting; empty
// for an affordable one.
std::string SettingCostMessage(SettingCost cost);

// Uses the hash for the rest of the run.
void SetAccessPasswordHash(std::string hash);

// True when the typed line is the password; the comparison takes the same
// time however much of it was right.
bool CheckAccessPassword(std::string_view typed);

// Writes the line "refused" on the descriptor ZORHELP_REFUSAL_FD names, when
// it names an open pipe or socket other than standard input, output and
// error that takes the line at once; otherwise does nothing. Never waits,
// never raises SIGPIPE, and writes nothing of what was typed.
void ReportRefusedPassword();

// A new hash of the password, with a fresh random salt, yescrypt unless
// SHA-512 crypt is asked for (the form a web page can check); nothing when
// the system cannot make one.
enum class HashMethod { kYescrypt, kSha512 };
std::optional<std::string> HashPassword(std::string_view password, HashMethod method = HashMethod::kYescrypt);

}  // namespace zor
