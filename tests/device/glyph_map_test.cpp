/*
 * Checks how the 256 CP437 codes become bytes for a terminal, given a character conversion and the
 * line-drawing pairs the terminal declares. A glyph comes from the character set if that has it,
 * else from the declared pairs with the alternate flag set, else from plain ASCII. The first two
 * tests pass in small conversion functions to stay independent of installed locales; the last one
 * switches the process's real locale and puts it back.
 */
#include "device/glyph_map.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "runtime/cp437.h"

namespace zor {
namespace {

// The conversions of three locales, without the locales themselves.
std::optional<std::string> Utf8Charset(char32_t u) {
    std::string s;
    AppendUtf8(s, u);
    return s;
}
// An empty result tells the mapping that the character set lacks the glyph and that it has to look
// further.
std::optional<std::string> AsciiCharset(char32_t u) {
    if (u >= 0x80) return std::nullopt;
    return std::string(1, static_cast<char>(u));
}
std::optional<std::string> Latin1Charset(char32_t u) {
    // 0x80 to 0x9F are control codes in Latin-1, not glyphs. Elsewhere the code is the byte
    // itself, so U+00E9 becomes \xE9.
    if (u >= 0x100 || (u >= 0x80 && u < 0xA0)) return std::nullopt;
    return std::string(1, static_cast<char>(u));
}

// xterm-256color's pairs: no block, no board of squares.
constexpr std::string_view kXtermAcsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
// The Linux console's, which has the block.
constexpr std::string_view kLinuxAcsc = "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

TEST(GlyphMap, EachGlyphIsTheCharsetsOrTheDeclaredLineSetsOrAnAsciiStandIn) {
    using Charset = std::optional<std::string> (*)(char32_t);
    struct Case {
        const char* name;
        Charset charset;
        std::string_view acsc;
        std::uint8_t code;
        EncodedGlyph want;
    };
    // Neighbouring rows change one input at a time. Light shade 0xB0 takes "h" where the pairs
    // declare it, "a" where they have only that, and "." with no pairs. Block 0xDB does not settle
    // for "a" but falls to "#". The double corner 0xC9 takes the single corner "l".
    const Case cases[] = {
        {"UTF-8 block", Utf8Charset, kXtermAcsc, 0xDB, {"\u2588", false}},
        {"UTF-8 corner", Utf8Charset, kXtermAcsc, 0xDA, {"\u250C", false}},
        {"UTF-8 accent", Utf8Charset, "", 0x82, {"\u00E9", false}},
        {"C corner from acsc", AsciiCharset, kXtermAcsc, 0xDA, {"l", true}},
        {"C shade from acsc", AsciiCharset, kXtermAcsc, 0xB1, {"a", true}},
        {"C block acsc lacks", AsciiCharset, kXtermAcsc, 0xDB, {"#", false}},
        {"C block acsc has", AsciiCharset, kLinuxAcsc, 0xDB, {"0", true}},
        {"C light shade prefers h", AsciiCharset, kLinuxAcsc, 0xB0, {"h", true}},
        {"C light shade falls back", AsciiCharset, kXtermAcsc, 0xB0, {"a", true}},
        {"C accent", AsciiCharset, kXtermAcsc, 0x82, {"e", false}},
        {"C without acsc", AsciiCharset, "", 0xDA, {"+", false}},
        {"C without acsc, light shade", AsciiCharset, "", 0xB0, {".", false}},
        {"C without acsc, shade", AsciiCharset, "", 0xB1, {":", false}},
        {"C without acsc, dark shade", AsciiCharset, "", 0xB2, {"%", false}},
        {"C without acsc, block", AsciiCharset, "", 0xDB, {"#", false}},
        {"C smiley", AsciiCharset, kXtermAcsc, 0x01, {"o", false}},
        {"C blank", AsciiCharset, kXtermAcsc, 0x00, {" ", false}},
        {"Latin-1 accent as itself", Latin1Charset, kXtermAcsc, 0x82, {"\xE9", false}},
        {"Latin-1 degree as itself", Latin1Charset, kXtermAcsc, 0xF8, {"\xB0", false}},
        {"Latin-1 corner from acsc", Latin1Charset, kXtermAcsc, 0xC9, {"l", true}},
        {"Latin-1 block", Latin1Charset, kXtermAcsc, 0xDB, {"#", false}},
        {"ASCII stays", AsciiCharset, kXtermAcsc, 'A', {"A", false}},
    };
    for (const Case& c : cases) {
        const GlyphMap map = MapGlyphs({c.charset, std::string(c.acsc)});
        EXPECT_EQ(map[c.code], c.want) << c.name;
    }
}

// Outside UTF-8 every glyph is one byte, so every screen keeps its columns.
TEST(GlyphMap, OutsideUtf8EveryGlyphIsOneByte) {
    for (auto charset : {AsciiCharset, Latin1Charset}) {
        for (std::string_view acsc : {kXtermAcsc, kLinuxAcsc, std::string_view()}) {
            const GlyphMap map = MapGlyphs({charset, std::string(acsc)});
            for (int code = 0; code < 256; ++code) {
                const EncodedGlyph& g = map[static_cast<std::size_t>(code)];
                EXPECT_EQ(g.bytes.size(), 1u) << code;
                if (g.alternate) {
                    // With no pairs declared this search fails for any glyph, so none may claim
                    // the line-drawing set.
                    EXPECT_NE(acsc.find(g.bytes), std::string_view::npos) << code;
                }
                if (charset == AsciiCharset) {
                    // The cast matters where char is signed: \xE9 would be negative there and pass
                    // as less than 0x80.
                    EXPECT_LT(static_cast<unsigned char>(g.bytes[0]), 0x80) << code;
                }
            }
        }
    }
}

// The process's own locale: UTF-8 shows every glyph as itself; C uses the
// declared line set, except on the Linux console, where only ASCII works.
TEST(GlyphMap, TheLocalesTargetFollowsTheCharacterSetAndTheConsole) {
    struct Case {
        const char* locale;
        bool linuxConsole;
        EncodedGlyph corner, block, accent;
    };
    // The pairs passed below contain "00", so the C locale gets its block as "0", but on the
    // console both line glyphs fall back to ASCII. In UTF-8 the console makes no difference.
    const Case cases[] = {
        {"C.UTF-8", false, {"\u250C", false}, {"\u2588", false}, {"\u00E9", false}},
        {"C.UTF-8", true, {"\u250C", false}, {"\u2588", false}, {"\u00E9", false}},
        {"C", false, {"l", true}, {"0", true}, {"e", false}},
        {"C", true, {"+", false}, {"#", false}, {"e", false}},
    };
    // Copied into a string because a later setlocale call may overwrite the text the pointer
    // refers to.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    for (const Case& c : cases) {
        ASSERT_NE(std::setlocale(LC_CTYPE, c.locale), nullptr) << c.locale;
        // The target follows the locale in force at this moment, so it has to be built after the
        // switch above.
        const GlyphMap map = MapGlyphs(LocaleGlyphTarget(kLinuxAcsc, c.linuxConsole));
        EXPECT_EQ(map[0xDA], c.corner) << c.locale << " " << c.linuxConsole;
        EXPECT_EQ(map[0xDB], c.block) << c.locale << " " << c.linuxConsole;
        EXPECT_EQ(map[0x82], c.accent) << c.locale << " " << c.linuxConsole;
    }
    // The locale belongs to the whole process, so tests that run later would otherwise inherit the
    // last case's.
    std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
}  // namespace zor
