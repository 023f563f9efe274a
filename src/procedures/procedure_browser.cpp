#include "procedures/procedure_browser.h"

namespace zor {

// The O&M submenu arrives with the procedure catalogue; until then the item
// returns at once and leaves the menu as it was.
void RunProcedureBrowser() {}

}  // namespace zor
