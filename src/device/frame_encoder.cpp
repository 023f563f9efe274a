#include "device/frame_encoder.h"

#include <algorithm>
#include <cstdlib>

#include "device/mouse_report.h"

namespace zor {
namespace {

// An empty `best` means nothing has been found yet, so the first valid candidate fills it; on a
// tie the earlier one stays. Callers pass `valid` as false for a capability the terminal lacks,
// since its empty string would otherwise win as the shortest.
void KeepShorter(std::string& best, std::string candidate, bool valid = true) {
    if (!valid) return;
    if (best.empty() || candidate.size() < best.size()) best = std::move(candidate);
}

std::string Repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Row and column count from 0 here, unlike the 1-based coordinates of Device: row 1, column 2 is
// cells[82].
const Cell& CellOf(const ScreenCells& cells, int row, int column) {
    return cells[static_cast<std::size_t>(row * kScreenColumns + column)];
}

}  // namespace

void FrameEncoder::Configure(TerminalCapabilities caps, const std::array<EncodedGlyph, 256>& glyphs,
                             const std::array<TerminalStyle, 256>& styles) {
    caps_ = std::move(caps);
    glyphs_ = glyphs;
    styles_ = styles;
    alternateUsed_ = false;
    // One glyph from the alternate set is enough. While there is none, PenChange, HandBack and
    // Notice never need to send rmacs.
    for (const EncodedGlyph& g : glyphs_) alternateUsed_ = alternateUsed_ || g.alternate;
    valid_ = false;
}

void FrameEncoder::SetPlace(int top, int left, int rows, int columns) {
    top_ = top;
    left_ = left;
    rows_ = rows;
    columns_ = columns;
    valid_ = false;
}

// The shortest way to put the cursor on (row, column), from where it is.
std::string FrameEncoder::Move(int row, int column) const {
    // The absolute move is the baseline, as it works from an unknown position; relative moves
    // compete only once the cursor is known. With ANSI strings, going one column right to row 4,
    // column 10 costs 7 bytes as ESC[5;11H but 3 as ESC[C.
    std::string best = FormatCapability(caps_.cup, row, column);
    KeepShorter(best, caps_.home, row == 0 && column == 0 && !caps_.home.empty());
    if (!cursor_.known) return best;
    const int r0 = cursor_.row, c0 = cursor_.column;
    if (r0 == row && c0 == column) return {};
    if (row == r0) {
        KeepShorter(best, caps_.cr, column == 0 && !caps_.cr.empty());
        KeepShorter(best, FormatCapability(caps_.hpa, column), !caps_.hpa.empty());
        if (column > c0) {
            KeepShorter(best, caps_.cuf1, column == c0 + 1 && !caps_.cuf1.empty());
            KeepShorter(best, FormatCapability(caps_.cuf, column - c0), !caps_.cuf.empty());
        } else {
            // Repeating the single step is tried for up to 4 columns. Where cub1 is a one-byte
            // backspace, 3 columns back cost 3 bytes.
            KeepShorter(best, Repeated(caps_.cub1, c0 - column), c0 - column <= 4 && !caps_.cub1.empty());
            KeepShorter(best, FormatCapability(caps_.cub, c0 - column), !caps_.cub.empty());
        }
        return best;
    }
    // Another row: vertical moves keep the column; a carriage return first
    // brings it to the left edge.
    auto vertical = [&]() {
        // The result stays empty when the terminal offers no usable vertical move. Both callers
        // check for that, or the empty string would replace the absolute move and the cursor would
        // stay on its old row.
        std::string v = FormatCapability(caps_.vpa, row);
        if (row > r0) KeepShorter(v, FormatCapability(caps_.cud, row - r0), !caps_.cud.empty());
        if (row < r0) {
            KeepShorter(v, caps_.cuu1, row == r0 - 1 && !caps_.cuu1.empty());
            KeepShorter(v, FormatCapability(caps_.cuu, r0 - row), !caps_.cuu.empty());
        }
        return v;
    };
    if (column == c0) {
        const std::string v = vertical();
        KeepShorter(best, v, !v.empty());
    } else if (column == 0 && !caps_.cr.empty()) {
        const std::string v = vertical();
        KeepShorter(best, caps_.cr + v, !v.empty());
    }
    return best;
}

// The control strings that make the pen write `attr` (and the alternate
// character set or not); `pen` becomes that pen.
std::string FrameEncoder::PenChange(Pen& pen, std::uint8_t attr, bool alternate) const {
    // Works on the pen it is given rather than on pen_, so Encode can price a change on a copy
    // before committing to it.
    const TerminalStyle& want = styles_[attr];
    std::string out;
    if (pen.known && pen.style == want && pen.alternate == (alternate ? 1 : 0)) return out;
    const TerminalStyle& have = pen.style;
    // Video attributes and colours can only be taken away all at once.
    if (!pen.known || (have.bold && !want.bold) || (have.blink && !want.blink) ||
        (have.reverse && !want.reverse) || (have.fg >= 0 && want.fg < 0) || (have.bg >= 0 && want.bg < 0)) {
        // The reset drops the colours too, so they are sent again below: going from bold 7 on 1 to
        // plain 7 on 1 gives sgr0, setaf 7, setab 1. It may or may not leave the alternate
        // character set, hence -1, which makes the end of this method send smacs or rmacs
        // explicitly.
        out += caps_.sgr0;
        pen.known = true;
        pen.style = TerminalStyle{};
        pen.alternate = alternateUsed_ ? -1 : 0;
    }
    TerminalStyle& s = pen.style;
    if (want.bold && !s.bold) out += caps_.bold;
    if (want.blink && !s.blink) out += caps_.blink;
    if (want.reverse && !s.reverse) out += caps_.rev;
    if (want.fg >= 0 && s.fg != want.fg) out += FormatCapability(caps_.setaf, want.fg);
    if (want.bg >= 0 && s.bg != want.bg) out += FormatCapability(caps_.setab, want.bg);
    s = want;
    if (alternate && pen.alternate != 1) {
        out += caps_.smacs;
        pen.alternate = 1;
    } else if (!alternate && pen.alternate != 0) {
        out += caps_.rmacs;
        pen.alternate = 0;
    }
    return out;
}

void FrameEncoder::ClearAll(std::string& out) {
    // Forgetting the pen forces a full reset. The pen is set before the clear because terminals
    // with back colour erase fill the cleared cells with the current background. Blanks of
    // attribute 0x07 then count as shown and need no writing.
    pen_.known = false;
    out += PenChange(pen_, 0x07, false);
    out += caps_.clear;
    shown_.fill(Cell{' ', 0x07});
    cursor_ = Cursor{true, 0, 0};
    valid_ = true;
}

// Writes one cell at the cursor, which stands on it.
void FrameEncoder::Write(int screenRow, int screenColumn, const Cell& cell, std::string& out) {
    const EncodedGlyph& g = glyphs_[cell.ch];
    out += PenChange(pen_, cell.attr, g.alternate);
    out += g.bytes;
    shown_[static_cast<std::size_t>(screenRow * kScreenColumns + screenColumn)] = cell;
    ++cursor_.column;
    // After the last column the cursor waits to wrap, or has wrapped: where
    // it stands is the terminal's business.
    if (cursor_.column >= columns_) cursor_.known = false;
}

// A row that is the shown row moved left by a column or two (the screen
// saver's banner): delete-character at its start shifts it on the terminal,
// and only the cells that moved in are left to write. Needs the screen to
// reach the terminal's right edge, so that nothing else moves.
bool FrameEncoder::ShiftRowLeft(int screenRow, const ScreenCells& cells, std::string& out) {
    // The cells freed at the right end must take the pen's background, which is what back colour
    // erase promises.
    if (caps_.dch.empty() || !caps_.backColourErase || left_ + kScreenColumns != columns_) return false;
    // Counts the cells still to be written if the row were first moved left by `shift`; 0 prices
    // the plain rewrite. Cells that move in are taken as blanks in the last cell's attribute.
    // Glyph bytes are added to `glyphBytes`, so it must start at 0.
    auto changed = [&](int shift, int& glyphBytes) {
        int count = 0;
        for (int c = 0; c < kScreenColumns; ++c) {
            const Cell& want = CellOf(cells, screenRow, c);
            const Cell have = c + shift < kScreenColumns
                                  ? CellOf(shown_, screenRow, c + shift)
                                  : Cell{' ', CellOf(cells, screenRow, kScreenColumns - 1).attr};
            if (want == have) continue;
            ++count;
            glyphBytes += static_cast<int>(glyphs_[want.ch].bytes.size());
        }
        return count;
    };
    int directBytes = 0;
    const int direct = changed(0, directBytes);
    for (int shift = 1; shift <= 2; ++shift) {
        int shiftedBytes = 0;
        const int shifted = changed(shift, shiftedBytes);
        // Each change costs about a move besides its glyph; the shift costs a
        // move and the deletion.
        constexpr int kPerChange = 4, kShiftCost = 12;
        // With 40 one-byte cells changed directly and 1 left after a shift, 1 + 4 + 12 = 17 beats
        // 40 + 160 = 200. The first shift that pays is taken, so 2 is tried only when 1 does not
        // pay.
        if (shiftedBytes + kPerChange * shifted + kShiftCost >= directBytes + kPerChange * direct) continue;
        const std::uint8_t tailAttr = CellOf(cells, screenRow, kScreenColumns - 1).attr;
        out += Move(top_ + screenRow, left_);
        cursor_ = Cursor{true, top_ + screenRow, left_};
        // Must come before the deletion, which colours the freed cells with the pen in force.
        out += PenChange(pen_, tailAttr, false);
        out += shift == 1 && !caps_.dch1.empty() ? caps_.dch1 : FormatCapability(caps_.dch, shift);
        // Repeats the shift in shown_. Going left to right is needed, as each cell is read from
        // its right before that one is overwritten.
        for (int c = 0; c < kScreenColumns; ++c) {
            Cell& cell = shown_[static_cast<std::size_t>(screenRow * kScreenColumns + c)];
            cell = c + shift < kScreenColumns ? CellOf(shown_, screenRow, c + shift) : Cell{' ', tailAttr};
        }
        return true;
    }
    return false;
}

void FrameEncoder::Encode(const ScreenCells& cells, int cursorColumn, int cursorRow, std::string& out) {
    if (!valid_) ClearAll(out);
    const bool lastCellScrolls = caps_.autoMargin && !caps_.eatNewlineGlitch;
    for (int r = 0; r < kScreenRows; ++r) {
        const int row = top_ + r;
        bool rowChanged = false;
        for (int c = 0; c < kScreenColumns && !rowChanged; ++c)
            rowChanged = CellOf(cells, r, c) != CellOf(shown_, r, c);
        if (!rowChanged) continue;
        // The result can be ignored: a shift has already updated shown_, so the loop below writes
        // just what still differs in either case.
        ShiftRowLeft(r, cells, out);
        for (int c = 0; c < kScreenColumns; ++c) {
            const Cell& want = CellOf(cells, r, c);
            if (want == CellOf(shown_, r, c)) continue;
            const int column = left_ + c;
            // On a terminal that wraps at once, the bottom-right cell would scroll the screen.
            if (lastCellScrolls && row == rows_ - 1 && column == columns_ - 1) continue;
            if (!(cursor_.known && cursor_.row == row && cursor_.column == column)) {
                std::string move = Move(row, column);
                // Writing the unchanged cells between here and there again
                // may be shorter than moving over them.
                if (cursor_.known && cursor_.row == row && cursor_.column < column) {
                    // Two trial pens: `direct` prices moving and then writing the cell, `pen`
                    // follows the rewritten gap. pen_ itself changes only if the rewrite wins.
                    Pen pen = pen_;
                    Pen direct = pen_;
                    const std::string nextDirect = PenChange(direct, want.attr, glyphs_[want.ch].alternate);
                    // The rewrite must cost less than this in total, including the pen change for
                    // the target cell. With a 4-byte move, a gap of three one-byte glyphs and no
                    // pen change, 3 < 4 and the gap is rewritten.
                    const std::size_t budget = move.size() + nextDirect.size();
                    std::string rewrite;
                    int g = cursor_.column - left_;
                    for (; g < c && rewrite.size() < budget; ++g) {
                        const Cell& gap = CellOf(cells, r, g);
                        rewrite += PenChange(pen, gap.attr, glyphs_[gap.ch].alternate);
                        rewrite += glyphs_[gap.ch].bytes;
                    }
                    Pen after = pen;
                    const std::string next = PenChange(after, want.attr, glyphs_[want.ch].alternate);
                    if (g == c && rewrite.size() + next.size() < budget) {
                        out += rewrite;
                        pen_ = pen;
                        cursor_.column = column;
                        move.clear();
                    }
                }
                out += move;
                cursor_ = Cursor{true, row, column};
            }
            Write(r, c, want, out);
        }
    }
    // Positions off the screen are held at its edge: with top_ 2, cursorRow 30 becomes terminal
    // row 2 + 25 - 1 = 26.
    const int row = top_ + std::clamp(cursorRow, 1, kScreenRows) - 1;
    const int column = left_ + std::clamp(cursorColumn, 1, kScreenColumns) - 1;
    out += Move(row, column);
    cursor_ = Cursor{true, row, column};
}

void FrameEncoder::TakeOver(std::string& out) {
    out += TakeOverBytes();
    pen_.known = false;
    cursor_.known = false;
    valid_ = false;
}

std::string FrameEncoder::TakeOverBytes() const {
    // enacs after smcup: tmux and screen make the second character set the
    // line-drawing one only when told, or smacs shows plain letters.
    std::string out = caps_.smcup + caps_.enacs + caps_.smkx + caps_.cnorm;
    if (mouse_) out += kMouseReportsOn;
    return out;
}

std::string FrameEncoder::HandBack() const {
    std::string out;
    if (mouse_) out += kMouseReportsOff;
    if (alternateUsed_) out += caps_.rmacs;
    out += caps_.sgr0 + caps_.cnorm + caps_.rmkx;
    if (caps_.rmcup.empty()) {
        // The picture stays: the shell goes on below it, a scroll further
        // when it reaches the terminal's last row.
        const int below = top_ + kScreenRows;
        if (below >= 0 && below < rows_) {
            out += FormatCapability(caps_.cup, below, 0);
        } else {
            out += FormatCapability(caps_.cup, std::max(rows_ - 1, 0), 0) + "\r\n";
        }
    } else {
        // Where the alternate screen is declared but not kept (GNU screen
        // with altscreen off), the shell goes on from the last row, first
        // column, not inside the picture; where it is kept, leaving it puts
        // the cursor back anyway.
        out += FormatCapability(caps_.cup, std::max(rows_ - 1, 0), 0);
    }
    out += caps_.rmcup;
    return out;
}

void FrameEncoder::Notice(const std::vector<std::string>& paragraphs, std::string& out) {
    out += caps_.sgr0;
    if (alternateUsed_) out += caps_.rmacs;
    out += caps_.clear + caps_.bold;
    int y = 0;
    for (const std::string& text : paragraphs) {
        std::size_t i = 0;
        while (i < text.size() && y < rows_) {
            std::size_t take = std::min<std::size_t>(text.size() - i, static_cast<std::size_t>(std::max(columns_, 1)));
            if (i + take < text.size()) {
                // The search includes the character just past the width, so a word that ends
                // exactly at the edge stays whole. At width 8, "hello world" breaks at the space
                // at 5 and gives two rows; a word longer than the width is cut.
                const std::size_t space = text.rfind(' ', i + take);
                if (space != std::string::npos && space > i) take = space - i;
            }
            out += FormatCapability(caps_.cup, y++, 0);
            out.append(text, i, take);
            i += take;
            while (i < text.size() && text[i] == ' ') ++i;
        }
        ++y;
    }
    out += caps_.sgr0 + FormatCapability(caps_.cup, 0, 0);
    pen_ = Pen{true, TerminalStyle{}, 0};
    cursor_ = Cursor{true, 0, 0};
    // Makes the next Encode clear the notice away before it draws.
    valid_ = false;
}

}  // namespace zor
