/*
 * Draws the panel in two parts: the fixed frame with title and labels, and the LED row, which can
 * be repainted alone when a state changes. The states live in the caller's LedStates and nothing
 * is kept here between calls, so a changed LED shows only after the next DrawLeds.
 */
#include "faulttests/led_panel.h"

#include "screen/colours.h"
#include "screen/console.h"
#include "screen/primitives.h"

namespace zor {
namespace {

struct LedLook {
    int fg;
    int bg;
};

// By LedState value: lit is the bright block, off the dim one, blinking the
// bright block blinking on red.
constexpr std::array<LedLook, 3> kLedLooks{{
    {.fg = LightRed, .bg = Black},
    {.fg = Red, .bg = Black},
    {.fg = Blinking(LightRed), .bg = Red},
}};

}  // namespace

void SetAllLeds(LedStates& leds, LedState state) { leds.led.fill(state); }

void ToggleLed(LedState& led, LedState on) { led = (led == on) ? LedState::Off : on; }

void DrawLed(int column, int row, LedState state) {
    // The enum value is the table index, so a new LedState needs its own entry in kLedLooks;
    // without one, at() throws.
    const LedLook& look = kLedLooks.at(static_cast<std::size_t>(state));
    MoveCursor(column, row);
    WriteColored(look.fg, look.bg, std::string(1, kFullBlock));
}

// With left = 8, LED 1 stands in column 8 + 6 - 1 = 13 and LED 6 in column 43.
int LedColumn(const LedPanel& panel, int led) { return panel.left + 6 * led - 1; }

void DrawLedPanel(const LedPanel& panel) {
    DrawFrame(panel.left, 5, panel.left + 46, 11, White, Black);
    WriteAt(panel.left + 1, 6, White, Blue, panel.title);
    WriteAt(panel.left + 1, 8, White, Black, panel.labels);
}

void DrawLeds(const LedPanel& panel, const LedStates& leds) {
    for (int i = 1; i <= kLedCount; ++i) DrawLed(LedColumn(panel, i), kLedRow, leds[i]);
}

void GrowPanelBox(Millis stepPause) {
    for (int j = 1; j <= 9; ++j) {
        DrawShadowBox(40 - 4 * j, 12 - j, 40 + 4 * j, 12 + j, White, Black, Black);
        if (stepPause > 0) Pause(stepPause);
    }
}

void DrawPanelLayout(std::span<const PanelFrame> frames, std::span<const PlacedText> texts) {
    for (const PanelFrame& f : frames) DrawFrame(f.x1, f.y1, f.x2, f.y2, f.fg, f.bg);
    WritePlacedTexts(texts);
}

}  // namespace zor
