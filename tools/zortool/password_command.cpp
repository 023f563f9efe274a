/*
 * Turns a password into a hash, after making sure the program's prompt could read that same
 * password. The line comes from a hidden prompt, asked twice, or from one line of input;
 * PromptablePassword converts it to CP437 or gives a reason to refuse it, and the converted bytes
 * are what is hashed. Only the hash goes to out, while messages go to err, so the output can be
 * captured by itself.
 */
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
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // refused as control characters.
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
    // CP437 also has glyphs at codes below 0x20, such as U+263A at 1. Such a character can survive
    // the round trip above and still reach the prompt as a control code.
    for (const char c : password) {
        if (static_cast<unsigned char>(c) < 0x20) {
            why = "the password holds a character the prompt reads as a control code";
            return std::nullopt;
        }
    }
    // Measured after conversion, so an accented letter counts once: 126 of them pass, though they
    // take 252 bytes in UTF-8.
    if (password.size() > kMostTyped) {
        why = "the password is longer than the 126 characters the prompt takes";
        return std::nullopt;
    }
    return password;
}

namespace {

// Wipes a line read when it goes out of scope.
struct WipedLine {
    std::string text;
    WipedLine() = default;
    // Deleting the copies also leaves the type without a move, so it is passed by reference and
    // filled by swapping text in.
    WipedLine(const WipedLine&) = delete;
    WipedLine& operator=(const WipedLine&) = delete;
    ~WipedLine() { explicit_bzero(text.data(), text.size()); }
};

bool AskHidden(const HiddenPrompt& ask, const char* prompt, WipedLine& line, std::ostream& err) {
    std::optional<std::string> typed = ask(prompt);
    if (!typed) {
        err << "zortool: cannot read a password from the terminal\n";
        return false;
    }
    line.text.swap(*typed);
    return true;
}

std::optional<std::string> AskWithGetpass(const char* prompt) {
    char* typed = getpass(prompt);
    if (typed == nullptr) return std::nullopt;
    // getpass returns a static buffer that its next call reuses, so the text is copied out before
    // the buffer is wiped.
    std::string line = typed;
    explicit_bzero(typed, std::strlen(typed));
    return line;
}

}  // namespace

int HashPasswordCommand(std::istream& in, const HiddenPrompt& ask, std::ostream& out, std::ostream& err) {
    WipedLine line;
    if (ask) {
        if (!AskHidden(ask, "New password: ", line, err)) return 1;
    } else {
        if (!std::getline(in, line.text)) {
            err << "zortool: no password given on standard input\n";
            return 1;
        }
        // A CR left from a CR LF line end would be refused as a control character.
        if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    }
    std::string why;
    // Checked before the second prompt, so a password that cannot be used is not asked for twice.
    std::optional<std::string> promptable = PromptablePassword(line.text, why);
    if (!promptable) {
        err << "zortool: " << why << "; choose another\n";
        return 1;
    }
    WipedLine password;
    password.text.swap(*promptable);
    if (ask) {
        WipedLine again;
        if (!AskHidden(ask, "The same password again: ", again, err)) return 1;
        if (again.text != line.text) {
            err << "zortool: the two passwords differ; no hash was made\n";
            return 1;
        }
    }
    // Hashes the CP437 bytes and not the typed UTF-8, because those are what the prompt reads; for
    // a letter such as é the two differ.
    const auto hash = HashPassword(password.text);
    if (!hash) {
        err << "zortool: the system could not make a hash\n";
        return 1;
    }
    out << *hash << "\n";
    return 0;
}

int HashPasswordCommand(std::istream& in, bool fromTerminal, std::ostream& out, std::ostream& err) {
    // An empty HiddenPrompt tests false, which sends the other overload to reading from in.
    return HashPasswordCommand(in, fromTerminal ? HiddenPrompt(AskWithGetpass) : HiddenPrompt(), out, err);
}

}  // namespace zor
