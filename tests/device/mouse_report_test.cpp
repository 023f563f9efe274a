/*
 * Checks how KeyDecoder turns SGR and X10 mouse reports into key events, and how
 * MouseReportOnScreen moves them onto a centred screen. Decode feeds a burst at time 0 and drains
 * it through Drain and Show, so most decoder results are compared as short text. The split-report
 * test keeps one decoder and passes rising times, because the clock decides when an unfinished
 * report is given up.
 */
#include "device/mouse_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/key_decoder.h"
#include "support/cases.h"

namespace zor {
namespace {

using testing::ForEachCase;

std::string Show(const std::vector<KeyEvent>& keys) {
    // Indexed by the numeric value of k.mouse, so this order must follow MouseAction: 1 is a
    // press, 2 wheel up, 3 wheel down.
    static const char* const kActions[] = {"", "click", "up", "down"};
    std::string s;
    for (const KeyEvent& k : keys) {
        if (k.IsMouse())
            s += std::string("<") + kActions[static_cast<int>(k.mouse)] + " " + std::to_string(k.column) + "," +
                 std::to_string(k.row) + ">";
        else if (k.isBreak)
            s += "<break>";
        else if (k.ch == 0)
            s += "<0," + std::to_string(k.scan) + ">";
        else
            s += static_cast<char>(k.ch);
    }
    return s;
}

// Stops at the first empty Take; bytes still waiting stay in the decoder, so a test can feed the
// rest afterwards.
std::string Drain(KeyDecoder& d, Millis now) {
    std::vector<KeyEvent> keys;
    while (std::optional<KeyEvent> k = d.Take(now)) keys.push_back(*k);
    return Show(keys);
}

std::string Decode(std::string_view bytes) {
    KeyDecoder d;
    d.Feed(bytes, 0);
    // Late enough for the escape delay to have run out, so nothing is left waiting.
    return Drain(d, 1000);
}

// An X10 report: ESC [ M and the three values, each sent as 32 + value.
std::string X10(int button, int column, int row) {
    // Column 12 is sent as 44, a comma, and column 200 as 232, which is negative where char is
    // signed.
    return std::string("\x1b[M") + static_cast<char>(32 + button) + static_cast<char>(32 + column) +
           static_cast<char>(32 + row);
}

TEST(MouseReport, TheDecoderGivesPressesAndWheelTurnsAndDropsTheRest) {
    struct Case {
        std::string bytes;
        std::string_view keys;
    };
    // In the button value, 4, 8 and 16 are modifier bits that are ignored: 20 is 16 + 4 and still
    // counts as button 0. The 32 bit marks motion and drops the report, so 96, which is 64 + 32,
    // is no wheel turn. In the X10 rows that break off, ESC, 0x03 and ENTER are below 32 and so
    // cannot be report values. The break row also loses the a and b around it.
    const Case cases[] = {
        // SGR, between two typed keys that must come through.
        {"a\x1b[<0;12;5Mb", "a<click 12,5>b"},
        {"a\x1b[<64;40;10Mb", "a<up 40,10>b"},
        {"a\x1b[<65;1;1Mb", "a<down 1,1>b"},
        {"a\x1b[<4;12;5M\x1b[<16;12;5M\x1b[<8;3;4Mb", "a<click 12,5><click 12,5><click 3,4>b"},  // modifiers
        {"a\x1b[<0;300;120Mb", "a<click 300,120>b"},       // a wide terminal
        {"a\x1b[<0;12;5mb", "ab"},                          // release
        {"a\x1b[<32;12;5M\x1b[<35;12;5M\x1b[<96;2;2Mb", "ab"},  // motion, pressed or not
        {"a\x1b[<1;12;5M\x1b[<2;12;5M\x1b[<66;2;2M\x1b[<67;2;2M\x1b[<128;2;2Mb", "ab"},  // other buttons
        {"a\x1b[<0;12Mb", "ab"},                            // malformed
        {"a\x1b[<0;12;5;1Mb", "ab"},
        {"a\x1b[<;12;5Mb", "ab"},
        {"a\x1b[<0;12;Mb", "ab"},
        {"a\x1b[<0;0;5M\x1b[<0;5;0Mb", "ab"},
        {"a\x1b[<0;99999;5M\x1b[<00000;1;1Mb", "ab"},
        {"a\x1b[<0:12:5M\x1b[<0;1;1Zb", "ab"},
        {"a\x1b[<0;12;5\x1b[Bb", "a<0,80>b"},               // cut short by another key
        // X10.
        {"a" + X10(0, 12, 5) + "b", "a<click 12,5>b"},
        {"a" + X10(64, 40, 10) + X10(65, 40, 11) + "b", "a<up 40,10><down 40,11>b"},
        {"a" + X10(0, 200, 30) + "b", "a<click 200,30>b"},   // bytes above 127
        {"a" + X10(20, 3, 3) + "b", "a<click 3,3>b"},        // Control held
        {"a" + X10(3, 12, 5) + X10(32, 12, 5) + X10(1, 1, 1) + X10(2, 1, 1) + "b", "ab"},  // release, motion, buttons
        {"a" + X10(0, 0, 5) + X10(0, 5, 0) + "b", "ab"},     // coordinate 0
        {"a\x1b[M \x1b[A", "a<0,72>"},                     // an ESC breaks the report off
        {"a\x1b[M ,\x03" "b", "<break>"},                  // so does the break key
        {"a\x1b[M \r", "a\r"},
    };
    ForEachCase(cases, [](const Case& c) { return c.bytes.substr(1); }, [&](const Case& c) {
        EXPECT_EQ(Decode(c.bytes), c.keys) << c.bytes.substr(1);
    });
}

TEST(MouseReport, SplitReportsWaitForTheirRestAndUnfinishedOnesLeaveNothing) {
    KeyDecoder d;
    d.Feed("\x1b[<0;1", 0);
    d.Feed("2;", 5);
    // The column was cut between its digits; draining now must not disturb the partial report.
    EXPECT_EQ(Drain(d, 5), "");
    d.Feed("5M", 10);
    EXPECT_EQ(Drain(d, 10), "<click 12,5>");

    d.Feed("\x1b[M", 100);
    d.Feed(" ", 105);
    // The comma is 44 - 32 = 12 and the percent sign 37 - 32 = 5; the space before them was button
    // 0.
    d.Feed(",%", 110);
    EXPECT_EQ(Drain(d, 110), "<click 12,5>");

    // Left unfinished past the escape delay: dropped, the next bytes are keys.
    d.Feed("\x1b[<0;12", 200);
    EXPECT_EQ(Drain(d, 200 + kDefaultEscapeDelay), "");
    d.Feed("x", 300);
    EXPECT_EQ(Drain(d, 300), "x");
    d.Feed("\x1b[M ,", 400);
    // Button and column have arrived but not the row; their bytes must not come out as a typed
    // space and comma.
    EXPECT_EQ(Drain(d, 400 + kDefaultEscapeDelay), "");
    d.Feed("y", 500);
    EXPECT_EQ(Drain(d, 500), "y");
}

TEST(MouseReport, ATerminalThatDeclaresEscBracketMAsAKeyKeepsIt) {
    KeyDecoder d;
    ASSERT_TRUE(d.AddSequence("\x1b[M", KeyEvent::Extended(59)));
    // Read as X10, a and b would be the button and column; the declared key wins, so they stay
    // typed characters.
    d.Feed("\x1b[Mab", 0);
    EXPECT_EQ(Drain(d, 100), "<0,59>ab");
}

TEST(MouseReport, TheCentredScreenTakesTheCellsUnderIt) {
    struct Case {
        int column, row, left, top;
        std::string_view cell;  // "" when off the screen
    };
    // The screen is 80 by 25 cells counted from 1, and left and top are the cells skipped before
    // it. Column 90 with left 10 is cell 80, the last one; column 10 gives 0 and is off the
    // screen.
    const Case cases[] = {
        {1, 1, 0, 0, "1,1"},    {80, 25, 0, 0, "80,25"}, {81, 25, 0, 0, ""},   {80, 26, 0, 0, ""},
        {11, 4, 10, 3, "1,1"},  {10, 4, 10, 3, ""},      {11, 3, 10, 3, ""},   {90, 28, 10, 3, "80,25"},
        {91, 28, 10, 3, ""},    {50, 29, 10, 3, ""},     {300, 40, 220, 15, "80,25"},
    };
    ForEachCase(cases, [](const Case& c) { return std::pair(c.column, c.row); }, [&](const Case& c) {
        for (MouseAction action : {MouseAction::Press, MouseAction::WheelUp}) {
            const std::optional<KeyEvent> on =
                MouseReportOnScreen(KeyEvent::Mouse(action, c.column, c.row), c.left, c.top);
            const std::string got = on ? std::to_string(on->column) + "," + std::to_string(on->row) : "";
            EXPECT_EQ(got, c.cell) << c.column << "," << c.row << " offset " << c.left << "," << c.top;
            if (on) {
                EXPECT_EQ(on->mouse, action);
            }
        }
    });
    // An event that is not a mouse report gives nothing, even with no offset.
    EXPECT_FALSE(MouseReportOnScreen(KeyEvent::Char('a'), 0, 0));
}

}  // namespace
}  // namespace zor
