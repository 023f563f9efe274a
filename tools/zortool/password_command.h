// zortool hash-password: a hash of a new access password, for
// ZORHELP_PASSWORD_HASH, made only for a password the program's prompt can
// take as typed.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace zor {

// The password the prompt would read for a line typed or piped as UTF-8 (its
// CP437 bytes), or nothing with the reason in `why`: the prompt takes 1 to
// 126 characters of CP437 that are not control characters.
std::optional<std::string> PromptablePassword(std::string_view line, std::string& why);

// Asks on the terminal, without echo, for a line: the line typed, or nothing
// when the terminal cannot be read.
using HiddenPrompt = std::function<std::optional<std::string>(const char* prompt)>;

// Reads the password and prints its hash. Without `ask`, one line from `in`
// (without its line end, LF or CR LF); with it, the password is asked for
// twice, and two that differ are refused. Returns the exit status.
int HashPasswordCommand(std::istream& in, const HiddenPrompt& ask, std::ostream& out, std::ostream& err);
// The same, asking with getpass when `fromTerminal`.
int HashPasswordCommand(std::istream& in, bool fromTerminal, std::ostream& out, std::ostream& err);

}  // namespace zor
