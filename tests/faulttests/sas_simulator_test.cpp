/*
 * Runs the SAS fault-test screen on scripted keys and compares the cells it leaves with expected
 * text and colours. The fixture writes a six-line table before each test, and the same helpers
 * build both that file and the expected rows. A script with a closing Esc lets the run return,
 * while one that ends earlier throws ScriptExhausted and leaves the screen as it stood when the
 * next key was awaited. The tests use the second way to look at the table overlay while it is
 * open.
 */
#include <gtest/gtest.h>

#include <string>

#include "faulttests/sas_test.h"
#include "faulttests/led_screen.h"
#include "runtime/errors.h"
#include "device/headless.h"
#include "support/cases.h"

namespace zor {
namespace {

using testing::ForEachCase;
using testing::Glyphs;

constexpr int kFirstLed = 13;
// Both texts are 31 characters wide, the length ExpectPanel reads on row 13, so a remnant of the
// other text would be noticed.
constexpr std::string_view kInOperation = "      Sistema em Operacao      ";
constexpr std::string_view kOutOfOperation = "   Sistema Fora de Operacao    ";

// Line i of the test table: 31 columns of name, symbol and state, the 27
// characters of the indication, and one more that must never be shown.
std::string Indication(int led) { return "Indicacao do led " + std::to_string(led) + " ........"; }
// For LED 1 the line has "v2" at column 1, "S1" at column 10, the state at column 21 and the
// indication in columns 32 to 58. The "#" lands on column 59, which the indication rows leave out
// but the table overlay shows.
std::string TableLine(int led) {
    std::string head = "v" + std::to_string(led + 1) + "       S" + std::to_string(led) + "         Aceso      ";
    return head + Indication(led) + "#";
}

class SasTest : public testing::LedScreenTest {
protected:
    void SetUp() override {
        // The base class prepares the working directory, so it has to run before the table is
        // written.
        LedScreenTest::SetUp();
        std::string file;
        for (int i = 1; i <= 6; ++i) file += TableLine(i) + "\r\n";
        // The overlay test expects a blank row under the sixth line, so reading on past six lines
        // would fail there.
        file += "a seventh line, never read\r\n";
        WriteFile("zorsas.dat", file);
    }
    // The state the panel shows after a run: LEDs, operation line and rows 14-18.
    void ExpectPanel(std::string_view leds, bool inOperation) {
        ExpectLeds(kFirstLed, leds);
        EXPECT_EQ(TextAt(9, 13, 31), inOperation ? kInOperation : kOutOfOperation);
        EXPECT_TRUE(RunHasAttr(9, 13, 31, inOperation ? Attr(White, Green) : Attr(Blinking(White), Red)));
        // Only LEDs 1 to 5 have an indication row; LED 6 has none. A row is filled only while its
        // LED is lit, and the 27 characters are compared with three blanks after them, so a "#"
        // that slipped through would fail.
        for (int i = 1; i <= 5; ++i) {
            const std::string shown = leds[static_cast<std::size_t>(i - 1)] == '*' ? Indication(i) + "   "
                                                                                    : std::string(30, ' ');
            EXPECT_EQ(TextAt(9, 13 + i, 30), shown) << "row " << 13 + i;
            EXPECT_TRUE(RunHasAttr(9, 13 + i, 30, Attr(White, Black)));
        }
    }
};

TEST_F(SasTest, DrawsThePanelAfterTheGrowingBox) {
    device.Keys("{Esc}");
    RunSasTest();
    EXPECT_EQ(device.Now(), 270);
    ExpectPanel("-----@", true);
    // The last box is (4,3)-(76,21), grown about row 12, with its shadow.
    EXPECT_EQ(CellAt(4, 3).ch, 0xDA);
    EXPECT_EQ(CellAt(76, 21).ch, 0xD9);
    EXPECT_EQ(CellAt(77, 22).ch, 0xDB);
    EXPECT_EQ(TextAt(1, 2, 80), std::string(80, ' '));
    ExpectTexts({
        {2, 25, " Utilize as teclas de funcao.   <ENTER> - Tabela      <ESC> - Cancela         ", Attr(Black, White)},
        {29, 3, " Teste de Falhas - SAS ", Attr(White, Black)},
        {9, 6, "        Sinalizacao dos Leds da PCC         ", Attr(White, Blue)},
        {9, 8, "   v 2   v 3   v 4   v 5   v 6   v 7", Attr(White, Black)},
        {60, 6, "F1 : v2", Attr(White, Black)},
        {60, 10, "F5 : v6", Attr(White, Black)},
        {52, 16, "<ENTER> - Tabela", Attr(White, Blue)},
        {52, 17, "<ESC>   - Retorna", Attr(White, Blue)},
    });
    struct Corner {
        int x, y;
        std::uint8_t attr;
    };
    const Corner frames[] = {
        {8, 5, Attr(White, Black)}, {8, 12, Attr(White, Black)}, {57, 5, Attr(White, Black)}, {50, 15, Attr(White, Blue)}};
    ForEachCase(frames, [](const Corner& c) { return std::pair(c.x, c.y); }, [&](const Corner& c) {
        EXPECT_EQ(CellAt(c.x, c.y).ch, 0xDA) << c.x << "," << c.y;
        EXPECT_EQ(CellAt(c.x, c.y).attr, c.attr);
    });
    EXPECT_EQ(CellAt(40, 19).ch, 0xD9);
    // The legend runs from F1 on row 6 to F5 on row 10, so a line for F6 would fall on row 11,
    // where the frame's lower edge must be.
    EXPECT_EQ(TextAt(58, 11, 13), Glyphs("─", 13)) << "F6 has no legend line";
}

TEST_F(SasTest, FunctionKeysSwitchLedsOperationLineAndIndications) {
    // The operation line depends on two LEDs: it reads out of operation while LED 2 is lit or LED
    // 6 is off, and the other four do not affect it. After {F2}{F6}{F6}, LED 6 blinks again but
    // LED 2 is still lit, so the system stays out of operation.
    struct Case {
        std::string_view keys;
        std::string_view leds;
        bool inOperation;
    };
    // Each run starts on the screen the one before left, so every case also
    // shows that a run starts from the start states.
    const Case cases[] = {
        {"{F2}", "-*---@", false},
        {"{F2}{F2}", "-----@", true},
        {"{F6}", "------", false},
        {"{F6}{F6}", "-----@", true},
        {"{F2}{F6}{F6}", "-*---@", false},
        {"{F1}{F3}{F4}{F5}", "*-***@", true},
        {"{F1}{F3}{F1}", "--*--@", true},
        {"{F7}{Up}x ", "-----@", true},
        {"", "-----@", true},
    };
    ForEachCase(cases, &Case::keys, [&](const Case& c) {
        device.Keys(c.keys).Keys("{Esc}");
        RunSasTest();
        ExpectPanel(c.leds, c.inOperation);
    });
}

TEST_F(SasTest, OnlyEnterClosesTheTableOverlay) {
    // No Enter follows the one that opens the overlay, so Esc, x and F1 are swallowed and the
    // script runs out with the table still on the screen.
    device.Keys("{F2}{Enter}{Esc}x{F1}");
    EXPECT_THROW(RunSasTest(), ScriptExhausted);
    // Slot 4 is full while the overlay is up and must be empty again once Enter has closed it, as
    // checked at the end.
    EXPECT_TRUE(SlotIsFull(4));
    EXPECT_EQ(CellAt(9, 8).ch, 0xDA);
    EXPECT_EQ(CellAt(72, 18).ch, 0xD9);
    EXPECT_EQ(TextAt(12, 9, 60), "Led      Simbolo    Estado     Indicacao" + std::string(20, ' '));
    EXPECT_TRUE(RunHasAttr(12, 9, 60, Attr(White, Blue)));
    EXPECT_EQ(TextAt(12, 10, 60), std::string(60, ' '));
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(TextAt(12, 10 + i, 59), TableLine(i));
    EXPECT_EQ(TextAt(12, 17, 60), std::string(60, ' '));

    // The same keys and ENTER: the panel is back as it was, F1 having been
    // taken by the overlay.
    AttachDevice(&device);
    device.Keys("{F2}{Esc}");
    RunSasTest();
    // This reference run presses F2 but not F1. Had the overlay passed F1 on to the panel, LED 1
    // would be lit in the second run and the screens would differ.
    const ScreenCells expected = Screen();
    AttachDevice(&device);
    device.Keys("{F2}{Enter}{Esc}x{F1}{Enter}{Esc}");
    RunSasTest();
    EXPECT_FALSE(SlotIsFull(4));
    EXPECT_TRUE(Screen() == expected);
}

TEST_F(SasTest, ShortTableGivesEmptyLinesAndNoIndication) {
    // The table falls short in three ways: the indication of LED 2 has three characters, the line
    // of LED 3 stops at column 25, before the indication starts, and LED 4 has no line. All four
    // LEDs are switched on, so a blank row comes from the data and not from an LED that is off.
    WriteFile("zorsas.dat", TableLine(1) + "\r\n" + "v3       S2         Aceso      ABC\r\n" +
                                "v4       S3         Aceso\r\n");
    device.Keys("{F1}{F2}{F3}{F4}{Esc}");
    RunSasTest();
    EXPECT_EQ(TextAt(9, 14, 30), Indication(1) + "   ");
    EXPECT_EQ(TextAt(9, 15, 30), "ABC" + std::string(27, ' '));
    EXPECT_EQ(TextAt(9, 16, 30), std::string(30, ' '));
    EXPECT_EQ(TextAt(9, 17, 30), std::string(30, ' '));

    device.Keys("{Enter}");
    EXPECT_THROW(RunSasTest(), ScriptExhausted);
    EXPECT_EQ(TextAt(12, 13, 60), "v4       S3         Aceso" + std::string(35, ' '));
    for (int row = 14; row <= 17; ++row) EXPECT_EQ(TextAt(12, row, 60), std::string(60, ' ')) << row;
}

TEST_F(SasTest, MissingTableEndsTheProgramBeforeDrawing) {
    std::filesystem::remove(dir / "zorsas.dat");
    device.Keys("{Esc}");
    try {
        RunSasTest();
        FAIL() << "no run-time error";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.Code(), kFileNotFound);
    }
    // Blank rows everywhere show that the table is opened before the first cell is drawn.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(row), std::string(80, ' ')) << row;
}

}  // namespace
}  // namespace zor
