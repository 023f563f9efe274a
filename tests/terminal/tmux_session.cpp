/*
 * Drives a program inside a private tmux server and reads its screen back as cells. StartProgram
 * wraps the program in a shell script that leaves its pid, terminal modes and exit code as files
 * in the session's directory. Input goes in through send-keys; the screen comes out through
 * Capture, which has PaneImage parse tmux's escaped text. Nothing signals that the program has
 * drawn or ended, so WaitFor and WaitForExit poll. ExpectTerminalRestored relies on files written
 * after the program ends, so it belongs after WaitForExit.
 */
#include "terminal/tmux_session.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "runtime/cp437.h"

namespace zor::testing {
namespace {

// Applies one SGR sequence's parameters to the running cell attributes.
void ApplySgr(std::string_view params, PaneCell& pen) {
    std::vector<int> p;
    std::size_t i = 0;
    // The <= lets an empty string through once, so a bare ESC[m yields a single 0, the reset; "1;"
    // likewise yields 1 and 0.
    while (i <= params.size()) {
        const std::size_t end = std::min(params.find_first_of(";:", i), params.size());
        p.push_back(end > i ? std::stoi(std::string(params.substr(i, end - i))) : 0);
        i = end + 1;
    }
    for (std::size_t k = 0; k < p.size(); ++k) {
        const int v = p[k];
        if (v == 0) {
            // The line-drawing set is switched by SO and SI, not by SGR, so a reset must not clear
            // it.
            const bool lineDrawing = pen.lineDrawing;
            pen = PaneCell{};
            pen.lineDrawing = lineDrawing;
        } else if (v == 1) {
            pen.bold = true;
        } else if (v == 22) {
            pen.bold = false;
        } else if (v == 5) {
            pen.blink = true;
        } else if (v == 25) {
            pen.blink = false;
        } else if (v == 7) {
            pen.reverse = true;
        } else if (v == 27) {
            pen.reverse = false;
        } else if (v >= 30 && v <= 37) {
            pen.fg = v - 30;
        } else if (v >= 90 && v <= 97) {
            pen.fg = v - 90 + 8;
        } else if (v == 39) {
            pen.fg = -1;
        } else if (v >= 40 && v <= 47) {
            pen.bg = v - 40;
        } else if (v >= 100 && v <= 107) {
            pen.bg = v - 100 + 8;
        } else if (v == 49) {
            pen.bg = -1;
        } else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (v == 38 ? pen.fg : pen.bg) = p[k + 2];
            // Steps over the 5 and the index: in 38;5;9 the 5 would otherwise be taken for blink.
            k += 2;
        } else if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == 2) {
            k += 4;  // direct colour: not used by the program
        }
    }
}

// Returns what the command wrote to standard output. The exit status is dropped; only a failure to
// open the pipe throws.
std::string RunCommand(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run: " + command);
    std::string out;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

}  // namespace

// Inside single quotes the shell takes everything literally except the quote itself, which is
// written by closing, escaping and reopening: it's becomes 'it'\''s'.
std::string ShellQuote(std::string_view s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    return out + "'";
}

// DOS keeps blue in bit 0 and red in bit 2, ANSI the reverse, so the table swaps them while bit 3
// (bright) stays. DOS 9 gives kOrder[1] + 8 = 12, and DOS 6 gives 3. Higher bits are ignored, so
// 31 counts as 15.
int TerminalColour(int dosColour) {
    static constexpr int kOrder[] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kOrder[dosColour & 7] + (dosColour & 8);
}

// Walks the capture with a pen that carries over from cell to cell and row to row, as tmux writes
// only changes of attribute. Cells the text never reaches keep known false; text beyond the last
// column or row is dropped.
PaneImage::PaneImage(std::string_view captured, int columns, int rows)
    : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {
    PaneCell pen;
    int row = 1;
    int column = 1;
    std::size_t i = 0;
    while (i < captured.size() && row <= rows_) {
        const auto b = static_cast<unsigned char>(captured[i]);
        if (b == '\n') {
            ++row;
            column = 1;
            ++i;
            continue;
        }
        if (b == 0x0e || b == 0x0f) {
            // SO (0x0e) turns line drawing on and SI (0x0f) turns it off; neither takes up a
            // column.
            pen.lineDrawing = b == 0x0e;
            ++i;
            continue;
        }
        if (b == 0x1b) {
            // CSI ... final; only SGR changes the pen, other sequences are skipped.
            std::size_t j = i + 1;
            if (j < captured.size() && captured[j] == '[') {
                ++j;
                const std::size_t start = j;
                while (j < captured.size() && !(captured[j] >= 0x40 && captured[j] <= 0x7e)) ++j;
                if (j < captured.size() && captured[j] == 'm') ApplySgr(captured.substr(start, j - start), pen);
                i = j + 1;
            } else {
                i = j + 1;
            }
            continue;
        }
        // At least one byte is consumed, so the loop advances on any input, and never more than
        // remain. Each sequence counts as one column.
        std::size_t length = std::max<std::size_t>(Utf8SequenceLength(b), 1);
        length = std::min(length, captured.size() - i);
        if (column <= columns_) {
            PaneCell cell = pen;
            cell.ch = std::string(captured.substr(i, length));
            cell.known = true;
            // Positions count from 1 and cells lie row by row: in 80 columns, (24,10) is index 9 *
            // 80 + 23 = 743.
            cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))] = cell;
        }
        ++column;
        i += length;
    }
}

const PaneCell& PaneImage::At(int column, int row) const {
    if (column < 1 || column > columns_ || row < 1 || row > rows_) throw std::out_of_range("cell outside the pane");
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

// Stops at the right edge, so the result may hold fewer cells than asked for; a row outside the
// pane throws from At.
std::string PaneImage::Text(int column, int row, int length) const {
    std::string s;
    for (int c = column; c < column + length && c <= columns_; ++c) s += At(c, row).ch;
    return s;
}

std::string PaneImage::Dump() const {
    std::string s;
    for (int r = 1; r <= rows_; ++r) s += Row(r) + "\n";
    return s;
}

TmuxSession::TmuxSession(int columns, int rows) : columns_(columns), rows_(rows) {
    // These change the test process itself, and every tmux command started later inherits them.
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("TMUX");
    socket_ = (Dir() / "socket").string();
    config_ = (Dir() / "tmux.conf").string();
    // Without the status line the pane gets all the rows asked for, and a zero escape time makes
    // tmux pass on a lone ESC without waiting for more.
    std::ofstream(config_) << "set -g status off\n"
                              "set -g history-limit 0\n"
                              "set -g escape-time 0\n";
}

// tmux reads its configuration when the server starts, so this must come before StartProgram.
void TmuxSession::Configure(const std::string& line) {
    std::ofstream(config_, std::ios::app) << line << "\n";
}

TmuxSession::~TmuxSession() { Tmux("kill-server"); }

// The session's own socket and configuration keep it apart from any other tmux server. Error
// output is discarded, so a failed command usually shows only as an empty result.
std::string TmuxSession::Tmux(const std::string& arguments) {
    return RunCommand(std::string(ZOR_TMUX) + " -u -S " + ShellQuote(socket_) + " -f " + ShellQuote(config_) + " " +
                      arguments + " 2>/dev/null");
}

void TmuxSession::StartProgram(const std::filesystem::path& dataDir, const std::string& extraEnvironment,
                               bool jobControl) {
    const auto file = [this](const char* name) { return ShellQuote((Dir() / name).string()); };
    // The inner shell writes its pid and then execs, so the program keeps that pid and tests can
    // signal it. The exit file comes last: once it is there, stty-after is complete. The final
    // sleep keeps the pane open for captures. With set -m the script also goes on when the program
    // is merely stopped, with 128 plus the signal as code.
    const std::string script = std::string(jobControl ? "set -m; " : "") + "cd " + ShellQuote(dataDir.string()) + " && stty -g > " + file("stty-before") +
                               "; sh -c 'echo $$ > " + (Dir() / "pid").string() + "; exec \"" + ZOR_PROGRAM +
                               "\"'; code=$?; stty -g > " + file("stty-after") + "; echo $code > " +
                               file("exit") + "; exec sleep 600";
    // The extra assignments follow the defaults because env lets the last one win. They are
    // inserted unquoted so that several can be given, which leaves quoting of values to the
    // caller.
    const std::string command = "env -u ZORHELP_PASSWORD_HASH TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " +
                                extraEnvironment + " sh -c " + ShellQuote(script);
    Tmux("new-session -d -s zt -x " + std::to_string(columns_) + " -y " + std::to_string(rows_) + " " +
         ShellQuote(command));
}

// Each name is a separate argument that tmux looks up as a key, such as Enter or C-c.
void TmuxSession::Keys(const std::vector<std::string>& names) {
    std::string args;
    for (const std::string& n : names) {
        args += ' ';
        args += ShellQuote(n);
    }
    Tmux("send-keys -t zt" + args);
}

// With -l the text is sent as characters, even where it spells a key name.
void TmuxSession::Type(const std::string& text) { Tmux("send-keys -t zt -l " + ShellQuote(text)); }

void TmuxSession::SendBytes(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (char c : bytes) {
        // A negative char would index outside kDigits. Byte 0x1b becomes " 1b".
        const auto b = static_cast<unsigned char>(c);
        hex += ' ';
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    Tmux("send-keys -t zt -H" + hex);
}

std::string SgrMousePress(int button, int column, int row) {
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" + std::to_string(row) + "M";
}

void TmuxSession::Resize(int columns, int rows) {
    // Capture lays out its image by these, so they must follow the window's size.
    columns_ = columns;
    rows_ = rows;
    Tmux("resize-window -t zt -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

// -e keeps the colours and attributes as escapes, and -N keeps trailing blanks, whose background
// tests may check.
PaneImage TmuxSession::Capture() { return PaneImage(Tmux("capture-pane -p -e -N -t zt"), columns_, rows_); }

// The screen is tested before the clock, so there is at least one try. A timeout records a failure
// but still returns the last image, and the test runs on.
PaneImage TmuxSession::WaitFor(const std::function<bool(const PaneImage&)>& ready, std::string_view what,
                               std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        PaneImage pane = Capture();
        if (ready(pane)) return pane;
        if (std::chrono::steady_clock::now() > until) {
            ADD_FAILURE() << "timed out waiting for " << what << "; the pane shows:\n" << pane.Dump();
            return pane;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::optional<int> TmuxSession::WaitForExit(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        const std::string code = ReadDirFile("exit");
        // The redirection creates the file before echo fills it; the newline shows that the whole
        // number has arrived.
        if (!code.empty() && code.back() == '\n') return std::stoi(code);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

std::string TmuxSession::Format(const std::string& format) {
    std::string out = Tmux("display-message -p -t zt " + ShellQuote(format));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// A missing file reads as empty, which WaitForExit takes as not ended yet.
std::string TmuxSession::ReadDirFile(const std::string& name) const {
    std::ifstream in(Dir() / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void ExpectTerminalRestored(TmuxSession& tmux) {
    const std::string before = tmux.ReadDirFile("stty-before");
    // Two missing files would compare equal below, so the first must be shown to hold something.
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(tmux.ReadDirFile("stty-after"), before) << "terminal modes differ after the program";
    EXPECT_EQ(tmux.Format("#{alternate_on}"), "0") << "still on the alternate screen";
    EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1") << "cursor left hidden";
    EXPECT_EQ(tmux.MouseModes(), "0,0") << "mouse reports left on";
}

}  // namespace zor::testing
