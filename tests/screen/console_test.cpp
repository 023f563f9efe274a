/*
 * Drives the text-mode console through a scripted device and checks the resulting cells,
 * attributes, cursor and clock. The tests write or type through the console calls, then read back
 * through fixture helpers such as TextAt and AttributeAt, which take screen columns and rows
 * counted from 1. Cursor positions are relative to the window instead, so tests that set a window
 * have to convert between the two. Keys are queued on the device before the call that reads them.
 */
#include "screen/console.h"

#include <gtest/gtest.h>

#include "screen/colours.h"
#include "runtime/errors.h"

#include "support/cases.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using testing::ForEachCase;

using Console = testing::ConsoleTest;

TEST_F(Console, StartsBlankLightGreyOnBlackWithWholeScreenWindow) {
    EXPECT_EQ(RowText(1), std::string(80, ' '));
    EXPECT_EQ(AttributeAt(40, 13), 0x07);
    EXPECT_EQ(CurrentAttribute(), 0x07);
    EXPECT_EQ(WindowLeft(), 1);
    EXPECT_EQ(WindowBottom(), 25);
}

TEST_F(Console, ColoursFollowTheirRules) {
    // An attribute holds the foreground in the low four bits, the background in the next three and
    // blink in the top bit. For 31 on 4, 31 leaves 15 plus blink, so 0x0F + 0x40 + 0x80 gives
    // 0xCF. Background 20 wraps to 4, and 15 to 7.
    struct Case {
        int fg, bg;
        std::uint8_t attr;
    };
    const Case cases[] = {
        {15, 0, 0x0F},  {0, 15, 0x70},  {31, 4, 0xCF},  {28, 20, 0xCC},  // blink via fg >= 16, bg mod 8
        {9, 1, 0x19},   {12, 0, 0x0C},  {4, 0, 0x04},
        // The named colours: White and LightGrey are one background.
        {Blinking(White), Red, 0xCF}, {Black, LightGrey, 0x70}, {Black, White, 0x70},
        {LightBlue, Blue, 0x19},      {Yellow | kBlink, Brown, 0xEE}, {DarkGrey, Cyan, 0x38},
    };
    ForEachCase(cases, [](const Case& c) { return std::pair(c.fg, c.bg); }, [&](const Case& c) {
        SetForeground(c.fg);
        SetBackground(c.bg);
        EXPECT_EQ(CurrentAttribute(), c.attr) << c.fg << " on " << c.bg;
    });
    // 28 is 12 plus blink, and the later background call must preserve that bit: 0x80 + 0x10 +
    // 0x0C is 0x9C.
    SetForeground(28);
    SetBackground(1);  // background keeps the blink
    EXPECT_EQ(CurrentAttribute(), 0x9C);
    SetForeground(7);  // foreground <= 15 clears it
    EXPECT_EQ(CurrentAttribute(), 0x17);
}

TEST_F(Console, InvalidWindowIsIgnoredAndValidOneHomesTheCursor) {
    SetWindow(10, 5, 20, 8);
    // Moves the cursor off the home position, so that a rejected window that still homed it would
    // show.
    MoveCursor(3, 2);
    // The four rejected windows break one rule apiece: left below 1, right before left, right past
    // 80, bottom past 25.
    SetWindow(0, 1, 10, 10);
    SetWindow(20, 5, 10, 8);
    SetWindow(1, 1, 81, 25);
    SetWindow(1, 3, 80, 26);
    EXPECT_EQ(WindowLeft(), 10);
    EXPECT_EQ(WindowTop(), 5);
    EXPECT_EQ(CursorX(), 3);
    SetWindow(2, 2, 5, 5);
    EXPECT_EQ(CursorX(), 1);
    EXPECT_EQ(CursorY(), 1);
}

TEST_F(Console, MoveCursorOutsideWindowIsIgnored) {
    // This window is 11 columns by 4 rows, so column 12 and row 5 are the first positions outside
    // it. Window position (2, 2) is screen cell (11, 6).
    SetWindow(10, 5, 20, 8);
    MoveCursor(2, 2);
    MoveCursor(12, 1);
    MoveCursor(1, 5);
    MoveCursor(0, 1);
    EXPECT_EQ(CursorX(), 2);
    EXPECT_EQ(CursorY(), 2);
    WriteText("X");
    EXPECT_EQ(CellAt(11, 6).ch, 'X');
}

TEST_F(Console, TextWrapsAtWindowEdgeAndScrollsBelowLastRow) {
    SetWindow(5, 3, 9, 4);  // 5 columns, 2 rows
    SetForeground(14);
    WriteText("ABCDEFGHIJKL");
    // ABCDE, FGHIJ, then KL on a scrolled-in row.
    EXPECT_EQ(TextAt(5, 3, 5), "FGHIJ");
    EXPECT_EQ(TextAt(5, 4, 5), "KL   ");
    // The scrolled-in row takes the colours in force at the scroll, including the part that KL
    // does not cover.
    EXPECT_EQ(AttributeAt(9, 4), CurrentAttribute()) << "new row blank in the current attribute";
    EXPECT_EQ(CursorX(), 3);
    // Nothing outside the window moved.
    EXPECT_EQ(CellAt(4, 3).ch, ' ');
    EXPECT_EQ(CellAt(10, 4).ch, ' ');
}

// The tenth character fills the row and wraps the cursor to row 2 at once, so EndLine moves on to
// row 3 and row 2 stays empty.
TEST_F(Console, FullWidthTextThenEndLineLeavesAnEmptyRow) {
    SetWindow(1, 1, 10, 5);
    WriteText("0123456789");
    EndLine();
    WriteText("x");
    EXPECT_EQ(TextAt(1, 1, 10), "0123456789");
    EXPECT_EQ(TextAt(1, 2, 10), std::string(10, ' '));
    EXPECT_EQ(CellAt(1, 3).ch, 'x');
}

TEST_F(Console, EndLineOnBottomRowScrollsOnlyTheWindow) {
    WriteText("top");
    SetWindow(1, 10, 80, 11);
    WriteText("one");
    // The first EndLine only steps from row 10 to row 11. The second, on the window's last row,
    // scrolls "one" out and "two" up to row 10.
    EndLine();
    WriteText("two");
    EndLine();
    EXPECT_EQ(TextAt(1, 10, 3), "two");
    EXPECT_EQ(TextAt(1, 11, 3), "   ");
    EXPECT_EQ(TextAt(1, 1, 3), "top");
}

TEST_F(Console, ControlCodes) {
    SetWindow(1, 1, 20, 3);
    WriteText("abc\rX");
    EXPECT_EQ(TextAt(1, 1, 3), "Xbc");
    // X left the cursor in column 2, which is where Y lands on the next row.
    WriteText("\nY");
    EXPECT_EQ(CellAt(2, 2).ch, 'Y') << "line feed keeps the column";
    WriteText("\b\b\b\bZ");
    EXPECT_EQ(CellAt(1, 2).ch, 'Z') << "backspace stops at the left edge";
    WriteText("\a");
    EXPECT_EQ(device.Beeps(), 1);
    // Backspace only moves the cursor: Y survives four of them, and the bell writes nothing.
    EXPECT_EQ(CellAt(2, 2).ch, 'Y');
}

TEST_F(Console, ClearWindowAndClearToLineEndUseCurrentAttribute) {
    SetWindow(3, 3, 6, 4);
    SetBackground(1);
    ClearWindow();
    EXPECT_EQ(AttributeAt(3, 3), 0x17);
    EXPECT_EQ(AttributeAt(6, 4), 0x17);
    EXPECT_EQ(AttributeAt(7, 4), 0x07);
    WriteText("abcd");
    // Window column 2 is screen column 4, so the clear covers screen columns 4-6 and leaves the
    // 'a' in column 3.
    MoveCursor(2, 1);
    SetBackground(2);
    ClearToLineEnd();
    EXPECT_EQ(TextAt(3, 3, 4), "a   ");
    EXPECT_EQ(AttributeAt(4, 3), 0x27);
    EXPECT_EQ(CursorX(), 2);
}

TEST_F(Console, ExtendedKeyReadsAsZeroThenScanCode) {
    device.Keys("a{F1}{Up}\r");
    EXPECT_EQ(GetKey(), 'a');
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(GetKey(), 59);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(GetKey(), 0);
    EXPECT_TRUE(KeyWaiting()) << "the pending scan code counts as a waiting key";
    EXPECT_EQ(GetKey(), 72);
    EXPECT_EQ(GetKey(), 13);
    // An empty script throws instead of blocking, so a test that reads too many keys fails rather
    // than hangs.
    EXPECT_THROW(GetKey(), ScriptExhausted);
}

TEST_F(Console, KeyWaitingDoesNotTakeTheKey) {
    // The key arrives at clock time 500. Polling does not advance the clock; Pause does.
    device.Keys("q", 500);
    EXPECT_FALSE(KeyWaiting()) << "not yet typed";
    EXPECT_EQ(device.Now(), 0);
    Pause(600);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(GetKey(), 'q');
}

TEST_F(Console, PauseAdvancesTheVirtualClock) {
    Pause(3000);
    EXPECT_EQ(device.Now(), 3000);
    Pause(15);
    Pause(15);
    EXPECT_EQ(device.Now(), 3030);
}

TEST_F(Console, ReadTextLineEchoesEditsAndEndsTheLine) {
    SetWindow(1, 1, 80, 5);
    // Backspace removes the 'd', and F3 adds nothing to the line.
    device.Keys("abcd{Backspace}x{F3}{Enter}");
    EXPECT_EQ(ReadTextLine(), "abcx");
    EXPECT_EQ(TextAt(1, 1, 5), "abcx ");
    EXPECT_EQ(CursorY(), 2);
    EXPECT_EQ(CursorX(), 1);
}

TEST_F(Console, ReadTextLineEscClearsAndDeclaredLengthCuts) {
    device.Keys("hello{Esc}12345678{Enter}");
    // The length cuts only the returned text. All eight characters typed after ESC were accepted
    // and echoed.
    EXPECT_EQ(ReadTextLine(4), "1234");
    EXPECT_EQ(TextAt(1, 1, 9), "12345678 ");
}

TEST_F(Console, ReadTextLineTakesAtMost126Characters) {
    device.Keys(std::string(130, 'k') + "{Enter}");
    EXPECT_EQ(ReadTextLine().size(), 126u);
}

TEST_F(Console, MaskedReadTextLineNeverPutsTypedCharactersOnScreen) {
    SetWindow(24, 11, 56, 11);
    // Equal colours would hide a character from the eye, so the loop below examines the characters
    // stored in the cells.
    SetForeground(7);
    SetBackground(7);
    device.Keys("5908{Enter}");
    EXPECT_EQ(ReadTextLine(255, true), "5908");
    for (int r = 1; r <= 25; ++r) {
        EXPECT_EQ(RowText(r).find_first_of("5908"), std::string::npos) << "row " << r;
        EXPECT_EQ(testing::ConsoleTest::TextAt(1, r, 80), std::string(80, ' '));
    }
    EXPECT_EQ(AttributeAt(24, 11), 0x77);
    EXPECT_EQ(AttributeAt(27, 11), 0x77);
}

TEST_F(Console, BreakKeyEndsAtTheNextRead) {
    device.Keys("{Break}");
    EXPECT_THROW(GetKey(), BreakRequested);
}

TEST_F(Console, EndProgramCarriesTheExitCode) {
    // EndProgram leaves by throwing, and the exception is caught by hand so that its code can be
    // read. Reaching FAIL means it returned.
    try {
        EndProgram(7);
        FAIL();
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.code, 7);
    }
}

}  // namespace
}  // namespace zor
