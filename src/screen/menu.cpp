#include "screen/menu.h"

#include <array>
#include <string>

#include "runtime/text.h"
#include "screen/colours.h"
#include "screen/pointer.h"
#include "screen/primitives.h"

namespace zor {
namespace {

// The maker's name in block letters, five rows of 80 columns: '#' is a full
// block, anything else a blank.
constexpr std::array<std::string_view, 5> kSaverBanner{{
    "  #   # ###  ####  ##### ###  #   # #####",
    "  #   ##   # #   #   #  #   # ##  # #    ",
    "  #   ##   # ####    #  ##### # # # #### ",
    "   # # #   # #  #    #  #   # #  ## #    ",
    "    #   ###  #   #   #  #   # #   # #####",
}};

// Widens a pattern to the full 80 columns, so that rotating the row carries the banner across the
// whole screen.
std::string BannerRow(std::string_view pattern) {
    std::string row(kScreenColumns, ' ');
    for (std::size_t i = 0; i < pattern.size() && i < row.size(); ++i)
        if (pattern[i] == '#') row[i] = kFullBlock;
    return row;
}

// The item's hot-key character, upper-cased; -1 when its position lies
// outside the item text.
int HotkeyChar(const std::string& item, int position) {
    if (position < 1 || static_cast<std::size_t>(position) > item.size()) return -1;
    return static_cast<std::uint8_t>(AsciiUpper(item[static_cast<std::size_t>(position - 1)]));
}

int UpperChar(std::uint8_t ch) { return static_cast<std::uint8_t>(AsciiUpper(static_cast<char>(ch))); }

}  // namespace

MenuArrays& SharedMenu() {
    // One set of arrays for the whole program, so filling it replaces the texts of the menu shown
    // before.
    static MenuArrays menu;
    return menu;
}

// Needs one slot more than there are entries, for the title. Slots beyond it keep their earlier
// text, so the count given to RunMenu must match this fill.
void FillMenu(MenuArrays& menu, std::span<const MenuEntry> entries, std::string_view title) {
    int k = 1;
    for (const MenuEntry& e : entries) {
        menu.items[k] = std::string(e.item);
        menu.help[k] = std::string(e.help);
        menu.hotkeys[k] = e.hotkey;
        ++k;
    }
    menu.items[k] = std::string(title);
}

int RunMenu(MenuItems items, MenuHelp help, MenuHotkeys hotkeys, int entryCount, int x, int y, int textColour,
            int backgroundColour, int shadowColour, int hotkeyColour, bool titled) {
    // With a title, entryCount includes it: 5 means items 1 to 4 and the title in slot 5.
    const int n = titled ? entryCount - 1 : entryCount;
    // The first item sets the width of the box and of the click area, so the items are expected to
    // be padded to equal length.
    const int width = static_cast<int>(items[1].size());

    auto drawHotkey = [&](int k, int bg) {
        const int ch = HotkeyChar(items[k], hotkeys[k]);
        if (ch >= 0) WriteAt(x + hotkeys[k] - 1, y + k, hotkeyColour, bg, std::string(1, static_cast<char>(ch)));
    };
    // Characters 2 to L-1 of item k and its hot key, in normal or bar colours.
    auto drawItemMiddle = [&](int k, bool selected) {
        const std::string& item = items[k];
        const std::string middle = item.size() > 2 ? item.substr(1, item.size() - 2) : std::string();
        // The bar swaps text and background colours. The hot key is drawn after the text, which
        // would otherwise cover it.
        if (selected) {
            WriteAt(x + 1, y + k, backgroundColour, textColour, middle);
            drawHotkey(k, textColour);
        } else {
            WriteAt(x + 1, y + k, textColour, backgroundColour, middle);
            drawHotkey(k, backgroundColour);
        }
    };

    if (titled)
        DrawShadowBox(x - 1, y - 1, x + width, y + n + 1, textColour, backgroundColour, shadowColour);
    else
        DrawShadowBox(x - 1, y, x + width, y + n + 1, textColour, backgroundColour, shadowColour);
    if (titled) {
        const std::string& title = items[n + 1];
        WriteAt(x + (width - static_cast<int>(title.size())) / 2, y - 1, textColour, backgroundColour, title);
    }
    for (int k = 1; k <= n; ++k) {
        WriteAt(x, y + k, textColour, backgroundColour, items[k]);
        drawHotkey(k, backgroundColour);
    }

    int selected = 1;
    int matched = 0;
    bool cancelled = false;
    bool finished = false;
    std::uint8_t lastKey = ' ';

    // A click on an item chooses it: by its hot key when that names it alone,
    // else by bar moves and ENTER.
    PointerScope pointer(PointerScope::Arrows::Read);
    // The bar position is captured by reference, so a click is measured from where the bar stands
    // at that moment.
    pointer.AddTarget(x, y + 1, x + width - 1, y + n, [&](int, int row) {
        const int k = row - y;
        const int hot = HotkeyChar(items[k], hotkeys[k]);
        int matches = 0;
        for (int j = 1; j <= n; ++j)
            if (HotkeyChar(items[j], hotkeys[j]) == hot) ++matches;
        // Values up to a blank, including -1, cannot serve as a typed key, and a letter shared by
        // several items would not tell which one was clicked.
        if (hot > ' ' && UpperChar(static_cast<std::uint8_t>(hot)) == hot && matches == 1)
            return KeyList{KeyEvent::Char(static_cast<std::uint8_t>(hot))};
        // Takes the shorter way round. With 5 items, the bar on 1 and a click on 5, down is 4 and
        // the other way is 1, so the move is -1, wrapping past the top.
        const int down = (k - selected + n) % n;
        KeyList keys = BarMoves(down <= n - down ? down : down - n);
        keys.push_back(KeyEvent::Char(kKeyEnter));
        return keys;
    });
    do {
        drawItemMiddle(selected, true);
        WriteStatusLine(" " + help[selected]);

        if (KeyWaiting()) {
            const std::uint8_t k1 = GetKey();
            lastKey = k1;
            // An extended key: its scan code must be taken now, or the next pass would read it as
            // a typed character.
            if (k1 == 0) {
                const std::uint8_t k2 = GetKey();
                int next = selected;
                if (k2 == kScanDown && selected == n)
                    next = 1;
                else if (k2 == kScanUp && selected == 1)
                    next = n;
                else if (k2 == kScanUp)
                    next = selected - 1;
                else if (k2 == kScanDown)
                    next = selected + 1;
                // Other extended keys leave the bar where it is.
                if (k2 == kScanUp || k2 == kScanDown) {
                    drawItemMiddle(selected, false);
                    selected = next;
                }
            } else if (k1 == kKeyEsc) {
                cancelled = true;
                finished = true;
            }
            // There is no early exit, so when items share a hot key the last of them is chosen.
            for (int k = 1; k <= n; ++k) {
                if (UpperChar(k1) == HotkeyChar(items[k], hotkeys[k])) {
                    finished = true;
                    matched = k;
                    // Clears the bar from all items first, so that only the chosen one is left
                    // highlighted.
                    for (int j = 1; j <= n; ++j) drawItemMiddle(j, false);
                    selected = k;
                    drawItemMiddle(k, true);
                }
            }
        } else if (!WaitForKeyFor(kIdleLimit)) {
            ScreenSaver();
        }
    } while (lastKey != kKeyEnter && !finished);

    WriteAt(1, 25, Black, Black, Spaces(79));
    // ESC is tested first: 0 tells the caller that nothing was chosen, while items start at 1.
    if (cancelled) return 0;
    if (matched != 0) return matched;
    // Reached by ENTER, which takes the item under the bar.
    return selected;
}

int RunStandardMenu(const MenuArrays& menu, int entryCount, int x, int y) {
    // White as the background shows light grey; the bar shows it as its text.
    return RunMenu(menu.items, menu.help, menu.hotkeys, entryCount, x, y, Black, White, Black, LightBlue, true);
}

void ScreenSaver() {
    // The banner covers the menu: its items take no clicks, the wheel moves nothing.
    const PointerScope pointer;
    // Slot 3 holds the menu picture until RestoreScreen(3), so nothing in between may save to that
    // slot.
    SaveScreen(3);
    WipeRowsInward();
    std::array<std::string, 5> rows;
    for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = BannerRow(kSaverBanner[r]);
    do {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // Moves the first character to the end, shifting the row left by one column; after 80
            // steps, about four seconds, it is back where it began.
            rows[r] = rows[r].substr(1) + rows[r][0];
            WriteAt(1, static_cast<int>(r) + 9, LightBlue, Black, rows[r]);
        }
        Pause(50);
    } while (!KeyWaiting());
    GetKey();
    RestoreScreen(3);
}

}  // namespace zor
