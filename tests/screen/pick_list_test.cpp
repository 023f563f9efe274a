#include "screen/pick_list.h"

#include <gtest/gtest.h>

#include <string>

#include "support/cases.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using testing::ForEachCase;
using testing::Glyphs;

using PickList = testing::ConsoleTest;

// count entries of `width` characters: "  Item 1", "  Item 2" ... padded with blanks.
TextList Items(int count, int width = 54) {
    TextList list;
    for (int i = 1; i <= count; ++i) {
        std::string text = "  Item " + std::to_string(i);
        text.resize(static_cast<std::size_t>(width), ' ');
        list.Append(text);
    }
    return list;
}

std::string Repeat(const std::string& key, int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += key;
    return keys;
}

// The browser's colours: black on light grey, black frame and shadow.
int RunBrowserStyle(const TextList& entries, int count, int x, int y) {
    return RunPickList(entries, count, x, y, 0, 15, 0, 0, false);
}

TEST(TextListTest, IsOneBasedAndReadsUnsetEntriesAsEmpty) {
    TextList list;
    list[3] = "three";
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list[1], "");
    EXPECT_EQ(list[3], "three");
    const TextList& view = list;
    EXPECT_EQ(view[0], "");
    EXPECT_EQ(view[40], "");
    EXPECT_THROW(list[0] = "x", std::out_of_range);
    EXPECT_EQ(list.Count(), 3);
}

TEST_F(PickList, KeysMoveWrapChooseAndCancel) {
    struct Case {
        const char* keys;
        int count;
        int choice;
    };
    const Case cases[] = {
        {"{Enter}", 3, 1},
        {"{Down}{Enter}", 3, 2},
        {"{Down}{Down}{Up}{Enter}", 3, 2},
        {"{Up}{Enter}", 3, 3},                // Up on the first selects the last
        {"{Down}{Down}{Down}{Enter}", 3, 1},  // Down on the last selects the first
        {"{Esc}", 3, 0},
        {"{Down}{Down}{Esc}", 3, 0},
        {"ax5 {Home}{End}{PgUp}{PgDn}{Left}{Right}{F1}{Tab}{Enter}", 3, 1},
        {"{Up}{Down}{Up}{Enter}", 1, 1},  // one item stays selected
    };
    ForEachCase(cases, &Case::keys, [&](const Case& c) {
        AttachDevice(&device);
        device.Keys(c.keys);
        EXPECT_EQ(RunBrowserStyle(Items(c.count), c.count, 23, 4), c.choice) << c.keys;
        EXPECT_EQ(device.KeysLeft(), 0u) << c.keys;
    });
}

TEST_F(PickList, BrowserGeometryAndSelectionBar) {
    device.Keys("{Down}{Enter}");
    EXPECT_EQ(RunBrowserStyle(Items(3), 3, 23, 4), 2);
    // Box (22,4)-(77,8) in black on light grey, shadow on row 9 and columns 78-79.
    EXPECT_EQ(TextAt(22, 4, 1), Glyphs("┌"));
    EXPECT_EQ(TextAt(77, 4, 1), Glyphs("┐"));
    EXPECT_EQ(TextAt(22, 8, 1), Glyphs("└"));
    EXPECT_EQ(TextAt(77, 8, 1), Glyphs("┘"));
    EXPECT_EQ(AttributeAt(22, 4), Attr(Black, White));
    EXPECT_EQ(TextAt(23, 9, 57), Glyphs("█", 57));
    EXPECT_EQ(TextAt(78, 5, 2), Glyphs("██"));
    EXPECT_EQ(TextAt(22, 10, 58), std::string(58, ' '));
    // Items on rows 5-7 from column 23.
    EXPECT_EQ(TextAt(23, 5, 54), Items(3)[1]);
    EXPECT_EQ(TextAt(23, 7, 54), Items(3)[3]);
    // Item 1 back in item colours, item 2 under a 52-character bar, columns 24-75, white on black.
    EXPECT_TRUE(RunHasAttr(23, 5, 54, Attr(Black, White)));
    EXPECT_EQ(AttributeAt(23, 6), Attr(Black, White));
    EXPECT_TRUE(RunHasAttr(24, 6, 52, Attr(White, Black)));
    EXPECT_EQ(AttributeAt(76, 6), Attr(Black, White));
    // The colours of the last drawing stay in force.
    EXPECT_EQ(CurrentAttribute(), Attr(White, Black));
}

TEST_F(PickList, ShadowOnlyWhenFrameDiffersFromBackground) {
    struct Case {
        int frame;
        bool shadow;
    };
    ForEachCase({Case{0, true}, Case{7, false}, Case{15, false}, Case{4, true}}, &Case::frame, [&](const Case& c) {
        AttachDevice(&device);
        device.Keys("{Enter}");
        RunPickList(Items(2, 20), 2, 10, 3, 0, 15, 0, c.frame, false);
        // Box (9,3)-(30,6); the shadow's corner would be at (31,7).
        EXPECT_EQ(TextAt(31, 7, 1) == Glyphs("█"), c.shadow) << c.frame;
        EXPECT_EQ(AttributeAt(9, 3), Attr(c.frame, 15)) << c.frame;
    });
}

TEST_F(PickList, TitleOnTheTopEdgeAboveAnEmptyRow) {
    TextList entries = Items(2, 20);
    entries[3] = "Grupos";
    device.Keys("{Up}{Enter}");
    EXPECT_EQ(RunPickList(entries, 3, 10, 5, 0, 15, 0, 1, true), 2);  // the title is not an item
    // Box (9,4)-(30,8); title at 10 + (20 - 6) / 2 = 17 on row 4; row 5 empty; items on rows 6-7.
    EXPECT_EQ(TextAt(9, 4, 22), Glyphs("┌───────Grupos───────┐"));
    EXPECT_EQ(AttributeAt(17, 4), Attr(Blue, White));
    EXPECT_EQ(TextAt(10, 5, 20), std::string(20, ' '));
    EXPECT_EQ(TextAt(10, 6, 20), entries[1]);
    EXPECT_EQ(TextAt(10, 7, 20), entries[2]);
    EXPECT_EQ(TextAt(9, 8, 1), Glyphs("└"));
}

TEST_F(PickList, ListsThatFitAreNotCut) {
    // 18 items at row 4: bottom edge on row 23, shadow on row 24.
    device.Keys("{Up}{Enter}");
    EXPECT_EQ(RunBrowserStyle(Items(18), 18, 23, 4), 18);
    EXPECT_EQ(TextAt(22, 23, 1), Glyphs("└"));
    EXPECT_EQ(TextAt(23, 24, 1), Glyphs("█"));
    EXPECT_EQ(TextAt(23, 22, 54), Items(18)[18]);
    EXPECT_TRUE(RunHasAttr(24, 22, 52, Attr(White, Black)));
    EXPECT_EQ(TextAt(77, 5, 1), Glyphs("│"));  // no scroll marks
}

TEST_F(PickList, FortyEntriesScrollInsideABoxThatStopsAboveRow25) {
    const TextList entries = Items(40);
    const std::string row25 = RowText(25);
    // Twenty Downs select item 21: the list has scrolled so that it stands on the last row, 22.
    device.Keys(Repeat("{Down}", 20) + "{Enter}");
    EXPECT_EQ(RunBrowserStyle(entries, 40, 23, 4), 21);
    EXPECT_EQ(RowText(25), row25);
    EXPECT_EQ(TextAt(22, 23, 1), Glyphs("└"));  // bottom edge on row 23
    EXPECT_EQ(TextAt(23, 24, 1), Glyphs("█"));  // shadow on row 24
    EXPECT_EQ(TextAt(23, 5, 54), entries[4]);
    EXPECT_EQ(TextAt(24, 22, 52), entries[21].substr(1, 52));
    EXPECT_TRUE(RunHasAttr(24, 22, 52, Attr(White, Black)));
    EXPECT_TRUE(RunHasAttr(23, 21, 54, Attr(Black, White)));
    EXPECT_EQ(TextAt(77, 5, 1), "\x18");   // items hidden above
    EXPECT_EQ(TextAt(77, 22, 1), "\x19");  // and below

    // Up on the first item selects the last, shown on the last row; ENTER gives it.
    AttachDevice(&device);
    device.Keys("{Up}{Enter}");
    EXPECT_EQ(RunBrowserStyle(entries, 40, 23, 4), 40);
    EXPECT_EQ(TextAt(23, 22, 54).substr(1, 52), entries[40].substr(1, 52));
    EXPECT_EQ(TextAt(23, 5, 54), entries[23]);
    EXPECT_EQ(TextAt(77, 5, 1), "\x18");
    EXPECT_EQ(TextAt(77, 22, 1), Glyphs("│"));  // nothing below the last item

    // Down from the last goes back to the top of the list.
    AttachDevice(&device);
    device.Keys("{Up}{Down}{Up}{Up}{Enter}");
    EXPECT_EQ(RunBrowserStyle(entries, 40, 23, 4), 39);
}

TEST_F(PickList, ClicksMoveTheBarOrChooseAndTheWheelScrolls) {
    // Forty entries at (23, 4): item rows 5-22 show items 1-18 until the list scrolls.
    const TextList entries = Items(40);
    struct Case {
        std::string keys;
        int choice;
    };
    const Case cases[] = {
        {"{Click 30 5}", 1},                    // the selected item
        {"{Click 30 7}{Enter}", 3},             // another: the bar moves there
        {"{Click 76 7}{Click 23 7}", 3},        // the first and last columns
        {"{Down}{Down}{Down}{Click 40 6}{Click 40 6}", 2},
        {"{Click 22 7}{Click 77 7}{Click 30 4}{Click 30 23}{Click 30 24}{Enter}", 1},  // frame and shadow
        {Repeat("{WheelDown 1 1}", 20) + "{Click 30 22}", 21},  // scrolled: row 22 holds item 21
        {Repeat("{WheelDown 1 1}", 20) + "{Click 30 5}{Enter}", 4},
        {"{WheelUp 30 10}{Click 30 22}", 40},   // wrapped to the last, shown on row 22
        {"{WheelUp 30 10}{Click 30 5}{Click 30 5}", 23},
    };
    ForEachCase(cases, &Case::keys, [&](const Case& c) {
        AttachDevice(&device);
        device.Keys(c.keys);
        EXPECT_EQ(RunBrowserStyle(entries, 40, 23, 4), c.choice) << c.keys;
        EXPECT_EQ(device.KeysLeft(), 0u) << c.keys;
    });
}

TEST_F(PickList, EveryItemOfALongListIsReachable) {
    device.Keys(Repeat("{Down}", 39) + "{Enter}");
    EXPECT_EQ(RunBrowserStyle(Items(40, 60), 40, 10, 6), 40);
    // Procedure-list position: box (9,6)-(70,23), 16 item rows 7-22.
    EXPECT_EQ(TextAt(9, 23, 1), Glyphs("└"));
    EXPECT_EQ(TextAt(11, 22, 58), Items(40, 60)[40].substr(1, 58));
}

}  // namespace
}  // namespace zor
