// The built program in tmux: real key sequences in, real cells and colours
// out, and the terminal as it was once the program has gone.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>

#include "runtime/cp437.h"
#include "support/cases.h"
#include "terminal/tmux_session.h"

namespace zor::testing {
namespace {

// This is the full 80-column row; its three leading blanks put the Z in column 4, a position a
// later test relies on.
constexpr std::string_view kTitleBar =
    "   ZOR HELP v3.0 - VORTANE Telecomunicacoes                             07/94   ";

// Expects the run of cells from (column,row) to show `text` in DOS colours
// fg on bg; a blank's foreground is not visible and not checked, nor the
// colours of blanks a line end cleared.
void ExpectRun(const PaneImage& pane, int column, int row, std::string_view text, int fg, int bg) {
    int c = column;
    for (std::size_t i = 0; i < text.size(); ++c) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t length = std::max<std::size_t>(Utf8SequenceLength(b), 1);
        const std::string ch(text.substr(i, length));
        i += length;
        const PaneCell& cell = pane.At(c, row);
        EXPECT_EQ(cell.ch, ch) << "at " << c << "," << row << ": " << pane.Row(row);
        if (!cell.known && ch == " ") continue;
        EXPECT_EQ(cell.bg, TerminalColour(bg % 8)) << "background at " << c << "," << row;
        if (ch != " ") {
            EXPECT_EQ(cell.fg, TerminalColour(fg % 16)) << "foreground at " << c << "," << row;
        }
        EXPECT_EQ(cell.blink, fg >= 16) << "blink at " << c << "," << row;
    }
}

// The byte count of the text is used as the number of cells to read, so the text must be ASCII;
// runs with box characters go through ExpectRun.
bool Shows(const PaneImage& pane, int column, int row, std::string_view text) {
    return pane.Text(column, row, static_cast<int>(std::string(text).size())) == text;
}

// The main-menu item under the selection bar (its row is black), 0 if none;
// on a screen `left` columns right and `top` rows down.
int SelectedItem(const PaneImage& pane, int left = 0, int top = 0) {
    // Item k sits on row 4 + k, so the rows looked at are 5 to 12. Two columns must both be black,
    // so that one black cell is not taken for the bar.
    for (int k = 1; k <= 8; ++k)
        if (pane.At(6 + left, 4 + k + top).bg == 0 && pane.At(20 + left, 4 + k + top).bg == 0) return k;
    return 0;
}

// The prompt is the usual sign that the program has drawn its first screen and can be given keys.
// The offsets are the margins of a centred screen, for example 10 and 2 in a 100x30 pane.
bool PasswordAsked(const PaneImage& pane, int left = 0, int top = 0) {
    return Shows(pane, 24 + left, 10 + top, "Digite a Senha :");
}

// Only the box title is looked at, not the bar; a test that goes on to use the bar also waits for
// SelectedItem.
bool MenuShown(const PaneImage& pane, int left = 0, int top = 0) {
    return Shows(pane, 14 + left, 3 + top, "Menu Principal");
}

TEST(TerminalInTmux, PasswordMenuKeysAndConfirmedExit) {
    TmuxSession tmux(80, 25);
    tmux.StartProgram(ZOR_BUILD_DATA_DIR);
    PaneImage pane = tmux.WaitFor([](const PaneImage& p) { return PasswordAsked(p); }, "the password box");
    ExpectRun(pane, 1, 1, kTitleBar, 9, 15);
    ExpectRun(pane, 1, 2, "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒", 9, 0);
    ExpectRun(pane, 22, 2, "┌──", 15, 1);
    ExpectRun(pane, 22, 9, "┌───", 0, 15);
    ExpectRun(pane, 24, 10, "Digite a Senha :", 9, 15);
    ExpectRun(pane, 10, 17, "▒▒▒▒▒██████▒▒████▒", 9, 0);
    EXPECT_EQ(tmux.Format("#{scroll_region_upper},#{scroll_region_lower}"), "0,24") << "scrolling set for 24 rows";

    // The typed digits never show; the cursor follows them.
    tmux.Type("5908");
    pane = tmux.WaitFor([&](const PaneImage&) { return tmux.Format("#{cursor_x},#{cursor_y}") == "27,10"; },
                        "the cursor after four typed characters");
    ExpectRun(pane, 24, 11, "          ", 7, 7);

    tmux.Keys({"Enter"});
    pane = tmux.WaitFor([](const PaneImage& p) { return MenuShown(p) && SelectedItem(p) == 1; }, "the main menu");
    ExpectRun(pane, 4, 3, "┌─────────Menu Principal─────────┐", 0, 15);
    ExpectRun(pane, 5, 5, " ", 0, 15);
    ExpectRun(pane, 6, 5, " ", 15, 0);
    ExpectRun(pane, 7, 5, "O", 9, 0);
    ExpectRun(pane, 8, 5, "peracao e Manutencao        ", 15, 0);
    ExpectRun(pane, 5, 6, "  Tabela de ", 0, 15);
    ExpectRun(pane, 17, 6, "E", 9, 15);
    ExpectRun(pane, 18, 6, "nderecos", 0, 15);
    ExpectRun(pane, 2, 25, " Consulta aos procedimentos de Operacao e Manutencao do Sistema.", 0, 15);

    // Real cursor keys move the bar, wrapping both ways.
    tmux.Keys({"Up"});
    pane = tmux.WaitFor([](const PaneImage& p) { return SelectedItem(p) == 8; }, "the bar on Fim");
    ExpectRun(pane, 2, 25, " Encerra operacoes e retorna ao DOS.", 0, 15);
    tmux.Keys({"Down"});
    tmux.WaitFor([](const PaneImage& p) { return SelectedItem(p) == 1; }, "the bar back on the first item");

    // Function and editing keys mean nothing to the menu: had any of them
    // been read as ESC and letters, the bar would be back on the first item.
    tmux.Keys({"Down", "Down", "F1", "F4", "F5", "F10", "F12", "Home", "End", "PgUp", "PgDn", "IC", "Left",
               "Right", "Down"});
    tmux.WaitFor([](const PaneImage& p) { return SelectedItem(p) == 4; }, "the bar on the fourth item");
    // A lone ESC leaves the menu, which starts again on its first item.
    tmux.Keys({"Escape"});
    tmux.WaitFor([](const PaneImage& p) { return SelectedItem(p) == 1; }, "the menu again after ESC");

    tmux.Type("f");
    pane = tmux.WaitFor([](const PaneImage& p) { return Shows(p, 52, 11, "Confirma (S/N) ?"); }, "the confirmation");
    ExpectRun(pane, 52, 11, "Confirma (S/N) ?", 15, 1);
    ExpectRun(pane, 2, 25, " Pressione \"S\" ou <ENTER> para sair", 0, 15);
    tmux.Type("s");
    EXPECT_EQ(tmux.WaitForExit(), 0);
    ExpectTerminalRestored(tmux);
}

TEST(TerminalInTmux, WrongPasswordShowsTheBlinkingMessageAndEndsWithZero) {
    TmuxSession tmux(80, 25);
    tmux.StartProgram(ZOR_BUILD_DATA_DIR);
    tmux.WaitFor([](const PaneImage& p) { return PasswordAsked(p); }, "the password box");
    tmux.Type("1234");
    tmux.Keys({"Enter"});
    const PaneImage pane =
        tmux.WaitFor([](const PaneImage& p) { return Shows(p, 32, 12, " Senha Incorreta"); }, "the refusal");
    ExpectRun(pane, 32, 12, " Senha Incorreta", 31, 4);
    EXPECT_EQ(tmux.WaitForExit(), 0);
    ExpectTerminalRestored(tmux);
}

TEST(TerminalInTmux, LargerTerminalShowsTheScreenCentred) {
    TmuxSession tmux(100, 30);
    tmux.StartProgram(ZOR_BUILD_DATA_DIR);
    // The margins are (100 - 80) / 2 = 10 columns and (30 - 25) / 2 = 2 rows after rounding down,
    // so screen cell 1,1 is pane cell 11,3.
    const PaneImage pane =
        tmux.WaitFor([](const PaneImage& p) { return PasswordAsked(p, 10, 2); }, "the centred password box");
    ExpectRun(pane, 11, 3, kTitleBar, 9, 15);
    ExpectRun(pane, 34, 12, "Digite a Senha :", 9, 15);
    // The screen covers columns 11 to 90 and rows 3 to 27. Columns 10 and 91 are the cells right
    // beside it, and rows 3 and 27 are its own first and last rows, where a drawing error would
    // spill sideways.
    for (int row : {1, 2, 3, 27, 28, 29, 30})
        for (int column : {1, 10, 91, 100})
            EXPECT_EQ(pane.At(column, row).ch, " ") << "margin cell " << column << "," << row;
    // Pane row 27 is the screen's row 25, the hint line, which is blank while the password is
    // asked.
    EXPECT_EQ(pane.Text(11, 27, 80), std::string(80, ' '));
    tmux.Keys({"C-c"});
    EXPECT_EQ(tmux.WaitForExit(), 255);
}

// The terminal reports the mouse while the program runs; a report reaches
// the centred screen with the margins taken off, and one in a margin is
// dropped.
TEST(TerminalInTmux, ClicksAndTheWheelReachTheCentredScreen) {
    constexpr int kLeft = 10, kTop = 2;
    TmuxSession tmux(80 + 2 * kLeft, 25 + 2 * kTop);
    tmux.StartProgram(ZOR_BUILD_DATA_DIR);
    tmux.WaitFor([](const PaneImage& p) { return PasswordAsked(p, kLeft, kTop); }, "the password box");
    EXPECT_EQ(tmux.MouseModes(), "1,1");
    tmux.Type("5908");
    tmux.Keys({"Enter"});
    tmux.WaitFor([](const PaneImage& p) { return MenuShown(p, kLeft, kTop) && SelectedItem(p, kLeft, kTop) == 1; },
                 "the main menu");
    tmux.SendBytes(SgrMousePress(65, 10 + kLeft, 6 + kTop));
    tmux.WaitFor([](const PaneImage& p) { return SelectedItem(p, kLeft, kTop) == 2; }, "the bar moved by the wheel");
    // In the margin beside "Fim", then on it.
    tmux.SendBytes(SgrMousePress(0, kLeft, 12 + kTop));
    tmux.SendBytes(SgrMousePress(0, 10 + kLeft, 12 + kTop));
    const PaneImage pane = tmux.WaitFor(
        [](const PaneImage& p) { return Shows(p, 52 + kLeft, 11 + kTop, "Confirma (S/N) ?"); }, "the confirmation");
    EXPECT_EQ(SelectedItem(pane, kLeft, kTop), 8) << pane.Dump();
    tmux.Type("s");
    EXPECT_EQ(tmux.WaitForExit(), 0);
    ExpectTerminalRestored(tmux);
}

TEST(TerminalInTmux, MouseReportsStayOffWhenTheSettingSaysSo) {
    TmuxSession tmux(80, 25);
    tmux.StartProgram(ZOR_BUILD_DATA_DIR, "ZORHELP_MOUSE=0");
    tmux.WaitFor([](const PaneImage& p) { return PasswordAsked(p); }, "the password box");
    EXPECT_EQ(tmux.MouseModes(), "0,0");
    tmux.Keys({"C-c"});
    EXPECT_EQ(tmux.WaitForExit(), 255);
}

// Inside GNU screen (STY set, or TERM=screen outside tmux) the program asks
// for mouse reports only when told to, since screen then holds a lone ESC;
// TERM=screen inside tmux (its older default) is tmux, which reports.
TEST(TerminalInTmux, InsideGnuScreenMouseReportsWaitToBeAskedFor) {
    struct Case {
        const char* environment;
        const char* modes;
    };
    ForEachCase(
        {
            Case{"STY=4242.pts-0.zor", "0,0"},
            Case{"STY=4242.pts-0.zor ZORHELP_MOUSE=1", "1,1"},
            Case{"TERM=screen TMUX=", "0,0"},
            Case{"TERM=screen TMUX= ZORHELP_MOUSE=1", "1,1"},
            Case{"TERM=screen", "1,1"},
        },
        &Case::environment, [](const Case& c) {
            TmuxSession tmux(80, 25);
            tmux.StartProgram(ZOR_BUILD_DATA_DIR, c.environment);
            tmux.WaitFor([](const PaneImage& p) { return PasswordAsked(p); }, "the password box");
            EXPECT_EQ(tmux.MouseModes(), c.modes);
            tmux.Keys({"C-c"});
            EXPECT_EQ(tmux.WaitForExit(), 255);
            ExpectTerminalRestored(tmux);
        });
}

TEST(TerminalInTmux, SmallTerminalAsksForRoomAndARedrawFollowsTheResize) {
    TmuxSession tmux(70, 20);
    tmux.StartProgram(ZOR_BUILD_DATA_DIR);
    tmux.WaitFor(
        [](const PaneImage& p) {
            const std::string all = p.Dump();
            return all.find("80x25") != std::string::npos && all.find("70x20") != std::string::npos;
        },
        "the notice asking for 80x25");
    tmux.Resize(80, 25);
    const PaneImage pane = tmux.WaitFor([](const PaneImage& p) { return PasswordAsked(p); }, "the redrawn screen");
    ExpectRun(pane, 1, 1, kTitleBar, 9, 15);
    ExpectRun(pane, 26, 3, "       ZOR HELP v3.0", 15, 1);
    tmux.Keys({"C-c"});
    EXPECT_EQ(tmux.WaitForExit(), 255);
    ExpectTerminalRestored(tmux);
}

TEST(TerminalInTmux, WithoutAUtf8LocaleBoxesUseLineDrawingAndTheRestIsAscii) {
    TmuxSession tmux(80, 25);
    // The extra settings come after the UTF-8 ones in the env command, and the later assignment of
    // a name wins.
    tmux.StartProgram(ZOR_BUILD_DATA_DIR, "LANG=C LC_ALL=C");
    const PaneImage pane = tmux.WaitFor([](const PaneImage& p) { return PasswordAsked(p); }, "the password box");
    EXPECT_EQ(pane.Text(1, 1, 80), kTitleBar);
    // Column 4 holds the Z of the title, which must be an ordinary letter and not a line-drawing
    // one.
    EXPECT_FALSE(pane.At(4, 1).lineDrawing);
    // In the terminal's line-drawing set these letters stand for shapes: a is the shade, l the
    // upper left corner, q the horizontal and x the vertical line. The capture gives the plain
    // letter, and lineDrawing tells it from text.
    const std::tuple<int, int, const char*> marks[] = {{1, 2, "a"}, {22, 9, "l"}, {23, 9, "q"}, {22, 10, "x"}};
    ForEachCase(marks, [&](const std::tuple<int, int, const char*>& mark) {
        const auto& [column, row, ch] = mark;
        EXPECT_EQ(pane.At(column, row).ch, ch) << column << "," << row;
        EXPECT_TRUE(pane.At(column, row).lineDrawing) << column << "," << row;
    });
    // xterm's line set has no block: the banner's blocks are ASCII stand-ins.
    EXPECT_EQ(pane.At(15, 17).ch, "#");
    // The banner row starts in column 10 with five shades, so column 15 is its first full block.
    EXPECT_FALSE(pane.At(15, 17).lineDrawing);
    // A character outside ASCII takes at least two bytes in UTF-8, so a size of one byte for each
    // cell shows that the screen is plain ASCII.
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            EXPECT_EQ(pane.At(column, row).ch.size(), 1u) << "not ASCII at " << column << "," << row;
    tmux.Keys({"C-c"});
    EXPECT_EQ(tmux.WaitForExit(), 255);
}

// tmux and screen, whose smacs is SO, show the line-drawing set only once
// enacs has named it: outside UTF-8 their box lines, shades and blocks are
// line-drawing cells, and the shell's next line is plain text again.
TEST(TerminalInTmux, OutsideUtf8TmuxAndScreenDrawWithTheirLineDrawingSet) {
    ForEachCase({"tmux-256color", "screen"}, [](const char* term) {
        TmuxSession tmux(80, 25);
        tmux.StartProgram(ZOR_BUILD_DATA_DIR, std::string("LANG=C LC_ALL=C TERM=") + term);
        const PaneImage pane =
            tmux.WaitFor([](const PaneImage& p) { return PasswordAsked(p); }, "the password box");
        EXPECT_EQ(pane.Text(1, 1, 80), kTitleBar);
        EXPECT_FALSE(pane.At(4, 1).lineDrawing);
        const std::tuple<int, int, const char*> marks[] = {
            {1, 2, "a"}, {22, 9, "l"}, {23, 9, "q"}, {22, 10, "x"}, {15, 17, "0"}, {59, 10, "0"}};
        ForEachCase(marks, [&](const std::tuple<int, int, const char*>& mark) {
            const auto& [column, row, ch] = mark;
            EXPECT_EQ(pane.At(column, row).ch, ch) << column << "," << row << "\n" << pane.Dump();
            EXPECT_TRUE(pane.At(column, row).lineDrawing) << column << "," << row;
        });
        tmux.Keys({"C-c"});
        EXPECT_EQ(tmux.WaitForExit(), 255);
        ExpectTerminalRestored(tmux);
        const PaneImage after = tmux.Capture();
        int row = 1;
        while (row <= after.Rows() && !Shows(after, 1, row, "^C")) ++row;
        ASSERT_LE(row, after.Rows()) << after.Dump();
        EXPECT_FALSE(after.At(1, row).lineDrawing) << "the report is written in the line-drawing set";
    });
}

// Where the terminal keeps no alternate screen though its description has
// one (GNU screen with altscreen off; here tmux told so), every end leaves
// the cursor on the last row, first column, and the shell's next line below
// the picture, not in it.
TEST(TerminalInTmux, WithoutAKeptAlternateScreenEveryEndLeavesTheCursorOnTheLastRow) {
    enum class End { Fim, BreakKey, Signal, MissingData };
    struct Case {
        const char* name;
        End end;
        int signal;
        int code;
        std::string_view printed;  // on the row above the last, after a scroll
    };
    const Case cases[] = {
        {"Fim", End::Fim, 0, 0, ""},
        {"break key", End::BreakKey, 0, 255, "^C"},
        {"SIGTERM on a sheet", End::Signal, SIGTERM, 128 + SIGTERM, ""},
        {"SIGHUP on a sheet", End::Signal, SIGHUP, 128 + SIGHUP, ""},
        {"run-time error", End::MissingData, 0, 2, "Runtime error 2 at "},
    };
    ForEachCase(cases, &Case::name, [&](const Case& c) {
        TmuxSession tmux(80, 25);
        tmux.Configure("set -g alternate-screen off");
        const std::filesystem::path empty = tmux.Dir() / "empty";
        std::filesystem::create_directory(empty);
        tmux.StartProgram(c.end == End::MissingData ? empty : std::filesystem::path(ZOR_BUILD_DATA_DIR));
        if (c.end != End::MissingData) {
            tmux.WaitFor([](const PaneImage& p) { return PasswordAsked(p); }, "the password box");
            tmux.Type("5908");
            tmux.Keys({"Enter"});
            tmux.WaitFor([](const PaneImage& p) { return MenuShown(p); }, "the main menu");
        }
        if (c.end == End::Fim) tmux.Type("fs");
        if (c.end == End::BreakKey) tmux.Keys({"C-c"});
        if (c.end == End::Signal) {
            tmux.Type("oc4060");
            tmux.Keys({"Enter"});
            tmux.WaitFor([](const PaneImage& p) { return p.Row(25).find("<F1> - Tabela") != std::string::npos; },
                         "the procedure sheet");
            kill(std::stoi(tmux.ReadDirFile("pid")), c.signal);
        }
        EXPECT_EQ(tmux.WaitForExit(), c.code);
        ExpectTerminalRestored(tmux);
        const PaneImage pane = tmux.Capture();
        if (c.printed.empty()) {
            EXPECT_EQ(tmux.Format("#{cursor_x},#{cursor_y}"), "0,24") << pane.Dump();
        } else {
            EXPECT_EQ(tmux.Format("#{cursor_x},#{cursor_y}"), "0,24") << pane.Dump();
            EXPECT_TRUE(Shows(pane, 1, 24, c.printed)) << pane.Dump();
        }
    });
}

TEST(TerminalInTmux, StopGivesTheTerminalBack) {
    TmuxSession tmux(80, 25);
    tmux.StartProgram(ZOR_BUILD_DATA_DIR, "", /*jobControl=*/true);
    tmux.WaitFor([](const PaneImage& p) { return PasswordAsked(p); }, "the password box");
    const int pid = std::stoi(tmux.ReadDirFile("pid"));
    kill(pid, SIGTSTP);
    EXPECT_EQ(tmux.WaitForExit(), 128 + SIGTSTP);  // the shell saw the job stop
    ExpectTerminalRestored(tmux);
    kill(pid, SIGKILL);
}

// Where a stop cannot stop (no job control), the program gives the terminal
// back and takes it again at once: a full redraw, keys read raw as before.
TEST(TerminalInTmux, ContinueAfterAStopTakesTheTerminalAgain) {
    TmuxSession tmux(80, 25);
    tmux.StartProgram(ZOR_BUILD_DATA_DIR);
    tmux.WaitFor([](const PaneImage& p) { return PasswordAsked(p); }, "the password box");
    kill(std::stoi(tmux.ReadDirFile("pid")), SIGTSTP);
    tmux.Type("5908");
    tmux.Keys({"Enter"});
    const PaneImage pane = tmux.WaitFor([](const PaneImage& p) { return MenuShown(p); }, "the main menu");
    EXPECT_EQ(tmux.Format("#{alternate_on}"), "1");
    EXPECT_EQ(tmux.MouseModes(), "1,1");
    ExpectRun(pane, 1, 1, kTitleBar, 9, 15);
    ExpectRun(pane, 10, 21, "▒▒▒▒▒██████▒▒████▒", 9, 0);
    tmux.Keys({"C-c"});
    EXPECT_EQ(tmux.WaitForExit(), 255);
    ExpectTerminalRestored(tmux);
}

TEST(Terminal, WithoutATerminalTheProgramSaysSoInOneLine) {
    // Standard error is joined to the pipe, so the message and the exit code arrive in one stream.
    // Input is /dev/null and output is a pipe, so neither is a terminal.
    const std::string command = std::string("cd ") + ShellQuote(ZOR_BUILD_DATA_DIR) + " && " +
                                ShellQuote(ZOR_PROGRAM) + " </dev/null 2>&1; echo \"exit $?\"";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    const std::size_t firstLineEnd = out.find('\n');
    ASSERT_NE(firstLineEnd, std::string::npos);
    EXPECT_NE(out.substr(0, firstLineEnd).find("terminal"), std::string::npos) << out;
    // The rest must be exactly the shell's echo, so a second line of message would fail here.
    EXPECT_EQ(out.substr(firstLineEnd + 1), "exit 1\n") << out;
}

// Every way the program can end early leaves the terminal as it found it.
TEST(TerminalInTmux, EarlyEndsLeaveACleanTerminal) {
    enum class Action { None, BreakKey, Signal };
    struct Case {
        const char* name;
        bool withData;
        Action action;
        int signal;
        int code;
        std::string_view printed;
    };
    const Case cases[] = {
        {"missing catalogue", false, Action::None, 0, 2, "Runtime error 2 at "},
        {"break key", true, Action::BreakKey, 0, 255, "^C"},
        {"SIGTERM", true, Action::Signal, SIGTERM, 128 + SIGTERM, ""},
        {"SIGHUP", true, Action::Signal, SIGHUP, 128 + SIGHUP, ""},
        {"SIGINT", true, Action::Signal, SIGINT, 128 + SIGINT, ""},
        {"SIGQUIT", true, Action::Signal, SIGQUIT, 128 + SIGQUIT, ""},
        {"SIGUSR1", true, Action::Signal, SIGUSR1, 128 + SIGUSR1, ""},
        {"SIGALRM", true, Action::Signal, SIGALRM, 128 + SIGALRM, ""},
        {"SIGPIPE", true, Action::Signal, SIGPIPE, 128 + SIGPIPE, ""},
        {"SIGSEGV", true, Action::Signal, SIGSEGV, 128 + SIGSEGV, ""},
        {"SIGABRT", true, Action::Signal, SIGABRT, 128 + SIGABRT, ""},
        {"SIGBUS", true, Action::Signal, SIGBUS, 128 + SIGBUS, ""},
    };
    ForEachCase(cases, &Case::name, [&](const Case& c) {
        TmuxSession tmux(80, 25);
        const std::filesystem::path empty = tmux.Dir() / "empty";
        std::filesystem::create_directory(empty);
        tmux.StartProgram(c.withData ? std::filesystem::path(ZOR_BUILD_DATA_DIR) : empty);
        if (c.action != Action::None) {
            tmux.WaitFor([](const PaneImage& p) { return Shows(p, 1, 1, kTitleBar); }, "the title screen");
            EXPECT_EQ(tmux.MouseModes(), "1,1");
        }
        if (c.action == Action::BreakKey) tmux.Keys({"C-c"});
        if (c.action == Action::Signal) kill(std::stoi(tmux.ReadDirFile("pid")), c.signal);
        EXPECT_EQ(tmux.WaitForExit(), c.code);
        ExpectTerminalRestored(tmux);
        if (!c.printed.empty()) {
            const PaneImage pane = tmux.Capture();
            bool found = false;
            for (int r = 1; r <= pane.Rows(); ++r) found = found || pane.Row(r).rfind(c.printed, 0) == 0;
            EXPECT_TRUE(found) << "no line starting \"" << c.printed << "\":\n" << pane.Dump();
        }
    });
}

// Without an alternate screen (the Linux console) the picture stays when the
// program ends, by a signal or by itself, and the shell goes on below it.
TEST(TerminalInTmux, WithoutAnAlternateScreenTheCursorEndsBelowThePicture) {
    struct Case {
        const char* name;
        int signal;  // 0: the break key
        int code;
        std::string_view printed;  // by the program or the shell, after the picture
    };
    ForEachCase({Case{"SIGQUIT", SIGQUIT, 128 + SIGQUIT, "Quit"}, Case{"break key", 0, 255, "^C"}}, &Case::name,
                [&](const Case& c) {
        TmuxSession tmux(80, 30);
        tmux.StartProgram(ZOR_BUILD_DATA_DIR, "TERM=linux");
        tmux.WaitFor([](const PaneImage& p) { return PasswordAsked(p, 0, 2); }, "the password box");
        if (c.signal != 0) {
            kill(std::stoi(tmux.ReadDirFile("pid")), c.signal);
        } else {
            tmux.Keys({"C-c"});
        }
        EXPECT_EQ(tmux.WaitForExit(), c.code);
        ExpectTerminalRestored(tmux);
        // The picture fills rows 3-27; what follows it starts on row 28.
        const PaneImage pane = tmux.Capture();
        EXPECT_TRUE(Shows(pane, 1, 3, kTitleBar)) << pane.Dump();
        EXPECT_TRUE(Shows(pane, 1, 28, c.printed)) << pane.Dump();
        EXPECT_EQ(tmux.Format("#{cursor_x},#{cursor_y}"), "0,28");
    });
}

// A terminal the program cannot draw on is refused before any mode changes.
TEST(TerminalInTmux, TerminalsThatCannotBeDrawnOnAreRefusedAndLeftAsTheyWere) {
    struct Case {
        const char* term;
        std::string_view message;
    };
    ForEachCase({Case{"dumb", "\"dumb\" cannot place the cursor"},
                 Case{"zor-damaged", "unknown terminal type \"zor-damaged\""}},
                &Case::term, [&](const Case& c) {
        TmuxSession tmux(80, 25);
        const std::filesystem::path entry = tmux.Dir() / "terminfo" / "z" / "zor-damaged";
        std::filesystem::create_directories(entry.parent_path());
        std::ofstream(entry, std::ios::binary) << std::string("\x1a\x01\xff\xff\x7f\x00garbage", 14);
        tmux.StartProgram(ZOR_BUILD_DATA_DIR, "TERMINFO=" + ShellQuote((tmux.Dir() / "terminfo").string()) +
                                                  " TERM=" + c.term);
        EXPECT_EQ(tmux.WaitForExit(), 1);
        const std::string all = tmux.Capture().Dump();
        EXPECT_NE(all.find(c.message), std::string::npos) << all;
        ExpectTerminalRestored(tmux);
    });
}

// With soft blink the program turns the blinking refusal on and off itself;
// the terminal is never asked to blink.
TEST(TerminalInTmux, SoftBlinkTurnsTheBlinkingCellsOnAndOff) {
    TmuxSession tmux(80, 25);
    tmux.StartProgram(ZOR_BUILD_DATA_DIR, "ZORHELP_BLINK=soft");
    tmux.WaitFor([](const PaneImage& p) { return PasswordAsked(p); }, "the password box");
    tmux.Type("1234");
    tmux.Keys({"Enter"});
    const auto shown = [](const PaneImage& p) { return Shows(p, 32, 12, " Senha Incorreta"); };
    // Sixteen blanks alone would also match a screen without the message box. The box edge in
    // column 30 and the blank beside it show that the box is still there and only the text has
    // gone.
    const auto blank = [](const PaneImage& p) {
        return Shows(p, 32, 12, std::string(16, ' ')) && Shows(p, 31, 12, " ") && p.At(30, 12).ch == "│";
    };
    PaneImage pane = tmux.WaitFor(shown, "the refusal shown");
    // The letters are bright white without the blink attribute, so the change that follows comes
    // from the program's own drawing.
    EXPECT_FALSE(pane.At(33, 12).blink);
    EXPECT_EQ(pane.At(33, 12).fg, TerminalColour(15));
    pane = tmux.WaitFor(blank, "the refusal in its blank phase", std::chrono::seconds(2));
    // The blank phase keeps the box's background; only the characters go.
    EXPECT_EQ(pane.At(33, 12).bg, TerminalColour(4));
    // Seeing the text a second time tells blinking apart from text that was merely erased.
    tmux.WaitFor(shown, "the refusal shown again", std::chrono::seconds(2));
    EXPECT_EQ(tmux.WaitForExit(), 0);
}

// A steady screen costs no wake-up, whatever the blink mode.
TEST(TerminalInTmux, ASteadyScreenSleepsWithSoftBlink) {
    TmuxSession tmux(80, 25);
    tmux.StartProgram(ZOR_BUILD_DATA_DIR, "ZORHELP_BLINK=soft");
    tmux.WaitFor([](const PaneImage& p) { return PasswordAsked(p); }, "the password box");
    const std::string status = "/proc/" + std::to_string(std::stoi(tmux.ReadDirFile("pid"))) + "/status";
    // Linux counts here how often the process gave up the processor to wait, so each wake-up
    // followed by a new sleep adds one. Lines that do not match leave count alone, and it stays -1
    // if the file cannot be read.
    const auto switches = [&] {
        FILE* f = std::fopen(status.c_str(), "r");
        long count = -1;
        char line[256];
        while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr)
            std::sscanf(line, "voluntary_ctxt_switches: %ld", &count);
        if (f != nullptr) std::fclose(f);
        return count;
    };
    const long before = switches();
    // A count of -1 stops the test here, before a difference is taken from it.
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_LE(switches() - before, 1) << "the program woke up while nothing changed";
    tmux.Keys({"C-c"});
    EXPECT_EQ(tmux.WaitForExit(), 255);
}

// A long password pasted in one piece arrives whole.
TEST(TerminalInTmux, APasted126CharacterPasswordOpensTheMenu) {
    std::string password;
    // Steps of 5 through 26 letters visit every letter before repeating: a, f, k, p, u, z, e and
    // so on. Neighbours always differ, so a lost or swapped character changes the password.
    for (int i = 0; i < 126; ++i) password += static_cast<char>('a' + (i * 5) % 26);
    const std::string command = "printf '%s\\n' " + ShellQuote(password) + " | " + ShellQuote(ZOR_ZORTOOL) +
                                " hash-password";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512] = {};
    // fread goes on until the buffer is full or the output ends, so one call is enough. One byte
    // is left out of the count for the closing zero.
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    // A pipeline's status is that of its last command, so zero means that the hashing tool
    // succeeded.
    ASSERT_EQ(pclose(pipe), 0);
    std::string hash(buffer, n);
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
    ASSERT_FALSE(hash.empty());

    TmuxSession tmux(80, 25);
    // StartProgram puts the extra settings into a shell command as they are, so the hash must be
    // quoted here.
    tmux.StartProgram(ZOR_BUILD_DATA_DIR, "ZORHELP_PASSWORD_HASH=" + ShellQuote(hash));
    tmux.WaitFor([](const PaneImage& p) { return PasswordAsked(p); }, "the password box");
    tmux.Tmux("set-buffer -b pw " + ShellQuote(password));
    tmux.Tmux("paste-buffer -b pw -t zt");
    tmux.Keys({"Enter"});
    tmux.WaitFor([](const PaneImage& p) { return MenuShown(p); }, "the main menu");
    tmux.Keys({"C-c"});
    EXPECT_EQ(tmux.WaitForExit(), 255);
}

}  // namespace
}  // namespace zor::testing
