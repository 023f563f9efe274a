#include "reference/reference_screens.h"

namespace zor {

// The reference screens arrive with their own texts; until then each item
// returns at once.
void ShowAddressTables() {}
void RunCharacteristicsMenu() {}
void RunAdditionalInfoMenu() {}

}  // namespace zor
