// Blinking done by the device itself, for a terminal that does not show
// blinking: cells with the blink bit (attribute bit 7) are shown, then blank
// in their background, each for the PC's phase. No cell blinking means no
// time to wake up at, so an idle program stays asleep.
#pragma once

#include <optional>

#include "device/device.h"

namespace zor {

class SoftBlink {
public:
    static constexpr Millis kPhase = 230;

    // Takes the screen the program presents at `now`. A running phase goes
    // on across frames; it starts shown when the first cell starts blinking.
    void Shown(const ScreenCells& cells, Millis now);
    // When the phase turns next; nothing while no cell blinks.
    std::optional<Millis> NextTurn() const { return next_; }
    // Turns the phase if its time has come; true when it turned (a redraw is due).
    bool Turn(Millis now);
    // The cells as the current phase shows them.
    ScreenCells Phase(const ScreenCells& cells) const;

private:
    bool blank_ = false;
    std::optional<Millis> next_;
};

}  // namespace zor
