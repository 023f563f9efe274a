// What the reference screens share: the ENTER prompt, pages of text written
// into windows, and the submenu that opens one panel per item.
#pragma once

#include <span>
#include <string_view>

#include "screen/screen_text.h"
#include "screen/menu.h"

namespace zor {

// Screen coordinates of a window; all zero: the window and cursor stay.
struct TextWindow {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

// Lines written into a window; a page ends with a wait for ENTER.
struct TextSection {
    TextWindow window;
    std::span<const ScreenLine> lines;
    bool endsPage = false;
};

using TextScreen = std::span<const TextSection>;

// Whole-screen window, then " Pressione <ENTER> para continuar." in black on
// light grey over columns 2-79 of row 25.
void WriteEnterPrompt();

void ShowTextSections(TextScreen sections);

// A submenu of fixed screens: one item per screen, then "Menu Principal".
// Each screen opens on a fresh panel whose heading row is row 3; the panel is
// the growing box's last box, or a box taller by one row when panelBottom is
// below it.
struct ReferenceMenu {
    std::span<const MenuEntry> entries;
    std::string_view title;
    int top;
    int panelBottom;
    std::string_view heading;
    std::span<const TextScreen> screens;
};

// Saves the screen into slot 2, runs the submenu until its last item or ESC,
// and puts the screen back.
void RunReferenceMenu(const ReferenceMenu& menu);

}  // namespace zor
