// The LED panel of the PCC board, shared by the SAS test and the autotest:
// the state of one LED and how it is drawn, the panel's frame with its label
// line, the row of six LEDs under it, the box both simulators open with, and
// the small table-driven drawing their fixed screens are made of.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "device/device.h"
#include "screen/primitives.h"

namespace zor {

// The state of one simulated LED, kept in one byte.
enum class LedState : std::uint8_t { Lit = 0, Off = 1, Blinking = 2 };

inline constexpr int kLedCount = 6;

// The six LEDs of the panel: LED 1 is v2, ..., LED 6 is v7. Subscripts are
// 1-based like the LEDs they name.
struct LedStates {
    std::array<LedState, kLedCount> led{};
    LedState& operator[](int n) { return led.at(static_cast<std::size_t>(n - 1)); }
    const LedState& operator[](int n) const { return led.at(static_cast<std::size_t>(n - 1)); }
    friend bool operator==(const LedStates&, const LedStates&) = default;
};

void SetAllLeds(LedStates& leds, LedState state);
// The key toggle of one LED: a LED in state `on` goes Off, any other goes to `on`.
void ToggleLed(LedState& led, LedState on);

// Writes the LED block at (column, row) in the colours of its state; the
// colours are white on black again afterwards.
void DrawLed(int column, int row, LedState state);

// The label line over the LEDs: LED i stands under the blank of "v i+1".
inline constexpr std::string_view kLedLabels = "   v 2   v 3   v 4   v 5   v 6   v 7";
inline constexpr int kLedRow = 9;

// One placing of the panel: its frame spans (left,5)-(left+46,11), the title
// bar is written on row 6 and the label line on row 8 from column left+1, and
// the LEDs stand on row 9.
struct LedPanel {
    int left;
    std::string_view title;
    std::string_view labels;
};

int LedColumn(const LedPanel& panel, int led);
void DrawLedPanel(const LedPanel& panel);
void DrawLeds(const LedPanel& panel, const LedStates& leds);

// The opening of both simulators: nine shadowed boxes growing about row 12 up
// to (4,3)-(76,21), `stepPause` ms apart (0: no wait at all).
void GrowPanelBox(Millis stepPause);

// Fixed parts of a screen as data: frames, then texts, drawn in that order.
struct PanelFrame {
    int x1, y1, x2, y2, fg, bg;
};
void DrawPanelLayout(std::span<const PanelFrame> frames, std::span<const PlacedText> texts);

}  // namespace zor
