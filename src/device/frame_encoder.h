// Turns each frame of the 80x25 screen into the output that takes a
// terminal from the frame it shows to the new one: only the changed cells,
// reached by the cheapest cursor move or by writing the cells between two
// changes again, whichever is shorter; colour changes that keep what is in
// force; a row that moved left shifted with delete-character. The encoder
// remembers the terminal's picture, cursor and colours from one frame to the
// next, so that a typed character costs little more than its glyph. Every
// byte the device sends goes through it (the bell, the size notice, taking
// the terminal over and handing it back), so that what it remembers is never
// wrong.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/glyph_map.h"
#include "device/palette.h"
#include "device/terminal_capabilities.h"

namespace zor {

class FrameEncoder {
public:
    void Configure(TerminalCapabilities caps, const std::array<EncodedGlyph, 256>& glyphs,
                   const std::array<TerminalStyle, 256>& styles);
    // Where the screen's top-left cell stands on the terminal (0-based) and
    // the terminal's size. The picture is then unknown.
    void SetPlace(int top, int left, int rows, int columns);
    // The terminal's picture, cursor and colours are unknown (something else
    // wrote to it): the next frame clears it and draws everything.
    void Invalidate() { valid_ = false; }
    // Appends to `out` what takes the terminal to the frame; the cursor ends
    // on (cursorColumn, cursorRow), 1-based screen coordinates.
    void Encode(const ScreenCells& cells, int cursorColumn, int cursorRow, std::string& out);
    // The bell; the pen and the cursor stay as they are.
    void Bell(std::string& out) const { out += caps_.bel; }
    // Whether taking the terminal over asks it for mouse reports (and
    // handing it back stops them); off until set.
    void ReportMouse(bool on) { mouse_ = on; }
    // Takes the terminal: alternate screen, the line-drawing set enabled
    // (enacs), keypad mode, a visible cursor, mouse reports where asked
    // for. The picture is then unknown.
    void TakeOver(std::string& out);
    std::string TakeOverBytes() const;
    // What gives the terminal back from any state: no mouse reports, normal
    // character set and pen, normal cursor, keypad mode off, and the cursor
    // on the row below the picture, or on the last row, first column, and
    // the alternate screen left. Ready beforehand, for a signal handler.
    std::string HandBack() const;
    // Clears the terminal and shows the paragraphs in bold, each word-wrapped
    // to the terminal's width, a blank row between two. The picture is then
    // unknown.
    void Notice(const std::vector<std::string>& paragraphs, std::string& out);

private:
    // What the terminal is writing with.
    struct Pen {
        bool known = false;
        TerminalStyle style;
        int alternate = 0;  // 0 off, 1 on, -1 unknown
    };
    struct Cursor {
        bool known = false;
        int row = 0, column = 0;  // terminal coordinates, 0-based
    };

    std::string Move(int row, int column) const;
    std::string PenChange(Pen& pen, std::uint8_t attr, bool alternate) const;
    void Write(int screenRow, int screenColumn, const Cell& cell, std::string& out);
    void ClearAll(std::string& out);
    bool ShiftRowLeft(int screenRow, const ScreenCells& cells, std::string& out);

    TerminalCapabilities caps_;
    std::array<EncodedGlyph, 256> glyphs_{};
    std::array<TerminalStyle, 256> styles_{};
    bool alternateUsed_ = false;
    bool mouse_ = false;
    int top_ = 0, left_ = 0, rows_ = kScreenRows, columns_ = kScreenColumns;
    bool valid_ = false;
    ScreenCells shown_{};
    Cursor cursor_;
    Pen pen_;
};

}  // namespace zor
