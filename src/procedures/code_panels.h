// The reference panels F1 shows on a procedure sheet, chosen by the numeric
// value of the procedure's code.
#pragma once

namespace zor {

// Draws the panel set for the number and waits for its closing keys; for a
// number without a set, returns at once having drawn nothing.
void ShowReferenceTable(int number);

}  // namespace zor
