// The sixteen console colours by their names, and blink.
//
// A foreground of 16 or more is (value mod 16), blinking: Blinking(Red) or
// Red | kBlink. A background uses only its low three bits, so the bright
// colours name their dark halves there (White, 15, shows as light grey).
#pragma once

namespace zor {

enum Colour : int {
    Black = 0,
    Blue = 1,
    Green = 2,
    Cyan = 3,
    Red = 4,
    Magenta = 5,
    Brown = 6,
    LightGrey = 7,
    DarkGrey = 8,
    LightBlue = 9,
    LightGreen = 10,
    LightCyan = 11,
    LightRed = 12,
    LightMagenta = 13,
    Yellow = 14,
    White = 15,
};

inline constexpr int kBlink = 16;

// The colour as a blinking foreground.
constexpr int Blinking(Colour c) { return c | kBlink; }

}  // namespace zor
