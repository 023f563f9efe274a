// Main-menu item "Facilidades do Sistema": list and search the facilities file
// "arquivo.dat", one facility a line, its name in columns 1-43 and its code
// from column 44. The file is read afresh by every view.
#pragma once

namespace zor {

// The facilities submenu; the screen is as it was when it returns.
void RunFacilitiesMenu();

// The three functions of the submenu. Each keeps the screen in slot 2 while
// it runs and leaves the whole screen as the window.
void ShowFacilitiesList();
void FindFacilitiesByCode();
void FindFacilitiesByFunction();

}  // namespace zor
