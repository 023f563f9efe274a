// zortool keys: shows, live, what the program's terminal device makes of
// each key pressed: the bytes the terminal sent and the DOS key codes they
// decode to; and of each click and wheel turn, the screen cell it reaches
// the program on (the terminal reports the mouse while the viewer runs,
// where the program would have it report). The keys are read exactly as
// the program reads them: the same terminal set-up, the same decoder, the
// same terminal description and ESCDELAY.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "device/device.h"

namespace zor {

// The key's name: "F1", "Up", "ENTER", "CTRL+C (break)", "a"; a mouse
// report's action and cell: "click on column 12, row 5".
std::string KeyName(const KeyEvent& key);
// The codes the program reads for the key: "13", "0 59", "break"; "mouse"
// for a mouse report, which the screen under it turns into keys.
std::string KeyCodes(const KeyEvent& key);
// Bytes as hex and in caret notation: "1b 4f 50  ^[OP".
std::string DescribeBytes(std::string_view bytes);
// One line of the key log: the bytes that arrived, and the key they gave
// (none: the program drops them), in fixed columns.
std::string KeyLogLine(std::string_view bytes, const std::optional<KeyEvent>& key);

// Runs the viewer until ESC is pressed twice in a row or `idleSeconds` pass
// without a key, then prints the log to `out`. Returns the exit status.
int KeysCommand(int idleSeconds, std::ostream& out, std::ostream& err);

}  // namespace zor
