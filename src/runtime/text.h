// Text strings of the system: single-byte CP437 characters, at most 255 of
// them, and shorter declared lengths that cut longer values on assignment;
// the one letter-case fold and the one column slice every text goes through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zor {

inline constexpr std::size_t kMaxTextLength = 255;

// A text declared to hold at most N characters: assigning a longer value keeps
// its first N characters, silently.
template <std::size_t N>
class BoundedText {
public:
    static constexpr std::size_t kMax = N;
    BoundedText() = default;
    BoundedText(std::string_view s) : s_(s.substr(0, N)) {}  // NOLINT: implicit by design
    BoundedText(const char* s) : BoundedText(std::string_view(s)) {}  // NOLINT
    BoundedText(const std::string& s) : BoundedText(std::string_view(s)) {}  // NOLINT
    BoundedText& operator=(std::string_view s) {
        s_.assign(s.substr(0, N));
        return *this;
    }
    BoundedText& operator=(const char* s) { return *this = std::string_view(s); }
    BoundedText& operator=(const std::string& s) { return *this = std::string_view(s); }

    const std::string& str() const { return s_; }
    operator std::string_view() const { return s_; }  // NOLINT
    std::size_t size() const { return s_.size(); }
    bool empty() const { return s_.empty(); }
    char operator[](std::size_t i) const { return s_[i]; }
    friend bool operator==(const BoundedText& a, const BoundedText& b) { return a.s_ == b.s_; }
    friend bool operator==(const BoundedText& a, std::string_view b) { return a.s_ == b; }
    friend bool operator==(const BoundedText& a, const char* b) { return a.s_ == b; }

private:
    std::string s_;
};

// Twenty numbered entries (1..20), passed by value: TextBlock, the menu arrays.
// Subscripts are 1-based like the entries they name.
template <typename T>
struct Numbered20 {
    std::array<T, 20> entry{};
    T& operator[](int n) { return entry.at(static_cast<std::size_t>(n - 1)); }
    const T& operator[](int n) const { return entry.at(static_cast<std::size_t>(n - 1)); }
    friend bool operator==(const Numbered20&, const Numbered20&) = default;
};

using TextBlock = Numbered20<std::string>;

// Letter case: ASCII letters only. Every other byte, the accented letters of
// CP437 among them, stays as it is.
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// True when the two texts differ at most in the case of ASCII letters.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b);

// The `count` characters of `text` from column `first` (1-based): fewer when
// the text ends first, none when it ends before `first` or either is below 1.
std::string_view ColumnSlice(std::string_view text, int first, int count);

}  // namespace zor
