// The built program in a real terminal emulator: a tmux server of its own
// (private socket, no user configuration) with one session of an exact size,
// keys sent by name, and the pane read back as cells with their colours.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_folder.h"

namespace zor::testing {

// One cell of the pane. Colours are terminal colour numbers (0-15), -1 for
// the terminal's default. Cells a line end cleared (ncurses may clear the
// rest of a row in its colour) are not in tmux's picture: they read as
// blanks of unknown colour.
struct PaneCell {
    std::string ch = " ";  // UTF-8
    bool known = false;
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool lineDrawing = false;  // the DEC line-drawing set (shift out)
};

class PaneImage {
public:
    // Parses `capture-pane -p -e -N` output.
    PaneImage(std::string_view captured, int columns, int rows);
    // 1-based column and row.
    const PaneCell& At(int column, int row) const;
    // The characters of a run of cells, as UTF-8.
    std::string Text(int column, int row, int length) const;
    std::string Row(int row) const { return Text(1, row, columns_); }
    std::string Dump() const;
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }

private:
    int columns_;
    int rows_;
    std::vector<PaneCell> cells_;
};

// The terminal colour a DOS colour number shows as.
int TerminalColour(int dosColour);

class TmuxSession {
public:
    // A server for one session of the given size; nothing runs yet.
    TmuxSession(int columns, int rows);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // A line more for the server's configuration ("set -g alternate-screen
    // off"); only before StartProgram.
    void Configure(const std::string& line);

    // A folder of the session's own for files the command leaves behind.
    const std::filesystem::path& Dir() const { return scratch_.Path(); }

    // Runs the program in `dataDir` under TERM=xterm-256color and a UTF-8
    // locale. Around it the shell records `stty -g` before and after, the
    // program's process id and its exit code, in files of Dir(), and then
    // stays, so that the pane keeps what the program left on it. With job
    // control the shell runs the program as a job of its own, so that a stop
    // signal stops it (and ends the shell's wait, which records 128 + the
    // signal); without, a stop signal's default action is void.
    void StartProgram(const std::filesystem::path& dataDir, const std::string& extraEnvironment = "",
                      bool jobControl = false);

    // Keys by tmux name ("Up", "F1", "C-c"), or literal text.
    void Keys(const std::vector<std::string>& names);
    void Type(const std::string& text);
    // Bytes as the terminal would send them, exactly (a mouse report).
    void SendBytes(std::string_view bytes);
    // The pane's mouse modes: "any,sgr" of tmux's flags, "1,1" while the
    // program has asked for SGR mouse reports, "0,0" with none.
    std::string MouseModes() { return Format("#{mouse_any_flag},#{mouse_sgr_flag}"); }
    void Resize(int columns, int rows);

    PaneImage Capture();
    // Waits until the pane satisfies `ready`; fails the test with the pane's
    // picture when it does not within the time.
    PaneImage WaitFor(const std::function<bool(const PaneImage&)>& ready, std::string_view what,
                      std::chrono::milliseconds limit = std::chrono::seconds(6));
    // Waits for the program to end and returns its exit code.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit = std::chrono::seconds(8));
    // A tmux format of the pane ("#{alternate_on}").
    std::string Format(const std::string& format);
    std::string ReadDirFile(const std::string& name) const;

    // Runs tmux on this session's server and returns its standard output.
    std::string Tmux(const std::string& arguments);

private:
    ScratchFolder scratch_{"zorhelp-tmux"};
    std::string socket_;
    std::string config_;
    int columns_;
    int rows_;
};

// Expects the terminal as it was before the program: the same `stty -g` as
// the shell recorded before it, the main screen, the cursor shown, no mouse
// reports.
void ExpectTerminalRestored(TmuxSession& tmux);

// Quotes a string for the shell.
std::string ShellQuote(std::string_view s);

// The SGR report of a press of `button` (0 the left one, 64 and 65 the
// wheel) on a terminal cell, 1-based.
std::string SgrMousePress(int button, int column, int row);

}  // namespace zor::testing
