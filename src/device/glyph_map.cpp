/*
 * Builds a 256-entry table giving the bytes that each CP437 code is sent as. MapGlyphs turns a
 * code into its Unicode character and tries the target's charset function, then the line-drawing
 * letters that acsc declares, then the ASCII tables. LocaleGlyphTarget chooses which of those
 * sources are open, from the process's locale and the kind of terminal. The process's locale must
 * therefore be set before the target is made, and stay the same until the map is built.
 */
#include "device/glyph_map.h"

#include <langinfo.h>

#include <climits>
#include <cstring>
#include <cwchar>

#include "runtime/cp437.h"

namespace zor {
namespace {

// Plain ASCII look-alikes of the CP437 codes outside printable ASCII:
// codes 0-31, then 127-255. The shades (. : %) stay apart from the blocks
// (#), so that block letters on a shaded ground stay readable.
constexpr std::string_view kAsciiLow = " oo*****#o#++dd*><|!PS-|^v><L-^v";
constexpr std::string_view kAsciiHigh =
    "^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>"
    ".:%|++++++|+++++++++-++++++++-+++++++++++++#####"
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";
static_assert(kAsciiLow.size() == 32 && kAsciiHigh.size() == 129);

// The VT100 line-drawing letters that draw a glyph, best first; none when
// the set has no such glyph.
std::string_view LineDrawingLetters(char32_t u) {
    // Double and mixed lines share the letter of the single-line shape, and half blocks share that
    // of the full block.
    switch (u) {
        case 0x2502: case 0x2551: return "x";
        case 0x2500: case 0x2550: return "q";
        case 0x250C: case 0x2554: case 0x2552: case 0x2553: return "l";
        case 0x2510: case 0x2557: case 0x2555: case 0x2556: return "k";
        case 0x2514: case 0x255A: case 0x2558: case 0x2559: return "m";
        case 0x2518: case 0x255D: case 0x255B: case 0x255C: return "j";
        case 0x251C: case 0x2560: case 0x255E: case 0x255F: return "t";
        case 0x2524: case 0x2563: case 0x2561: case 0x2562: return "u";
        case 0x252C: case 0x2566: case 0x2564: case 0x2565: return "w";
        case 0x2534: case 0x2569: case 0x2567: case 0x2568: return "v";
        case 0x253C: case 0x256C: case 0x256A: case 0x256B: return "n";
        case 0x2591: return "ha";
        case 0x2592: case 0x2593: return "a";
        case 0x2588: case 0x2584: case 0x258C: case 0x2590: case 0x2580: case 0x25A0: return "0";
        case 0x2191: case 0x25B2: return "-";
        case 0x2193: case 0x25BC: return ".";
        case 0x2192: case 0x25BA: return "+";
        case 0x2190: case 0x25C4: return ",";
        case 0x2666: return "`";
        case 0x00B0: return "f";
        case 0x00B1: return "g";
        case 0x2264: return "y";
        case 0x2265: return "z";
        case 0x03C0: return "{";
        case 0x00A3: return "}";
        case 0x2219: case 0x00B7: case 0x2022: return "~";
        default: return {};
    }
}

// The terminal's character for a VT100 line-drawing letter, if acsc declares it.
std::optional<char> Declared(std::string_view acsc, char letter) {
    // Steps by whole pairs, so a character that is only the second half of a pair is not taken for
    // a letter: in "qxx|" the letter x gives '|'. An odd character at the end is ignored.
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2)
        if (acsc[i] == letter) return acsc[i + 1];
    return std::nullopt;
}

}  // namespace

char AsciiStandIn(std::uint8_t code) {
    if (code < 32) return kAsciiLow[code];
    if (code < 127) return static_cast<char>(code);
    return kAsciiHigh[code - 127];
}

GlyphMap MapGlyphs(const GlyphTarget& target) {
    GlyphMap map{};
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        EncodedGlyph& g = map[c];
        const char32_t u = Cp437ToUnicode(c);
        // Printable ASCII goes out as it is, without asking the charset function.
        if (u >= 0x20 && u < 0x7F) {
            g = {std::string(1, static_cast<char>(u)), false};
            continue;
        }
        // An empty std::function throws when called, so a target without one goes straight on to
        // the fallbacks.
        if (target.charset) {
            if (std::optional<std::string> bytes = target.charset(u)) {
                g = {std::move(*bytes), false};
                continue;
            }
        }
        g = {std::string(1, AsciiStandIn(c)), false};
        for (char letter : LineDrawingLetters(u)) {
            if (const std::optional<char> shown = Declared(target.acsc, letter)) {
                g = {std::string(1, *shown), true};
                break;
            }
        }
    }
    return map;
}

GlyphTarget LocaleGlyphTarget(std::string_view acsc, bool linuxConsole) {
    const char* codeset = nl_langinfo(CODESET);
    const bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    GlyphTarget target;
    if (utf8 || !linuxConsole) {
        target.charset = [](char32_t u) -> std::optional<std::string> {
            const auto wide = static_cast<wchar_t>(u);
            // The frame encoder advances its cursor by one column per cell, so zero-width,
            // double-width and unprintable characters are refused here and fall back.
            if (wcwidth(wide) != 1) return std::nullopt;
            char bytes[MB_LEN_MAX];
            std::mbstate_t state{};
            const std::size_t n = std::wcrtomb(bytes, wide, &state);
            // wcrtomb returns -1 cast to size_t when the locale's character set lacks the
            // character.
            if (n == static_cast<std::size_t>(-1) || n == 0) return std::nullopt;
            return std::string(bytes, n);
        };
    }
    // In a UTF-8 locale every glyph is the character itself.
    if (!utf8 && !linuxConsole) target.acsc = std::string(acsc);
    return target;
}

}  // namespace zor
