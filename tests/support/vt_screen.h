// A small terminal emulator for tests: applies what a program wrote to an
// xterm-256color terminal to a grid of cells, so a test can read the screen
// a browser would show. It knows what the program sends: cursor moves,
// erases, insert and delete, scrolling regions, SGR colours and attributes,
// UTF-8 and the DEC line-drawing set; other sequences are read and dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zor::testing {

struct VtCell {
    std::string ch = " ";  // one character, UTF-8
    int fg = -1;           // ANSI colour 0-15 (or 16-255), -1 the default
    int bg = -1;
    bool bold = false, blink = false, reverse = false;
};

// The ANSI colour number of a DOS colour 0-15 (DOS 1 blue is ANSI 4).
int AnsiFromDos(int dos);

class VtScreen {
public:
    explicit VtScreen(int columns = 80, int rows = 25);

    // Feeds bytes as they came; sequences may be split across calls.
    void Feed(std::string_view bytes);

    // Columns and rows count from 1, as on the program's screen.
    const VtCell& At(int column, int row) const;
    std::string Row(int row) const;
    std::string Text(int column, int row, int length) const;
    // True when `text` is anywhere on the screen.
    bool Contains(std::string_view text) const;
    // Every row, one a line.
    std::string Dump() const;
    int CursorColumn() const { return x_ + 1; }
    int CursorRow() const { return y_ + 1; }

private:
    void Print(std::string ch);
    void LineFeed();
    void ScrollUp(int top, int bottom, int count);
    void ScrollDown(int top, int bottom, int count);
    void EraseCells(int row, int from, int to);
    void Csi(char final, bool privateMode);
    void Sgr();
    int Param(std::size_t index, int fallback) const;
    VtCell Blank() const;

    int columns_, rows_;
    std::vector<std::vector<VtCell>> cells_;
    int x_ = 0, y_ = 0, savedX_ = 0, savedY_ = 0;
    bool wrapPending_ = false;
    int top_ = 0, bottom_;
    VtCell pen_;
    bool lineDrawing_ = false;
    std::string lastPrinted_ = " ";
    // Parser state.
    enum class State { Ground, Escape, EscapeCharset, Csi, Osc, OscEscape, String } state_ = State::Ground;
    std::string params_;
    std::string utf8_;
    int utf8Left_ = 0;
};

}  // namespace zor::testing
