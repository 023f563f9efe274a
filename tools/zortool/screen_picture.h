// Pictures of a screen from its cells: SVG (the sixteen DOS colours, text
// glyphs in a monospace font, box-drawing and block glyphs as shapes that fill
// their cells, blinking cells animated) and UTF-8 text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/device.h"

namespace zor {

// The size of a cell in the SVG, in pixels.
inline constexpr int kPictureCellWidth = 9;
inline constexpr int kPictureCellHeight = 18;

// A rectangle in pixels from the top-left corner of a cell.
struct ShapeRect {
    double x, y, width, height;
    friend bool operator==(const ShapeRect&, const ShapeRect&) = default;
};

// How a glyph is drawn when it is not drawn as text: the rectangles it fills
// in its foreground colour, or, for the shades, its whole cell filled with a
// dither of `shade` quarters (1 light, 2 medium, 3 dark). Box-drawing lines
// run through the cell's centre to its edges, so that neighbouring cells
// join; double lines run either side of the centre.
struct GlyphShape {
    std::vector<ShapeRect> rects;
    int shade = 0;
    bool IsShape() const { return shade != 0 || !rects.empty(); }
};
// Nothing (IsShape() false) for a glyph drawn as text.
GlyphShape ShapeOf(std::uint8_t ch);

// The screen as an SVG picture of 720x450 pixels; `title` names it.
std::string ScreenToSvg(const ScreenCells& cells, std::string_view title);
// The screen as text: 25 lines of UTF-8, trailing blanks left out.
std::string ScreenToText(const ScreenCells& cells);

}  // namespace zor
