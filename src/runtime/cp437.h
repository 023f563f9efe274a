// Code page 437, the character set of every text the program shows and
// reads, and its mapping to Unicode and UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zor {

// The Unicode character of a CP437 code. Code 0 is a blank; codes 1-31 and
// 127 are their graphic glyphs, never control characters.
char32_t Cp437ToUnicode(std::uint8_t code);
// The CP437 code of a Unicode character, when CP437 has it (ASCII control
// characters map to themselves).
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);

// Appends the UTF-8 encoding of ch.
void AppendUtf8(std::string& out, char32_t ch);
// CP437 text as UTF-8 (codes 1-31 as their glyphs unless keepControls, which
// leaves TAB, LF and CR and the other control codes as they are).
std::string Cp437ToUtf8(std::string_view text, bool keepControls = false);
// UTF-8 text as CP437; characters CP437 lacks, and malformed bytes, become '?'.
// Control characters stay as they are.
std::string Utf8ToCp437(std::string_view text);

}  // namespace zor
