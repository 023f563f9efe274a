// The names of the environment settings the program reads and the servers
// that run it set.
#pragma once

namespace zor {

// The password's crypt(3) hash; unset, the default password.
inline constexpr const char* kPasswordHashVariable = "ZORHELP_PASSWORD_HASH";
// Names the descriptor on which a server running the program hears of
// refused passwords.
inline constexpr const char* kRefusalReportVariable = "ZORHELP_REFUSAL_FD";

}  // namespace zor
