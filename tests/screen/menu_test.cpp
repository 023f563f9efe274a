#include "screen/menu.h"

#include <gtest/gtest.h>

#include <array>

#include "screen/primitives.h"
#include "support/cases.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using testing::ForEachCase;

class Menu : public testing::ConsoleTest {
protected:
    // Three items of 10 characters, titled, at column 30, row 5.
    int Run(int entries = 4) { return RunStandardMenu(menu, entries, 30, 5); }
    void SetUp() override {
        ConsoleTest::SetUp();
        static constexpr std::array<MenuEntry, 3> kItems{{
            {"  Alfa    ", 3, "Ajuda da alfa."},
            {"  beta    ", 3, "Ajuda da beta."},
            {"  Gama    ", 5, "Ajuda da gama."},
        }};
        FillMenu(menu, kItems, "Teste");
    }
    // True when the selection bar stands on item k.
    bool BarOn(int k) { return AttributeAt(33, 5 + k) == Attr(White, Black); }
    MenuArrays menu;
};

TEST_F(Menu, DrawsTitledBoxItemsHotKeysAndHelp) {
    device.Keys("{Enter}");
    EXPECT_EQ(Run(), 1);
    // Box (29,4)-(40,9) with the title on the top border, an empty row, items.
    EXPECT_EQ(CellAt(29, 4).ch, static_cast<std::uint8_t>(kBoxTopLeft));
    EXPECT_EQ(CellAt(40, 9).ch, static_cast<std::uint8_t>(kBoxBottomRight));
    EXPECT_EQ(TextAt(32, 4, 5), "Teste");
    EXPECT_EQ(TextAt(30, 5, 10), std::string(10, ' '));
    EXPECT_EQ(TextAt(30, 7, 10), "  Beta    ") << "hot key drawn upper-case";
    EXPECT_EQ(AttributeAt(32, 7), Attr(LightBlue, White));
    EXPECT_EQ(AttributeAt(33, 7), Attr(Black, White));
    EXPECT_EQ(AttributeAt(34, 8), Attr(LightBlue, White)) << "hot key of Gama at position 5";
    EXPECT_EQ(TextAt(30, 8, 10), "  GaMa    ");
    // Selection bar on item 1: characters 2..L-1, hot key light blue on black.
    EXPECT_EQ(AttributeAt(31, 6), Attr(White, Black));
    EXPECT_EQ(AttributeAt(32, 6), Attr(LightBlue, Black));
    EXPECT_EQ(AttributeAt(30, 6), Attr(Black, White));
    EXPECT_EQ(AttributeAt(39, 6), Attr(Black, White));
    // Shadow one row below, two columns right.
    EXPECT_EQ(CellAt(41, 10).ch, static_cast<std::uint8_t>(kFullBlock));
    EXPECT_EQ(CellAt(42, 5).ch, static_cast<std::uint8_t>(kFullBlock));
    // Row 25 is cleared on return.
    EXPECT_EQ(RowText(25), std::string(80, ' '));
    EXPECT_TRUE(RunHasAttr(1, 25, 79, Attr(Black, Black)));
    EXPECT_EQ(CurrentAttribute(), Attr(White, Black));
}

TEST_F(Menu, KeysAndTheirResults) {
    struct Case {
        const char* keys;
        int result;
    };
    const Case cases[] = {
        {"{Enter}", 1},
        {"{Down}{Enter}", 2},
        {"{Down}{Down}{Down}{Enter}", 1},  // Down on the last wraps to the first
        {"{Up}{Enter}", 3},                // Up on the first wraps to the last
        {"{Up}{Up}{Enter}", 2},
        {"b", 2},                          // hot key in either case, no ENTER
        {"B", 2},
        {"{Down}{Down}{Esc}", 0},
        {"m", 3},                          // the hot key of Gama is its 'm'
        {"{Down}{Down}{Down}{Down}{Up}{Enter}", 1},
        {"{Left}{Right}{F1}{Home}{PgDn}x1 {Tab}{Enter}", 1},  // nothing else moves it
        // Clicks on the items (rows 6-8, columns 30-39) choose them; the wheel moves the bar.
        {"{Click 30 6}", 1},
        {"{Click 35 7}", 2},
        {"{Click 39 8}", 3},
        {"{Down}{Down}{Click 39 8}", 3},
        {"{Click 29 7}{Click 40 7}{Click 35 5}{Click 35 9}{Click 35 4}{Enter}", 1},  // frame, title, empty rows
        {"{WheelDown 1 1}{WheelDown 70 20}{Enter}", 3},
        {"{WheelUp 35 7}{Enter}", 3},
    };
    ForEachCase(cases, &Case::keys, [&](const Case& c) {
        device.Keys(c.keys);
        EXPECT_EQ(Run(), c.result) << c.keys;
        EXPECT_EQ(device.KeysLeft(), 0u) << c.keys;
    });
}

TEST_F(Menu, AClickChoosesItsOwnItemWhereHotKeysRepeat) {
    menu.hotkeys[3] = 3;
    menu.items[3] = "  Alvo    ";  // 'A' twice: the hot key would choose item 3
    ForEachCase({"{Click 35 6}", "{Down}{Click 35 6}", "{Down}{Down}{Click 35 6}"}, [&](const char* keys) {
        device.Keys(keys);
        EXPECT_EQ(Run(), 1) << keys;
        EXPECT_TRUE(BarOn(1)) << keys;
    });
    device.Keys("{Click 35 8}");
    EXPECT_EQ(Run(), 3);
}

TEST_F(Menu, AClickDoesNotEndTheScreenSaver) {
    // A click on an item while the banner shows means nothing; ESC ends the
    // saver and is discarded; ENTER then chooses item 1.
    device.Keys("{Click 35 7}", kIdleLimit + 1000).Keys("{Esc}{Enter}", kIdleLimit + 2000);
    EXPECT_EQ(Run(), 1);
    EXPECT_GE(device.Now(), kIdleLimit + 2000);
}

TEST_F(Menu, HotKeyShowsTheBarOnTheChosenItemAndClearsHelpLine) {
    device.Keys("{Down}{Down}a");
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(BarOn(1));
    EXPECT_FALSE(BarOn(3));
    EXPECT_EQ(AttributeAt(34, 8), Attr(LightBlue, White));
    EXPECT_EQ(RowText(25), std::string(80, ' '));
}

TEST_F(Menu, BarAndHelpLineFollowTheSelection) {
    device.Keys("{Down}");
    EXPECT_THROW(Run(), ScriptExhausted);  // stops while the menu waits
    EXPECT_TRUE(BarOn(2));
    EXPECT_FALSE(BarOn(1));
    EXPECT_EQ(AttributeAt(31, 6), Attr(Black, White)) << "item 1 redrawn in its normal colours";
    EXPECT_EQ(AttributeAt(32, 6), Attr(LightBlue, White));
    EXPECT_EQ(TextAt(2, 25, 16), " Ajuda da beta. ");
}

TEST_F(Menu, HelpLineFillsColumnsTwoTo79) {
    // Stop the menu before it clears row 25 by ending the script.
    menu.help[1] = std::string(77, 'h');
    EXPECT_THROW(Run(), ScriptExhausted);
    EXPECT_EQ(TextAt(2, 25, 78), " " + std::string(77, 'h'));
    EXPECT_TRUE(RunHasAttr(2, 25, 78, Attr(Black, White)));
    menu.help[1] = "Curta.";
    EXPECT_THROW(Run(), ScriptExhausted);
    EXPECT_EQ(TextAt(2, 25, 78), " Curta." + std::string(71, ' '));
    EXPECT_EQ(AttributeAt(79, 25), Attr(Black, White));
    EXPECT_EQ(AttributeAt(80, 25), 0x07);
}

TEST_F(Menu, SingleItemStaysSelected) {
    MenuArrays one;
    static constexpr std::array<MenuEntry, 1> kOne{{{"  Unico   ", 3, "So um."}}};
    FillMenu(one, kOne, "Um");
    device.Keys("{Up}{Down}{Down}{Enter}");
    EXPECT_EQ(RunStandardMenu(one, 2, 30, 5), 1);
}

TEST_F(Menu, LaterItemWinsWhenHotKeysRepeat) {
    menu.hotkeys[3] = 3;
    menu.items[3] = "  Alvo    ";
    device.Keys("a");
    EXPECT_EQ(Run(), 3);
}

TEST_F(Menu, ScreenSaverKeyIsDiscardedAndTheMenuComesBack) {
    // No key for longer than the idle limit: the saver runs; its key (ESC) is
    // discarded, and the second ESC cancels the menu.
    device.Keys("{Esc}{Esc}", kIdleLimit + 5000);
    EXPECT_EQ(Run(), 0);
    EXPECT_GE(device.Now(), kIdleLimit + 5000);
    EXPECT_EQ(TextAt(32, 4, 5), "Teste") << "menu back after the saver";
    EXPECT_FALSE(SlotIsFull(3));
}

TEST_F(Menu, NoSaverBeforeTheIdleLimit) {
    device.Keys("{Enter}", kIdleLimit - 1);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(device.Now(), kIdleLimit - 1);
    EXPECT_LT(device.Presents(), 5) << "waiting does not redraw";
}

TEST_F(Menu, ScreenSaverShowsTheScrollingBanner) {
    device.Keys("x", kIdleLimit + 2000);
    WriteAt(1, 1, 15, 0, "fundo");
    try {
        Run();
    } catch (const ScriptExhausted&) {
        // The saver has put the menu back and the menu waits again.
    }
    // The last frame the device was shown, just before the key, is the saver.
    const ScreenCells& frame = device.LastPresented();
    auto cell = [&](int c, int r) { return frame[static_cast<std::size_t>((r - 1) * 80 + (c - 1))]; };
    int blocks = 0;
    for (int r = 9; r <= 13; ++r)
        for (int c = 1; c <= 80; ++c)
            if (cell(c, r).ch == static_cast<std::uint8_t>(kFullBlock)) {
                ++blocks;
                EXPECT_EQ(cell(c, r).attr, Attr(LightBlue, Black));
            }
    EXPECT_GT(blocks, 40);
    for (int r : {1, 8, 14, 25})
        for (int c = 1; c <= 80; ++c) EXPECT_EQ(cell(c, r).ch, ' ') << c << "," << r;
    EXPECT_EQ(TextAt(1, 1, 5), "fundo") << "the screen is back after the saver";
}

TEST_F(Menu, ExtendedKeyEndingTheSaverLeavesItsSecondCodeForTheMenu) {
    // Down is 0 then 80, 'P': the 0 ends the saver, 80 reaches the menu.
    static constexpr std::array<MenuEntry, 2> kItems{{{"  Alfa    ", 3, "a"}, {"  Pausa   ", 3, "p"}}};
    MenuArrays pm;
    FillMenu(pm, kItems, "PM");
    device.Keys("{Down}", kIdleLimit + 1000);
    EXPECT_EQ(RunStandardMenu(pm, 3, 30, 5), 2);
}

}  // namespace
}  // namespace zor
