/*
 * Draws a framed list once, then loops on key presses that move a highlighted bar until one
 * chooses an item or gives up. The position of the bar and the first item shown are locals shared
 * by reference between the drawing lambdas, the key loop and the click target, so a click is
 * measured against the list as it is scrolled at that moment. Clicks come back as ordinary keys,
 * which leaves the loop as the one place where the selection changes.
 */
#include "screen/pick_list.h"

#include <algorithm>
#include <string_view>

#include "screen/console.h"
#include "screen/pointer.h"
#include "screen/primitives.h"

namespace zor {
namespace {

constexpr char kArrowUp = '\x18';
constexpr char kArrowDown = '\x19';
constexpr char kArrowUpDown = '\x12';

// Moves, sets the colours and writes; the colours stay in force.
void WriteIn(int x, int y, int fg, int bg, std::string_view text) {
    MoveCursor(x, y);
    SetForeground(fg);
    SetBackground(bg);
    WriteText(text);
}

// The entry without its first and last character, so the bar leaves those two columns unlit: "
// Open " gives "Open", written at x + 1. Two characters or fewer give an empty bar.
std::string BarText(const std::string& entry) {
    return entry.size() > 2 ? entry.substr(1, entry.size() - 2) : std::string();
}

}  // namespace

int RunPickList(TextList entries, int entryCount, int x, int y, int textColour, int backgroundColour,
                int shadowColour, int frameColour, bool titled) {
    // With a title, 6 entries mean 5 items and the title in entry 6. A list without items returns
    // 0 before anything is drawn, the same answer as ESC.
    const int n = titled ? entryCount - 1 : entryCount;
    if (n < 1) return 0;
    const int width = static_cast<int>(entries[1].size());
    const bool shadowed = frameColour != backgroundColour && frameColour != backgroundColour - 8;

    const int fitting = PickListItemsThatFit(y, shadowed);
    // With y = 5 and a shadow, 17 items fit: the bottom edge falls on row 23 and the shadow on row
    // 24. At least one row is shown even when y leaves no room.
    const int visible = n <= fitting ? n : std::max(1, fitting);
    const bool scrolls = visible < n;
    int top = 1;  // the item on the first item row

    const int x1 = x - 1;
    const int x2 = x + width;
    const int y1 = titled ? y - 1 : y;
    const int y2 = y + visible + 1;
    if (shadowed)
        DrawShadowBox(x1, y1, x2, y2, frameColour, backgroundColour, shadowColour);
    else
        DrawFrame(x1, y1, x2, y2, frameColour, backgroundColour);
    if (titled) {
        const std::string& title = entries[n + 1];
        WriteIn(x + (width - static_cast<int>(title.size())) / 2, y - 1, frameColour, backgroundColour,
                title);
    }

    auto drawItems = [&]() {
        for (int row = 1; row <= visible; ++row) {
            std::string text = entries[top + row - 1];
            // After scrolling, a row still holds the previous item's text, so a shorter one is
            // padded to cover its tail.
            if (scrolls && static_cast<int>(text.size()) < width)
                text += Spaces(width - static_cast<int>(text.size()));
            WriteIn(x, y + row, textColour, backgroundColour, text);
            EndLine();
        }
        if (!scrolls) return;
        const bool above = top > 1;
        const bool below = top + visible - 1 < n;
        // With one visible row both arrows would land on the same cell, so a single mark has to
        // speak for both directions.
        if (visible == 1) {
            const char mark = above && below ? kArrowUpDown
                              : above        ? kArrowUp
                              : below        ? kArrowDown
                                             : kBoxVertical;
            WriteIn(x2, y + 1, frameColour, backgroundColour, std::string(1, mark));
            return;
        }
        WriteIn(x2, y + 1, frameColour, backgroundColour, std::string(1, above ? kArrowUp : kBoxVertical));
        WriteIn(x2, y + visible, frameColour, backgroundColour,
                std::string(1, below ? kArrowDown : kBoxVertical));
    };
    auto drawBar = [&](int item, bool selected) {
        const int row = y + item - top + 1;
        if (selected)
            WriteIn(x + 1, row, backgroundColour, textColour, BarText(entries[item]));
        else
            WriteIn(x + 1, row, textColour, backgroundColour, BarText(entries[item]));
    };

    drawItems();
    int current = 1;

    // A click on an item moves the bar there; on the selected item it chooses it.
    PointerScope pointer(PointerScope::Arrows::Read);
    pointer.AddTarget(x, y + 1, x + width - 1, y + visible, [&](int, int row) {
        // With top = 4, a click on row y + 3 is item 6; if the bar is on item 4 that becomes two
        // Downs.
        const int item = top + row - y - 1;
        if (item == current) return KeyList{KeyEvent::Char(kKeyEnter)};
        return BarMoves(item - current);
    });
    for (;;) {
        drawBar(current, true);
        const std::uint8_t key = GetKey();
        // A zero byte announces an extended key, whose scan code is the next byte and must be read
        // here too.
        if (key == 0) {
            const std::uint8_t scan = GetKey();
            if (scan != kScanUp && scan != kScanDown) continue;
            // This has to precede the changes to current and top, since the bar's row is computed
            // from both.
            drawBar(current, false);
            if (scan == kScanDown)
                current = current == n ? 1 : current + 1;
            else
                current = current == 1 ? n : current - 1;
            // Scrolls by the least that keeps the bar visible: with 5 rows and top = 1, moving to
            // item 6 gives top = 2. Wrapping to item 1 brings top back to 1.
            const int newTop = std::clamp(top, current - visible + 1, current);
            if (newTop != top) {
                top = newTop;
                drawItems();
            }
        } else if (key == kKeyEsc) {
            return 0;
        } else if (key == kKeyEnter) {
            return current;
        }
    }
}

}  // namespace zor
