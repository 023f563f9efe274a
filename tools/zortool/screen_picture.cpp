#include "screen_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "runtime/cp437.h"

namespace zor {
namespace {

constexpr int kFontSize = 15;
constexpr int kBaseline = 14;

constexpr std::array<std::string_view, 16> kPalette{{
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
}};

// --- Glyph shapes.

// The lines of a box-drawing glyph: for each side, up, right, down and left,
// 0 nothing, 1 a single line, 2 a double line reaching that edge.
struct Arms {
    int up, right, down, left;
};
// Code page 437's box-drawing glyphs, 179 (│) to 218 (┌), by code - 179.
constexpr std::array<Arms, 40> kBoxArms{{
    {1, 0, 1, 0},  // │
    {1, 0, 1, 1},  // ┤
    {1, 0, 1, 2},  // ╡
    {2, 0, 2, 1},  // ╢
    {0, 0, 2, 1},  // ╖
    {0, 0, 1, 2},  // ╕
    {2, 0, 2, 2},  // ╣
    {2, 0, 2, 0},  // ║
    {0, 0, 2, 2},  // ╗
    {2, 0, 0, 2},  // ╝
    {2, 0, 0, 1},  // ╜
    {1, 0, 0, 2},  // ╛
    {0, 0, 1, 1},  // ┐
    {1, 1, 0, 0},  // └
    {1, 1, 0, 1},  // ┴
    {0, 1, 1, 1},  // ┬
    {1, 1, 1, 0},  // ├
    {0, 1, 0, 1},  // ─
    {1, 1, 1, 1},  // ┼
    {1, 2, 1, 0},  // ╞
    {2, 1, 2, 0},  // ╟
    {2, 2, 0, 0},  // ╚
    {0, 2, 2, 0},  // ╔
    {2, 2, 0, 2},  // ╩
    {0, 2, 2, 2},  // ╦
    {2, 2, 2, 0},  // ╠
    {0, 2, 0, 2},  // ═
    {2, 2, 2, 2},  // ╬
    {1, 2, 0, 2},  // ╧
    {2, 1, 0, 1},  // ╨
    {0, 2, 1, 2},  // ╤
    {0, 1, 2, 1},  // ╥
    {2, 1, 0, 0},  // ╙
    {1, 2, 0, 0},  // ╘
    {0, 2, 1, 0},  // ╒
    {0, 1, 2, 0},  // ╓
    {2, 1, 2, 1},  // ╫
    {1, 2, 1, 2},  // ╪
    {1, 0, 0, 1},  // ┘
    {0, 1, 1, 0},  // ┌
}};
constexpr std::uint8_t kFirstBoxGlyph = 179;

constexpr double kWidth = kPictureCellWidth;
constexpr double kHeight = kPictureCellHeight;
// The centre lines of a cell, on the middle of a pixel so that one-pixel
// lines are sharp: the vertical one through the middle, the horizontal one
// half a pixel above it.
constexpr double kCentreX = kWidth / 2;
constexpr double kCentreY = kHeight / 2 - 0.5;
constexpr double kSingle = 1;  // thickness of a single line
constexpr double kDouble = 1;  // thickness of each line of a double one
constexpr double kGap = 2;     // a double line's lines lie this far either side of the centre

// Where a line coming from one edge ends, as a distance from the centre line
// across its way: 0 the centre, +kGap the near line of a double line across,
// -kGap its far line.
//
// A single line runs to the centre when the line goes on out of the other
// edge or meets single lines; it stops at the near line of a double line
// that runs across the cell, and at the far one of a double line that turns
// off to one side (a corner or a tee then meets both of its lines).
double SingleEnd(int opposite, int side1, int side2) {
    if (opposite != 0) return 0;
    if (side1 == 2 && side2 == 2) return kGap;
    if (side1 == 2 || side2 == 2) return -kGap;
    return 0;
}
// A double line's line on one side: to the near line of a double line
// turning to that side, to the centre for a single one or when the line goes
// on, and to the far line for the outer line of a corner turning the other
// way.
double DoubleEnd(int opposite, int side, int otherSide) {
    if (side == 2) return kGap;
    if (side == 1 || opposite != 0) return 0;
    if (otherSide == 2) return -kGap;
    return 0;
}

// The rectangle of a line from an edge to `end`: with `vertical` a vertical
// line at column `track`, else a horizontal one at row `track`; `fromStart`
// when it comes from the top or left edge.
ShapeRect Line(bool vertical, bool fromStart, double track, double end, double thickness) {
    const double length = vertical ? kHeight : kWidth;
    const double centre = vertical ? kCentreY : kCentreX;
    // The line reaches half a thickness beyond its end, so that lines meet
    // without a notch at their corner.
    const double reach = end == 0 ? kSingle / 2 : kDouble / 2;
    const double from = fromStart ? 0 : centre + end - reach;
    const double to = fromStart ? centre - end + reach : length;
    if (vertical) return {track - thickness / 2, from, thickness, to - from};
    return {from, track - thickness / 2, to - from, thickness};
}

// One arm: `style` its kind, `opposite` the arm across the centre, `before`
// and `after` the two arms at right angles, on the side of the smaller and
// the larger coordinate.
void AddArm(std::vector<ShapeRect>& rects, bool vertical, bool fromStart, int style, int opposite, int before,
            int after) {
    const double centre = vertical ? kCentreX : kCentreY;
    if (style == 1) {
        rects.push_back(Line(vertical, fromStart, centre, SingleEnd(opposite, before, after), kSingle));
    } else if (style == 2) {
        rects.push_back(Line(vertical, fromStart, centre - kGap, DoubleEnd(opposite, before, after), kDouble));
        rects.push_back(Line(vertical, fromStart, centre + kGap, DoubleEnd(opposite, after, before), kDouble));
    }
}

std::vector<ShapeRect> BoxShape(const Arms& a) {
    std::vector<ShapeRect> rects;
    AddArm(rects, true, true, a.up, a.down, a.left, a.right);
    AddArm(rects, true, false, a.down, a.up, a.left, a.right);
    AddArm(rects, false, true, a.left, a.right, a.up, a.down);
    AddArm(rects, false, false, a.right, a.left, a.up, a.down);
    return rects;
}

// --- The SVG.

bool IsBlank(const Cell& c) { return c.ch == 0 || c.ch == ' ' || c.ch == 255; }

const Cell& CellOf(const ScreenCells& cells, int column, int row) {
    return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

// A number of pixels, without a fraction when it has none.
std::string Px(double v) {
    const double rounded = std::round(v * 100) / 100;
    if (rounded == std::floor(rounded)) return std::to_string(static_cast<long>(rounded));
    std::ostringstream out;
    out << rounded;
    return out.str();
}

void AppendEscaped(std::string& out, char32_t u) {
    switch (u) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: AppendUtf8(out, u); break;
    }
}

std::string Escaped(std::string_view utf8) {
    std::string out;
    for (char c : utf8) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out.push_back(c);
    }
    return out;
}

// How a rectangle is painted: its colour class, or a shade's pattern, and
// whether it blinks.
struct Paint {
    int colour;
    int shade;  // 0: the plain colour
    bool blink;
    auto operator<=>(const Paint&) const = default;
};

std::string PatternId(int shade, int colour) { return "s" + std::to_string(shade) + "c" + std::to_string(colour); }

void Rect(std::ostream& svg, const ShapeRect& r, const Paint& p) {
    svg << "<rect x=\"" << Px(r.x) << "\" y=\"" << Px(r.y) << "\" width=\"" << Px(r.width) << "\" height=\""
        << Px(r.height) << "\"";
    if (p.shade != 0) {
        svg << " fill=\"url(#" << PatternId(p.shade, p.colour) << ")\"" << (p.blink ? " class=\"b\"" : "");
    } else {
        svg << " class=\"c" << p.colour << (p.blink ? " b" : "") << "\"";
    }
    svg << "/>\n";
}

// The dither of a shade: a 2x2 tile with one, two or three pixels set.
void ShadePattern(std::ostream& svg, int shade, int colour) {
    constexpr std::array<std::array<std::pair<int, int>, 3>, 3> kPixels{{
        {{{0, 0}, {-1, -1}, {-1, -1}}},
        {{{0, 0}, {1, 1}, {-1, -1}}},
        {{{0, 0}, {1, 1}, {1, 0}}},
    }};
    svg << "<pattern id=\"" << PatternId(shade, colour)
        << "\" width=\"2\" height=\"2\" patternUnits=\"userSpaceOnUse\">";
    for (const auto& [x, y] : kPixels[static_cast<std::size_t>(shade - 1)])
        if (x >= 0)
            svg << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"1\" height=\"1\" fill=\""
                << kPalette[static_cast<std::size_t>(colour)] << "\"/>";
    svg << "</pattern>\n";
}

// Joins rectangles that touch or overlap along a row (or, `vertical`, along
// a column) and span the same band across it.
void JoinRects(std::vector<ShapeRect>& rects, bool vertical) {
    // Position and size along the join and across it.
    auto along = [vertical](ShapeRect& r) { return vertical ? std::tie(r.y, r.height) : std::tie(r.x, r.width); };
    auto across = [vertical](ShapeRect& r) { return vertical ? std::tie(r.x, r.width) : std::tie(r.y, r.height); };
    std::sort(rects.begin(), rects.end(), [&](ShapeRect a, ShapeRect b) {
        return std::tuple_cat(across(a), along(a)) < std::tuple_cat(across(b), along(b));
    });
    std::vector<ShapeRect> joined;
    for (ShapeRect r : rects) {
        if (!joined.empty() && across(joined.back()) == across(r)) {
            auto [start, length] = along(joined.back());
            const auto [from, size] = along(r);
            if (from <= start + length) {
                length = std::max(length, from + size - start);
                continue;
            }
        }
        joined.push_back(r);
    }
    rects = std::move(joined);
}

// The shapes of the whole screen, rectangles of one paint on one band of
// rows that touch or overlap joined into one.
std::map<Paint, std::vector<ShapeRect>> ScreenShapes(const ScreenCells& cells) {
    std::map<Paint, std::vector<ShapeRect>> shapes;
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int col = 1; col <= kScreenColumns; ++col) {
            const Cell& cell = CellOf(cells, col, row);
            const GlyphShape shape = ShapeOf(cell.ch);
            if (!shape.IsShape()) continue;
            const Paint paint{cell.Foreground(), shape.shade, cell.Blinks()};
            const double x0 = (col - 1) * kWidth;
            const double y0 = (row - 1) * kHeight;
            for (const ShapeRect& r : shape.rects)
                shapes[paint].push_back({x0 + r.x, y0 + r.y, r.width, r.height});
        }
    }
    for (auto& [paint, rects] : shapes) {
        JoinRects(rects, false);
        JoinRects(rects, true);
    }
    return shapes;
}

}  // namespace

GlyphShape ShapeOf(std::uint8_t ch) {
    GlyphShape shape;
    if (ch >= kFirstBoxGlyph && ch < kFirstBoxGlyph + kBoxArms.size()) {
        shape.rects = BoxShape(kBoxArms[static_cast<std::size_t>(ch - kFirstBoxGlyph)]);
        return shape;
    }
    switch (ch) {
        case 176: case 177: case 178: shape.shade = ch - 175; shape.rects = {{0, 0, kWidth, kHeight}}; break;
        case 219: shape.rects = {{0, 0, kWidth, kHeight}}; break;                       // █
        case 220: shape.rects = {{0, kHeight / 2, kWidth, kHeight / 2}}; break;         // ▄
        case 221: shape.rects = {{0, 0, (kPictureCellWidth + 1) / 2, kHeight}}; break;  // ▌
        case 222:                                                                       // ▐
            shape.rects = {{kPictureCellWidth / 2, 0, kWidth - kPictureCellWidth / 2, kHeight}};
            break;
        case 223: shape.rects = {{0, 0, kWidth, kHeight / 2}}; break;  // ▀
        default: break;
    }
    return shape;
}

std::string ScreenToSvg(const ScreenCells& cells, std::string_view title) {
    const int width = kScreenColumns * kPictureCellWidth;
    const int height = kScreenRows * kPictureCellHeight;
    const std::map<Paint, std::vector<ShapeRect>> shapes = ScreenShapes(cells);
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\">\n";
    svg << "<title>" << Escaped(title) << "</title>\n<style>\n"
        << "text{font-family:'DejaVu Sans Mono','Liberation Mono',Consolas,Menlo,monospace;"
        << "font-size:" << kFontSize << "px}\n";
    for (std::size_t c = 0; c < kPalette.size(); ++c) svg << ".c" << c << "{fill:" << kPalette[c] << "}\n";
    // Blinking cells: the glyph goes and comes back, the background stays.
    svg << ".b{animation:blink 1.06s step-end infinite}\n@keyframes blink{50%{opacity:0}}\n</style>\n";
    std::set<std::pair<int, int>> patterns;  // shade and colour
    for (const auto& [paint, rects] : shapes)
        if (paint.shade != 0) patterns.insert({paint.shade, paint.colour});
    if (!patterns.empty()) {
        svg << "<defs>\n";
        for (const auto& [shade, colour] : patterns) ShadePattern(svg, shade, colour);
        svg << "</defs>\n";
    }
    Rect(svg, {0, 0, double(width), double(height)}, {0, 0, false});

    // Backgrounds, a rectangle for each run of one colour other than black.
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int col = 1; col <= kScreenColumns;) {
            const int bg = CellOf(cells, col, row).Background();
            int end = col;
            while (end <= kScreenColumns && CellOf(cells, end, row).Background() == bg) ++end;
            if (bg != 0)
                Rect(svg,
                     {double((col - 1) * kPictureCellWidth), double((row - 1) * kPictureCellHeight),
                      double((end - col) * kPictureCellWidth), kHeight},
                     {bg, 0, false});
            col = end;
        }
    }
    // Box-drawing and block glyphs, in their foreground colours.
    for (const auto& [paint, rects] : shapes)
        for (const ShapeRect& r : rects) Rect(svg, r, paint);
    // Text glyphs, a text for each run of them in one foreground and blink;
    // every glyph placed at its cell.
    auto isText = [](const Cell& c) { return !IsBlank(c) && !ShapeOf(c.ch).IsShape(); };
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int col = 1; col <= kScreenColumns;) {
            const Cell& first = CellOf(cells, col, row);
            if (!isText(first)) {
                ++col;
                continue;
            }
            std::string xs;
            std::string text;
            int end = col;
            for (; end <= kScreenColumns; ++end) {
                const Cell& c = CellOf(cells, end, row);
                if (!isText(c) || c.Foreground() != first.Foreground() || c.Blinks() != first.Blinks()) break;
                if (!xs.empty()) xs += ' ';
                xs += std::to_string((end - 1) * kPictureCellWidth);
                AppendEscaped(text, Cp437ToUnicode(c.ch));
            }
            svg << "<text x=\"" << xs << "\" y=\"" << (row - 1) * kPictureCellHeight + kBaseline
                << "\" class=\"c" << first.Foreground() << (first.Blinks() ? " b" : "") << "\">" << text
                << "</text>\n";
            col = end;
        }
    }
    svg << "</svg>\n";
    return svg.str();
}

std::string ScreenToText(const ScreenCells& cells) {
    std::string out;
    for (int row = 1; row <= kScreenRows; ++row) {
        std::string line;
        for (int col = 1; col <= kScreenColumns; ++col)
            line.push_back(static_cast<char>(CellOf(cells, col, row).ch));
        const std::size_t last = line.find_last_not_of(std::string_view(" \0\xFF", 3));
        line.resize(last == std::string::npos ? 0 : last + 1);
        out += Cp437ToUtf8(line);
        out += '\n';
    }
    return out;
}

}  // namespace zor
