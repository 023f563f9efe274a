// Fixed screen texts as data, and the one routine that writes them.
//
// A fixed screen is a table of lines, each with its colours and the number of
// line ends that follow it. The lines are written at the cursor through the
// console, so wrapping at the window's edge and scrolling on its last row put
// the rows where they fall; nothing here places a row by hand.
//
// Texts are kept as UTF-8 in the tables, so the box-drawing characters read as
// they look, and are written in the console's code page.
#pragma once

#include <span>
#include <string_view>

#include "device/device.h"
#include "screen/primitives.h"

namespace zor {

// A colour of kPlain: the line is written in the colours in force.
inline constexpr int kPlain = -1;

struct ScreenLine {
    std::string_view text;
    // Line ends after the text. On a coloured line the first one is written in
    // the line's colours (a WriteLineColored), the others in the reset colours.
    int lineEnds = 1;
    int fg = kPlain;
    int bg = kPlain;
};

// Writes the lines in order. With a typing pace, each character is written on
// its own and followed by a pause of that many milliseconds, and a coloured
// line's first line end is an empty WriteLineColored.
void WriteScreenLines(std::span<const ScreenLine> lines, Millis typingPause = 0);

}  // namespace zor
