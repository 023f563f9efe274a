#include "password_command.h"

#include <unistd.h>

#include <cstring>
#include <istream>
#include <ostream>

#include "runtime/cp437.h"
#include "shell/access_password.h"

namespace zor {

std::optional<std::string> PromptablePassword(std::string_view line, std::string& why) {
    constexpr std::size_t kMostTyped = 126;  // what the prompt keeps of a typed line
    if (line.empty()) {
        why = "an empty password is refused at the prompt";
        return std::nullopt;
    }
    for (const char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            why = "the password holds a control character (such as TAB or a carriage return), which the prompt "
                  "cannot take";
            return std::nullopt;
        }
    }
    std::string password = Utf8ToCp437(line);
    // Every character must come back as itself: one CP437 lacks (or a
    // malformed byte) became '?', and a C1 control code has no glyph.
    if (Cp437ToUtf8(password) != line) {
        why = "the password holds a character outside code page 437 (or bytes that are not UTF-8), which the "
              "prompt cannot take";
        return std::nullopt;
    }
    for (const char c : password) {
        if (static_cast<unsigned char>(c) < 0x20) {
            why = "the password holds a character the prompt reads as a control code";
            return std::nullopt;
        }
    }
    if (password.size() > kMostTyped) {
        why = "the password is longer than the 126 characters the prompt takes";
        return std::nullopt;
    }
    return password;
}

int HashPasswordCommand(std::istream& in, bool fromTerminal, std::ostream& out, std::ostream& err) {
    std::string line;
    if (fromTerminal) {
        const char* typed = getpass("Nova senha: ");
        if (typed == nullptr) return 1;
        line = typed;
        explicit_bzero(const_cast<char*>(typed), std::strlen(typed));
    } else {
        if (!std::getline(in, line)) {
            err << "zortool: no password given on standard input\n";
            return 1;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    std::string why;
    std::optional<std::string> password = PromptablePassword(line, why);
    explicit_bzero(line.data(), line.size());
    if (!password) {
        err << "zortool: " << why << "; choose another\n";
        return 1;
    }
    const auto hash = HashPassword(*password);
    explicit_bzero(password->data(), password->size());
    if (!hash) {
        err << "zortool: the system could not make a hash\n";
        return 1;
    }
    out << *hash << "\n";
    return 0;
}

}  // namespace zor
