// The drawing toolkit every screen is built from: coloured text output and
// input, strings of blanks and repeated characters, frames, shadowed boxes,
// panels, screen snapshots and the two wipe transitions. Everything writes
// through the console; only the snapshots touch the cells directly.
//
// Coordinates are 1-based (column, row) relative to the active window, except
// for the snapshot copies, which use screen coordinates. To reset colours is
// to set foreground 15, then background 0.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/text.h"

namespace zor {

// Box characters (code page 437).
inline constexpr char kBoxTopLeft = '\xDA';
inline constexpr char kBoxTopRight = '\xBF';
inline constexpr char kBoxBottomLeft = '\xC0';
inline constexpr char kBoxBottomRight = '\xD9';
inline constexpr char kBoxHorizontal = '\xC4';
inline constexpr char kBoxVertical = '\xB3';
inline constexpr char kBoxTeeRight = '\xC3';  // ├
inline constexpr char kBoxTeeLeft = '\xB4';   // ┤
inline constexpr char kBoxTeeDown = '\xC2';   // ┬
inline constexpr char kBoxTeeUp = '\xC1';     // ┴
inline constexpr char kFullBlock = '\xDB';
inline constexpr char kMediumShade = '\xB1';

void ResetColours();

// Coloured text.
void WriteAt(int x, int y, int fg, int bg, std::string_view text);
void WriteColored(int fg, int bg, std::string_view text);
void WriteLineColored(int fg, int bg, std::string_view text);
std::string ReadLineColored(int fg, int bg, std::size_t declaredLength = 255, bool masked = false);
void WaitForKey(std::uint8_t ch);
// Row 25, the help and prompt line: the text in black on light grey from
// column 2, padded with blanks to 78 characters (a longer text is not cut).
void WriteStatusLine(std::string_view text);

// A text written at a position of the active window, in its colours: fixed
// parts of screens kept as tables.
struct PlacedText {
    int x;
    int y;
    int fg;
    int bg;
    std::string_view text;
};
// WriteAt of each text, in table order.
void WritePlacedTexts(std::span<const PlacedText> texts);

// Strings; results are cut at 255 characters.
std::string Spaces(int n);
std::string RepeatChar(char ch, int n);

// Frames and boxes.
void DrawFrame(int x1, int y1, int x2, int y2, int fg, int bg);
void DrawShadowBox(int x1, int y1, int x2, int y2, int fg, int bg, int shadow);
void GrowBox(int bg);
// Draws one character at (x, y) the way frames do: move, write, line end.
void DrawCharAt(int x, int y, char ch);

// Panels.
void ShowTextPanel(const TextBlock& lines, int count, int x, int y, int fg, int bg, int shadow, bool centred);
void DrawTitledPanel(const TextBlock& block, int x1, int y1, int x2, int y2, int fg, int bg, int shadow,
                     int titleColour);

// Snapshots: 20 slots (1..20) of 4000-byte whole-screen images, each row of
// 80 cells as character byte then attribute byte.
inline constexpr int kScreenSlots = 20;
inline constexpr std::size_t kSnapshotBytes = 4000;
void SaveScreen(int slot);
void RestoreScreen(int slot);
bool SlotIsFull(int slot);
// Empties every slot (a new run of the program starts with all slots empty).
void ClearAllSlots();
void CopyFromScreen(std::span<std::uint8_t> buffer, int x1, int y1, int x2, int y2);
void CopyToScreen(std::span<const std::uint8_t> buffer, int x1, int y1, int x2, int y2);

// Wipes.
void WipeRowsInward();
void WipeColumnsInward();

}  // namespace zor
