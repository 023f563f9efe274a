// Expected pictures of fixed screens: texts at positions with their colours,
// and areas that must otherwise be blank, compared cell by cell with the
// console's screen.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zor::testing {

// A text (UTF-8) expected at a screen position in fg on bg.
struct Segment {
    int column;
    int row;
    int fg;
    int bg;
    std::string text;
};
using Segments = std::vector<Segment>;

// Rows of text starting at one column, all in one colour pair.
Segments Rows(int column, int fg, int bg, std::initializer_list<std::pair<int, std::string_view>> rows);
// The four sides of a single-line frame.
Segments Frame(int x1, int y1, int x2, int y2, int fg, int bg);
// The row-25 prompt: the text padded with blanks to 78 characters from column 2, black on light grey.
Segments Prompt(std::string_view text);
Segments operator+(Segments a, const Segments& b);

// A screen rectangle whose cells not covered by a segment hold blanks on `bg`.
struct Area {
    int x1;
    int y1;
    int x2;
    int y2;
    int bg;
};

struct Picture {
    std::vector<Area> blankAreas;
    Segments segments;
    // Cells left out of the blank check.
    std::optional<Area> unchecked;
};

// Adds a failure for each row of the screen that differs from the picture.
// Segments are cut at the right edge of the area they start in (a text that
// wraps is followed on the next row). Where two segments overlap, the later
// one wins and must keep the characters of the earlier.
void ExpectPicture(const Picture& picture);

}  // namespace zor::testing
