// zortool keys in tmux: real key sequences in, the decoded keys on the
// screen, the log left on the terminal and the terminal as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "terminal/tmux_session.h"

namespace zor::testing {
namespace {

// zortool is built beside the program.
const std::string kZortool = (std::filesystem::path(ZOR_PROGRAM).parent_path() / "zortool").string();

// Starts `zortool keys` with its arguments; the shell records the terminal
// modes before and after and the exit code, then stays.
void StartKeys(TmuxSession& tmux, const std::string& arguments) {
    const auto file = [&](const char* name) { return ShellQuote((tmux.Dir() / name).string()); };
    // $? is saved at once because the stty after it would overwrite it. The exit file is written
    // last, so by then both mode files are complete.
    const std::string script = "stty -g > " + file("stty-before") + "; " + ShellQuote(kZortool) + " keys " +
                               arguments + "; code=$?; stty -g > " + file("stty-after") + "; echo $code > " +
                               file("exit") + "; exec sleep 600";
    // TERM is fixed because the test below looks for its value in the text left on the terminal.
    tmux.Tmux("new-session -d -s zt -x 80 -y 25 " +
              ShellQuote("env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 sh -c " + ShellQuote(script)));
}

// Matches anywhere in the row, so the checks do not depend on columns.
bool RowShows(const PaneImage& pane, int row, const std::string& text) {
    return pane.Row(row).find(text) != std::string::npos;
}

bool AnyRowShows(const PaneImage& pane, const std::string& text) {
    for (int r = 1; r <= pane.Rows(); ++r)
        if (RowShows(pane, r, text)) return true;
    return false;
}

// Each event takes the next row of the log: F1 on 10, x on 11, the click on 12, CTRL+C on 13 and
// the first ESC on 14. Waiting for each row before the next key keeps that order fixed.
TEST(KeyViewerInTmux, ShowsEachKeyThenEndsOnTwoEscapes) {
    TmuxSession tmux(80, 25);
    // Seconds without a key before the viewer ends by itself, long enough here not to cut in
    // between the steps.
    StartKeys(tmux, "30");
    PaneImage pane =
        tmux.WaitFor([](const PaneImage& p) { return RowShows(p, 9, "Bytes from the terminal"); }, "the viewer");
    EXPECT_TRUE(RowShows(pane, 3, "mouse: on")) << pane.Row(3);
    EXPECT_EQ(tmux.MouseModes(), "1,1");
    tmux.Keys({"F1"});
    pane = tmux.WaitFor([](const PaneImage& p) { return RowShows(p, 10, "0 59"); }, "F1 in the log");
    // The three bytes are ESC, O and P, the sequence xterm sends for F1.
    EXPECT_TRUE(RowShows(pane, 10, "1b 4f 50  ^[OP")) << pane.Row(10);
    EXPECT_TRUE(RowShows(pane, 10, "F1")) << pane.Row(10);
    tmux.Type("x");
    pane = tmux.WaitFor([](const PaneImage& p) { return RowShows(p, 11, "120"); }, "x in the log");
    EXPECT_TRUE(RowShows(pane, 11, "78  x")) << pane.Row(11);
    // Column 12 and row 5, the same numbers the log line must show.
    tmux.SendBytes(SgrMousePress(0, 12, 5));
    tmux.WaitFor([](const PaneImage& p) { return RowShows(p, 12, "mouse   click on column 12, row 5"); },
                 "the click in the log");
    tmux.Keys({"C-c"});
    tmux.WaitFor([](const PaneImage& p) { return RowShows(p, 13, "break"); }, "CTRL+C shown, not obeyed");

    // The first ESC is only logged and the second ends the viewer. The wait between them makes
    // sure the first has been handled as a key by itself.
    tmux.Keys({"Escape"});
    tmux.WaitFor([](const PaneImage& p) { return RowShows(p, 14, "ESC"); }, "the first ESC");
    tmux.Keys({"Escape"});
    ASSERT_EQ(tmux.WaitForExit(), 0);
    pane = tmux.Capture();
    // After the exit the log's place on the screen is not fixed, so any row will do.
    EXPECT_TRUE(AnyRowShows(pane, "zortool keys: TERM=xterm-256color")) << pane.Dump();
    EXPECT_TRUE(AnyRowShows(pane, "0 59    F1")) << "the log stays on the terminal\n" << pane.Dump();
    ExpectTerminalRestored(tmux);
}

// No key is sent, so only the idle limit of one second can end the viewer; the five seconds below
// leave room for a slow machine.
TEST(KeyViewerInTmux, EndsAfterTheIdleTime) {
    TmuxSession tmux(80, 25);
    StartKeys(tmux, "1");
    tmux.WaitFor([](const PaneImage& p) { return RowShows(p, 25, "1 seconds without a key"); }, "the viewer");
    ASSERT_EQ(tmux.WaitForExit(std::chrono::seconds(5)), 0);
    ExpectTerminalRestored(tmux);
}

}  // namespace
}  // namespace zor::testing
