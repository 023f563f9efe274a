/*
 * Builds coloured text, boxes, panels, snapshots and wipes from the console's cursor, colour and
 * cell calls. The coloured text helpers finish with ResetColours, while DrawFrame and
 * DrawShadowBox leave the frame's colours in force; the panels draw under those colours and reset
 * at their end. Snapshots live in one table of slots shared by the whole program: SaveScreen fills
 * a slot, and RestoreScreen puts its image back and empties it.
 */
#include "screen/primitives.h"

#include <array>
#include <memory>
#include <new>

#include "screen/colours.h"
#include "screen/console.h"
#include "runtime/errors.h"

namespace zor {
namespace {

std::array<std::unique_ptr<std::uint8_t[]>, kScreenSlots>& Slots() {
    static std::array<std::unique_ptr<std::uint8_t[]>, kScreenSlots> slots;
    return slots;
}

void BlankRunAt(int x, int y, int n) {
    MoveCursor(x, y);
    WriteText(Spaces(n));
    EndLine();
}

}  // namespace

void ResetColours() {
    SetForeground(White);
    SetBackground(Black);
}

void WriteAt(int x, int y, int fg, int bg, std::string_view text) {
    MoveCursor(x, y);
    WriteColored(fg, bg, text);
}

void WriteColored(int fg, int bg, std::string_view text) {
    SetForeground(fg);
    SetBackground(bg);
    WriteText(text);
    ResetColours();
}

void WriteLineColored(int fg, int bg, std::string_view text) {
    SetForeground(fg);
    SetBackground(bg);
    WriteText(text);
    EndLine();
    ResetColours();
}

std::string ReadLineColored(int fg, int bg, std::size_t declaredLength, bool masked) {
    SetForeground(fg);
    SetBackground(bg);
    std::string line = ReadTextLine(declaredLength, masked);
    ResetColours();
    return line;
}

void WritePlacedTexts(std::span<const PlacedText> texts) {
    for (const PlacedText& t : texts) WriteAt(t.x, t.y, t.fg, t.bg, t.text);
}

void WaitForKey(std::uint8_t ch) {
    while (GetKey() != ch) {
    }
}

void WriteStatusLine(std::string_view text) {
    std::string line(text);
    if (line.size() < 78) line += Spaces(78 - static_cast<int>(line.size()));
    WriteAt(2, 25, Black, LightGrey, line);
}

std::string RepeatChar(char ch, int n) {
    // A negative n must stop here, because the cast to size_t would turn it into a huge count. A
    // box two columns wide asks for 0 blanks.
    if (n <= 0) return {};
    return std::string(static_cast<std::size_t>(std::min<int>(n, static_cast<int>(kMaxTextLength))), ch);
}

std::string Spaces(int n) { return RepeatChar(' ', n); }

void DrawCharAt(int x, int y, char ch) {
    MoveCursor(x, y);
    WriteChar(static_cast<std::uint8_t>(ch));
    EndLine();
}

void DrawFrame(int x1, int y1, int x2, int y2, int fg, int bg) {
    SetForeground(fg);
    SetBackground(bg);
    DrawCharAt(x1, y1, kBoxTopLeft);
    DrawCharAt(x1, y2, kBoxBottomLeft);
    for (int c = x1 + 1; c <= x2 - 1; ++c) {
        DrawCharAt(c, y1, kBoxHorizontal);
        DrawCharAt(c, y2, kBoxHorizontal);
    }
    DrawCharAt(x2, y1, kBoxTopRight);
    DrawCharAt(x2, y2, kBoxBottomRight);
    for (int r = y1 + 1; r <= y2 - 1; ++r) {
        DrawCharAt(x1, r, kBoxVertical);
        DrawCharAt(x2, r, kBoxVertical);
    }
    // Blanking the inside covers what was behind the box and spares the borders: a frame from
    // column 4 to 76 blanks the 71 cells 5 to 75.
    for (int r = y1 + 1; r <= y2 - 1; ++r) BlankRunAt(x1 + 1, r, x2 - x1 - 1);
}

// The shadow is made of full blocks in the foreground colour: one row under the box, shifted right
// by one, and two columns beside it, starting one row down. A box ending at (76, 20) needs room up
// to (78, 21).
void DrawShadowBox(int x1, int y1, int x2, int y2, int fg, int bg, int shadow) {
    SetForeground(shadow);
    for (int c = x1 + 1; c <= x2 + 1; ++c) DrawCharAt(c, y2 + 1, kFullBlock);
    for (int r = y1 + 1; r <= y2 + 1; ++r) DrawCharAt(x2 + 1, r, kFullBlock);
    for (int r = y1 + 1; r <= y2 + 1; ++r) DrawCharAt(x2 + 2, r, kFullBlock);
    DrawFrame(x1, y1, x2, y2, fg, bg);
}

void GrowBox(int bg) {
    for (int i = 1; i <= 9; ++i) {
        // The box grows around (40, 11), from columns 36-44 and rows 10-12 at i = 1 to columns
        // 4-76 and rows 2-20 at i = 9. Each box covers the one before and its shadow, so nothing
        // is erased between steps.
        DrawShadowBox(40 - 4 * i, 11 - i, 40 + 4 * i, 11 + i, White, bg, Black);
        Pause(30);
    }
}

void ShowTextPanel(const TextBlock& lines, int count, int x, int y, int fg, int bg, int shadow, bool centred) {
    int w = static_cast<int>(lines[1].size());
    for (int i = 2; i <= count; ++i) w = std::max(w, static_cast<int>(lines[i].size()));
    // An x of 0 centres the box on 80 columns, borders counted: w = 30 gives x = 24 and a right
    // border at column 55.
    if (x == 0) x = (80 - (w + 2)) / 2;
    SetForeground(fg);
    SetBackground(bg);
    DrawShadowBox(x, y, x + w + 1, y + count + 1, fg, bg, shadow);
    for (int i = 1; i <= count; ++i) {
        const int offset = centred ? (w - static_cast<int>(lines[i].size())) / 2 : 0;
        MoveCursor(x + offset + 1, y + i);
        WriteText(lines[i]);
        EndLine();
    }
    ResetColours();
}

void DrawTitledPanel(const TextBlock& block, int x1, int y1, int x2, int y2, int fg, int bg, int shadow,
                     int titleColour) {
    SetForeground(fg);
    SetBackground(bg);
    DrawShadowBox(x1, y1, x2, y2, fg, bg, shadow);
    // The tees replace the side borders on row y1 + 2 to join the rule to the frame. y2 must lie
    // below that row, or they would overwrite the bottom corners.
    DrawCharAt(x1, y1 + 2, kBoxTeeRight);
    DrawCharAt(x2, y1 + 2, kBoxTeeLeft);
    for (int c = x1 + 1; c <= x2 - 1; ++c) DrawCharAt(c, y1 + 2, kBoxHorizontal);
    for (int c = x1 + 1; c <= x2 - 1; ++c) {
        MoveCursor(c, y1 + 1);
        WriteChar(' ');
    }
    const std::string& title = block[1];
    MoveCursor(x1 + (x2 - x1 - static_cast<int>(title.size())) / 2, y1 + 1);
    SetForeground(titleColour);
    WriteText(title);
    ResetColours();
}

void CopyFromScreen(std::span<std::uint8_t> buffer, int x1, int y1, int x2, int y2) {
    std::size_t at = 0;
    for (int r = y1; r <= y2; ++r)
        for (int c = x1; c <= x2; ++c) {
            const Cell cell = CellAt(c, r);
            buffer[at++] = cell.ch;
            buffer[at++] = cell.attr;
        }
}

void CopyToScreen(std::span<const std::uint8_t> buffer, int x1, int y1, int x2, int y2) {
    std::size_t at = 0;
    for (int r = y1; r <= y2; ++r)
        for (int c = x1; c <= x2; ++c) {
            const Cell cell{buffer[at], buffer[at + 1]};
            at += 2;
            SetCellAt(c, r, cell);
        }
}

void SaveScreen(int slot) {
    std::unique_ptr<std::uint8_t[]> buffer;
    try {
        buffer.reset(new std::uint8_t[kSnapshotBytes]);
    } catch (const std::bad_alloc&) {
        throw RunTimeError(kHeapOverflow, "SaveScreen");
    }
    CopyFromScreen({buffer.get(), kSnapshotBytes}, 1, 1, kScreenColumns, kScreenRows);
    // The slot changes hands only after the copy is complete, and an image it already held is
    // freed. Slots count from 1; at() throws for a number outside 1 to 20.
    Slots().at(static_cast<std::size_t>(slot - 1)) = std::move(buffer);
}

void RestoreScreen(int slot) {
    auto& held = Slots().at(static_cast<std::size_t>(slot - 1));
    if (!held) return;  // nothing saved: the screen stays as it is
    CopyToScreen({held.get(), kSnapshotBytes}, 1, 1, kScreenColumns, kScreenRows);
    held.reset();
}

bool SlotIsFull(int slot) { return static_cast<bool>(Slots().at(static_cast<std::size_t>(slot - 1))); }

void ClearAllSlots() {
    for (auto& slot : Slots()) slot.reset();
}

void WipeRowsInward() {
    // Rows i and 26 - i close in from 1 and 25 and meet at row 13, which is cleared twice.
    for (int i = 1; i <= 13; ++i) {
        MoveCursor(1, i);
        ClearToLineEnd();
        MoveCursor(1, 26 - i);
        ClearToLineEnd();
        Pause(40);
    }
    MoveCursor(1, 1);
}

void WipeColumnsInward() {
    ResetColours();
    for (int i = 1; i <= 40; ++i) {
        // Row 25, the status line, is left as it is. Columns i and 81 - i end side by side at 40
        // and 41.
        for (int r = 1; r <= 24; ++r) {
            MoveCursor(i, r);
            WriteChar(' ');
            MoveCursor(81 - i, r);
            WriteChar(' ');
        }
        Pause(15);
    }
    MoveCursor(1, 1);
}

}  // namespace zor
