/*
 * Checks how mouse reports become key presses, from the label under a click up to the console's
 * key queue. KeyLabelIn finds the key that a column of text names; KeysForMouse asks the innermost
 * PointerScope first and then the labels on screen; GetKey, KeyWaiting and ReadTextLine consume
 * the outcome as if it had been typed. The last tests cover the script notation that feeds such
 * reports to the headless device. Scopes nest by C++ lifetime, so the braces in the tests decide
 * which one answers.
 */
#include "screen/pointer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "device/headless.h"
#include "screen/primitives.h"
#include "support/cases.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using testing::ForEachCase;

// The key a label names, as a letter: E ENTER, S ESC, 1 F1, 2 F2, 4 F4,
// 0 F10, T F12, U PgUp, D PgDn; '.' for none.
char Letter(std::optional<KeyEvent> key) {
    if (!key) return '.';
    const std::pair<const char*, char> names[] = {{"Enter", 'E'}, {"Esc", 'S'}, {"F1", '1'}, {"F2", '2'},
                                                  {"F4", '4'},    {"F10", '0'}, {"F12", 'T'}, {"PgUp", 'U'},
                                                  {"PgDn", 'D'}};
    // Comparing against KeyNamed keeps this table free of key codes.
    for (const auto& [name, letter] : names)
        if (KeyNamed(name) == *key) return letter;
    // A key missing from the table shows as '?', which no expected string contains, so an
    // unexpected label fails the comparison instead of passing as "none".
    return '?';
}

// Bracketed names count in any letter case, bare ones only in capitals and standing alone as a
// word. A dash or colon with blanks around it and a word after it extends the button over that
// word: in "  F1 : v2" columns 3-9 all press F1, while in "<F12>-x" only the five bracketed
// columns count.
TEST(KeyLabel, KeyNamesAndTheirLegendsAreButtons) {
    struct Case {
        std::string_view text;
        std::string_view keys;  // the key a click on each column presses
    };
    const Case cases[] = {
        {" <ENTER> - Proximo     <ESC> - Cancela", ".EEEEEEEEEEEEEEEEE.....SSSSSSSSSSSSSSS"},
        {"Pressione <ENTER> para continuar.", "..........EEEEEEE................"},
        {"  F1 : v2    F2 : v3", "..1111111....2222222"},
        {" F1 - v2     F4 - v5", ".1111111.....4444444"},
        {"<ESC>   - Retorna  ", "SSSSSSSSSSSSSSSSS.."},
        {"<F12>-x <f10>", "TTTTT...00000"},  // a legend needs its blanks; any case in brackets
        {"<PgUp><pgdn>", "UUUUUUDDDDDD"},
        {"com <F1>.", "....1111."},
        {"ENTER ou ESC", "EEEEE....SSS"},
        {"\xb3" "F1\xb3 \xda" "ESC", ".11...SSS"},  // between box characters
        {"ZOR 4870 (F122)", "..............."},
        {"Fim <SP> <EX> <LP> <>", "....................."},
        {"enter esc f1 ENTERS ESCAPE", ".........................."},
        {"xF1 F1x F13 F0 <BREAK> <Up>", "..........................."},
        {"<ENTER ENTER> F1 :", ".EEEEE.EEEEE..11.."},  // no legend without a word after it
    };
    ForEachCase(cases, &Case::text, [&](const Case& c) {
        // The two strings are read column against column, so a length mismatch is a mistake in the
        // table and stops the case.
        ASSERT_EQ(c.text.size(), c.keys.size()) << c.text;
        std::string got;
        for (std::size_t i = 1; i <= c.text.size(); ++i) got += Letter(KeyLabelIn(c.text, static_cast<int>(i)));
        EXPECT_EQ(got, c.keys) << c.text;
    });
    // Columns count from 1 and the text has 7, so 0 and 8 are the nearest positions outside it.
    EXPECT_FALSE(KeyLabelIn("<ENTER>", 0));
    EXPECT_FALSE(KeyLabelIn("<ENTER>", 8));
}

class Pointer : public testing::ConsoleTest {};

TEST_F(Pointer, TheInnermostScopeCoversTheOnesBelowItThenLabelsAnswer) {
    WriteAt(1, 25, 0, 15, " <ESC> - Sai");
    // Column 3 of row 25 lies inside "<ESC>", while (10, 5) is a blank cell that means something
    // only when a target covers it.
    const KeyEvent click = KeyEvent::Click(10, 5), onLabel = KeyEvent::Click(3, 25);
    const KeyEvent wheel = KeyEvent::Wheel(true, 40, 12);
    EXPECT_EQ(KeysForMouse(click), KeyList{});
    EXPECT_EQ(KeysForMouse(wheel), KeyList{}) << "no screen reads arrows";
    EXPECT_EQ(KeysForMouse(onLabel), KeyList{KeyEvent::Char(27)});
    {
        PointerScope outer(PointerScope::Arrows::Read);
        // The handler receives the clicked cell, so (10, 5) yields 10 - 5 = 5 bar moves.
        outer.AddTarget(5, 5, 20, 5, [](int column, int row) { return BarMoves(column - row); });
        outer.AddTarget(1, 1, 80, 25, [](int, int) { return KeyList{KeyEvent::Char('z')}; });
        EXPECT_EQ(KeysForMouse(click), BarMoves(5)) << "the first target holding the cell";
        // Here 5 - 5 gives no moves. That empty answer is final: the click does not fall through
        // to the whole-screen target, which would have given 'z'.
        EXPECT_EQ(KeysForMouse(KeyEvent::Click(5, 5)), KeyList{});
        EXPECT_EQ(KeysForMouse(onLabel), KeyList{KeyEvent::Char('z')}) << "targets before labels";
        // The first Wheel argument is true for up, which moves the bar by -1.
        EXPECT_EQ(KeysForMouse(wheel), BarMoves(-1));
        EXPECT_EQ(KeysForMouse(KeyEvent::Wheel(false, 1, 1)), BarMoves(1));
        {
            // A scope without targets or arrow reading still hides the outer one, so the click and
            // the wheel lose their meaning, but labels go on working.
            const PointerScope inner;
            EXPECT_EQ(KeysForMouse(click), KeyList{});
            EXPECT_EQ(KeysForMouse(wheel), KeyList{});
            EXPECT_EQ(KeysForMouse(onLabel), KeyList{KeyEvent::Char(27)});
        }
        EXPECT_EQ(KeysForMouse(click), BarMoves(5)) << "the outer scope answers again";
    }
    EXPECT_EQ(KeysForMouse(click), KeyList{});
    // Only mouse reports are translated; an ordinary key yields an empty list.
    EXPECT_EQ(KeysForMouse(KeyEvent::Char('a')), KeyList{});
}

TEST_F(Pointer, TheConsoleQueuesAClicksKeysAndDropsAReportWithoutMeaning) {
    WriteAt(1, 25, 0, 15, " <F2> - Ajuda   <ENTER>");
    // Meaningless reports are neither keys nor waiting keys.
    device.Key(KeyEvent::Click(40, 10)).Key(KeyEvent::Wheel(false, 3, 25));
    // These three arrive after a delay of 5, so they are still queued when KeyWaiting has
    // discarded the two reports above.
    device.Key(KeyEvent::Click(40, 10), 5).Key(KeyEvent::Click(3, 25), 5).Keys("x", 5);
    EXPECT_FALSE(KeyWaiting());
    EXPECT_EQ(device.KeysLeft(), 3u);
    // A wait of 4 ends before anything arrives. The next wait must pass over the meaningless click
    // and end on the one on the F2 label.
    EXPECT_FALSE(WaitForKeyFor(4));
    EXPECT_TRUE(WaitForKeyFor(10));
    // F2 as the DOS pair, then the typed key behind it.
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(GetKey(), kScanF2);
    EXPECT_EQ(GetKey(), 'x');
    // The click at (80, 1) hits nothing and is skipped; column 20 of row 25 is inside "<ENTER>",
    // which spans columns 17-23.
    device.Key(KeyEvent::Click(80, 1)).Key(KeyEvent::Click(20, 25)).Keys("{Esc}");
    EXPECT_EQ(GetKey(), kKeyEnter);
    EXPECT_EQ(GetKey(), kKeyEsc);
    // A line being typed takes the label's key like the typed one.
    device.Keys("ab").Key(KeyEvent::Click(10, 10)).Key(KeyEvent::Click(18, 25));
    // The click at (10, 10) neither ends the line nor adds to it; the one on the label ends it as
    // ENTER would.
    EXPECT_EQ(ReadTextLine(), "ab");
}

TEST(HeadlessScript, MouseReportsAtScreenCells) {
    HeadlessDevice device;
    device.Keys("a{Click 12 5}{WheelUp 1 1}{WheelDown 80 25}");
    const KeyEvent expected[] = {KeyEvent::Char('a'), KeyEvent::Click(12, 5), KeyEvent::Wheel(true, 1, 1),
                                 KeyEvent::Wheel(false, 80, 25)};
    // Reading straight from the device returns the raw reports, without the translation into keys
    // that the console applies.
    for (const KeyEvent& e : expected) EXPECT_EQ(device.WaitKey(std::nullopt), e);
    ForEachCase({"{Click 0 5}", "{Click 81 5}", "{Click 5 26}", "{Click 5}", "{Click 5 5 5}",
                 "{Click  5 5}", "{Click 5 5 }", "{Click5 5}", "{Wheel 5 5}", "{clic 5 5}",
                 "{Click x 5}", "{Click 5 -1}"}, [&](const char* bad) {
        // Refused are cells outside 80 by 25, a wrong number of coordinates, extra or missing
        // blanks, non-numbers and unknown names.
        EXPECT_THROW(device.Keys(bad), std::invalid_argument) << bad;
    });
}

// Key names are read in any letter case; what is not a name stays refused.
TEST(HeadlessScript, KeyNamesInAnyLetterCase) {
    struct Case {
        const char* script;
        KeyEvent key;
    };
    const Case cases[] = {
        {"{enter}", KeyEvent::Char(kKeyEnter)},
        {"{ENTER}", KeyEvent::Char(kKeyEnter)},
        {"{eNtEr}", KeyEvent::Char(kKeyEnter)},
        {"{esc}", KeyEvent::Char(kKeyEsc)},
        {"{f1}", KeyEvent::Extended(kScanF1)},
        {"{f12}", KeyEvent::Extended(kScanF12)},
        {"{PGDN}", KeyEvent::Extended(kScanPgDn)},
        {"{shift+tab}", KeyEvent::Extended(kScanBackTab)},
        {"{lbrace}", KeyEvent::Char('{')},
        {"{click 12 5}", KeyEvent::Click(12, 5)},
        {"{WHEELUP 1 1}", KeyEvent::Wheel(true, 1, 1)},
        {"{wheeldown 80 25}", KeyEvent::Wheel(false, 80, 25)},
    };
    ForEachCase(cases, &Case::script, [](const Case& c) {
        // A fresh device for each case keeps a leftover key from reaching the next one.
        HeadlessDevice device;
        device.Keys(c.script);
        // Checked before reading, because WaitKey has no time limit here and needs a queued key.
        ASSERT_EQ(device.KeysLeft(), 1u);
        EXPECT_EQ(device.WaitKey(std::nullopt), c.key);
    });
    ForEachCase({"{entr}", "{enter }", "{f13}", "{f}", "{shift tab}", "{clickk 5 5}"}, [](const char* bad) {
        HeadlessDevice device;
        EXPECT_THROW(device.Keys(bad), std::invalid_argument) << bad;
    });
}

}  // namespace
}  // namespace zor
