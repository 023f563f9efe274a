// The hot-key menu every menu of the program is built from, and the idle
// screen saver it runs after a long time without a key.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "screen/console.h"
#include "runtime/text.h"

namespace zor {

using MenuItems = Numbered20<std::string>;
using MenuHelp = Numbered20<std::string>;
using MenuHotkeys = Numbered20<std::int16_t>;

struct MenuArrays {
    MenuItems items;
    MenuHelp help;
    MenuHotkeys hotkeys;
};

// The program's one shared set of menu arrays, which each menu fills before
// its call.
MenuArrays& SharedMenu();

// One row of a menu's table: item text, hot-key position, help line.
struct MenuEntry {
    std::string_view item;
    std::int16_t hotkey;
    std::string_view help;
};

// Fills entries 1..n from the table and puts the title in entry n + 1.
void FillMenu(MenuArrays& menu, std::span<const MenuEntry> entries, std::string_view title);

// How long the keyboard must be left alone before the screen saver starts.
inline constexpr Millis kIdleLimit = 60'000;

// Draws the menu and runs it until an item is chosen (its number) or ESC
// cancels it (0). The arrays are the caller's copies; they are not changed.
int RunMenu(MenuItems items, MenuHelp help, MenuHotkeys hotkeys, int entryCount, int x, int y, int textColour,
            int backgroundColour, int shadowColour, int hotkeyColour, bool titled);

// Runs a menu from the arrays with the colours every menu of the program uses:
// black on light grey, black shadow, light blue hot keys, titled.
int RunStandardMenu(const MenuArrays& menu, int entryCount, int x, int y);

// Blanks the screen and scrolls the banner until a key; the key is discarded
// and the screen put back as it was.
void ScreenSaver();

}  // namespace zor
