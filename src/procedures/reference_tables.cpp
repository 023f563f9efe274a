#include "procedures/reference_tables.h"

namespace zor {

// The panel sets arrive with the reference tables; until then no code has
// panels, and F1 leaves the sheet as it is.
void ShowReferenceTable(int) {}

}  // namespace zor
