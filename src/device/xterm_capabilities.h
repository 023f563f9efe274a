// The description of xterm-256color built in, for a terminal that is known
// to be xterm-like without a terminfo database to read it from: the page's
// xterm.js. The same struct as a description read from terminfo, with the
// same control strings, so the frame encoder writes to it as to any other.
#pragma once

#include "device/terminal_capabilities.h"

namespace zor {

// xterm-256color as its terminfo entry describes it.
TerminalCapabilities XtermCapabilities();

}  // namespace zor
