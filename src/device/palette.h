// How the sixteen DOS colours and blink of a cell attribute show on a
// terminal: the terminal's colour numbers and video attributes for each of
// the 256 attributes, by how many colours the terminal has.
#pragma once

#include <array>

namespace zor {

// How a cell attribute shows on the terminal: colour numbers of the
// terminal (-1: none set) and the video attributes.
struct TerminalStyle {
    short fg = -1, bg = -1;
    bool bold = false, blink = false, reverse = false;
    friend bool operator==(const TerminalStyle&, const TerminalStyle&) = default;
};

using TerminalPalette = std::array<TerminalStyle, 256>;

// The style of every attribute on a terminal of `colours` colours (its
// terminfo `colors`, 0 for none). The DOS colour order (black, blue, green,
// cyan, red, magenta, brown, grey) becomes the terminal's (black, red,
// green, yellow, blue, magenta, cyan, white). Sixteen foreground colours
// where the terminal has them; with eight, the bright ones are the dark ones
// in bold; without colours, bright text is bold and any background but
// black is reverse video. The blink attribute is set only where the
// terminal shows blinking itself (`terminalBlink`).
TerminalPalette PaletteFor(int colours, bool terminalBlink);

}  // namespace zor
