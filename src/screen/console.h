// The one program-wide text console: 80x25 cells, a window, a cursor and the
// current attribute, with the operations every screen is written through.
// All wrapping, scrolling and control-code rules live here and nowhere else.
//
// Positions are 1-based (column, row) relative to the active window unless a
// name says otherwise. Keys arrive as DOS pairs: an extended key reads as 0,
// then its scan code on the next GetKey. A click or a wheel turn arrives as
// the keys it stands for (screen/pointer.h), queued as if typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/device.h"

namespace zor {

// Attaches the device the console shows itself on and reads keys from, and
// resets the console to its start state: blank screen in light grey on
// black, whole-screen window, cursor at (1,1). Passing nullptr detaches.
void AttachDevice(Device* device);
Device& CurrentDevice();

// Scan codes of the keys the program names.
inline constexpr std::uint8_t kScanF1 = 59;
inline constexpr std::uint8_t kScanF2 = 60;
inline constexpr std::uint8_t kScanF6 = 64;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyEsc = 27;
inline constexpr std::uint8_t kKeyBackspace = 8;

// Window.
void SetWindow(int x1, int y1, int x2, int y2);
int WindowLeft();
int WindowTop();
int WindowRight();
int WindowBottom();

// Cursor, relative to the window.
void MoveCursor(int x, int y);
int CursorX();
int CursorY();

// Colours. SetForeground: c <= 15 sets it with blink off, c >= 16 sets
// c mod 16 blinking. SetBackground: c mod 8, blink kept.
void SetForeground(int c);
void SetBackground(int c);
std::uint8_t CurrentAttribute();

// Output at the cursor in the current attribute. Codes 13, 10, 8 and 7 are
// carriage return, line feed, backspace and bell.
void ClearWindow();
void ClearToLineEnd();
void WriteChar(std::uint8_t ch);
void WriteText(std::string_view s);
void EndLine();

// Keyboard.
std::uint8_t GetKey();
bool KeyWaiting();
// Waits for a key without taking it, for at most `ms` milliseconds; true when
// one is waiting. The idle wait of the menus.
bool WaitForKeyFor(Millis ms);

// Reads a typed line, echoing it at the cursor in the current attribute,
// until ENTER; then moves to the next row. BACKSPACE deletes one character,
// ESC all of them; at most 126 are typed. The result keeps its first
// `declaredLength` characters. With `masked`, the echo shows blanks in place
// of the typed characters, so the screen never holds them.
std::string ReadTextLine(std::size_t declaredLength = 255, bool masked = false);

void Pause(Millis ms);

// Ends the program with the exit code.
[[noreturn]] void EndProgram(int code);

// Direct cell access, screen coordinates, bypassing window and cursor.
Cell CellAt(int column, int row);
void SetCellAt(int column, int row, Cell cell);
const ScreenCells& Screen();

// The text of a screen row (80 characters) and the attribute of a cell, for
// readers of the screen such as tests and tools.
std::string RowText(int row);
std::uint8_t AttributeAt(int column, int row);

// Shows the screen on the device now.
void PresentScreen();

}  // namespace zor
