// zortool hash-password: a hash of a new access password, for
// ZORHELP_PASSWORD_HASH, made only for a password the program's prompt can
// take as typed.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace zor {

// The password the prompt would read for a line typed or piped as UTF-8 (its
// CP437 bytes), or nothing with the reason in `why`: the prompt takes 1 to
// 126 characters of CP437 that are not control characters.
std::optional<std::string> PromptablePassword(std::string_view line, std::string& why);

// Reads the password (without its line end, LF or CR LF) from `in`, or with
// getpass when `fromTerminal`, and prints its hash (yescrypt, or SHA-512
// crypt with `sha512`, the form the page in a browser checks). Returns the
// exit status.
int HashPasswordCommand(std::istream& in, bool fromTerminal, bool sha512, std::ostream& out, std::ostream& err);

}  // namespace zor
