#include "screen_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include <sstream>
#include <string>
#include <vector>

#include "runtime/cp437.h"
#include "support/cases.h"

namespace zor {
namespace {

using testing::ForEachCase;

ScreenCells Blank() {
    ScreenCells cells{};
    cells.fill(Cell{' ', 0x07});
    return cells;
}

Cell& At(ScreenCells& cells, int column, int row) {
    return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

// Which points of an area a set of rectangles covers, sampled every half
// pixel at the middle of each half-pixel square.
class Coverage {
public:
    Coverage(double width, double height)
        : columns_(static_cast<int>(width * 2)), rows_(static_cast<int>(height * 2)),
          set_(static_cast<std::size_t>(columns_ * rows_), false) {}
    void Add(const ShapeRect& r) {
        const int x1 = std::max(0, static_cast<int>(r.x * 2));
        const int x2 = std::min(columns_, static_cast<int>((r.x + r.width) * 2) + 1);
        const int y1 = std::max(0, static_cast<int>(r.y * 2));
        const int y2 = std::min(rows_, static_cast<int>((r.y + r.height) * 2) + 1);

        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) {
                const double px = (x + 0.5) / 2;
                const double py = (y + 0.5) / 2;
                if (px > r.x && px < r.x + r.width && py > r.y && py < r.y + r.height) set_[Index(x, y)] = true;
            }
    }
    // The runs of covered points along one edge of the area, as the first
    // and one past the last point index along it.
    std::vector<std::pair<int, int>> RunsOnEdge(char side) const {
        std::vector<std::pair<int, int>> runs;
        const bool vertical = side == 'L' || side == 'R';
        const int n = vertical ? rows_ : columns_;
        for (int i = 0; i < n; ++i) {
            const int x = side == 'L' ? 0 : side == 'R' ? columns_ - 1 : i;
            const int y = side == 'U' ? 0 : side == 'D' ? rows_ - 1 : i;
            if (!set_[Index(x, y)]) continue;
            if (runs.empty() || runs.back().second != i) runs.push_back({i, i});
            runs.back().second = i + 1;
        }
        return runs;
    }
    // True when every point of the box of point indices is covered.
    bool Covers(std::pair<int, int> xs, std::pair<int, int> ys) const {
        for (int y = ys.first; y < ys.second; ++y)
            for (int x = xs.first; x < xs.second; ++x)
                if (!set_[Index(x, y)]) return false;
        return true;
    }
    // Pieces of covered points that touch one another at a side.
    int Pieces() const {
        std::vector<bool> seen(set_.size(), false);
        int pieces = 0;
        for (int start = 0; start < columns_ * rows_; ++start) {
            if (!set_[static_cast<std::size_t>(start)] || seen[static_cast<std::size_t>(start)]) continue;
            ++pieces;
            std::vector<int> todo{start};
            seen[static_cast<std::size_t>(start)] = true;
            while (!todo.empty()) {
                const int p = todo.back();
                todo.pop_back();
                const int x = p % columns_, y = p / columns_;
                const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
                for (const auto& [nx, ny] : next) {
                    if (nx < 0 || ny < 0 || nx >= columns_ || ny >= rows_) continue;
                    const std::size_t i = Index(nx, ny);
                    if (set_[i] && !seen[i]) {
                        seen[i] = true;
                        todo.push_back(static_cast<int>(i));
                    }
                }
            }
        }
        return pieces;
    }

private:
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y * columns_ + x); }
    int columns_, rows_;
    std::vector<bool> set_;
};

// The rectangles an SVG picture draws in one colour class.
std::vector<ShapeRect> RectsOfClass(const std::string& svg, int colour) {
    const std::regex rect("<rect x=\"([0-9.]+)\" y=\"([0-9.]+)\" width=\"([0-9.]+)\" height=\"([0-9.]+)\" class=\"c" +
                          std::to_string(colour) + "\"/>");
    std::vector<ShapeRect> rects;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator(); ++it)
        rects.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    return rects;
}

TEST(ScreenPicture, SvgDrawsColoursGlyphsShapesAndBlinking) {
    ScreenCells cells = Blank();
    At(cells, 1, 1) = Cell{'A', 0x1E};     // yellow on blue
    At(cells, 2, 1) = Cell{'&', 0x1E};     // same colours: one text with A
    At(cells, 3, 1) = Cell{'<', 0x1C};     // another colour: a text of its own
    At(cells, 1, 2) = Cell{0xC4, 0x0F};    // ─ across its whole cell
    At(cells, 5, 3) = Cell{0xDB, 0x0C};    // two full blocks in light red
    At(cells, 6, 3) = Cell{0xDB, 0x0C};
    At(cells, 10, 4) = Cell{'S', 0xCF};    // blinking white on red
    At(cells, 80, 25) = Cell{0xDF, 0x02};  // upper half block, green
    At(cells, 1, 6) = Cell{0xB1, 0x09};    // ▒, light blue
    At(cells, 2, 6) = Cell{0xB1, 0x89};    // the same, blinking
    const std::string svg = ScreenToSvg(cells, "ZOR HELP: a <test>");

    const char* expected[] = {
        "width=\"720\" height=\"450\"",
        "<title>ZOR HELP: a &lt;test&gt;</title>",
        "<rect x=\"0\" y=\"0\" width=\"27\" height=\"18\" class=\"c1\"/>",  // blue run of three cells
        "<text x=\"0 9\" y=\"14\" class=\"c14\">A&amp;</text>",
        "<text x=\"18\" y=\"14\" class=\"c12\">&lt;</text>",
        "<rect x=\"0\" y=\"26\" width=\"9\" height=\"1\" class=\"c15\"/>",   // ─
        "<rect x=\"36\" y=\"36\" width=\"18\" height=\"18\" class=\"c12\"/>",  // one rectangle for both blocks
        "<rect x=\"81\" y=\"54\" width=\"9\" height=\"18\" class=\"c4\"/>",
        "<text x=\"81\" y=\"68\" class=\"c15 b\">S</text>",
        "<rect x=\"711\" y=\"432\" width=\"9\" height=\"9\" class=\"c2\"/>",
        "<pattern id=\"s2c9\" width=\"2\" height=\"2\" patternUnits=\"userSpaceOnUse\">",
        "<rect x=\"0\" y=\"90\" width=\"9\" height=\"18\" fill=\"url(#s2c9)\"/>",
        "<rect x=\"9\" y=\"90\" width=\"9\" height=\"18\" fill=\"url(#s2c9)\" class=\"b\"/>",
        "@keyframes blink",
    };
    ForEachCase(expected, [&](const char* part) {
        EXPECT_NE(svg.find(part), std::string::npos) << part << "\n" << svg;
    });
    EXPECT_EQ(svg.find("class=\"c7\""), std::string::npos) << "blanks draw nothing";
    ForEachCase({"\u2500", "\u2588", "\u2580", "\u2592"}, [&](const char* glyph) {
        EXPECT_EQ(svg.find(glyph), std::string::npos) << glyph << " is drawn as a shape, not as text";
    });
}

TEST(ScreenPicture, BoxGlyphsReachTheEdgesOfTheirLinesAndJoinAtTheCentre) {
    // The lines of each glyph, up, right, down, left (0 none, 1 single,
    // 2 double), and how many separate pieces its lines make: a double line
    // is two, joined where a line across meets both of them.
    struct Case {
        const char* glyph;
        const char* arms;
        int pieces;
    };
    const Case cases[] = {
        {"│", "1010", 1}, {"┤", "1011", 1}, {"╡", "1012", 1}, {"╢", "2021", 2}, {"╖", "0021", 1},
        {"╕", "0012", 1}, {"╣", "2022", 3}, {"║", "2020", 2}, {"╗", "0022", 2}, {"╝", "2002", 2},
        {"╜", "2001", 1}, {"╛", "1002", 1}, {"┐", "0011", 1}, {"└", "1100", 1}, {"┴", "1101", 1},
        {"┬", "0111", 1}, {"├", "1110", 1}, {"─", "0101", 1}, {"┼", "1111", 1}, {"╞", "1210", 1},
        {"╟", "2120", 2}, {"╚", "2200", 2}, {"╔", "0220", 2}, {"╩", "2202", 3}, {"╦", "0222", 3},
        {"╠", "2220", 3}, {"═", "0202", 2}, {"╬", "2222", 4}, {"╧", "1202", 2}, {"╨", "2101", 1},
        {"╤", "0212", 2}, {"╥", "0121", 1}, {"╙", "2100", 1}, {"╘", "1200", 1}, {"╒", "0210", 1},
        {"╓", "0120", 1}, {"╫", "2121", 1}, {"╪", "1212", 1}, {"┘", "1001", 1}, {"┌", "0110", 1},
    };
    ForEachCase(cases, &Case::glyph, [&](const Case& c) {
        const std::string code = Utf8ToCp437(c.glyph);
        ASSERT_EQ(code.size(), 1u);
        const GlyphShape shape = ShapeOf(static_cast<std::uint8_t>(code[0]));
        EXPECT_EQ(shape.shade, 0);
        Coverage coverage(kPictureCellWidth, kPictureCellHeight);
        for (const ShapeRect& r : shape.rects) coverage.Add(r);
        const char sides[] = {'U', 'R', 'D', 'L'};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(coverage.RunsOnEdge(sides[i]).size(), static_cast<std::size_t>(c.arms[i] - '0'))
                << "lines on side " << sides[i];
        EXPECT_EQ(coverage.Pieces(), c.pieces);
        // Single lines at right angles cover the whole square where they
        // cross: a corner has no notch.
        const std::string arms = c.arms;
        const char vertical = arms[0] == '1' ? 'U' : arms[2] == '1' ? 'D' : 0;
        const char horizontal = arms[1] == '1' ? 'R' : arms[3] == '1' ? 'L' : 0;
        if (vertical != 0 && horizontal != 0 && arms.find('2') == std::string::npos) {
            EXPECT_TRUE(coverage.Covers(coverage.RunsOnEdge(vertical).at(0), coverage.RunsOnEdge(horizontal).at(0)))
                << "the crossing of the lines is filled";
        }


    });
}

TEST(ScreenPicture, BlocksFillTheirPartOfTheCellAndTextGlyphsHaveNoShape) {
    struct Case {
        std::uint8_t ch;
        int shade;
        ShapeRect fills;  // what the glyph covers
    };
    const Case cases[] = {
        {219, 0, {0, 0, 9, 18}}, {220, 0, {0, 9, 9, 9}}, {221, 0, {0, 0, 5, 18}}, {222, 0, {4, 0, 5, 18}},
        {223, 0, {0, 0, 9, 9}},  {176, 1, {0, 0, 9, 18}}, {177, 2, {0, 0, 9, 18}}, {178, 3, {0, 0, 9, 18}},
    };
    ForEachCase(cases, [](const Case& c) { return static_cast<int>(c.ch); }, [&](const Case& c) {
        const GlyphShape shape = ShapeOf(c.ch);
        EXPECT_EQ(shape.shade, c.shade);
        EXPECT_EQ(shape.rects, std::vector<ShapeRect>{c.fills});
    });
    const int texts[] = {'A', ' ', 0xFE, 0x87, 0x18, 0x10};
    ForEachCase(texts, [&](int ch) { EXPECT_FALSE(ShapeOf(static_cast<std::uint8_t>(ch)).IsShape()); });
}

TEST(ScreenPicture, FramesAndShadowsJoinAcrossTheirCells) {
    // A single frame, a double frame and a shadow of full blocks: each draws
    // one piece in its colour, with no gap between neighbouring cells.
    ScreenCells cells = Blank();
    const char* single[] = {"┌──┬┐", "│  ││", "├──┼┤", "└──┴┘"};
    const char* twofold[] = {"╔═╦╗", "╠═╬╣", "╚═╩╝"};
    for (int r = 0; r < 4; ++r) {
        const std::string row = Utf8ToCp437(single[r]);
        for (std::size_t i = 0; i < row.size(); ++i)
            At(cells, 2 + static_cast<int>(i), 2 + r) = Cell{static_cast<std::uint8_t>(row[i]), 0x0F};
    }
    for (int r = 0; r < 3; ++r) {
        const std::string row = Utf8ToCp437(twofold[r]);
        for (std::size_t i = 0; i < row.size(); ++i)
            At(cells, 10 + static_cast<int>(i), 2 + r) = Cell{static_cast<std::uint8_t>(row[i]), 0x0E};
    }
    for (int r = 8; r <= 10; ++r)
        for (int c = 3; c <= 12; ++c) At(cells, c, r) = Cell{0xDB, 0x0C};
    const std::string svg = ScreenToSvg(cells, "frames");
    struct Case {
        int colour;
        int pieces;  // a double frame: its outer line and one inner square per room
    };
    ForEachCase({Case{15, 1}, Case{14, 1 + 4}, Case{12, 1}}, &Case::colour, [&](const Case& c) {
        Coverage coverage(16 * kPictureCellWidth, 12 * kPictureCellHeight);
        const std::vector<ShapeRect> rects = RectsOfClass(svg, c.colour);
        ASSERT_FALSE(rects.empty());
        for (const ShapeRect& r : rects) coverage.Add(r);
        EXPECT_EQ(coverage.Pieces(), c.pieces);
    });
}

TEST(ScreenPicture, TextIsUtf8WithoutTrailingBlanks) {
    ScreenCells cells = Blank();
    At(cells, 1, 1) = Cell{0xDA, 0x07};  // ┌
    At(cells, 2, 1) = Cell{0x87, 0x07};  // ç
    At(cells, 4, 1) = Cell{'x', 0x70};
    At(cells, 80, 25) = Cell{'z', 0x07};
    const std::string text = ScreenToText(cells);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "\u250C\u00E7 x");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[24], std::string(79, ' ') + "z");
}

}  // namespace
}  // namespace zor
