// The tests' terminal emulator: what the program sends, applied to cells.
#include "support/vt_screen.h"

#include <gtest/gtest.h>

namespace zor::testing {
namespace {

// Rows and columns count from 1, and a position is given as row;column. The screen has 25 rows, so
// a line feed on row 25 moves "last" up to row 24. Filling column 80 does not wrap yet: a carriage
// return after it still goes to row 1, and only a further character moves to row 2.
TEST(VtScreen, AppliesTheSequencesTheProgramSends) {
    struct Case {
        const char* what;
        std::string bytes;
        int row;
        std::string text;  // the start of that row
    } cases[] = {
        {"cursor position", "\x1b[3;5Hab", 3, "    ab"},
        {"home by default", "xy\x1b[Hz", 1, "zy"},
        {"relative moves", "\x1b[2;2Ha\x1b[Cb\x1b[2Dc", 2, " acb"},
        {"column and row", "\x1b[4d\x1b[3Gq", 4, "  q"},
        {"erase to line end", "abcdef\x1b[1;3H\x1b[K", 1, "ab    "},
        {"erase characters", "abcdef\x1b[1;2H\x1b[2X", 1, "a  def"},
        {"delete characters", "abcdef\x1b[1;2H\x1b[2P", 1, "adef  "},
        {"insert blanks", "abcdef\x1b[1;2H\x1b[2@", 1, "a  bcdef"},
        {"repeat", "x\x1b[3b", 1, "xxxx"},
        {"UTF-8 box and block characters", "┌─▒█", 1, "┌─▒█"},
        {"DEC line drawing", "\x1b(0lqk\x1b(Bx", 1, "┌─┐x"},
        {"wrap at column 80", std::string(80, '-') + "w", 2, "w"},
        {"no wrap until the next character", std::string(80, '-') + "\r\x1b[Kv", 1, "v "},
        {"line feed scrolls at the bottom", "\x1b[25;1Hlast\n", 24, "last"},
        {"scrolling region", "\x1b[1;1Htop\x1b[2;3r\x1b[2;1Hone\x1b[3;1Htwo\n", 2, "two"},
        {"scrolling region keeps what is outside", "\x1b[1;1Htop\x1b[2;3r\x1b[3;1H\n\n", 1, "top"},
        {"titles are dropped", "\x1b]0;title\x07ok\x1bP+q\x1b\\!", 1, "ok!"},
        {"clear screen", "abc\x1b[2J", 1, "   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new screen per case, so modes such as the scrolling region do not carry over.
        VtScreen screen;
        screen.Feed(c.bytes);
        EXPECT_EQ(screen.Row(c.row).substr(0, c.text.size()), c.text) << screen.Dump();
    }
}

TEST(VtScreen, ColoursAndSequencesSplitAnywhere) {
    // Codes 90 to 97 and 100 to 107 are the bright colours 8 to 15, so 94 gives 12 and 107 gives
    // 15; 31 and 42 give 1 and 2. After the reset, -1 stands for the default colour.
    const std::string bytes = "\x1b[0;1;5;94;107mA\x1b[38;5;3;48;5;4mB\x1b[0mC\x1b[31;42m\xe2\x94\x80";
    // Fed a byte at a time, the screen is the same as fed at once.
    VtScreen whole, split;
    whole.Feed(bytes);
    // Splits escape sequences as well as the three bytes of the last character, so the emulator
    // must keep unfinished input between calls.
    for (const char b : bytes) split.Feed(std::string(1, b));
    for (const VtScreen* screen : {&whole, &split}) {
        // At takes the column first and the row second, the reverse of the escape sequences.
        const VtCell& a = screen->At(1, 1);
        EXPECT_EQ(a.ch, "A");
        EXPECT_EQ(a.fg, 12);
        EXPECT_EQ(a.bg, 15);
        EXPECT_TRUE(a.bold);
        EXPECT_TRUE(a.blink);
        EXPECT_EQ(screen->At(2, 1).fg, 3);
        EXPECT_EQ(screen->At(2, 1).bg, 4);
        EXPECT_EQ(screen->At(3, 1).fg, -1);
        EXPECT_FALSE(screen->At(3, 1).blink);
        EXPECT_EQ(screen->At(4, 1).ch, "─");
        EXPECT_EQ(screen->At(4, 1).fg, 1);
        EXPECT_EQ(screen->At(4, 1).bg, 2);
        EXPECT_EQ(screen->CursorColumn(), 5);
    }
    // DOS and ANSI colours swap the red and blue bits, 1 and 4, and keep green and brightness. So
    // 6 = 4 + 2 becomes 1 + 2 = 3, and 14 = 8 + 4 + 2 becomes 8 + 1 + 2 = 11.
    EXPECT_EQ(AnsiFromDos(1), 4);
    EXPECT_EQ(AnsiFromDos(6), 3);
    EXPECT_EQ(AnsiFromDos(9), 12);
    EXPECT_EQ(AnsiFromDos(14), 11);
}

}  // namespace
}  // namespace zor::testing
