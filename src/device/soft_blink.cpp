#include "device/soft_blink.h"

#include <algorithm>

namespace zor {

void SoftBlink::Shown(const ScreenCells& cells, Millis now) {
    if (std::none_of(cells.begin(), cells.end(), [](const Cell& c) { return c.Blinks(); })) {
        blank_ = false;
        next_.reset();
    } else if (!next_) {
        blank_ = false;
        next_ = now + kPhase;
    }
}

bool SoftBlink::Turn(Millis now) {
    if (!next_ || now < *next_) return false;
    blank_ = !blank_;
    // Keeps the rate when a wait ran long, without catching up in a burst.
    next_ = std::max(*next_ + kPhase, now + 1);
    return true;
}

ScreenCells SoftBlink::Phase(const ScreenCells& cells) const {
    ScreenCells phase = cells;
    if (blank_)
        for (Cell& c : phase)
            if (c.Blinks()) c.ch = ' ';
    return phase;
}

}  // namespace zor
