/*
 * Drives the facilities list, its two searches and its menu with scripted keys and checks what
 * they draw, cell by cell. Most tests write arquivo.dat, queue keys on the probe device and call
 * one function, which runs until the keys make it return. A picture is saved at each wait for a
 * key, so picture k shows the screen after k keys. Checks made after the call read the live
 * screen, window and slots instead, to see that everything was put back. The closing tests hold
 * the shipped data file to the same layout.
 */
#include "support/file_bytes.h"
#include "support/cases.h"
#include "facilities/facilities_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"
#include "runtime/errors.h"
#include "device/headless.h"
#include "screen/primitives.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using testing::ForEachCase;
using testing::Glyphs;

// A headless device that keeps a picture of the screen at every key wait and
// can run a step of the test (such as rewriting the file) right after it.
class ProbeDevice : public HeadlessDevice {
public:
    // The picture is taken before the key is handed over, so it shows the result of the keys
    // before it. With the keys "*", ENTER and x in a search, picture 0 is the empty prompt and
    // picture 2 is what ENTER brought up.
    std::optional<KeyEvent> WaitKey(std::optional<Millis> deadline) override {
        shots.push_back(Screen());
        if (afterShot) afterShot(static_cast<int>(shots.size()));
        return HeadlessDevice::WaitKey(deadline);
    }
    std::vector<ScreenCells> shots;
    std::function<void(int shot)> afterShot;
};

// Columns and rows count from 1 and the cells lie row after row: on an 80-column screen (12,10) is
// cell 9 * 80 + 11 = 731. Nothing checks the range, so callers must stay on the screen.
const Cell& ShotCell(const ScreenCells& shot, int column, int row) {
    return shot[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

std::string ShotText(const ScreenCells& shot, int column, int row, int length) {
    std::string text;
    for (int c = column; c < column + length; ++c) text.push_back(static_cast<char>(ShotCell(shot, c, row).ch));
    return text;
}

bool ShotRunHasAttr(const ScreenCells& shot, int column, int row, int length, std::uint8_t attr) {
    for (int c = column; c < column + length; ++c)
        if (ShotCell(shot, c, row).attr != attr) return false;
    return true;
}

// A line of the facilities file: the name padded to column 43, the code from 44.
std::string Facility(std::string_view name, std::string_view code) {
    std::string line(name);
    // resize cuts as well as pads, so the code begins at index 43 whatever the length of the name.
    // "Captura" with "*1" gives a line of 45 characters.
    line.resize(43, ' ');
    return line + std::string(code);
}

// Lines "<tag> 01" ... with codes "*01" ...
std::vector<std::string> NumberedFacilities(int count, std::string_view tag = "Facilidade") {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) {
        std::string n = std::to_string(i);
        if (n.size() < 2) n = std::string(2 - n.size(), '0') + n;
        lines.push_back(Facility(std::string(tag) + " " + n, "*" + n));
    }
    return lines;
}

std::string Repeat(std::string_view keys, int times) {
    std::string script;
    for (int i = 0; i < times; ++i) script += keys;
    return script;
}

constexpr std::uint8_t kBlackOnGrey = MakeAttribute(Black, LightGrey);  // the colours of every box here

// A test gets a new fixture and with it a probe without pictures or hook. Cases inside one test
// share the probe, so those that index or count the pictures must clear shots first.
class Facilities : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        AttachDevice(&probe);
    }
    void WriteFacilities(const std::vector<std::string>& lines) {
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";
        WriteFile("arquivo.dat", bytes);
    }
    // Fills the screen with a pattern that a restore must bring back.
    static void FillBackdrop() {
        SetForeground(14);
        SetBackground(1);
        // 1920 characters make 24 of the 25 rows. The letters repeat every 26 and a row has 80
        // cells, so each row starts two letters further on than the one above, and a picture put
        // back one row off would not match.
        for (int i = 0; i < 80 * 24; ++i) WriteChar(static_cast<std::uint8_t>('a' + i % 26));
        ResetColours();
    }
    // The result window of the searches, rows 7-15 from column 12, holds
    // these lines and blank rows after them.
    static void ExpectResults(const ScreenCells& shot, const std::vector<std::string>& lines) {
        for (int r = 0; r < 9; ++r) {
            const int row = 7 + r;
            // A wanted line may have 49 characters at most: the blanks after it are counted as an
            // unsigned difference, which would wrap round to a huge number. Entries after the
            // ninth are not looked at.
            const std::string want = r < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(r)] : "";
            EXPECT_EQ(ShotText(shot, 12, row, 49), want + std::string(49 - want.size(), ' ')) << "row " << row;
            EXPECT_TRUE(ShotRunHasAttr(shot, 12, row, 49, kBlackOnGrey)) << "row " << row;
        }
    }
    ProbeDevice probe;
};

// The list window (12,10)-(63,20) shows file lines from `first` on, one a row,
// each followed by four blanks; a line past the end of the file is written as
// four blanks alone.
void ExpectListView(const ScreenCells& shot, const std::vector<std::string>& file, int first) {
    for (int r = 0; r < 10; ++r) {
        const int index = first + r;
        const int row = 10 + r;
        if (index <= static_cast<int>(file.size())) {
            const std::string want = file[static_cast<std::size_t>(index - 1)] + "    ";
            EXPECT_EQ(ShotText(shot, 12, row, static_cast<int>(want.size())), want) << "row " << row;
            EXPECT_TRUE(ShotRunHasAttr(shot, 12, row, static_cast<int>(want.size()), kBlackOnGrey));
        } else {
            // Only four cells are compared, because the rest of such a row may still hold text
            // from an earlier position.
            EXPECT_EQ(ShotText(shot, 12, row, 4), "    ") << "row " << row;
            EXPECT_TRUE(ShotRunHasAttr(shot, 12, row, 4, kBlackOnGrey));
        }
    }
    EXPECT_EQ(ShotText(shot, 12, 20, 52), std::string(52, ' ')) << "the window's last row is not written";
}

TEST_F(Facilities, ListScrollsWithinItsRange) {
    struct Case {
        int fileLines;
        int lastTop;
    };
    // Up to 37 lines the range ends at 27; a longer file can bring its last line into view.
    const Case cases[] = {{20, 27}, {37, 27}, {38, 28}, {45, 35}};
    const auto shown = [](const Case& c) { return "file of " + std::to_string(c.fileLines) + " lines"; };
    ForEachCase(cases, shown, [&](const Case& c) {
        const std::vector<std::string> file = NumberedFacilities(c.fileLines);
        WriteFacilities(file);
        probe.shots.clear();
        // It takes lastTop - 1 keys to reach the last top and as many to come back; the extra ones
        // test both stops. For 27 that is 29 Downs, 28 Ups and ESC: 58 keys and so 58 pictures, 2
        // * 27 + 4.
        probe.Keys(Repeat("{Down}", c.lastTop + 2) + Repeat("{Up}", c.lastTop + 1) + "{Esc}");
        ShowFacilitiesList();
        ASSERT_EQ(probe.shots.size(), static_cast<std::size_t>(2 * c.lastTop + 4));
        const auto& shots = probe.shots;
        ExpectListView(shots[0], file, 1);   // top 1
        ExpectListView(shots[1], file, 3);   // top 2: the first Down moves two lines
        ExpectListView(shots[2], file, 4);   // top 3
        const auto lastDown = static_cast<std::size_t>(c.lastTop - 1);
        for (std::size_t k = lastDown; k <= lastDown + 2; ++k) {  // at the last top, Down changes nothing
            SCOPED_TRACE("shot " + std::to_string(k));
            ExpectListView(shots[k], file, c.lastTop + 1);
        }
        ExpectListView(shots[shots.size() - 2], file, 1);  // back at top 1
        ExpectListView(shots.back(), file, 1);             // Up at top 1 changes nothing
        EXPECT_EQ(probe.KeysLeft(), 0u);
    });
}

TEST_F(Facilities, ListRowsPastTheEndLeaveTheRestOfTheRowAsItWas) {
    const std::vector<std::string> file = NumberedFacilities(20);
    WriteFacilities(file);
    probe.Keys(Repeat("{Down}", 26) + "{Esc}");
    ShowFacilitiesList();
    // Top 27: every row is past the end. Row 10 last showed line 20, at top 19.
    const ScreenCells& shot = probe.shots.back();
    EXPECT_EQ(ShotText(shot, 12, 10, 4), "    ");
    EXPECT_EQ(ShotText(shot, 16, 10, 46), file[19].substr(4) + "    ");
}

TEST_F(Facilities, ListLineReachingTheWindowEdgeWrapsAndPushesTheRestDown) {
    std::vector<std::string> file = NumberedFacilities(12);
    file[1] = Facility("Facilidade longa", "*1234");  // 48 characters: with four blanks, the window's width
    WriteFacilities(file);
    probe.Keys("{Esc}");
    ShowFacilitiesList();
    const ScreenCells& shot = probe.shots.back();
    // Line 1 scrolled away when the tenth line's end reached the bottom row.
    EXPECT_EQ(ShotText(shot, 12, 10, 52), file[1] + "    ");
    EXPECT_EQ(ShotText(shot, 12, 11, 52), std::string(52, ' '));
    for (int i = 3; i <= 10; ++i) EXPECT_EQ(ShotText(shot, 12, 9 + i, 46), file[static_cast<std::size_t>(i - 1)]);
    EXPECT_EQ(ShotText(shot, 12, 20, 52), std::string(52, ' '));
    EXPECT_TRUE(ShotRunHasAttr(shot, 12, 20, 52, kBlackOnGrey)) << "scrolled-in row in the window's colours";
}

TEST_F(Facilities, ListRedrawsFromTheFileOnEveryKey) {
    // Before each key is read, the file is rewritten with that key's number in every line.
    auto generation = [](int g) { return NumberedFacilities(37, "Vista " + std::to_string(g) + " linha"); };
    WriteFacilities(generation(0));
    // Generation n is written right after picture n - 1 is taken, so a list that kept its lines in
    // memory would show old numbers in picture n.
    probe.afterShot = [&](int shot) { WriteFacilities(generation(shot)); };
    // Four keys that must not move the list, 26 Downs to reach top 27, one more that finds it at
    // its end, and ENTER to close: 32 keys, 32 pictures.
    probe.Keys("x{Up}{F1}{Left}" + Repeat("{Down}", 26) + "{Down}{Enter}");
    ShowFacilitiesList();
    ASSERT_EQ(probe.shots.size(), 32u);
    for (std::size_t k = 0; k < probe.shots.size(); ++k) {
        // The first Down shows in picture 5, at top 2; picture 30 reaches 27 and picture 31 stays
        // there.
        const int top = k <= 4 ? 1 : std::min(static_cast<int>(k) - 3, 27);
        SCOPED_TRACE("shot " + std::to_string(k));
        ExpectListView(probe.shots[k], generation(static_cast<int>(k)), top == 1 ? 1 : top + 1);
    }
}

TEST_F(Facilities, ListDrawsItsBoxAndRestoresTheScreen) {
    WriteFacilities(NumberedFacilities(3));
    FillBackdrop();
    const ScreenCells before = Screen();
    probe.Keys("{Enter}");
    ShowFacilitiesList();
    const ScreenCells& shot = probe.shots.back();
    EXPECT_EQ(ShotText(shot, 2, 25, 78),
              " Utilize as setas do cursor para movimentar a janela." + std::string(25, ' '));
    EXPECT_TRUE(ShotRunHasAttr(shot, 2, 25, 78, kBlackOnGrey));
    // 0xDA and 0xD9 are the upper left and lower right corners of a single-line frame in code page
    // 437, so two cells fix the box at columns 9 to 64 and rows 7 to 21. The shadow is shifted by
    // one row and one column, hence row 22 from column 10.
    EXPECT_EQ(ShotCell(shot, 9, 7).ch, 0xDA);
    EXPECT_EQ(ShotCell(shot, 64, 21).ch, 0xD9);
    EXPECT_TRUE(ShotRunHasAttr(shot, 9, 7, 56, kBlackOnGrey));
    EXPECT_EQ(ShotText(shot, 10, 22, 56), Glyphs("█", 56));
    EXPECT_EQ(ShotText(shot, 65, 8, 2), Glyphs("██"));
    EXPECT_EQ(ShotText(shot, 12, 8, 47), "Facilidade" + std::string(31, ' ') + "Codigo");
    EXPECT_TRUE(ShotRunHasAttr(shot, 12, 8, 47, Attr(LightBlue, White)));
    EXPECT_EQ(Screen(), before);
    EXPECT_EQ(WindowLeft(), 1);
    EXPECT_EQ(WindowTop(), 1);
    EXPECT_EQ(WindowRight(), 80);
    EXPECT_EQ(WindowBottom(), 25);
    EXPECT_FALSE(SlotIsFull(2));
}

// The lines differ in points a search could mix up: "*1" begins "*10" as well, "1" also occurs
// inside "*1" and "#1", "A5" and "a5" differ in case, and the last line ends at 22 characters,
// before the code column.
std::vector<std::string> CodeSearchFile() {
    return {
        Facility("Captura", "*1"),         Facility("Captura dirigida", "*10"), Facility("Siga-me cancelar", "#1"),
        Facility("Telefonista", "1"),      Facility("Flash maiusculo", "A5"),   Facility("flash minusculo", "a5"),
        "Linha curta sem codigo",
    };
}

TEST_F(Facilities, CodeSearchMatchesCodesBeginningWithTheInputInItsCase) {
    const std::vector<std::string> file = CodeSearchFile();
    struct Case {
        std::string input;
        std::vector<int> lines;  // 0-based lines of the file that are shown
    };
    // "1" finds only Telefonista, since the other codes with a 1 do not begin with it; "*100" is
    // longer than "*10"; "Captura" stands only in names. An input without matches still opens the
    // result window, which stays blank until a key.
    const Case cases[] = {
        {"*1", {0, 1}}, {"1", {3}}, {"#", {2}}, {"A", {4}}, {"a", {5}}, {"*100", {}}, {"Captura", {}},
        // ESC clears what was typed and the prompt stays; BACKSPACE takes one back.
        {"A{Esc}*1", {0, 1}}, {"*2{Backspace}1", {0, 1}},
    };
    WriteFacilities(file);
    ForEachCase(cases, &Case::input, [&](const Case& c) {
        probe.shots.clear();
        probe.Keys(c.input + "{Enter}x");
        FindFacilitiesByCode();
        std::vector<std::string> shown;
        for (int i : c.lines) shown.push_back(file[static_cast<std::size_t>(i)]);
        ExpectResults(probe.shots.back(), shown);
        EXPECT_EQ(probe.KeysLeft(), 0u);
    });
}

TEST_F(Facilities, SearchResultBoxCoversTheInputBoxUpToItsLastRows) {
    WriteFacilities(CodeSearchFile());
    probe.Keys("*1{Enter}x");
    FindFacilitiesByCode();
    const ScreenCells& shot = probe.shots.back();
    EXPECT_EQ(ShotCell(shot, 9, 6).ch, 0xDA);
    // Row 16 is also the upper border of the input box, so only rows 17 to 19 of that box can
    // still be seen.
    EXPECT_EQ(ShotCell(shot, 61, 16).ch, 0xD9);
    EXPECT_TRUE(ShotRunHasAttr(shot, 9, 6, 53, kBlackOnGrey));
    // Its shadow lies on the prompt's row, in the input box's colours.
    EXPECT_EQ(ShotText(shot, 10, 17, 53), Glyphs("█", 53));
    EXPECT_TRUE(ShotRunHasAttr(shot, 10, 17, 53, kBlackOnGrey));
    // The ENTER that ends the input, on the window's last row, moved the typed
    // text up to the prompt's row; the row below is left blank.
    EXPECT_EQ(ShotText(shot, 10, 18, 51), std::string(51, ' '));
    EXPECT_TRUE(ShotRunHasAttr(shot, 10, 18, 51, kBlackOnGrey));
    EXPECT_EQ(ShotCell(shot, 61, 19).ch, 0xD9) << "the input box's lower corner stays";
}

// With 17 matches, a second pause after the sixteenth would show up: it would drop the 'q' instead
// of closing.
TEST_F(Facilities, CodeSearchPausesOnceAfterTheEighthMatch) {
    const auto shown = [](int count) { return std::to_string(count) + " matches"; };
    ForEachCase({10, 17}, shown, [&](const int count) {
        std::vector<std::string> file;
        std::vector<std::string> matches;
        for (const std::string& line : NumberedFacilities(count)) {
            matches.push_back(line);
            file.push_back(line);
            // A line that does not match follows every third match, so the eighth match is the
            // tenth line of the file. A pause that counted lines read would come too early.
            if (matches.size() % 3 == 0) file.push_back(Facility("Outra", "#5"));
        }
        WriteFacilities(file);
        probe.shots.clear();
        // At the pause: 'x' and F1 are dropped, ENTER goes on; 'q' closes the result.
        probe.Keys("*{Enter}x{F1}{Enter}q");
        FindFacilitiesByCode();
        ASSERT_EQ(probe.shots.size(), 6u);
        const std::vector<std::string> firstEight(matches.begin(), matches.begin() + 8);
        for (std::size_t k = 2; k <= 4; ++k) {
            SCOPED_TRACE("waiting, shot " + std::to_string(k));
            ExpectResults(probe.shots[k], firstEight);
        }
        // The window keeps the last eight matches and a blank ninth row: matches 3 to 10 of ten,
        // 10 to 17 of seventeen. Both ranges need at least eight matches.
        ExpectResults(probe.shots[5], std::vector<std::string>(matches.end() - 8, matches.end()));
        EXPECT_EQ(probe.KeysLeft(), 0u);
    });
}

// The search ignores case, and what counts is where a match starts, not where it ends: the text at
// column 40 runs on to column 46 and is found, the one at column 41 is not.
TEST_F(Facilities, FunctionSearchFindsTheTextStartingInColumnsOneToForty) {
    const std::vector<std::string> file = {
        Facility(std::string(19, ' ') + "captura de chamadas", "*1"),  // column 20
        std::string(40, ' ') + "captura",                              // column 41
        Facility("Siga-me", "*2"),
        std::string(39, ' ') + "captura",                              // column 40, running past 43
        Facility("Captura de grupo", "*3"),                            // column 1
        Facility("Hotline", "capt"),
    };
    WriteFacilities(file);
    probe.Keys("CAPTURA{Enter}x");
    FindFacilitiesByFunction();
    ExpectResults(probe.shots.back(), {file[0], file[3], file[4]});
    EXPECT_EQ(probe.KeysLeft(), 0u);
}

TEST_F(Facilities, FunctionSearchScrollsWithoutPausing) {
    const std::vector<std::string> file = NumberedFacilities(12);
    WriteFacilities(file);
    probe.Keys("facilidade{Enter}q");
    FindFacilitiesByFunction();
    ExpectResults(probe.shots.back(), std::vector<std::string>(file.begin() + 4, file.end()));
    EXPECT_EQ(probe.KeysLeft(), 0u);
}

// At the prompt the two searches differ only in their texts, so one test body serves both. It
// reads 21 cells, the length of both prompts; a prompt of another length needs that number
// changed.
struct SearchCase {
    std::string name;
    void (*run)();
    std::string help;
    std::string prompt;
};

const SearchCase kSearches[] = {
    {"code", FindFacilitiesByCode, " Entre com o codigo da facilidade ou <ENTER> para cancelar.",
     "Entre com o Codigo : "},
    {"function", FindFacilitiesByFunction, " Entre com a funcao a ser procurada ou <ENTER> para cancelar.",
     "Entre com a Funcao : "},
};

TEST_F(Facilities, EnterAloneAtThePromptOpensNothing) {
    // No facilities file exists: opening it would end the program.
    FillBackdrop();
    const ScreenCells before = Screen();
    ForEachCase(kSearches, &SearchCase::name, [&](const SearchCase& s) {
        probe.shots.clear();
        probe.Keys("{Enter}");
        s.run();
        const ScreenCells& shot = probe.shots.back();
        EXPECT_EQ(ShotText(shot, 2, 25, 78), s.help + std::string(78 - s.help.size(), ' '));
        EXPECT_TRUE(ShotRunHasAttr(shot, 2, 25, 78, kBlackOnGrey));
        EXPECT_EQ(ShotCell(shot, 9, 16).ch, 0xDA);
        EXPECT_EQ(ShotCell(shot, 61, 19).ch, 0xD9);
        EXPECT_EQ(ShotText(shot, 12, 17, 21), s.prompt);
        EXPECT_TRUE(ShotRunHasAttr(shot, 12, 17, 21, kBlackOnGrey));
        EXPECT_EQ(ShotText(shot, 12, 18, 49), std::string(49, ' '));
        EXPECT_EQ(Screen(), before);
        EXPECT_EQ(WindowRight(), 80);
        EXPECT_EQ(WindowBottom(), 25);
        EXPECT_EQ(probe.KeysLeft(), 0u);
    });
}

TEST_F(Facilities, MissingFileEndsTheProgramWithError2) {
    struct Case {
        std::string name;
        void (*run)();
        std::string keys;
    };
    // The list opens its file without waiting for a key. A search returns on ENTER alone, so a
    // character has to be typed before it goes to the file.
    const Case cases[] = {
        {"list", ShowFacilitiesList, ""},
        {"code", FindFacilitiesByCode, "1{Enter}"},
        {"function", FindFacilitiesByFunction, "a{Enter}"},
    };
    ForEachCase(cases, &Case::name, [&](const Case& c) {
        probe.Keys(c.keys);
        try {
            c.run();
            ADD_FAILURE() << "no run-time error";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.Code(), 2);
        }
        // The error leaves the function halfway, so slots it had filled may still be full; they
        // are emptied before the next case.
        ClearAllSlots();
    });
}

TEST_F(Facilities, MenuDrawsItsBoxAndItems) {
    probe.Keys("{Esc}");
    RunFacilitiesMenu();
    const ScreenCells& shot = probe.shots.front();
    EXPECT_EQ(ShotCell(shot, 24, 8).ch, 0xDA);
    EXPECT_EQ(ShotCell(shot, 52, 14).ch, 0xD9);
    EXPECT_EQ(ShotText(shot, 33, 8, 11), "Facilidades");
    EXPECT_EQ(ShotText(shot, 25, 9, 27), std::string(27, ' '));
    EXPECT_EQ(ShotText(shot, 25, 10, 27), "  Lista de Facilidades     ");
    EXPECT_TRUE(ShotRunHasAttr(shot, 26, 10, 1, Attr(White, Black))) << "selection bar";
    EXPECT_EQ(ShotText(shot, 25, 11, 27), "  Procurar por Codigo      ");
    EXPECT_EQ(ShotText(shot, 25, 12, 27), "  Procurar por Funcao      ");
    EXPECT_EQ(ShotText(shot, 25, 13, 27), "  Menu Principal           ");
    struct Hotkey {
        int column, row;
        int bg;
    };
    // The hot keys are the L, C, F and M of the items: "  Procurar por " is 15 characters, so C is
    // at 25 + 15 = 40. The selected first row has a black background, the others white.
    const Hotkey hotkeys[] = {{27, 10, 0}, {40, 11, 15}, {40, 12, 15}, {27, 13, 15}};
    ForEachCase(hotkeys, &Hotkey::row, [&](const Hotkey& h) {
        EXPECT_EQ(ShotCell(shot, h.column, h.row).attr, Attr(LightBlue, h.bg)) << h.row;
    });
    const std::string help = " Apresenta todas as facilidades e seus codigos.";
    EXPECT_EQ(ShotText(shot, 2, 25, 78), help + std::string(78 - help.size(), ' '));
}

// Up from the first item must wrap to the last, or ENTER would open the list and the script would
// run dry. "*1" finds three of the twelve codes, too few for a pause, so Right itself closes the
// result.
TEST_F(Facilities, MenuRunsItsFunctionsAndReturnsWithTheScreenAsItWas) {
    WriteFacilities(NumberedFacilities(12));
    const std::string scripts[] = {
        "m",
        "{Esc}",
        "{Up}{Enter}",
        "{Enter}{Esc}{Esc}",
        "c{Enter}f{Enter}l{Enter}{Esc}",
        // The key that closes a result is read once: Right leaves its 77, "M".
        "c*1{Enter}{Right}",
        "{Down}{Down}{Enter}fac{Enter}{Right}",
    };
    FillBackdrop();
    const ScreenCells before = Screen();
    ForEachCase(scripts, [&](const std::string& script) {
        probe.Keys(script);
        RunFacilitiesMenu();
        EXPECT_EQ(Screen(), before);
        EXPECT_EQ(probe.KeysLeft(), 0u);
        EXPECT_FALSE(SlotIsFull(1));
        EXPECT_FALSE(SlotIsFull(2));
    });
}

TEST_F(Facilities, MenuItemsOpenTheirFunctions) {
    WriteFacilities(NumberedFacilities(12));
    struct Case {
        std::string keys;
        int column, row;
        std::string text;
    };
    const Case cases[] = {
        {"l{Esc}m", 12, 8, "Facilidade"},
        {"c{Enter}m", 12, 17, "Entre com o Codigo : "},
        {"F{Enter}m", 12, 17, "Entre com a Funcao : "},
    };
    ForEachCase(cases, &Case::keys, [&](const Case& c) {
        probe.shots.clear();
        probe.Keys(c.keys);
        RunFacilitiesMenu();
        ASSERT_GE(probe.shots.size(), 2u);
        // Picture 0 is the menu; picture 1 is taken when the opened function first waits for a
        // key.
        EXPECT_EQ(ShotText(probe.shots[1], c.column, c.row, static_cast<int>(c.text.size())), c.text);
    });
}

using testing::ReadBytes;

TEST(ShippedFacilitiesFile, HasTheFacilitiesLayout) {
    const std::string bytes = ReadBytes(ZOR_SOURCE_DATA_DIR "/arquivo.dat");
    ASSERT_FALSE(bytes.empty());
    // The loop below depends on this: without a final CR LF, find would return npos, end + 2 would
    // wrap to 1 and the loop would never finish.
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", start);
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_GE(lines.size(), 40u);
    EXPECT_LE(lines.size(), 60u);
    bool attendantSwitch = false, omByTelephone = false;
    ForEachCase(lines, [&](const std::string& line) {
        ASSERT_GE(line.size(), 44u);
        // At 48 characters the four blanks would fill all 52 columns, and the line would wrap and
        // push the rest down.
        EXPECT_LT(line.size(), 48u) << "a line with its four blanks stays inside the list window";
        for (char ch : line) EXPECT_TRUE(ch >= 32 && ch <= 126) << "plain characters only, no line ends inside";
        EXPECT_NE(line[0], ' ');
        EXPECT_EQ(line[42], ' ') << "the name is padded to column 43";
        const std::string code = line.substr(43);
        EXPECT_EQ(code.find(' '), std::string::npos) << "the code starts at column 44 and has no blanks";
        attendantSwitch |= code == "887";
        omByTelephone |= code == "89";
    });
    EXPECT_TRUE(attendantSwitch);
    EXPECT_TRUE(omByTelephone);
    EXPECT_EQ(ReadBytes(ZOR_BUILD_DATA_DIR "/arquivo.dat"), bytes) << "the build's data folder holds a copy";
}

TEST_F(Facilities, ShippedFileScrollsToItsLastLine) {
    const std::string bytes = ReadBytes(ZOR_SOURCE_DATA_DIR "/arquivo.dat");
    WriteFile("arquivo.dat", bytes);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size(); start = bytes.find("\r\n", start) + 2)
        lines.push_back(bytes.substr(start, bytes.find("\r\n", start) - start));
    // Shorter files stop at top 27, whatever their length. Beyond that the last top is the line
    // count minus 10, so 45 lines end at top 35 and show 36 to 45. One Down per line is more than
    // enough to get there.
    ASSERT_GT(lines.size(), 37u);
    probe.Keys(Repeat("{Down}", static_cast<int>(lines.size())) + "{Esc}");
    ShowFacilitiesList();
    ExpectListView(probe.shots.back(), lines, static_cast<int>(lines.size()) - 9);
}

}  // namespace
}  // namespace zor
