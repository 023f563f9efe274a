/*
 * Draws into one screen image in memory, which the device gets when PresentScreen runs; Pause,
 * WaitForKeyFor and a GetKey that finds no queued key may call it themselves. Text goes through
 * WriteChar to PutGlyph and LineFeed, which wrap and scroll inside the window. Keys go from the
 * device through FetchKey into a queue that GetKey empties. A break leaves as a BreakRequested
 * exception, from output as well as from key reads and pauses. Attach a device before reading keys
 * or pausing.
 */
#include "screen/console.h"

#include <string.h>

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <vector>

#include "runtime/errors.h"
#include "screen/pointer.h"

namespace zor {
namespace {

struct ConsoleState {
    // Not owned: it must outlive its attachment.
    Device* device = nullptr;
    ScreenCells cells{};
    // Window and cursor in screen coordinates.
    int x1 = 1, y1 = 1, x2 = kScreenColumns, y2 = kScreenRows;
    // Kept inside the window: SetWindow puts them at its top left corner, and MoveCursor ignores a
    // position outside it.
    int col = 1, row = 1;
    std::uint8_t attr = 0x07;
    // Second code of an extended key, delivered by the next GetKey.
    std::optional<std::uint8_t> pendingScan;
    // Keys taken from the device and not yet read: the one KeyWaiting saw,
    // the keys a click stands for.
    std::deque<KeyEvent> typedAhead;
    // Where the last pause ended, so that time spent drawing between two
    // pauses counts toward the next one and animations keep their pace.
    std::optional<Millis> pauseAnchor;
};

ConsoleState& S() {
    static ConsoleState state;
    return state;
}

Cell& At(int column, int row) {
    // Cells lie row by row: column 3, row 2 is index 1 * 80 + 2 = 82. The range is not checked
    // here, so callers must pass columns 1 to 80 and rows 1 to 25.
    return S().cells[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

void CheckBreak() {
    ConsoleState& s = S();
    if (s.device != nullptr && s.device->BreakPending()) throw BreakRequested{};
}

void ScrollWindowUp() {
    ConsoleState& s = S();
    // Goes from the top down, so each row is copied before it is overwritten. The cursor is left
    // where it is.
    for (int r = s.y1; r < s.y2; ++r)
        for (int c = s.x1; c <= s.x2; ++c) At(c, r) = At(c, r + 1);
    for (int c = s.x1; c <= s.x2; ++c) At(c, s.y2) = Cell{' ', s.attr};
}

void LineFeed() {
    ConsoleState& s = S();
    if (s.row < s.y2) {
        ++s.row;
    } else {
        ScrollWindowUp();
    }
}

void PutGlyph(std::uint8_t ch) {
    ConsoleState& s = S();
    At(s.col, s.row) = Cell{ch, s.attr};
    if (s.col < s.x2) {
        ++s.col;
    } else {
        // The wrap comes as soon as the last column is filled, so a character in the window's
        // bottom right cell scrolls the window at once.
        s.col = s.x1;
        LineFeed();
    }
}

// Waits for the device's next key until the deadline and queues it. A mouse
// report is queued as the keys it stands for now; one that stands for none is
// dropped and the wait goes on. True when a key was queued.
bool FetchKey(std::optional<Millis> deadline) {
    ConsoleState& s = S();
    Device& d = CurrentDevice();
    for (;;) {
        // The deadline is a fixed moment, so dropped mouse reports do not lengthen the wait.
        std::optional<KeyEvent> e = d.WaitKey(deadline);
        if (!e) return false;
        if (!e->IsMouse()) {
            s.typedAhead.push_back(*e);
            return true;
        }
        const KeyList keys = KeysForMouse(*e);
        if (!keys.empty()) {
            s.typedAhead.insert(s.typedAhead.end(), keys.begin(), keys.end());
            return true;
        }
    }
}

KeyEvent NextEvent() {
    ConsoleState& s = S();
    if (s.typedAhead.empty()) {
        // Shown before blocking, so that the user sees what the key is to answer.
        PresentScreen();
        if (!FetchKey(std::nullopt)) throw std::logic_error("device returned no key from a blocking wait");
    }
    KeyEvent e = s.typedAhead.front();
    s.typedAhead.pop_front();
    return e;
}

}  // namespace

void AttachDevice(Device* device) {
    ConsoleState& s = S();
    // Starting from a fresh state also drops queued keys, a waiting scan code and the pause
    // anchor.
    s = ConsoleState{};
    s.device = device;
    s.cells.fill(Cell{' ', 0x07});
}

Device& CurrentDevice() {
    if (S().device == nullptr) throw std::logic_error("no console device attached");
    return *S().device;
}

void SetWindow(int x1, int y1, int x2, int y2) {
    if (!(1 <= x1 && x1 <= x2 && x2 <= kScreenColumns && 1 <= y1 && y1 <= y2 && y2 <= kScreenRows))
        return;
    ConsoleState& s = S();
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x2;
    s.y2 = y2;
    s.col = x1;
    s.row = y1;
}

int WindowLeft() { return S().x1; }
int WindowTop() { return S().y1; }
int WindowRight() { return S().x2; }
int WindowBottom() { return S().y2; }

void MoveCursor(int x, int y) {
    ConsoleState& s = S();
    // The limits are the window's size, not the screen's: in a window over columns 11 to 20, x
    // runs from 1 to 10, and x = 3 is screen column 13.
    if (x < 1 || y < 1 || x > s.x2 - s.x1 + 1 || y > s.y2 - s.y1 + 1) return;
    s.col = s.x1 + x - 1;
    s.row = s.y1 + y - 1;
}

int CursorX() { return S().col - S().x1 + 1; }
int CursorY() { return S().row - S().y1 + 1; }

void SetForeground(int c) {
    ConsoleState& s = S();
    // 20 gives red (4) blinking. Blink is judged by the low byte alone.
    s.attr = MakeAttribute(c, BackgroundOf(s.attr), (c & 0xFF) >= 16);
}

void SetBackground(int c) {
    ConsoleState& s = S();
    s.attr = MakeAttribute(ForegroundOf(s.attr), c, BlinksIn(s.attr));
}

std::uint8_t CurrentAttribute() { return S().attr; }

void ClearWindow() {
    CheckBreak();
    ConsoleState& s = S();
    for (int r = s.y1; r <= s.y2; ++r)
        for (int c = s.x1; c <= s.x2; ++c) At(c, r) = Cell{' ', s.attr};
    s.col = s.x1;
    s.row = s.y1;
}

void ClearToLineEnd() {
    CheckBreak();
    ConsoleState& s = S();
    for (int c = s.col; c <= s.x2; ++c) At(c, s.row) = Cell{' ', s.attr};
}

void WriteChar(std::uint8_t ch) {
    CheckBreak();
    ConsoleState& s = S();
    switch (ch) {
        case 13:
            s.col = s.x1;
            break;
        case 10:
            LineFeed();
            break;
        case 8:
            // Moves without erasing, and stops at the window's left edge.
            if (s.col > s.x1) --s.col;
            break;
        case 7:
            if (s.device != nullptr) s.device->Beep();
            break;
        default:
            PutGlyph(ch);
            break;
    }
}

void WriteText(std::string_view text) {
    for (char ch : text) WriteChar(static_cast<std::uint8_t>(ch));
}

void EndLine() {
    WriteChar(13);
    WriteChar(10);
}

std::uint8_t GetKey() {
    ConsoleState& s = S();
    // The second half of an extended key goes before the queue, so another key cannot come between
    // the pair.
    if (s.pendingScan) {
        std::uint8_t scan = *s.pendingScan;
        s.pendingScan.reset();
        return scan;
    }
    KeyEvent e = NextEvent();
    // Time spent waiting for a key must not count toward the next pause.
    s.pauseAnchor.reset();
    if (e.isBreak) throw BreakRequested{};
    if (e.ch == 0) s.pendingScan = e.scan;
    return e.ch;
}

bool KeyWaiting() {
    ConsoleState& s = S();
    if (s.pendingScan || !s.typedAhead.empty()) return true;
    Device& d = CurrentDevice();
    // A deadline of now asks for a key already there; one that is found stays queued for GetKey.
    return FetchKey(d.Now());
}

void CheckBreakKey() {
    CheckBreak();
    ConsoleState& s = S();
    if (s.typedAhead.empty()) FetchKey(CurrentDevice().Now());
    // The whole queue is searched, so a break takes effect ahead of keys typed before it, and
    // those stay queued.
    const auto hit = std::find_if(s.typedAhead.begin(), s.typedAhead.end(), [](const KeyEvent& e) { return e.isBreak; });
    if (hit != s.typedAhead.end()) {
        s.typedAhead.erase(hit);
        throw BreakRequested{};
    }
}

bool WaitForKeyFor(Millis ms) {
    ConsoleState& s = S();
    if (s.pendingScan || !s.typedAhead.empty()) return true;
    PresentScreen();
    Device& d = CurrentDevice();
    const bool waiting = FetchKey(d.Now() + ms);
    s.pauseAnchor.reset();
    return waiting;
}

std::string ReadTextLine(std::size_t declaredLength, bool masked) {
    constexpr std::size_t kMaxTyped = 126;
    ConsoleState& s = S();
    std::string typed;
    // Removes the last echoed character from the screen.
    auto eraseOne = [&s]() {
        // At the window's left edge the character to erase ended the row above. At the top left
        // corner there is nothing further back to erase on the screen, though the caller has still
        // dropped the character.
        if (s.col > s.x1) {
            --s.col;
        } else if (s.row > s.y1) {
            --s.row;
            s.col = s.x2;
        } else {
            return;
        }
        CheckBreak();
        At(s.col, s.row) = Cell{' ', s.attr};
    };
    for (;;) {
        std::uint8_t k = GetKey();
        if (k == 0) {
            // Without this second read the scan code would be taken for text: Up, 72, would type
            // an "H".
            GetKey();  // an extended key has no place in a typed line
            continue;
        }
        if (k == kKeyEnter) break;
        if (k == kKeyBackspace) {
            if (!typed.empty()) {
                typed.pop_back();
                eraseOne();
            }
            continue;
        }
        if (k == kKeyEsc) {
            while (!typed.empty()) {
                typed.pop_back();
                eraseOne();
            }
            continue;
        }
        // A full line still obeys ENTER, BACKSPACE and ESC, which are handled above.
        if (k < 32 || typed.size() >= kMaxTyped) continue;
        typed.push_back(static_cast<char>(k));
        // The masked echo moves the cursor like a visible one, so erasing works the same way.
        PutGlyph(masked ? ' ' : k);
    }
    EndLine();
    std::string result = typed.substr(0, declaredLength);
    // The typed line may be a password. A compiler may drop an ordinary memset of a string about
    // to be destroyed, but not this call. The result is a separate copy, left to the caller.
    explicit_bzero(typed.data(), typed.size());
    return result;
}

void Pause(Millis ms) {
    ConsoleState& s = S();
    PresentScreen();
    Device& d = CurrentDevice();
    const Millis now = d.Now();
    // If the last pause ended at 1000 and drawing took 30, Pause(100) sleeps until 1100, just 70
    // more.
    Millis target = s.pauseAnchor.value_or(now) + std::max<Millis>(ms, 0);
    // When drawing took longer than the pause, the anchor moves up to now, so later pauses are not
    // shortened to catch up.
    if (target < now) target = now;
    d.SleepUntil(target);
    s.pauseAnchor = target;
    CheckBreak();
}

void EndProgram(int code) { throw ProgramEnd{code}; }

Cell CellAt(int column, int row) { return At(column, row); }

void SetCellAt(int column, int row, Cell cell) { At(column, row) = cell; }

const ScreenCells& Screen() { return S().cells; }

std::string RowText(int row) {
    std::string text;
    for (int c = 1; c <= kScreenColumns; ++c) text.push_back(static_cast<char>(At(c, row).ch));
    return text;
}

std::uint8_t AttributeAt(int column, int row) { return At(column, row).attr; }

void PresentScreen() {
    ConsoleState& s = S();
    // Drawing works with no device attached: the cells change and nothing is shown.
    if (s.device == nullptr) return;
    s.device->Present(s.cells, s.col, s.row);
}

}  // namespace zor
