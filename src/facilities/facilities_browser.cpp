#include "facilities/facilities_browser.h"

namespace zor {

// The facilities browser arrives with its own screens; until then the item
// returns at once.
void RunFacilitiesMenu() {}

}  // namespace zor
