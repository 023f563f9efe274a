/*
 * Builds expected screens from short descriptions and reports where the console differs. Rows,
 * Frame and Prompt make segment lists that operator+ joins into one picture. ExpectPicture lays
 * the picture on a grid of wanted cells in a fixed order: blank areas, then the unchecked
 * rectangle, then the texts. Each layer overwrites the one before, so a text inside the unchecked
 * rectangle is still compared.
 */
#include "reference/screen_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <sstream>

#include "screen/console.h"
#include "runtime/cp437.h"

namespace zor::testing {
namespace {

// The defaults describe a cell that no area or segment covers: it is not compared and shows as '?'
// in a report.
struct Want {
    bool exact = false;  // character and attribute; otherwise a blank on `bg`
    bool checked = false;
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0;
    int bg = 0;
};

bool Inside(const Area& a, int c, int r) { return c >= a.x1 && c <= a.x2 && r >= a.y1 && r <= a.y2; }

std::string Show(std::uint8_t ch) { return Cp437ToUtf8(std::string(1, static_cast<char>(ch))); }

}  // namespace

Segments Rows(int column, int fg, int bg, std::initializer_list<std::pair<int, std::string_view>> rows) {
    Segments out;
    for (const auto& [row, text] : rows) out.push_back({column, row, fg, bg, std::string(text)});
    return out;
}

Segments Frame(int x1, int y1, int x2, int y2, int fg, int bg) {
    std::string line;
    // The corners take x1 and x2, so x1 = 1 and x2 = 4 give two dashes.
    for (int c = x1 + 1; c < x2; ++c) line += "─";
    Segments out{{x1, y1, fg, bg, "┌" + line + "┐"}, {x1, y2, fg, bg, "└" + line + "┘"}};
    for (int r = y1 + 1; r < y2; ++r) {
        out.push_back({x1, r, fg, bg, "│"});
        out.push_back({x2, r, fg, bg, "│"});
    }
    return out;
}

Segments Prompt(std::string_view text) {
    std::string line(text);
    // Also cuts a longer text, so the prompt ends at column 79.
    line.resize(78, ' ');
    return {{2, 25, 0, 15, line}};
}

Segments operator+(Segments a, const Segments& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void ExpectPicture(const Picture& picture) {
    // One extra row and column let the console's 1-based coordinates index the grid directly.
    std::array<std::array<Want, 81>, 26> want{};
    for (const Area& a : picture.blankAreas)
        for (int r = a.y1; r <= a.y2; ++r)
            for (int c = a.x1; c <= a.x2; ++c) want[r][c] = Want{false, true, ' ', 0, a.bg};
    if (picture.unchecked)
        for (int r = picture.unchecked->y1; r <= picture.unchecked->y2; ++r)
            for (int c = picture.unchecked->x1; c <= picture.unchecked->x2; ++c) want[r][c].checked = false;

    for (const Segment& s : picture.segments) {
        // A segment starting outside every area may run to column 80; where areas overlap, the
        // last one listed sets the limit.
        int right = 80;
        for (const Area& a : picture.blankAreas)
            if (Inside(a, s.column, s.row)) right = a.x2;
        // After conversion one byte is one column: "┌─┐" is nine bytes in UTF-8 but three here.
        const std::string text = Utf8ToCp437(s.text);
        for (std::size_t i = 0; i < text.size() && s.column + static_cast<int>(i) <= right; ++i) {
            Want& w = want[s.row][s.column + static_cast<int>(i)];
            const auto ch = static_cast<std::uint8_t>(text[i]);
            // Only characters must agree, so a later segment may recolour an earlier one.
            if (w.exact) {
                EXPECT_EQ(Show(w.ch), Show(ch)) << "overlapping texts disagree at column "
                                                << s.column + static_cast<int>(i) << ", row " << s.row;
            }
            w = Want{true, true, ch, MakeAttribute(s.fg, s.bg), s.bg};
        }
    }

    // Each differing row is reported once: the first differing cell, and the
    // row as wanted ('.' for a blank on the area's background) and as shown.
    for (int r = 1; r <= 25; ++r) {
        std::string wanted;
        int first = 0;
        std::ostringstream cellFault;
        for (int c = 1; c <= 80; ++c) {
            const Want& w = want[r][c];
            const Cell cell = CellAt(c, r);
            // Added before the skip below, so the reported row is complete even after its first
            // fault.
            wanted += !w.checked ? "?" : w.exact ? Show(w.ch) : ".";
            if (!w.checked || first != 0) continue;
            // A blank's foreground is ignored, since a space shows only its background.
            const bool bad = w.exact ? (cell.ch != w.ch || cell.attr != w.attr)
                                     : (cell.ch != ' ' || cell.Background() != w.bg);
            if (!bad) continue;
            first = c;
            cellFault << "column " << c << ": got '" << Show(cell.ch) << "' attribute " << int(cell.attr);
            if (w.exact)
                cellFault << ", want '" << Show(w.ch) << "' attribute " << int(w.attr);
            else
                cellFault << ", want a blank on background " << w.bg;
        }
        if (first != 0)
            ADD_FAILURE() << "row " << r << " differs at " << cellFault.str() << "\n  want: " << wanted
                          << "\n  got:  " << Cp437ToUtf8(RowText(r));
    }
}

}  // namespace zor::testing
