/*
 * Expands a terminfo control string in one pass from left to right: plain bytes are copied to the
 * output, and each % hands the byte after it to an operation that works on a stack of ints.
 * Conditionals are never parsed into a tree; a false %t and a reached %e only move the read
 * position forward. Each FormatTerminfo call builds its own Formatter, so parameters, variables
 * and stack start at zero or empty for every string. There is no error result: an operation short
 * of operands works with zeros, and an unknown one adds nothing.
 */
#include "device/terminfo_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <limits>
#include <vector>

namespace zor {
namespace {

constexpr int kParameters = 9;
constexpr int kIntMin = std::numeric_limits<int>::min();

class Formatter {
public:
    Formatter(std::string_view s, std::initializer_list<int> arguments) : s_(s) {
        int i = 0;
        for (int a : arguments) {
            // Arguments past the ninth are dropped, since %p can name only 1 to 9.
            if (i == kParameters) break;
            params_[static_cast<std::size_t>(i++)] = a;
        }
    }

    std::string Run() {
        while (at_ < s_.size() && !ended_) {
            const char c = s_[at_++];
            // A lone % at the very end is neither copied nor run, which is why c is tested again
            // inside.
            if (c != '%' || at_ >= s_.size()) {
                if (c != '%') out_.push_back(c);
                continue;
            }
            Operation(s_[at_++]);
        }
        // The %c that set ended_ has still pushed its zero byte, and the loop stopped right after
        // it, so that byte is the last one and comes off here. With 256 as the number, the text
        // before the %c is the whole result.
        if (ended_) out_.pop_back();
        return out_;
    }

private:
    void Push(int v) { stack_.push_back(v); }
    // An empty stack gives 0, so an operator without enough operands still has defined input.
    int Pop() {
        if (stack_.empty()) return 0;
        const int v = stack_.back();
        stack_.pop_back();
        return v;
    }
    // A variable's slot: a-z dynamic, A-Z static; nothing for another letter.
    int* Variable(char name) {
        if (name >= 'a' && name <= 'z') return &dynamic_[static_cast<std::size_t>(name - 'a')];
        if (name >= 'A' && name <= 'Z') return &static_[static_cast<std::size_t>(name - 'A')];
        return nullptr;
    }
    // Past the end it gives NUL, which is neither a digit nor a variable name: a cut-off %p pushes
    // nothing and a cut-off %g pushes 0.
    char Next() { return at_ < s_.size() ? s_[at_++] : '\0'; }

    void Operation(char op) {
        switch (op) {
            case '%': out_.push_back('%'); return;
            case 'c': {
                // A NUL cannot be sent inside a string: 0200 stands for 0,
                // and another number whose low byte is 0 ends the string.
                const int v = Pop();
                if (v != 0 && static_cast<char>(v) == '\0') ended_ = true;
                out_.push_back(v == 0 ? static_cast<char>(0200) : static_cast<char>(v));
                return;
            }
            // The argument is popped although nothing is written, so that the operations after it
            // find the stack as they expect.
            case 's': Pop(); return;
            case 'l': Pop(); Push(0); return;
            case 'p': {
                const char n = Next();
                if (n >= '1' && n <= '9') Push(params_[static_cast<std::size_t>(n - '1')]);
                return;
            }
            // Pop runs only for a valid name; with another letter the value stays on the stack.
            case 'P': if (int* v = Variable(Next())) *v = Pop(); return;
            case 'g': {
                int* v = Variable(Next());
                Push(v ? *v : 0);
                return;
            }
            case '\'': {
                // Going through unsigned char keeps a byte above 127 positive, as 128 to 255.
                Push(static_cast<unsigned char>(Next()));
                if (at_ < s_.size() && s_[at_] == '\'') ++at_;
                return;
            }
            case '{': {
                int v = 0;
                while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_])))
                    v = v * 10 + (s_[at_++] - '0');
                if (at_ < s_.size() && s_[at_] == '}') ++at_;
                Push(v);
                return;
            }
            // This changes the parameters themselves, so only a %p that comes later sees the
            // raised value: "%i%p1%d" with 4 gives 5.
            case 'i':
                // Once per string, however often it is written.
                if (!incremented_) ++params_[0], ++params_[1];
                incremented_ = true;
                return;
            case '!': Push(!Pop()); return;
            case '~': Push(~Pop()); return;
            case '?': return;
            case 't': if (!Pop()) Skip(true); return;
            case 'e': Skip(false); return;
            case ';': return;
            default: break;
        }
        if (Binary(op)) return;
        Printf(op);
    }

    // The operators that take two numbers, the second popped first.
    bool Binary(char op) {
        // Returns false before touching the stack, so Operation can still try the byte as the
        // start of a number format.
        if (std::string_view("+-*/m&|^=<>AO").find(op) == std::string_view::npos) return false;
        const int y = Pop();
        const int x = Pop();
        switch (op) {
            // Signed overflow is undefined in C++; unsigned arithmetic wraps instead. The same
            // holds for the two cases below.
            case '+': Push(static_cast<int>(static_cast<unsigned>(x) + static_cast<unsigned>(y))); break;
            case '-': Push(static_cast<int>(static_cast<unsigned>(x) - static_cast<unsigned>(y))); break;
            case '*': Push(static_cast<int>(static_cast<unsigned>(x) * static_cast<unsigned>(y))); break;
            // Division by zero and the smallest int divided by -1 have no int result and may trap,
            // so both give 0, here and for the remainder.
            case '/': Push(y != 0 && !(x == kIntMin && y == -1) ? x / y : 0); break;
            case 'm': Push(y != 0 && !(x == kIntMin && y == -1) ? x % y : 0); break;
            case '&': Push(x & y); break;
            case '|': Push(x | y); break;
            case '^': Push(x ^ y); break;
            case '=': Push(x == y); break;
            case '<': Push(x < y); break;
            case '>': Push(x > y); break;
            case 'A': Push(x && y); break;
            case 'O': Push(x || y); break;
            default: break;
        }
        return true;
    }

    static bool IsConversion(char c) { return c == 'd' || c == 'o' || c == 'x' || c == 'X'; }

    // %[[:]flags][width[.precision]][doxX]: printf's conversion of a number.
    // Anything else after the % is no operation.
    void Printf(char first) {
        // at_ already stands after `first`, so i starts one back, on c itself. at_ moves on only
        // once a conversion letter is found: in "%5z" nothing is popped, and the z is then copied
        // as plain text.
        std::string format = "%";
        std::size_t i = at_ - 1;
        char c = first;
        // At the end of the string c becomes NUL, which no test accepts, so every keepWhile stops
        // there.
        auto next = [&] { c = i + 1 < s_.size() ? s_[++i] : '\0'; };
        auto keepWhile = [&](auto accepts) {
            while (accepts(c)) {
                format.push_back(c);
                next();
            }
        };
        auto digit = [](char d) { return std::isdigit(static_cast<unsigned char>(d)) != 0; };
        if (c == ':') {
            next();
            // After the colon only a format may follow; anything else is
            // the operation it names ("%:+" adds).
            if (!(c == '-' || c == '#' || c == ' ' || c == '.' || digit(c) || IsConversion(c))) {
                at_ = i + 1;
                Operation(c);
                return;
            }
        }
        // printf's + flag is no flag here: "%+" is the addition.
        keepWhile([](char f) { return f == '-' || f == '#' || f == ' '; });
        keepWhile(digit);
        if (c == '.') {
            format.push_back(c);
            next();
            keepWhile(digit);
        }
        if (!IsConversion(c)) return;
        at_ = i + 1;
        format.push_back(c);
        // The format holds only flags, digits, at most one point and one conversion letter, so it
        // takes exactly one int. snprintf returns the length it wanted, not the length it wrote;
        // the clamp keeps the append inside the buffer, so "%600d" gives 511 bytes.
        std::array<char, 512> text{};
        const int n = std::snprintf(text.data(), text.size(), format.c_str(), Pop());
        if (n > 0) out_.append(text.data(), static_cast<std::size_t>(std::min<int>(n, text.size() - 1)));
    }

    // Skips to the part that runs next: after a false %t, past the %e (or
    // to the %;) of this level; at an %e ending a part that ran, to the %;.
    void Skip(bool toElse) {
        // A nested %? raises the level, so its own %e and %; are passed over. An else-if chain has
        // one %? and one %; for all its %e: a false %t stops after the next %e, where the next
        // condition begins, while a part that ran goes past them all to the %;.
        int level = 0;
        while (at_ < s_.size()) {
            // The byte after a % is consumed with it, so the second % of "%%" does not start an
            // operation.
            if (s_[at_++] != '%' || at_ >= s_.size()) continue;
            const char op = s_[at_++];
            if (op == '?') {
                ++level;
            } else if (op == ';') {
                if (level-- == 0) return;
            } else if (op == 'e' && level == 0 && toElse) {
                return;
            }
        }
    }

    // A view, not a copy: the capability's bytes must outlive the Formatter.
    std::string_view s_;
    std::size_t at_ = 0;
    std::array<int, kParameters> params_{};
    std::array<int, 26> dynamic_{};
    std::array<int, 26> static_{};
    bool incremented_ = false;
    bool ended_ = false;
    std::vector<int> stack_;
    std::string out_;
};

}  // namespace

std::string FormatTerminfo(std::string_view capability, std::initializer_list<int> arguments) {
    return Formatter(capability, arguments).Run();
}

std::string FormatCapability(const std::string& capability, int a) {
    if (capability.empty()) return {};
    return FormatTerminfo(capability, {a});
}

std::string FormatCapability(const std::string& capability, int a, int b) {
    if (capability.empty()) return {};
    return FormatTerminfo(capability, {a, b});
}

}  // namespace zor
