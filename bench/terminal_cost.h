// What a frame costs on an xterm-256color terminal in a UTF-8 locale, worked
// out from the cells: the lower bound (the glyphs of the changed cells, the
// shortest cursor moves between them and the smallest colour changes they
// need) and a full redraw of the screen.
#pragma once

#include <cstdint>

#include "device/device.h"

namespace zor::bench {

struct Frame {
    ScreenCells cells{};
    int cursorColumn = 1, cursorRow = 1;
};

// The terminal as the previous frame left it: the picture, the cursor and
// the colours in force (a DOS attribute).
struct TerminalState {
    Frame shown;
    std::uint8_t attr = 0x07;
};

// Bytes to go from `state` to `next`, the changed cells visited in reading
// order; `state` becomes `next`.
long LowerBoundBytes(TerminalState& state, const Frame& next);
// Bytes to draw `next` whole from the top-left corner; `state` becomes `next`.
long FullRedrawBytes(TerminalState& state, const Frame& next);
// True when the frame differs from what is shown, cells or cursor.
bool Changes(const TerminalState& state, const Frame& next);

}  // namespace zor::bench
