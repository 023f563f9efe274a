// Main-menu item "Facilidades do Sistema": list and search the facilities file.
#pragma once

namespace zor {
void RunFacilitiesMenu();
}
