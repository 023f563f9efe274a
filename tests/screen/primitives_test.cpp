/*
 * Checks the drawing and screen-saving helpers built on the console: coloured text, frames,
 * shadows, panels, snapshots and wipes. Each drawing test calls a helper and then reads characters
 * and attributes back from the screen. The console's current colours are shared state, so many
 * tests also pin what a helper leaves behind: some reset to white on black, others leave their own
 * colours for the caller. Animated helpers are measured by the virtual clock, whose total shows
 * how many pauses they made.
 */
#include "screen/primitives.h"

#include <gtest/gtest.h>

#include "screen/console.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using Primitives = testing::ConsoleTest;
using testing::Glyphs;

// A one-character string, so that it can be joined and compared with the text TextAt returns.
const std::string kBlock(1, kFullBlock);

TEST(Strings, SpacesAndRepeatChar) {
    EXPECT_EQ(Spaces(0), "");
    // A negative count gives an empty string and a count above 255 is cut to 255, so callers may
    // pass a computed width that came out below zero.
    EXPECT_EQ(Spaces(-5), "");
    EXPECT_EQ(Spaces(3), "   ");
    EXPECT_EQ(Spaces(300), std::string(255, ' '));
    EXPECT_EQ(RepeatChar('\xB1', 4), Glyphs("▒▒▒▒"));
}

TEST_F(Primitives, WriteAtWritesInColoursThenResets) {
    WriteAt(10, 5, 9, 15, "Menu");
    EXPECT_EQ(TextAt(10, 5, 4), "Menu");
    EXPECT_TRUE(RunHasAttr(10, 5, 4, Attr(LightBlue, White)));
    // The reset is to fixed colours, not to those in force before the call; a caller that needs
    // its own must set them again.
    EXPECT_EQ(CurrentAttribute(), Attr(White, Black));
    EXPECT_EQ(CursorX(), 14);
}

// The text goes on the window's last row, so ending the line scrolls it up to row 20. The row that
// appears must be filled before the colours are reset, or it would be white on black instead of
// light cyan on blue.
TEST_F(Primitives, WriteLineColoredScrollsInItsOwnColours) {
    SetWindow(1, 20, 80, 21);
    MoveCursor(1, 2);
    WriteLineColored(11, 1, "bottom");
    EXPECT_EQ(TextAt(1, 20, 6), "bottom");
    EXPECT_TRUE(RunHasAttr(1, 21, 80, Attr(LightCyan, Blue))) << "new bottom row blanked in fg on bg";
    EXPECT_EQ(CurrentAttribute(), Attr(White, Black));
}

TEST_F(Primitives, WaitForKeyDropsEverythingButItsKey) {
    // Only the x after ENTER may survive. F1 reads as two codes, and neither of them ends the
    // wait.
    device.Keys("{F1}a{Esc}{Enter}x");
    WaitForKey(13);
    EXPECT_EQ(device.KeysLeft(), 1u);
    EXPECT_EQ(GetKey(), 'x');
}

TEST_F(Primitives, ShadowBoxGeometryAndColours) {
    // The shadow takes its background from the current colours, so this fixes the attribute
    // expected for it below.
    SetBackground(0);
    DrawShadowBox(4, 2, 75, 18, 15, 1, 0);
    EXPECT_EQ(CellAt(4, 2).ch, static_cast<std::uint8_t>(kBoxTopLeft));
    EXPECT_EQ(CellAt(75, 2).ch, static_cast<std::uint8_t>(kBoxTopRight));
    EXPECT_EQ(CellAt(4, 18).ch, static_cast<std::uint8_t>(kBoxBottomLeft));
    EXPECT_EQ(CellAt(75, 18).ch, static_cast<std::uint8_t>(kBoxBottomRight));
    EXPECT_EQ(CellAt(40, 2).ch, static_cast<std::uint8_t>(kBoxHorizontal));
    EXPECT_EQ(CellAt(4, 10).ch, static_cast<std::uint8_t>(kBoxVertical));
    EXPECT_TRUE(RunHasAttr(4, 2, 72, Attr(White, Blue)));
    EXPECT_TRUE(RunHasAttr(5, 10, 70, Attr(White, Blue)));
    EXPECT_EQ(TextAt(5, 10, 70), std::string(70, ' '));
    // Shadow: row 19, columns 5-77, and columns 76-77, rows 3-19, black on
    // the background current before the call.
    EXPECT_EQ(TextAt(5, 19, 73), std::string(73, kFullBlock));
    EXPECT_TRUE(RunHasAttr(5, 19, 73, Attr(Black, Black)));
    // The shadow starts one column right of the box and ends two columns past its right edge, so
    // columns 4 and 78 of row 19 stay blank.
    EXPECT_EQ(CellAt(4, 19).ch, ' ');
    EXPECT_EQ(CellAt(78, 19).ch, ' ');
    for (int r = 3; r <= 19; ++r) {
        EXPECT_EQ(TextAt(76, r, 2), kBlock + kBlock) << r;
        EXPECT_EQ(AttributeAt(77, r), Attr(Black, Black));
    }
    // The side shadow begins one row below the top edge.
    EXPECT_EQ(CellAt(76, 2).ch, ' ');
    EXPECT_EQ(CurrentAttribute(), Attr(White, Blue)) << "frame colours stay for the caller";
}

// With right only one column past left there is no room for a horizontal run, so the corners and
// sides must touch without spilling into column 12.
TEST_F(Primitives, NarrowFrameHasCornersOnly) {
    DrawFrame(10, 5, 11, 7, 15, 1);
    EXPECT_EQ(TextAt(10, 5, 2), Glyphs("┌┐"));
    EXPECT_EQ(TextAt(10, 6, 2), Glyphs("││"));
    EXPECT_EQ(TextAt(10, 7, 2), Glyphs("└┘"));
    EXPECT_EQ(CellAt(12, 5).ch, ' ');
}

TEST_F(Primitives, GrowBoxEndsAsTheFullBoxAfterNinePauses) {
    GrowBox(1);
    // Nine pauses of 30 add up to 270.
    EXPECT_EQ(device.Now(), 270);
    EXPECT_EQ(CellAt(4, 2).ch, static_cast<std::uint8_t>(kBoxTopLeft));
    EXPECT_EQ(CellAt(76, 20).ch, static_cast<std::uint8_t>(kBoxBottomRight));
    // The final box is (4, 2)-(76, 20), which puts its shadow on row 21 and in columns 77-78.
    EXPECT_EQ(TextAt(77, 21, 2), kBlock + kBlock);
    EXPECT_EQ(TextAt(5, 21, 72), std::string(72, kFullBlock));
    EXPECT_EQ(CurrentAttribute(), Attr(White, Blue));
}

// The longest line sets the box width: 40 characters start at (80 - 40) / 2 = 20, with the frame
// one column outside, at 19 and 60. Shorter lines are centred on their own, so 30 characters start
// at (80 - 30) / 2 = 25.
TEST_F(Primitives, TextPanelCentresItsBoxAndLines) {
    TextBlock lines;
    lines[1] = std::string(40, 'w');
    lines[2] = std::string(30, 'c');
    ShowTextPanel(lines, 2, 0, 5, 0, 15, 0, true);
    EXPECT_EQ(CellAt(19, 5).ch, static_cast<std::uint8_t>(kBoxTopLeft));
    EXPECT_EQ(CellAt(60, 5).ch, static_cast<std::uint8_t>(kBoxTopRight));
    EXPECT_EQ(TextAt(20, 6, 40), lines[1]);
    EXPECT_EQ(TextAt(25, 7, 30), lines[2]);
    EXPECT_EQ(CellAt(24, 7).ch, ' ');
    EXPECT_EQ(CellAt(19, 8).ch, static_cast<std::uint8_t>(kBoxBottomLeft));
    EXPECT_EQ(CurrentAttribute(), Attr(White, Black));
}

TEST_F(Primitives, TitledPanelCentresItsTitleOverASeparator) {
    TextBlock block;
    block[1] = "Titulo de Teste";  // 15 characters
    DrawTitledPanel(block, 20, 1, 55, 10, 0, 15, 0, 1);
    // The inside runs from column 21 to 54, 34 columns. (34 - 15) / 2 is 9 in whole numbers, so
    // nine blanks come first and the title starts at column 30.
    EXPECT_EQ(TextAt(30, 2, 15), block[1]);
    EXPECT_TRUE(RunHasAttr(30, 2, 15, Attr(Blue, White)));
    EXPECT_EQ(TextAt(21, 2, 9), std::string(9, ' '));
    // The separator joins the frame, so tee pieces replace the vertical edges on row 3.
    EXPECT_EQ(CellAt(20, 3).ch, static_cast<std::uint8_t>(kBoxTeeRight));
    EXPECT_EQ(CellAt(55, 3).ch, static_cast<std::uint8_t>(kBoxTeeLeft));
    EXPECT_EQ(TextAt(21, 3, 34), std::string(34, kBoxHorizontal));
    EXPECT_EQ(CurrentAttribute(), Attr(White, Black));
}

// A snapshot holds cells only. Colours, window and cursor are changed after the save and must come
// through the restore untouched, so a caller that needs them back has to restore them itself.
TEST_F(Primitives, SnapshotsRestoreCellForCellAndEmptyTheirSlot) {
    WriteAt(1, 1, 12, 1, "before");
    SaveScreen(2);
    EXPECT_TRUE(SlotIsFull(2));
    DrawShadowBox(2, 2, 60, 20, 15, 4, 0);
    SetWindow(3, 3, 10, 10);
    MoveCursor(2, 2);
    const std::uint8_t attr = CurrentAttribute();
    // A copy of the altered screen, to show that the restore really changed something.
    const ScreenCells changed = Screen();
    RestoreScreen(2);
    EXPECT_FALSE(SlotIsFull(2));
    EXPECT_EQ(TextAt(1, 1, 6), "before");
    EXPECT_EQ(AttributeAt(1, 1), Attr(LightRed, Blue));
    EXPECT_EQ(TextAt(1, 10, 80), std::string(80, ' '));
    EXPECT_NE(Screen(), changed);
    EXPECT_EQ(CurrentAttribute(), attr) << "colours stay as the changes left them";
    EXPECT_EQ(WindowLeft(), 3);
    EXPECT_EQ(CursorX(), 2);
}

// A slot holds one snapshot and does not stack: the restore gives the latest save.
TEST_F(Primitives, SecondSaveIntoASlotReplacesTheFirst) {
    WriteAt(1, 1, 15, 0, "first ");
    SaveScreen(5);
    WriteAt(1, 1, 15, 0, "second");
    SaveScreen(5);
    WriteAt(1, 1, 15, 0, "third ");
    RestoreScreen(5);
    EXPECT_EQ(TextAt(1, 1, 6), "second");
}

TEST_F(Primitives, AllTwentySlotsHoldAtOnce) {
    for (int slot = 1; slot <= 20; ++slot) {
        // The trailing blank keeps the text distinct at both lengths; slot 7 must read back as "7"
        // and two blanks.
        WriteAt(1, 1, 15, 0, std::to_string(slot) + " ");
        SaveScreen(slot);
    }
    // Every slot is filled before any is restored, so two slots sharing storage would show a wrong
    // number here.
    for (int slot = 20; slot >= 1; --slot) {
        RestoreScreen(slot);
        EXPECT_EQ(TextAt(1, 1, 3), (std::to_string(slot) + "  ").substr(0, 3));
    }
}

TEST_F(Primitives, CopyRectangleUsesTheSnapshotLayout) {
    WriteAt(5, 3, 14, 2, "ab");
    // Two cells need four bytes, the character first and then its attribute. Both corners of the
    // rectangle are included.
    std::array<std::uint8_t, 4> buffer{};
    CopyFromScreen(buffer, 5, 3, 6, 3);
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 4>{'a', Attr(Yellow, Green), 'b', Attr(Yellow, Green)}));
    CopyToScreen(buffer, 1, 24, 2, 24);
    EXPECT_EQ(TextAt(1, 24, 2), "ab");
}

TEST_F(Primitives, WipeRowsInwardClearsInCurrentColoursIn13Steps) {
    for (int r = 1; r <= 25; ++r) WriteAt(1, r, 15, 0, std::string(r < 25 ? 80 : 79, 'x'));
    // This wipe uses the caller's colours, so they are set to something other than the white on
    // black that WriteAt leaves.
    SetForeground(15);
    SetBackground(1);
    WipeRowsInward();
    // Thirteen steps fit 25 rows taken as twelve pairs plus the middle one, with a pause of 40 at
    // each.
    EXPECT_EQ(device.Now(), 13 * 40);
    for (int r = 1; r <= 25; ++r) {
        EXPECT_EQ(RowText(r), std::string(80, ' ')) << r;
        EXPECT_TRUE(RunHasAttr(1, r, 80, Attr(White, Blue))) << r;
    }
    EXPECT_EQ(CursorX(), 1);
    EXPECT_EQ(CursorY(), 1);
}

TEST_F(Primitives, WipeColumnsInwardBlanksRowsOneTo24In40Steps) {
    // 79 on row 25: a character in the last cell would scroll the screen.
    for (int r = 1; r <= 25; ++r) WriteAt(1, r, 0, 15, std::string(r < 25 ? 80 : 79, 'x'));
    WipeColumnsInward();
    // Eighty columns in pairs make 40 steps, with a pause of 15 at each.
    EXPECT_EQ(device.Now(), 40 * 15);
    for (int r = 1; r <= 24; ++r) {
        EXPECT_EQ(RowText(r), std::string(80, ' ')) << r;
        EXPECT_TRUE(RunHasAttr(1, r, 80, Attr(White, Black))) << r;
    }
    // Row 25 must keep its text; its last cell was blank before the wipe.
    EXPECT_EQ(RowText(25), std::string(79, 'x') + " ");
    // Unlike the row wipe, this one chooses its own colours: the rows were written black on white
    // and end white on black.
    EXPECT_EQ(CurrentAttribute(), Attr(White, Black));
}

}  // namespace
}  // namespace zor
