// The terminal after the program, however it ends while a screen is shown,
// and the screen through a resize and through hostile data: the terminal's
// modes, the cursor and the main screen with what it held come back, and
// the program's picture is never lost.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/cases.h"
#include "terminal/tmux_session.h"

namespace zor::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTitleBar =
    "   ZOR HELP v3.0 - VORTANE Telecomunicacoes                             07/94   ";
constexpr std::string_view kMarker = "main-screen-before-zorhelp";

// True when the cells from (column,row) show the UTF-8 text, a cell a character.
bool Shows(const PaneImage& pane, int column, int row, std::string_view text) {
    int cells = 0;
    for (char c : text) cells += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return pane.Text(column, row, cells) == text;
}

// An environment prefix that has the pane's shell print a line on the main
// screen before the program starts, so that its return can be seen.
std::string PrintFirst() {
    return "MARK=1 sh -c " + ShellQuote("printf '%s\\n' " + std::string(kMarker) + "; exec \"$@\"") +
           " print-first";
}

fs::path DataCopy(TmuxSession& tmux) { return CopyShippedData(tmux.Dir() / "data"); }

// The terminal as before, and the main screen with what the shell printed.
void ExpectTerminalAsBefore(TmuxSession& tmux) {
    ExpectTerminalRestored(tmux);
    const PaneImage pane = tmux.Capture();
    EXPECT_TRUE(Shows(pane, 1, 1, kMarker)) << "the main screen did not come back:\n" << pane.Dump();
    EXPECT_EQ(pane.Dump().find("ZOR HELP"), std::string::npos) << "the program's screen is left:\n"
                                                               << pane.Dump();
}

// Types the password and opens the procedure of `code` from the main menu.
void OpenProcedure(TmuxSession& tmux, const std::string& code) {
    tmux.WaitFor([](const PaneImage& p) { return Shows(p, 24, 10, "Digite a Senha :"); }, "the password box");
    tmux.Type("5908");
    tmux.Keys({"Enter"});
    tmux.WaitFor([](const PaneImage& p) { return Shows(p, 14, 3, "Menu Principal"); }, "the main menu");
    tmux.Type("oc" + code);
    tmux.Keys({"Enter"});
}

PaneImage OpenProcedureSheet(TmuxSession& tmux) {
    OpenProcedure(tmux, "1000");
    return tmux.WaitFor([](const PaneImage& p) { return Shows(p, 2, 25, " <ENTER> - Proximo"); },
                        "the sheet");
}

TEST(TerminalReliability, EndingSignalsWhileASheetIsShownGiveTheTerminalBack) {
    ForEachCase({SIGTERM, SIGHUP, SIGINT}, [&](const int sig) {
        TmuxSession tmux(80, 25);
        tmux.StartProgram(DataCopy(tmux), PrintFirst());
        OpenProcedureSheet(tmux);
        kill(std::stoi(tmux.ReadDirFile("pid")), sig);
        EXPECT_EQ(tmux.WaitForExit(), 128 + sig);
        ExpectTerminalAsBefore(tmux);
    });
}

TEST(TerminalReliability, RunTimeErrorAndBreakKeyInsideTheProgram) {
    struct Case {
        const char* name;
        const char* missing;  // a data file taken away
        std::vector<std::string> keys;
        int code;
        std::string printed;
    };
    const Case cases[] = {
        {"facilities file missing",
         "arquivo.dat",
         {"l", "l"},
         2,
         "Runtime error 2 at OpenTextFile(arquivo.dat)."},
        {"CTRL+C in a submenu", nullptr, {"t", "C-c"}, 255, "^C"},
    };
    ForEachCase(cases, &Case::name, [&](const Case& c) {
        TmuxSession tmux(80, 25);
        const fs::path data = DataCopy(tmux);
        if (c.missing != nullptr) fs::remove(data / c.missing);
        tmux.StartProgram(data, PrintFirst());
        tmux.WaitFor([](const PaneImage& p) { return Shows(p, 24, 10, "Digite a Senha :"); },
                     "the password box");
        tmux.Type("5908");
        tmux.Keys({"Enter"});
        tmux.WaitFor([](const PaneImage& p) { return Shows(p, 14, 3, "Menu Principal"); }, "the main menu");
        tmux.Keys(c.keys);
        EXPECT_EQ(tmux.WaitForExit(), c.code);
        ExpectTerminalAsBefore(tmux);
        EXPECT_TRUE(Shows(tmux.Capture(), 1, 2, c.printed)) << tmux.Capture().Dump();
    });
}

TEST(TerminalReliability, ResizeToSixtyByTwentyAndBackKeepsTheMenuScreen) {
    TmuxSession tmux(80, 25);
    tmux.StartProgram(DataCopy(tmux), PrintFirst());
    tmux.WaitFor([](const PaneImage& p) { return Shows(p, 24, 10, "Digite a Senha :"); }, "the password box");
    tmux.Type("5908");
    tmux.Keys({"Enter"});
    tmux.WaitFor([](const PaneImage& p) { return Shows(p, 14, 3, "Menu Principal"); }, "the main menu");
    tmux.Type("t");
    tmux.Keys({"Down"});
    const PaneImage before = tmux.WaitFor(
        [](const PaneImage& p) { return Shows(p, 2, 25, " Simula o Teste SAS do Sistema ZOR 4870."); },
        "the fault-test menu on its second item");

    tmux.Resize(60, 20);
    tmux.WaitFor([](const PaneImage& p) { return p.Dump().find("60x20") != std::string::npos; },
                 "the notice asking for 80x25");
    tmux.Resize(80, 25);
    const PaneImage after =
        tmux.WaitFor([](const PaneImage& p) { return Shows(p, 1, 1, kTitleBar); }, "the screen again");
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const PaneCell& a = before.At(column, row);
            const PaneCell& b = after.At(column, row);
            EXPECT_EQ(b.ch, a.ch) << column << "," << row;
            if (a.known && b.known) {
                if (a.ch != " ") {  // a blank's foreground is not seen
                    EXPECT_EQ(b.fg, a.fg) << column << "," << row;
                }
                EXPECT_EQ(b.bg, a.bg) << column << "," << row;
                EXPECT_EQ(b.blink, a.blink) << column << "," << row;
            }
        }
    }
    // The menu goes on where it was: Up brings the bar back to AutoTeste.
    tmux.Keys({"Up"});
    tmux.WaitFor([](const PaneImage& p) { return Shows(p, 2, 25, " Simula o Autoteste do ZOR 4870."); },
                 "the bar moved after the resize");
    tmux.Type("mfs");
    EXPECT_EQ(tmux.WaitForExit(), 0);
    ExpectTerminalAsBefore(tmux);
}

// A facilities line that holds a screen clear, a title change and a bell,
// and one that leaves the alternate screen: the cells show their glyphs and
// the terminal does none of it.
TEST(TerminalReliability, ControlSequencesInTheDataShowAsGlyphs) {
    TmuxSession tmux(80, 25);
    const fs::path data = DataCopy(tmux);
    std::ofstream(data / "arquivo.dat", std::ios::binary)
        << "Tela \x1b[2J titulo \x1b]2;owned\x07                  1\r\n"
        << "Sai \x1b[?1049l\x1b[?25l fim                        2\r\n";
    tmux.StartProgram(data, PrintFirst());
    const std::string title = tmux.Format("#{pane_title}");
    tmux.WaitFor([](const PaneImage& p) { return Shows(p, 24, 10, "Digite a Senha :"); }, "the password box");
    tmux.Type("5908");
    tmux.Keys({"Enter"});
    tmux.WaitFor([](const PaneImage& p) { return Shows(p, 14, 3, "Menu Principal"); }, "the main menu");
    tmux.Type("ll");
    const PaneImage pane = tmux.WaitFor([](const PaneImage& p) { return Shows(p, 12, 10, "Tela ←[2J"); },
                                        "the list with the glyphs");
    EXPECT_TRUE(Shows(pane, 1, 1, kTitleBar)) << "the screen was cleared:\n" << pane.Dump();
    EXPECT_TRUE(Shows(pane, 12, 10, "Tela ←[2J titulo ←]2;owned")) << pane.Row(10);
    EXPECT_TRUE(Shows(pane, 12, 11, "Sai ←[?1049l←[?25l fim")) << pane.Row(11);
    EXPECT_EQ(tmux.Format("#{pane_title}"), title);
    EXPECT_EQ(tmux.Format("#{alternate_on}"), "1");
    EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
    tmux.Keys({"Escape"});
    tmux.Type("mfs");
    EXPECT_EQ(tmux.WaitForExit(), 0);
    ExpectTerminalAsBefore(tmux);
}

// A bell in the alarm list sounds, and the cells written after it keep the
// panel's colours.
TEST(TerminalReliability, ABellInTheAlarmListKeepsThePanelsColours) {
    TmuxSession tmux(80, 25);
    const fs::path data = DataCopy(tmux);
    std::ofstream(data / "arquivo2.dat", std::ios::binary) << "A01 PFA  Falha um\r\n"
                                                           << "A02 \x07 sirene depois\r\n"
                                                           << "A03 PTR  Falha tres\r\n";
    tmux.StartProgram(data);
    OpenProcedure(tmux, "6000");
    tmux.Keys({"F1"});
    int first = 0;
    const PaneImage pane = tmux.WaitFor(
        [&](const PaneImage& p) {
            for (int r = 1; r <= 25 && first == 0; ++r)
                if (p.Row(r).find("A01 PFA  Falha um") != std::string::npos) first = r;
            return first != 0 && p.Row(first + 2).find("A03 PTR  Falha tres") != std::string::npos;
        },
        "the alarm list");
    // The column (1-based) where `text` starts on a row, 0 if it is not there.
    const auto columnOf = [&](int row, std::string_view text) {
        for (int c = 1; c + static_cast<int>(text.size()) - 1 <= pane.Columns(); ++c)
            if (pane.Text(c, row, static_cast<int>(text.size())) == text) return c;
        return 0;
    };
    const int column = columnOf(first, "Falha um");
    const PaneCell& reference = pane.At(column, first);
    ASSERT_TRUE(reference.known);
    for (const auto& [row, text] : {std::pair{first + 1, std::string_view("sirene depois")},
                                    std::pair{first + 2, std::string_view("Falha tres")}}) {
        const int at = columnOf(row, text);
        ASSERT_GT(at, 0) << pane.Row(row);
        for (int c = at; c < at + static_cast<int>(text.size()); ++c) {
            if (pane.At(c, row).ch == " ") continue;
            EXPECT_EQ(pane.At(c, row).fg, reference.fg) << c << "," << row;
            EXPECT_EQ(pane.At(c, row).bg, reference.bg) << c << "," << row;
        }
    }
    tmux.Keys({"C-c"});
    EXPECT_EQ(tmux.WaitForExit(), 255);
}

}  // namespace
}  // namespace zor::testing
