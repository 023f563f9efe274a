/*
 * Runs the whole program on a scripted keyboard and a virtual clock, from the title screen and
 * password to the menus and the exit code. A test queues keys, starts the program, and then
 * examines the screen, the clock and the report it left. A run either ends by itself and returns
 * an exit code, or is cut off by ScriptExhausted at a wait, which leaves that wait's picture to be
 * read. The console and its slots outlive a run, so tests with several runs attach the device
 * again or clear the slots where a cut-off run could disturb the next.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/glyph_map.h"
#include "procedures/procedure_record.h"
#include "screen/primitives.h"
#include "shell/access_password.h"
#include "shell/program.h"
#include "support/cases.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using testing::ForEachCase;
using testing::Glyphs;

class Program : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // One record is enough for the program to start; with no ZOR.dat the run ends with exit
        // code 2 before anything is drawn.
        ProcedureRecord r;
        r.Code = "1000";
        r.Group = "Configuracao";
        const ProcedureImage image = EncodeProcedure(r);
        WriteFile("ZOR.dat", std::string(reinterpret_cast<const char*>(image.data()), image.size()));
    }
    int Run(std::string_view keys) {
        device.Keys(keys);
        report.clear();
        return RunProgram(report);
    }
    // Runs until the key script is exhausted while the program waits.
    void RunUntilWaiting(std::string_view keys) {
        device.Keys(keys);
        // The exception leaves RunProgram from the read that found no key, so the screen and the
        // clock stay as they were at that wait and can be examined.
        EXPECT_THROW(RunProgram(report), ScriptExhausted);
    }
    bool ScreenIsBlank() {
        for (int r = 1; r <= 25; ++r)
            if (RowText(r) != std::string(80, ' ') || !RunHasAttr(1, r, 80, Attr(White, Black))) return false;
        return true;
    }
    // The wipe takes 520 ms and each of the two boxes 270 ms, 1060 in all. The clock is virtual,
    // so the tests can compare exact times.
    static constexpr Millis kOpening = 13 * 40 + 2 * 18 * 15;  // wipe and the two growing boxes
    static constexpr Millis kClosing = 40 * 15;
    std::string report;
};

TEST_F(Program, TitleScreenAndPasswordBoxes) {
    RunUntilWaiting("59");
    EXPECT_EQ(device.Now(), kOpening);
    EXPECT_EQ(RowText(1), "   ZOR HELP v3.0 - VORTANE Telecomunicacoes                             07/94   ");
    EXPECT_TRUE(RunHasAttr(1, 1, 80, Attr(LightBlue, White)));
    EXPECT_EQ(RowText(24), std::string(80, kMediumShade));
    EXPECT_TRUE(RunHasAttr(1, 24, 80, Attr(LightBlue, Black)));
    EXPECT_EQ(RowText(25), std::string(80, ' '));
    // The banner: full blocks on the shaded ground within columns 10-71 of rows 17-21.
    int blocks = 0;
    for (int r = 17; r <= 21; ++r)
        for (int c = 1; c <= 80; ++c)
            if (CellAt(c, r).ch == static_cast<std::uint8_t>(kFullBlock)) {
                EXPECT_TRUE(c >= 10 && c <= 71) << c << "," << r;
                EXPECT_EQ(AttributeAt(c, r), Attr(LightBlue, Black));
                ++blocks;
            }
    // Without this count, a title screen with no banner at all would pass the loop above.
    EXPECT_GT(blocks, 60);
    // First box (22,2)-(58,6) white on blue; second (22,9)-(58,12) black on grey.
    EXPECT_EQ(CellAt(22, 2).ch, static_cast<std::uint8_t>(kBoxTopLeft));
    EXPECT_EQ(CellAt(58, 6).ch, static_cast<std::uint8_t>(kBoxBottomRight));
    EXPECT_EQ(AttributeAt(22, 2), Attr(White, Blue));
    EXPECT_EQ(TextAt(26, 3, 20), "       ZOR HELP v3.0");
    EXPECT_EQ(TextAt(26, 4, 27), "  Manual do Sistema ZOR4870");
    EXPECT_EQ(AttributeAt(28, 4), Attr(LightGrey, Blue));
    EXPECT_EQ(TextAt(26, 5, 29), "VORTANE Telecomunicacoes S.A.");
    EXPECT_EQ(CellAt(22, 9).ch, static_cast<std::uint8_t>(kBoxTopLeft));
    EXPECT_EQ(CellAt(58, 12).ch, static_cast<std::uint8_t>(kBoxBottomRight));
    EXPECT_EQ(AttributeAt(22, 9), Attr(Black, White));
    EXPECT_EQ(TextAt(24, 10, 16), "Digite a Senha :");
    EXPECT_TRUE(RunHasAttr(24, 10, 16, Attr(LightBlue, White)));
    // The second box's shadow: black blocks on the grey the growing box left.
    EXPECT_EQ(TextAt(59, 10, 2), std::string(2, kFullBlock));
    EXPECT_TRUE(RunHasAttr(59, 10, 2, Attr(Black, White)));
    // The typed digits are nowhere on the screen; the echo is grey on grey.
    EXPECT_EQ(TextAt(24, 11, 33), std::string(33, ' '));
    EXPECT_TRUE(RunHasAttr(24, 11, 2, Attr(LightGrey, LightGrey)));
}

TEST_F(Program, RightPasswordOpensTheMainMenu) {
    RunUntilWaiting("5908{Enter}");
    EXPECT_EQ(CellAt(4, 3).ch, static_cast<std::uint8_t>(kBoxTopLeft));
    EXPECT_EQ(CellAt(37, 13).ch, static_cast<std::uint8_t>(kBoxBottomRight));
    EXPECT_EQ(TextAt(14, 3, 14), "Menu Principal");
    EXPECT_EQ(TextAt(5, 4, 32), std::string(32, ' '));
    // The texts begin in column 5, and the hot letter of item k stands in column hotColumns[k].
    // The odd capital in FaciLidades is such a letter: at index 6 of its text, it lands in column
    // 11.
    const char* items[] = {"  Operacao e Manutencao         ", "  Tabela de Enderecos           ",
                           "  FaciLidades do Sistema        ", "  Testes de Falhas              ",
                           "  Caracteristicas do Sistema    ", "  Informacoes Adicionais        ",
                           "  Informacoes sobre o Software  ", "  Fim                           "};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(TextAt(5, 5 + k, 32), items[k]) << k;
    const int hotColumns[] = {7, 17, 11, 7, 26, 19, 7, 7};
    for (int k = 1; k < 8; ++k) EXPECT_EQ(AttributeAt(hotColumns[k], 5 + k), Attr(LightBlue, White)) << k;
    EXPECT_EQ(AttributeAt(7, 5), Attr(LightBlue, Black)) << "bar on the first item";
    EXPECT_TRUE(RunHasAttr(8, 5, 28, Attr(White, Black)));
    EXPECT_EQ(TextAt(2, 25, 78),
              " Consulta aos procedimentos de Operacao e Manutencao do Sistema." + std::string(14, ' '));
    EXPECT_TRUE(RunHasAttr(2, 25, 78, Attr(Black, White)));
    // The password boxes are gone: the title screen shows under the menu.
    EXPECT_EQ(CellAt(50, 3).ch, static_cast<std::uint8_t>(kMediumShade));
}

// The banner's block letters on their shaded ground, as a terminal with an
// ASCII-only character set and no line-drawing set shows them (the Linux
// console outside UTF-8): the letters read back from the glyphs sent, on the
// title and password screens and under the main menu.
TEST_F(Program, BannerLettersReadBackOnAnAsciiOnlyTerminal) {
    // Each letter of the banner, rows 17-21: its blocks as #, its ground as .
    const std::map<std::vector<std::string>, char> letters = {
        {{"######", "....#.", "...#..", "..#...", "######"}, 'Z'},
        {{".####.", "#....#", "#....#", "#....#", ".####."}, 'O'},
        {{"#####.", "#....#", "#####.", "#...#.", "#....#"}, 'R'},
        {{"...##.", "..#.#.", ".#..#.", "######", "....#."}, '4'},
        {{".####.", "#....#", ".####.", "#....#", ".####."}, '8'},
        {{"######", "....#.", "...#..", "..#...", "..#..."}, '7'},
        {{".####.", "#...##", "#..#.#", "##...#", ".####."}, '0'},
    };
    const GlyphMap ascii = MapGlyphs({[](char32_t u) -> std::optional<std::string> {
                                          if (u >= 0x80) return std::nullopt;
                                          return std::string(1, static_cast<char>(u));
                                      },
                                      ""});
    // What the terminal shows of rows 17-21, as ink (#) or ground (.).
    const auto banner = [&]() {
        std::vector<std::string> rows;
        for (int r = 17; r <= 21; ++r) {
            std::string row;
            // A cell counts as ink only if the map turned it into #, and the shade must become
            // something else; were both shown as #, the letters would vanish into their ground.
            for (int c = 1; c <= 80; ++c) row += ascii[CellAt(c, r).ch].bytes == "#" ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    };
    // The letters of the banner, split at the columns without ink; a wider
    // gap is a blank.
    const auto read = [&](const std::vector<std::string>& rows) {
        // Goes over the columns from left to right. A column with ink in no row widens the gap;
        // otherwise the whole run of inked columns, six for a letter of the table, is cut out of
        // the five rows and looked up. This works because each letter in the table has ink in each
        // of its columns; a letter with an empty column inside would be split in two.
        std::string text;
        int gap = 0;
        for (int c = 0; c < 80;) {
            int end = c;
            const auto inked = [&](int column) {
                return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r[column] == '#'; });
            };
            while (end < 80 && inked(end)) ++end;
            if (end == c) {
                ++gap;
                ++c;
                continue;
            }
            // Gaps of one or two columns separate letters, three or more separate words. The
            // margin left of the first letter adds no blank, as the text is still empty then.
            if (!text.empty() && gap > 2) text += ' ';
            gap = 0;
            std::vector<std::string> glyph;
            for (const std::string& r : rows)
                glyph.push_back(r.substr(static_cast<std::size_t>(c), static_cast<std::size_t>(end - c)));
            const auto found = letters.find(glyph);
            text += found == letters.end() ? '?' : found->second;
            c = end;
        }
        return text;
    };
    ForEachCase({"59", "5908{Enter}"}, [&](const char* keys) {
        // The case before was cut off by an exception, so slots it had filled may not have been
        // emptied.
        ClearAllSlots();
        RunUntilWaiting(keys);
        const std::vector<std::string> rows = banner();
        EXPECT_EQ(read(rows), "ZOR 4870") << ::testing::PrintToString(rows);
    });
}

TEST_F(Program, RefusedPasswordsEndAfterThreeSecondsWithExitCodeZero) {
    ForEachCase({"{Enter}", "5909{Enter}", " 5908{Enter}", "5908 {Enter}", "590{Enter}"}, [&](const char* typed) {
        AttachDevice(&device);
        // The cases share one device, so the duration is taken as a difference: 1060 + 3000 + 600
        // = 4660 ms.
        const Millis start = device.Now();
        EXPECT_EQ(Run(typed), 0) << typed;
        EXPECT_EQ(device.Now() - start, kOpening + 3000 + kClosing) << typed;
        EXPECT_TRUE(ScreenIsBlank()) << typed;
        EXPECT_EQ(device.KeysLeft(), 0u);
        EXPECT_TRUE(report.empty());
    });
}

// A server running the program hears of each refused password, and of
// nothing else; the run is the same as without it.
TEST_F(Program, ARefusedPasswordIsToldOnTheRefusalDescriptor) {
    int fds[2];
    // Non-blocking, so that a read with nothing told returns at once instead of hanging the test.
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    ::setenv(kRefusalReportVariable, std::to_string(fds[1]).c_str(), 1);
    struct Case {
        const char* keys;
        // 0 where the length of the run is not checked.
        Millis lasts;
        const char* told;
    };
    const Case cases[] = {
        {"5909{Enter}", kOpening + 3000 + kClosing, "refused\n"},
        {"{Enter}", kOpening + 3000 + kClosing, "refused\n"},
        {"5908{Enter}fs", 0, ""},
    };
    ForEachCase(cases, &Case::keys, [&](const Case& c) {
        AttachDevice(&device);
        const Millis start = device.Now();
        EXPECT_EQ(Run(c.keys), 0);
        if (c.lasts > 0) {
            EXPECT_EQ(device.Now() - start, c.lasts);
        }
        char buffer[64];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        // A read from the empty pipe gives n = -1 and counts as nothing told. Reading also empties
        // the pipe for the next case.
        EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), c.told);
    });
    ::unsetenv(kRefusalReportVariable);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(Program, RefusalMessageShowsForThreeSecondsThenTheTitleScreenAlone) {
    ScreenCells message{}, afterwards{};
    device.onPresent = [&](const ScreenCells& cells, Millis now) {
        // Several pictures may carry the same time; each overwrites the one before, so the last is
        // kept. At 1060 ms that is the message, since keys typed ahead take no time, and at 4060
        // ms it is the screen once the message has gone.
        if (now == kOpening) message = cells;
        if (now == kOpening + 3000) afterwards = cells;
    };
    EXPECT_EQ(Run("0000{Enter}"), 0);
    auto text = [](const ScreenCells& cells, int c, int r, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(cells[static_cast<std::size_t>((r - 1) * 80 + c - 1 + i)].ch));
        return s;
    };
    auto attr = [](const ScreenCells& cells, int c, int r) { return cells[static_cast<std::size_t>((r - 1) * 80 + c - 1)].attr; };
    EXPECT_EQ(text(message, 32, 12, 16), " Senha Incorreta");
    EXPECT_EQ(attr(message, 33, 12), Attr(Blinking(White), Red));
    EXPECT_EQ(text(message, 30, 11, 1), Glyphs("┌"));
    EXPECT_EQ(text(message, 50, 13, 1), Glyphs("┘"));
    EXPECT_EQ(attr(message, 31, 11), Attr(White, Red));
    // Then the title screen without any box, before the closing wipe.
    EXPECT_EQ(text(afterwards, 20, 3, 40), std::string(40, kMediumShade));
    EXPECT_EQ(text(afterwards, 20, 12, 40), std::string(40, kMediumShade));
}

TEST_F(Program, FimConfirmedWithSOrEnterEndsTheProgram) {
    // In the last case {Up} on the first item wraps round to Fim, the last one, and {Enter}
    // chooses it just as its hot key does.
    ForEachCase({"5908{Enter}fs", "5908{Enter}FS", "5908{Enter}f{Enter}",
                 "5908{Enter}{Up}{Enter}s"}, [&](const char* keys) {
        EXPECT_EQ(Run(keys), 0) << keys;
        EXPECT_TRUE(ScreenIsBlank()) << keys;
        EXPECT_EQ(CursorX(), 1);
        EXPECT_EQ(CursorY(), 1);
    });
}

TEST_F(Program, ConfirmationBoxAndOtherAnswersReturnToTheMenu) {
    RunUntilWaiting("5908{Enter}f");
    EXPECT_EQ(TextAt(2, 25, 78),
              " Pressione \"S\" ou <ENTER> para sair ou qualquer outra tecla para retornar.    ");
    EXPECT_TRUE(RunHasAttr(2, 25, 78, Attr(Black, White)));
    EXPECT_EQ(CellAt(50, 10).ch, static_cast<std::uint8_t>(kBoxTopLeft));
    EXPECT_EQ(CellAt(70, 12).ch, static_cast<std::uint8_t>(kBoxBottomRight));
    EXPECT_EQ(TextAt(52, 11, 16), "Confirma (S/N) ?");
    EXPECT_TRUE(RunHasAttr(51, 11, 19, Attr(White, Blue)));
    EXPECT_EQ(AttributeAt(7, 12), Attr(LightBlue, Black)) << "Fim chosen by its hot key shows the bar";

    // None of these confirms, so the run goes on to the menu's next wait, where the script runs
    // out. F1 gives two codes, of which the second is left for the menu and must choose nothing
    // there.
    ForEachCase({"n", "{Esc}", "x", "{F1}"}, [&](const char* answer) {
        AttachDevice(&device);
        ClearAllSlots();
        RunUntilWaiting(std::string("5908{Enter}f") + answer);
        EXPECT_EQ(AttributeAt(7, 5), Attr(LightBlue, Black)) << answer << ": first item selected again";
        EXPECT_EQ(CellAt(60, 11).ch, static_cast<std::uint8_t>(kMediumShade)) << answer << ": box gone";
    });
}

TEST_F(Program, DeleteAtTheConfirmationLeavesItsSecondCodeForTheMenu) {
    // Delete is 0 then 83, an 'S': the 0 does not confirm, and the 'S' then
    // chooses "Caracteristicas do Sistema" by its hot key.
    RunUntilWaiting("5908{Enter}f{Delete}");
    EXPECT_EQ(TextAt(28, 13, 26), "Caracteristicas do Sistema");
    EXPECT_EQ(TextAt(25, 15, 33), "  Tabela de Facilidades          ");
    // Column 26 holds the hot S of the fifth item, in row 5 + 4 = 9. In row 5 the same column is
    // ordinary text, so its colours tell whether the bar has left.
    EXPECT_EQ(AttributeAt(26, 5), Attr(Black, White)) << "the main menu's bar went to the chosen item";
    EXPECT_EQ(AttributeAt(26, 9), Attr(LightBlue, Black)) << "its hot key on the bar";
}

TEST_F(Program, EscInTheMainMenuRedrawsItWithTheFirstItemSelected) {
    RunUntilWaiting("5908{Enter}{Down}{Down}{Esc}");
    // The two {Down} had put the bar on row 7. Column 7 there is the F of FaciLidades, whose hot
    // letter is the L, so without the bar it shows plain black on white.
    EXPECT_EQ(AttributeAt(7, 5), Attr(LightBlue, Black));
    EXPECT_EQ(AttributeAt(7, 7), Attr(Black, White));
}

TEST_F(Program, FaultTestSubmenuAndItsWayBack) {
    RunUntilWaiting("5908{Enter}t");
    EXPECT_EQ(CellAt(27, 10).ch, static_cast<std::uint8_t>(kBoxTopLeft));
    EXPECT_EQ(CellAt(51, 15).ch, static_cast<std::uint8_t>(kBoxBottomRight));
    EXPECT_EQ(TextAt(31, 10, 16), "Testes de Falhas");
    EXPECT_EQ(TextAt(28, 12, 23), "  AutoTeste            ");
    EXPECT_EQ(TextAt(28, 13, 23), "  SAS                  ");
    EXPECT_EQ(TextAt(28, 14, 23), "  Menu Principal       ");
    EXPECT_EQ(TextAt(2, 25, 32), " Simula o Autoteste do ZOR 4870.");

    // The reference picture comes from a separate run that stops at the main menu, so each way
    // back is compared with a menu over which no submenu was opened.
    const ScreenCells mainMenu = [&] {
        AttachDevice(&device);
        ClearAllSlots();
        RunUntilWaiting("5908{Enter}");
        return Screen();
    }();
    ForEachCase({"{Esc}", "m", "{Down}{Down}{Enter}"}, [&](const char* back) {
        AttachDevice(&device);
        ClearAllSlots();
        RunUntilWaiting(std::string("5908{Enter}t") + back);
        // Row 25's blanks may differ in attribute only: the menu clears it in
        // black on black, the start-up screen had light grey on black.
        std::string row25;
        for (int c = 1; c <= 80; ++c) row25.push_back(static_cast<char>(mainMenu[24 * 80 + c - 1].ch));
        EXPECT_EQ(RowText(25), row25) << back;
        // Index 24 * 80 + 1 is column 2 of row 25. The help line spans columns 2 to 79, so the
        // colours of columns 1 and 80 are left out.
        EXPECT_TRUE(RunHasAttr(2, 25, 78, mainMenu[24 * 80 + 1].attr)) << back;
        for (int r = 1; r <= 24; ++r)
            for (int c = 1; c <= 80; ++c)
                EXPECT_EQ(CellAt(c, r), mainMenu[static_cast<std::size_t>((r - 1) * 80 + c - 1)])
                    << back << " at " << c << "," << r;
    });
}

TEST_F(Program, MissingCatalogueEndsBeforeAnythingIsDrawn) {
    std::filesystem::remove(dir / "ZOR.dat");
    // The exit code is the number of the runtime error in the report. The clock still at 0 shows
    // that not even the opening wipe had begun.
    EXPECT_EQ(Run(""), 2);
    EXPECT_EQ(report, "Runtime error 2 at OpenRecordFile(ZOR.dat).");
    EXPECT_EQ(device.Now(), 0);
    EXPECT_EQ(RowText(1), std::string(80, ' '));
}

TEST_F(Program, BreakKeyEndsWithExitCode255) {
    EXPECT_EQ(Run("5908{Enter}{Down}{Break}"), 255);
    EXPECT_EQ(report, "^C");
}

// Reads back what was written to a temporary stream.
std::string Written(std::FILE* f) {
    // A stream just written to must be repositioned before it is read, and the text starts at its
    // front.
    std::rewind(f);
    std::string text;
    // An int, so that EOF stays distinct from a byte of value 255.
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
}

TEST_F(Program, OutcomeOfEachWayARunEnds) {
    struct Case {
        const char* keys;
        int exitCode;
        const char* out;  // what standard output gets
        const char* err;  // what standard error gets
    };
    const Case cases[] = {
        {"5908{Enter}fs", 0, "", ""},
        {"5908{Enter}{Break}", kExitBreak, "^C\n", ""},
        // A fault of the program itself (here the key script running out)
        // still detaches the device and ends with its own exit code.
        {"5908{Enter}", kExitInternalFault, "",
         "zorhelp: internal error: a key was read after the key script was exhausted\n"},

    };
    ForEachCase(cases, &Case::keys, [&](const Case& c) {
        ClearAllSlots();
        device.Keys(c.keys);
        // Here the script running out comes back as an outcome with its own exit code, whereas
        // RunProgram lets the exception through to RunUntilWaiting.
        const ProgramOutcome outcome = RunOnDevice(device);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_THROW(CurrentDevice(), std::logic_error) << "the device is detached";
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_TRUE(out && err);
        // The break text goes to standard output and an internal fault to standard error, each
        // ending its line; a normal end writes nothing.
        ReportOutcome(outcome, out, err);
        EXPECT_EQ(Written(out), c.out);
        EXPECT_EQ(Written(err), c.err);
        std::fclose(out);
        std::fclose(err);
    });
    // RunOnDevice has detached the device, so the fixture's own is put back.
    AttachDevice(&device);
}

}  // namespace
}  // namespace zor
