/*
 * Tests the follow mode, the search mode and the submenu of the autotest on a headless device,
 * with scripted keys and the device's own clock. The fixture writes a step file in which line n
 * carries n as its LED pattern and in its texts, so the screen tells which line was read. A run
 * either returns on its last key or throws ScriptExhausted when the keys run out, which leaves the
 * screen as it stood at that wait. AttachDevice comes before the next run on the same device. LED
 * states are passed into the modes and outlive a call.
 */
#include "faulttests/autotest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "faulttests/led_screen.h"
#include "runtime/errors.h"
#include "device/headless.h"
#include "support/cases.h"

namespace zor {
namespace {

using testing::ForEachCase;

constexpr int kFollowFirstLed = 12;
constexpr int kSearchFirstLed = 8;
constexpr Millis kGrowTime = 270;  // nine boxes, 30 ms apart
constexpr Millis kStep = 800;

std::string Padded(std::string s, std::size_t n) {
    // Never cuts: a string already longer than n comes back whole.
    s.resize(std::max(s.size(), n), ' ');
    return s;
}
std::string Numbered(const char* format, int n) {
    char text[40];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// Step n of the test file: its own pattern (n in binary, v7 the lowest bit)
// and its own texts in every field.
std::string StepPattern(int n) {
    std::string pattern;
    // i = 1 takes bit 5 and i = 6 takes bit 0, so n = 5 gives "---*-*". Six places hold numbers up
    // to 63; the files here go to 20.
    for (int i = 1; i <= 6; ++i) pattern += ((n >> (6 - i)) & 1) ? '*' : '-';
    return pattern;
}
std::string Priority(int n) { return Padded(Numbered("Prioridade %02d", n), 14); }
std::string Board(int n) { return Numbered("B%02d", n); }
std::string Location(int n) { return Numbered("Local %d", n); }
std::string Element(int n) { return Numbered("Elemento %d", n); }
// Counting from 0, the priority stands at 9, the board at 25, the location at 30 and the element
// at 55. The pattern must be six characters long, or all of them shift.
std::string StepLine(std::string_view pattern, int n) {
    return std::string(pattern) + "   " + Priority(n) + "  " + Board(n) + "  " + Padded(Location(n), 24) + " " +
           Padded(Element(n), 30) + "  end";
}

class AutotestTest : public testing::LedScreenTest {
protected:
    // The file is stored in capitals: both "ZORAuto.dat" and "zorauto.dat" reach it.
    void WriteSteps(int count, int blinkingLine = 0) {
        std::string file;
        for (int n = 1; n <= count; ++n) {
            std::string pattern = StepPattern(n);
            if (n == blinkingLine) pattern[2] = '@';
            file += StepLine(pattern, n) + "\r\n";
        }
        WriteFile("ZORAUTO.DAT", file);
    }
    void WriteLines(const std::string& bytes) { WriteFile("ZORAUTO.DAT", bytes); }

    // The step table's fields as written for line n, `shift` rows lower.
    void ExpectStepTable(std::string_view banner, int n, int shift) {
        const std::string bar = Padded(std::string(19, ' ') + std::string(banner), 65);
        EXPECT_EQ(TextAt(8, 13 + shift, 65), bar);
        EXPECT_TRUE(RunHasAttr(8, 13 + shift, 65, Attr(White, Blue)));
        struct Field {
            int x, y;
            std::string text;
            std::uint8_t attr;
        };
        // Location and element are compared over 30 cells, blanks included, so remains of a longer
        // text from an earlier step would fail.
        const Field fields[] = {
            {10, 15, "Prioridade de Falha", Attr(LightBlue, Black)},
            {10, 16, Priority(n), Attr(White, Black)},
            {40, 15, "Placa", Attr(LightBlue, Black)},
            {40, 16, Board(n), Attr(White, Black)},
            {10, 18, "Local do Teste", Attr(LightBlue, Black)},
            {10, 19, Padded(Location(n), 30), Attr(White, Black)},
            {40, 18, "Elemento", Attr(LightBlue, Black)},
            {40, 19, Padded(Element(n), 30), Attr(White, Black)},
        };
        for (const Field& f : fields) {
            const int length = static_cast<int>(f.text.size());
            EXPECT_EQ(TextAt(f.x, f.y + shift, length), f.text) << "line " << n;
            EXPECT_TRUE(RunHasAttr(f.x, f.y + shift, length, f.attr)) << f.text;
        }
    }
    void ExpectFollowStep(int n) {
        ExpectLeds(kFollowFirstLed, StepPattern(n));
        ExpectStepTable("Acompanhamento do Autoteste", n, 0);
    }

    // Both modes get this same object and change it, so a test can set states beforehand or look
    // at them afterwards, and the cases of one test hand them on. Index 1 is the v 2 LED.
    LedStates leds = AllOff();
    static LedStates AllOff() {
        LedStates all;
        SetAllLeds(all, LedState::Off);
        return all;
    }
};

// --- Follow mode.

TEST_F(AutotestTest, FollowDrawsItsScreen) {
    WriteSteps(20);
    device.Keys("{Esc}");
    FollowAutotest(leds);
    EXPECT_EQ(CellAt(4, 3).ch, 0xDA);
    EXPECT_EQ(CellAt(76, 21).ch, 0xD9);
    ExpectTexts({
        {2, 25, " Pressione <ENTER> para provocar uma pausa ou <ESC> para interromper.         ", Attr(Black, White)},
        {26, 3, " Acompanhamento do Autoteste ", Attr(White, Black)},
        {8, 6, "        Sinalizacao dos Leds na PCC         ", Attr(White, Blue)},
        {8, 8, "   v 2   v 3   v 4   v 5   v 6   v 7  ", Attr(White, Black)},
        {57, 6, "<ESC>   - Aborta", Attr(White, Blue)},
        {57, 7, "<ENTER> - Pausa", Attr(White, Blue)},
    });
    const std::pair<int, int> corners[] = {{7, 5}, {7, 12}, {56, 5}};
    for (auto [x, y] : corners) EXPECT_EQ(CellAt(x, y).ch, 0xDA) << x << "," << y;
    EXPECT_EQ(CellAt(73, 20).ch, 0xD9);
    EXPECT_EQ(CellAt(56, 5).attr, Attr(White, Blue));
}

TEST_F(AutotestTest, FollowStepsEvery800msThroughFifteenLinesPerPass) {
    WriteSteps(20);
    struct Case {
        Millis escAt;  // ESC is read after the first step that ends at or after it
        int shownLine;
        int steps;
    };
    const Case cases[] = {
        {0, 1, 1},
        {kGrowTime + 3 * kStep - 1, 3, 3},
        {kGrowTime + 3 * kStep + 1, 4, 4},
        {kGrowTime + 15 * kStep, 15, 15},
        {kGrowTime + 15 * kStep + 1, 1, 16},   // a new pass, never line 16
        {kGrowTime + 31 * kStep - 5, 1, 31},  // and the one after
    };
    ForEachCase(cases, &Case::escAt, [&](const Case& c) {
        AttachDevice(&device);
        const Millis start = device.Now();
        device.Keys("{Esc}", start + c.escAt);
        FollowAutotest(leds);
        EXPECT_EQ(device.Now() - start, kGrowTime + c.steps * kStep);
        ExpectFollowStep(c.shownLine);
    });
}

TEST_F(AutotestTest, FollowReadsOneKeyPerStep) {
    WriteSteps(20);
    // The reads are a, b, two for F1, and ESC: five, one after each step.
    device.Keys("ab{F1}{Esc}");  // the extended key gives two reads
    FollowAutotest(leds);
    EXPECT_EQ(device.Now(), kGrowTime + 5 * kStep);
    ExpectFollowStep(5);
}

TEST_F(AutotestTest, EnterPausesAfterTheStepWithLitLedsBlinking) {
    WriteLines(StepLine("*-*-@-", 1) + "\r\n" + StepLine("-*----", 2) + "\r\n");
    device.Keys("{Enter}");
    // With no key left, the wait inside the pause throws, and the screen stays as the pause drew
    // it for the checks that follow.
    EXPECT_THROW(FollowAutotest(leds), ScriptExhausted);
    EXPECT_EQ(TextAt(62, 10, 11), "   Pausa   ");
    EXPECT_TRUE(RunHasAttr(62, 10, 11, Attr(Blinking(White), Red)));
    ExpectLeds(kFollowFirstLed, "@-@-@-");
    EXPECT_EQ(CursorX(), 1);
    EXPECT_EQ(CursorY(), 21);
    EXPECT_EQ(leds[1], LedState::Lit) << "the blinking is only drawn";

    // Any key resumes, ESC too, with the next step 800 ms later.
    AttachDevice(&device);
    const Millis start = device.Now();
    // ENTER is read after step 1, at 1070, so the pause lasts until 5000. The first ESC only ends
    // it; the second is read after step 2, at 5800, and leaves.
    device.Keys("{Enter}", start).Keys("{Esc}{Esc}", start + 5000);
    FollowAutotest(leds);
    EXPECT_EQ(device.Now(), start + 5000 + kStep);
    ExpectLeds(kFollowFirstLed, "-*----");
    EXPECT_EQ(TextAt(58, 10, 16), std::string(16, ' '));
    EXPECT_TRUE(RunHasAttr(58, 10, 16, Attr(DarkGrey, Black)));
}

TEST_F(AutotestTest, FollowKeepsLedsForOtherCharactersAndBlanksPastTheEnd) {
    WriteLines(StepLine("*-@*-@", 1) + "\r\n" + StepLine("-x-x  ", 2) + "\r\n");
    device.Keys("{Esc}", kGrowTime + 3 * kStep);
    FollowAutotest(leds);
    // Line 3 is past the end: LEDs, priority and board stay, the rest is blanked.
    ExpectLeds(kFollowFirstLed, "---*-@");
    EXPECT_EQ(TextAt(10, 16, 14), Priority(2));
    EXPECT_EQ(TextAt(40, 16, 3), Board(2));
    EXPECT_EQ(TextAt(10, 19, 60), std::string(60, ' '));
}

// --- Search mode.

TEST_F(AutotestTest, SearchDrawsItsScreenWithoutWaiting) {
    WriteSteps(20);
    // A state left over from before, which the search must turn off when it opens.
    leds[1] = LedState::Blinking;
    device.Keys("{Esc}");
    FindAutotestFault(leds);
    EXPECT_EQ(device.Now(), 0);
    ExpectLeds(kSearchFirstLed, "------");
    EXPECT_EQ(CellAt(2, 3).ch, 0xDA);
    EXPECT_EQ(CellAt(77, 22).ch, 0xD9);
    EXPECT_EQ(CellAt(78, 23).ch, 0xDB);
    ExpectTexts({
        {2, 25, " Utilize as teclas de funcao.   <ENTER> - Procura     <ESC> - Cancela         ", Attr(Black, White)},
        {25, 3, " Autoteste - Procura por Falha ", Attr(White, Black)},
        {4, 6, "        Sinalizacao dos Leds da PCC         ", Attr(White, Blue)},
        {4, 8, "   v 2   v 3   v 4   v 5   v 6   v 7", Attr(White, Black)},
        {53, 6, " F1 - v2     F4 - v5", Attr(White, Blue)},
        {53, 7, " F2 - v3     F5 - v6", Attr(White, Blue)},
        {53, 8, " F3 - v4     F6 - v7", Attr(White, Blue)},
    });
    EXPECT_EQ(CellAt(3, 5).ch, 0xDA);
    EXPECT_EQ(CellAt(49, 11).ch, 0xD9);
    EXPECT_EQ(CellAt(52, 5).attr, Attr(White, Blue));
    EXPECT_EQ(CellAt(74, 9).ch, 0xD9);
}

TEST_F(AutotestTest, SearchReportsTheStepOfThePatternAmongTheFirstFifteen) {
    WriteSteps(20, 6);  // line 6 holds a blinking LED
    struct Case {
        std::string_view keys;
        std::string_view pattern;
        int foundLine;  // 0: not found
    };
    const Case cases[] = {
        {"{F6}", "-----*", 1},
        {"{F4}{F6}", "---*-*", 5},
        {"{F4}{F6}{F1}{F1}x{Down}", "---*-*", 5},
        {"{F3}{F4}{F5}{F6}", "--****", 15},
        {"{F2}", "-*----", 0},      // line 16
        {"", "------", 0},          // no such line
        {"{F4}{F5}", "---**-", 0},  // line 6 reads "--@**-"
    };
    ForEachCase(cases, &Case::keys, [&](const Case& c) {
        // The result box, while it waits for its key.
        AttachDevice(&device);
        device.Keys(c.keys).Keys("{Enter}");
        EXPECT_THROW(FindAutotestFault(leds), ScriptExhausted);
        EXPECT_TRUE(SlotIsFull(2));
        ExpectLeds(kSearchFirstLed, c.pattern);
        if (c.foundLine != 0) {
            EXPECT_EQ(CellAt(7, 13).ch, 0xDA);
            EXPECT_EQ(CellAt(73, 21).ch, 0xD9);
            ExpectStepTable("Significado Correspondente", c.foundLine, 1);
        } else {
            EXPECT_EQ(CellAt(20, 16).ch, 0xDA);
            EXPECT_EQ(CellAt(61, 18).attr, Attr(White, Red));
            EXPECT_EQ(TextAt(22, 17, 38), "Sequencia nao pertencente ao AutoTeste");
            EXPECT_TRUE(RunHasAttr(22, 17, 38, Attr(White, Red)));
        }

        // ESC only closes the box; the LEDs are all off after a found step,
        // as they were after a miss; a second ESC leaves.
        AttachDevice(&device);
        // The run starts over from the first key. The search begins with all LEDs off, so the same
        // keys build the same pattern again.
        device.Keys(c.keys).Keys("{Enter}{Esc}{Esc}");
        FindAutotestFault(leds);
        EXPECT_FALSE(SlotIsFull(2));
        EXPECT_EQ(device.KeysLeft(), 0u);
        ExpectLeds(kSearchFirstLed, c.foundLine != 0 ? "------" : c.pattern);
        EXPECT_EQ(TextAt(22, 17, 38), std::string(38, ' '));
        EXPECT_EQ(TextAt(8, 14, 65), std::string(65, ' '));
    });
}

TEST_F(AutotestTest, MissingFileEndsTheProgram) {
    const auto name = [](auto mode) { return mode == &FollowAutotest ? "follow" : "search"; };
    ForEachCase({&FollowAutotest, &FindAutotestFault}, name, [&](const auto& mode) {
        AttachDevice(&device);
        // ENTER is needed for the search, which goes to the file only when asked to look for a
        // pattern.
        device.Keys("{Enter}{Esc}");
        try {
            mode(leds);
            ADD_FAILURE() << "no run-time error";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.Code(), kFileNotFound);
        }
    });
}

// --- The submenu.

TEST_F(AutotestTest, SubmenuStandsAtItsPlaceAndLeavesTheScreenAsItFoundIt) {
    WriteSteps(20);
    // The text starts at column 30 and the box at column 34, so the submenu covers part of it and
    // has to bring it back.
    WriteAt(30, 14, 14, 3, "what was there before");
    const ScreenCells before = Screen();
    // Without keys the first wait of the submenu throws and leaves it open, with slots 4 and 5
    // still in use.
    EXPECT_THROW(RunAutotest(), ScriptExhausted);
    EXPECT_TRUE(SlotIsFull(4));
    EXPECT_TRUE(SlotIsFull(5));
    EXPECT_EQ(CellAt(34, 13).ch, 0xDA);
    EXPECT_EQ(CellAt(60, 18).ch, 0xD9);
    EXPECT_EQ(TextAt(43, 13, 9), "Autoteste");
    EXPECT_EQ(TextAt(35, 14, 25), std::string(25, ' '));
    EXPECT_EQ(TextAt(35, 15, 25), "  Acompanhar Autoteste   ");
    EXPECT_EQ(TextAt(35, 16, 25), "  Procurar Falha         ");
    EXPECT_EQ(TextAt(35, 17, 25), "  Menu Anterior          ");
    EXPECT_EQ(AttributeAt(38, 15), Attr(White, Black)) << "first item selected";
    EXPECT_EQ(TextAt(2, 25, 35), " Acompanha a simulacao do Autoteste");

    // f and a open search and follow mode, and one ESC leaves each; from the first item two Downs
    // reach Menu Anterior.
    ForEachCase({"{Esc}", "m", "f{Esc}a{Esc}{Down}{Down}{Enter}"}, [&](std::string_view keys) {
        AttachDevice(&device);
        WriteAt(30, 14, 14, 3, "what was there before");
        device.Keys(keys);
        RunAutotest();
        EXPECT_EQ(device.KeysLeft(), 0u);
        for (int slot : {2, 4, 5}) EXPECT_FALSE(SlotIsFull(slot)) << slot;
        EXPECT_TRUE(Screen() == before);
    });
}

TEST_F(AutotestTest, LedsStartOffAndCarryFromSearchToFollow) {
    // A pattern of other characters shows the states the LEDs already have.
    WriteLines(StepLine("xxxxxx", 1) + "\r\n");
    // RunAutotest is given no LED states, so the ones shown are its own and not those of the
    // fixture.
    device.Keys("a");
    EXPECT_THROW(RunAutotest(), ScriptExhausted);
    ExpectLeds(kFollowFirstLed, "------");

    AttachDevice(&device);
    // F1 and F5 light v 2 and v 6. The file has no such step, so ENTER reports a miss, x closes
    // the box and the LEDs stay lit; a found step would have put them out. ESC leaves the search,
    // and follow mode then shows "*---*-", because the x's in the file change nothing.
    device.Keys("f{F1}{F5}{Enter}x{Esc}a");
    EXPECT_THROW(RunAutotest(), ScriptExhausted);
    ExpectLeds(kFollowFirstLed, "*---*-");
}

}  // namespace
}  // namespace zor
