// Mouse reports as a terminal sends them, read into KeyEvent mouse reports.
// Pure: the key decoder hands over a complete sequence, these say what it
// means. Two encodings:
//
//   SGR  ESC [ < Cb ; Cx ; Cy M   a press (final m: a release)
//   X10  ESC [ M cb cx cy         three raw bytes, each 32 + the value
//
// Cb is the button: 0 the left one, 64 the wheel turned up, 65 down; 4, 8
// and 16 add Shift, Meta and Control, which change nothing here; 32 marks
// motion. Cx and Cy are the terminal cell, 1-based. Only a left press and the
// two wheel turns mean something; releases, motion, the other buttons and
// anything malformed mean nothing.
#pragma once

#include <optional>
#include <string_view>

#include "device/device.h"

namespace zor {

// What asks a terminal for reports of presses and wheel turns (mode 1000;
// xterm-like terminals send the wheel as buttons 64 and 65 with it), in the
// SGR form (1006), and what stops them. A terminal without the SGR form
// sends X10 reports, read as well.
inline constexpr std::string_view kMouseReportsOn = "\x1b[?1000h\x1b[?1006h";
inline constexpr std::string_view kMouseReportsOff = "\x1b[?1006l\x1b[?1000l";

// What the decoder collects before the three bytes of an X10 report.
inline constexpr std::string_view kX10MouseIntroducer = "\x1b[M";
inline constexpr std::size_t kX10MouseReportLength = 6;

// True for a complete CSI sequence in the SGR mouse form's shape
// (ESC [ < ... M or m), meaningful or not.
bool IsSgrMouseReport(std::string_view sequence);

// The report a complete sequence stands for, in terminal cells: an SGR
// sequence, or the six bytes of an X10 one. Nothing when it means nothing.
std::optional<KeyEvent> ReadMouseReport(std::string_view sequence);

// The screen cell under a report in terminal cells, for a screen shown with
// `leftOffset` terminal columns to its left and `topOffset` rows above it
// (a centred screen); nothing when the cell lies outside the 80x25 screen.
std::optional<KeyEvent> MouseReportOnScreen(const KeyEvent& report, int leftOffset, int topOffset);

}  // namespace zor
