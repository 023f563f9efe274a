// The bytes each CP437 code is sent as on a terminal: the character itself
// where the user's character set has it, else the terminal's line-drawing set
// where its description declares the glyph, else a plain ASCII stand-in, so
// every screen stays legible in any locale.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zor {

// The bytes of one CP437 code on the terminal, and whether they belong to
// the alternate (line-drawing) character set.
struct EncodedGlyph {
    std::string bytes = " ";
    bool alternate = false;
    friend bool operator==(const EncodedGlyph&, const EncodedGlyph&) = default;
};

using GlyphMap = std::array<EncodedGlyph, 256>;

// What the map is made for.
struct GlyphTarget {
    // The bytes of a character in the user's character set, one column wide;
    // nothing when the set lacks it.
    std::function<std::optional<std::string>(char32_t)> charset;
    // The terminal's acsc pairs; empty where the line-drawing set is not to
    // be used.
    std::string acsc;
};

GlyphMap MapGlyphs(const GlyphTarget& target);

// The plain ASCII stand-in of a CP437 code.
char AsciiStandIn(std::uint8_t code);

// The target of this process's locale (LC_CTYPE, converted with wcrtomb) on
// a terminal with these acsc pairs. Outside a UTF-8 locale the line set is
// used, except on the Linux console (`linuxConsole`), which runs in UTF-8
// and shows neither that set nor single high bytes: there only ASCII is sent.
GlyphTarget LocaleGlyphTarget(std::string_view acsc, bool linuxConsole);

// The target of a UTF-8 terminal that draws every CP437 glyph one column
// wide (the page's xterm.js), whatever this process's locale: each glyph is
// the character itself.
GlyphTarget Utf8GlyphTarget();

}  // namespace zor
