/*
 * Folds case and cuts columns byte by byte without consulting a locale, so the results do not
 * depend on the user's settings.
 */
#include "runtime/text.h"

#include <algorithm>

namespace zor {

std::string UpperCase(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), AsciiUpper);
    return out;
}

std::string LowerCase(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), AsciiLower);
    return out;
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Given both ends, equal also compares the lengths: a mere prefix does not match.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

std::string_view ColumnSlice(std::string_view text, int first, int count) {
    // Checked first because substr throws for a start past the end. From "ABCDE", first 4 and
    // count 9 give "DE".
    if (first < 1 || count < 1 || static_cast<std::size_t>(first) > text.size()) return {};
    return text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(count));
}

}  // namespace zor
