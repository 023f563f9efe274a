// The autotest simulator: follow the recorded autotest on the LED panel, or
// find the step an LED pattern belongs to.
#pragma once

#include "faulttests/led_panel.h"

namespace zor {

// The autotest submenu; the LED states start Off and are shared by both modes
// until the submenu is left.
void RunAutotest();

// Plays the first 15 lines of the autotest file, one step each 800 ms, pass
// after pass until ESC.
void FollowAutotest(LedStates& leds);

// Lets the LEDs be set with F1-F6 and reports the step their pattern belongs to.
void FindAutotestFault(LedStates& leds);

}  // namespace zor
