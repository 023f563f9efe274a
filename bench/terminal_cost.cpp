#include "terminal_cost.h"

#include <algorithm>
#include <string>

#include "runtime/cp437.h"
#include "screen/colours.h"

namespace zor::bench {
namespace {

constexpr int kColumns = kScreenColumns;
constexpr int kRows = kScreenRows;

int Digits(int n) {
    return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

// A control sequence ESC [ n X with its parameter left out when it is 1.
int Sequence(int n) {
    return 3 + (n == 1 ? 0 : Digits(n));
}

long GlyphBytes(std::uint8_t ch) {
    const char32_t u = Cp437ToUnicode(ch);
    return u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
}

const Cell& At(const ScreenCells& cells, int column, int row) {
    return cells[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
}

// The smallest SGR sequence from one attribute to another: the parts that
// change (foreground 3x/9x, background 4x, blink 5 or 25), or a reset (an
// empty first parameter) followed by the parts that differ from grey on black.
long ColourBytes(std::uint8_t from, std::uint8_t to) {
    if (from == to) return 0;
    auto parts = [](std::uint8_t a, std::uint8_t b, bool reset) {
        int length = 0, count = 0;
        if (ForegroundOf(a) != ForegroundOf(b)) length += 2, ++count;
        if (BackgroundOf(a) != BackgroundOf(b)) length += 2, ++count;
        if (BlinksIn(a) != BlinksIn(b)) length += BlinksIn(b) ? 1 : 2, ++count;
        if (reset) return count == 0 ? 3 : 3 + length + count;
        return 3 + length + count - 1;
    };
    return std::min(parts(from, to, false), parts(MakeAttribute(LightGrey, Black), to, true));
}

// The terminal's cursor: after a write in the last column it waits there to
// wrap with the next glyph.
struct Cursor {
    int column = 1, row = 1;
    bool pendingWrap = false;
};

long MoveBytes(const Cursor& from, int column, int row) {
    if (from.pendingWrap && column == 1 && row == from.row + 1) return 0;  // the next glyph wraps there
    if (!from.pendingWrap && from.column == column && from.row == row) return 0;
    const int c0 = from.column, r0 = from.row;
    // Absolute: ESC [ r ; c H, parameters of 1 left out.
    long best = (row == 1 && column == 1) ? 3
                : column == 1             ? 3 + Digits(row)
                                          : 4 + Digits(row) + Digits(column);
    if (row == r0) {
        if (column == 1) best = std::min<long>(best, 1);                      // CR
        best = std::min<long>(best, Sequence(column));                        // HPA
        if (column > c0) best = std::min<long>(best, Sequence(column - c0));  // CUF
        if (column < c0) {
            best = std::min<long>(best, Sequence(c0 - column));  // CUB
            best = std::min<long>(best, c0 - column);            // backspaces
        }
    }
    if (column == c0 && row != r0) {
        best = std::min<long>(best, Sequence(row));                 // VPA
        best = std::min<long>(best, Sequence(std::abs(row - r0)));  // CUU, CUD
    }
    if (column == 1 && row == r0 + 1) best = std::min<long>(best, 2);  // CR LF
    return best;
}

void Advance(Cursor& cursor) {
    if (cursor.pendingWrap) {
        cursor.pendingWrap = false;
        cursor.column = 1;
        ++cursor.row;
    }
    if (cursor.column < kColumns) {
        ++cursor.column;
    } else {
        cursor.pendingWrap = true;
    }
}

long FinishAt(Cursor& cursor, const Frame& next) {
    const long bytes = MoveBytes(cursor, next.cursorColumn, next.cursorRow);
    cursor = Cursor{next.cursorColumn, next.cursorRow, false};
    return bytes;
}

}  // namespace

bool Changes(const TerminalState& state, const Frame& next) {
    return state.shown.cells != next.cells || state.shown.cursorColumn != next.cursorColumn ||
           state.shown.cursorRow != next.cursorRow;
}

long LowerBoundBytes(TerminalState& state, const Frame& next) {
    Cursor cursor{state.shown.cursorColumn, state.shown.cursorRow, false};
    std::uint8_t attr = state.attr;
    long bytes = 0;
    for (int row = 1; row <= kRows; ++row) {
        int last = 0;  // the last changed column written on this row
        for (int column = 1; column <= kColumns; ++column) {
            const Cell& cell = At(next.cells, column, row);
            if (cell == At(state.shown.cells, column, row)) continue;
            // Either move over the unchanged cells since the last write, or
            // write them again; both leave the same cursor and colours.
            long viaMove = MoveBytes(cursor, column, row) + ColourBytes(attr, cell.attr);
            if (last > 0) {
                long rewrite = 0;
                std::uint8_t a = attr;
                for (int c = last + 1; c < column; ++c) {
                    const Cell& gap = At(next.cells, c, row);
                    rewrite += ColourBytes(a, gap.attr) + GlyphBytes(gap.ch);
                    a = gap.attr;
                }
                rewrite += ColourBytes(a, cell.attr);
                viaMove = std::min(viaMove, rewrite);
            }
            bytes += viaMove + GlyphBytes(cell.ch);
            cursor = Cursor{column, row, false};
            Advance(cursor);
            attr = cell.attr;
            last = column;
        }
    }
    bytes += FinishAt(cursor, next);
    state.shown = next;
    state.attr = attr;
    return bytes;
}

long FullRedrawBytes(TerminalState& state, const Frame& next) {
    Cursor cursor{state.shown.cursorColumn, state.shown.cursorRow, false};
    long bytes = MoveBytes(cursor, 1, 1);
    std::uint8_t attr = state.attr;
    for (const Cell& cell : next.cells) {
        bytes += ColourBytes(attr, cell.attr) + GlyphBytes(cell.ch);
        attr = cell.attr;
    }
    cursor = Cursor{kColumns, kRows, true};
    bytes += FinishAt(cursor, next);
    state.shown = next;
    state.attr = attr;
    return bytes;
}

}  // namespace zor::bench
