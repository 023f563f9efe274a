// What the console needs from the outside world, and nothing more: show these
// cells and this cursor, give me the next key by this deadline, tell the time,
// sleep until a moment. The terminal device and the headless device implement it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace zor {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

// The attribute byte of a cell: foreground colour in bits 0-3 (0-15),
// background in bits 4-6 (0-7), blink in bit 7. Made and read here alone.
constexpr std::uint8_t MakeAttribute(int foreground, int background, bool blink = false) {
    return static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) | (blink ? 0x80 : 0));
}
constexpr int ForegroundOf(std::uint8_t attr) { return attr & 0x0F; }
constexpr int BackgroundOf(std::uint8_t attr) { return (attr >> 4) & 0x07; }
constexpr bool BlinksIn(std::uint8_t attr) { return (attr & 0x80) != 0; }

// One cell of the text screen: a CP437 character and its attribute.
struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = MakeAttribute(7, 0);  // light grey on black
    friend bool operator==(const Cell&, const Cell&) = default;

    int Foreground() const { return ForegroundOf(attr); }
    int Background() const { return BackgroundOf(attr); }
    bool Blinks() const { return BlinksIn(attr); }
};

// Row-major, row 1 first: cells[(row - 1) * 80 + (col - 1)].
using ScreenCells = std::array<Cell, kScreenColumns * kScreenRows>;

// What the mouse did, when a KeyEvent is a mouse report rather than a key.
enum class MouseAction : std::uint8_t { None, Press, WheelUp, WheelDown };

// One key as the PC keyboard delivers it: an ordinary character (ch != 0), or
// an extended key (ch == 0) with its scan code; or the break key. Or a mouse
// report: a left-button press or a wheel turn at a cell (1-based column and
// row; a screen cell, column 1-80, row 1-25, once it reaches the console),
// which the console turns into the keys it stands for and never hands to a
// screen as such. The key decoder gives terminal cells, which can lie beyond
// column 255 on a wide terminal.
struct KeyEvent {
    std::uint8_t ch = 0;
    std::uint8_t scan = 0;
    bool isBreak = false;
    MouseAction mouse = MouseAction::None;
    std::uint16_t column = 0;
    std::uint16_t row = 0;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;

    bool IsMouse() const { return mouse != MouseAction::None; }

    static KeyEvent Char(std::uint8_t c) { return {c, 0, false}; }
    static KeyEvent Extended(std::uint8_t s) { return {0, s, false}; }
    static KeyEvent Break() { return {0, 0, true}; }
    static KeyEvent Click(int column, int row) { return Mouse(MouseAction::Press, column, row); }
    static KeyEvent Wheel(bool up, int column, int row) {
        return Mouse(up ? MouseAction::WheelUp : MouseAction::WheelDown, column, row);
    }
    static KeyEvent Mouse(MouseAction action, int column, int row) {
        return {0, 0, false, action, static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row)};
    }
};

// Milliseconds on the device's clock.
using Millis = std::int64_t;

class Device {
public:
    virtual ~Device() = default;

    // Shows the screen and the cursor (screen coordinates, 1-based).
    virtual void Present(const ScreenCells& cells, int cursorColumn, int cursorRow) = 0;

    // Waits for the next key until the clock reaches the deadline (no deadline:
    // for as long as it takes). Returns the key, or nothing at the deadline.
    // A deadline at or before now polls without waiting.
    virtual std::optional<KeyEvent> WaitKey(std::optional<Millis> deadline) = 0;

    virtual Millis Now() = 0;
    virtual void SleepUntil(Millis when) = 0;

    // Sounds the bell.
    virtual void Beep() {}

    // True once the break key has been seen in the input, before it is read.
    virtual bool BreakPending() { return false; }
};

}  // namespace zor
