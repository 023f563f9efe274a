// The panels of a procedure code: the reference tables F1 shows on a
// procedure sheet, chosen by the numeric value of the code.
#pragma once

namespace zor {

// Draws the panel set for the number and waits for its closing keys; for a
// number without a set, returns at once having drawn nothing.
void ShowCodePanels(int number);

}  // namespace zor
