// The title screen that stays under everything for the whole run, and the
// access-password screen asked once at start-up.
#pragma once

namespace zor {

void ShowTitleScreen();
// True when the typed line is the access password. The screen is the same on
// return as on entry.
bool AskPassword();

}  // namespace zor
