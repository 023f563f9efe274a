// The autotest simulator: follow the recorded autotest on the LED panel, or
// find the step an LED pattern belongs to.
#pragma once

namespace zor {
void RunAutotest();
}
