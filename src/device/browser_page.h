// The page the program runs in when it is built for a web browser: its
// terminal and clock as the page's script gives them (browser_page.js), for
// the browser device. Only in that build.
#pragma once

#include "device/browser.h"

namespace zor {

BrowserPage& ThePage();

}  // namespace zor
