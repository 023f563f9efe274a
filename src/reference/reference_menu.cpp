/*
 * Runs a submenu in a loop and, for a choice that has a screen, draws a fresh panel and writes
 * that screen's sections into it, stopping for ENTER at each page end. The last item or a choice
 * of 0 ends the loop, and the saved screen comes back.
 */
#include "reference/reference_menu.h"

#include <string>

#include "screen/colours.h"
#include "screen/console.h"
#include "screen/primitives.h"

namespace zor {
namespace {

constexpr int kMenuLeft = 25;
// The bottom row of the growing box's last box.
constexpr int kGrowBoxBottom = 20;

void DrawPanel(const ReferenceMenu& menu) {
    GrowBox(Black);
    if (menu.panelBottom > kGrowBoxBottom) DrawShadowBox(4, 2, 76, menu.panelBottom, White, Black, Black);
    SetWindow(5, 3, 75, menu.panelBottom - 1);
    WriteLineColored(LightCyan, Black, menu.heading);
    WriteEnterPrompt();
}

}  // namespace

void WriteEnterPrompt() {
    SetWindow(1, 1, 80, 25);
    WriteStatusLine(" Pressione <ENTER> para continuar.");
}

void ShowTextSections(TextScreen sections) {
    for (const TextSection& s : sections) {
        // A screen's first section has to set a window, since DrawPanel's prompt has just selected
        // the whole screen.
        if (s.window.x1 != 0) SetWindow(s.window.x1, s.window.y1, s.window.x2, s.window.y2);
        WriteScreenLines(s.lines);
        if (s.endsPage) WaitForKey(kKeyEnter);
    }
}

void RunReferenceMenu(const ReferenceMenu& menu) {
    const int itemCount = static_cast<int>(menu.entries.size());
    const int screenCount = static_cast<int>(menu.screens.size());
    SaveScreen(2);
    FillMenu(SharedMenu(), menu.entries, menu.title);
    int choice = 0;
    do {
        choice = RunStandardMenu(SharedMenu(), itemCount + 1, kMenuLeft, menu.top);
        // With seven entries and six screens, 7 opens nothing and only ends the loop.
        if (choice >= 1 && choice <= screenCount) {
            DrawPanel(menu);
            ShowTextSections(menu.screens[static_cast<std::size_t>(choice - 1)]);
            SetWindow(1, 1, 80, 25);
        }
    } while (choice != itemCount && choice != 0);
    RestoreScreen(2);
}

}  // namespace zor
