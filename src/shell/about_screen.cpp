#include "shell/about_screen.h"

namespace zor {

// The about screen arrives with the fixed screens; until then the item
// returns at once.
void ShowAboutScreen() {}

}  // namespace zor
