// Code page 437, the character set of every text the program shows and
// reads, and its mapping to Unicode and UTF-8.
#pragma once

#include <cstddef>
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
// The length of the UTF-8 character a byte starts: 1 for ASCII, 2 to 4 for
// a lead byte (C2-DF, E0-EF, F0-F4), 0 for any other byte (a continuation
// byte, or one no shortest form starts with).
constexpr std::size_t Utf8SequenceLength(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}
constexpr bool IsUtf8Continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }
// Decodes the UTF-8 character at text[i] and advances i past it. Malformed
// input (a bad lead or continuation byte, a longer form than needed, a
// surrogate or a value past U+10FFFF, a character cut off at the end) gives
// nothing and advances by one byte.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& i);
// CP437 text as UTF-8 (codes 1-31 as their glyphs unless keepControls, which
// leaves TAB, LF and CR and the other control codes as they are).
std::string Cp437ToUtf8(std::string_view text, bool keepControls = false);
// UTF-8 text as CP437; characters CP437 lacks, and malformed bytes, become '?'.
// Control characters stay as they are.
std::string Utf8ToCp437(std::string_view text);

// The first place where Utf8ToCp437 would write '?' for what the text holds:
// its byte offset and length, and the character CP437 lacks, or nothing for
// a byte that is not UTF-8 (its length then 1).
struct Utf8WithoutCp437 {
    std::size_t offset;
    std::size_t length;
    std::optional<char32_t> character;
};
std::optional<Utf8WithoutCp437> FirstWithoutCp437(std::string_view text);

}  // namespace zor
