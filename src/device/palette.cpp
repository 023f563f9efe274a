/*
 * Works out a terminal style for each of the 256 attribute values from the number of colours the
 * terminal has.
 */
#include "device/palette.h"

#include <cstddef>
#include <cstdint>

#include "device/device.h"

namespace zor {
namespace {

// The terminal's number of each DOS colour of the eight dark ones.
constexpr std::array<short, 8> kDosToTerminal{{0, 4, 2, 6, 1, 5, 3, 7}};

}  // namespace

TerminalPalette PaletteFor(int colours, bool terminalBlink) {
    TerminalPalette palette{};
    for (int attr = 0; attr < 256; ++attr) {
        const auto a = static_cast<std::uint8_t>(attr);
        const int fg = ForegroundOf(a);
        const bool bright = fg >= 8;
        TerminalStyle& style = palette[a];
        style.blink = terminalBlink && BlinksIn(a);
        if (colours >= 8) {
            const bool sixteen = colours >= 16;
            // Bright red is 12, and 12 & 7 = 4 maps to 1: with sixteen colours it shows as 1 + 8 =
            // 9, with eight as 1 in bold.
            const short dark = kDosToTerminal[static_cast<std::size_t>(fg & 7)];
            style.fg = static_cast<short>(sixteen && bright ? dark + 8 : dark);
            style.bold = !sixteen && bright;
            style.bg = kDosToTerminal[static_cast<std::size_t>(BackgroundOf(a))];
        } else {
            // Without colours fg and bg keep their -1, and only video attributes tell the cells
            // apart.
            style.reverse = BackgroundOf(a) != 0;
            style.bold = bright;
        }
    }
    return palette;
}

}  // namespace zor
