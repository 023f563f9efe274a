// The fixed reference screens of the main menu: address tables, system
// characteristics and additional information.
#pragma once

namespace zor {
void ShowAddressTables();
void RunCharacteristicsMenu();
void RunAdditionalInfoMenu();
}  // namespace zor
