// Pictures of the program's screens. The program runs on the headless device
// with a script of keys until the script runs out; the screen it shows at
// that moment is written as SVG (the sixteen DOS colours, each cell's glyph
// in a monospace font, blinking cells animated) and as UTF-8 text.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "device/device.h"

namespace zor {

// The screen the program shows once the keys of `script` (as
// HeadlessDevice::Keys takes them: "5908{Enter}o{F1}") have all been read.
// The program runs with the password hash in force, in a scratch copy of
// `dataDir`, so the folder itself is never written. Nothing, and the reason
// in `error`, when the script is malformed, the folder cannot be copied, or
// the program ends before the keys run out.
std::optional<ScreenCells> TakeScreenshot(std::string_view script, const std::filesystem::path& dataDir,
                                          std::string& error);

// The screen as an SVG picture of 720x450 pixels; `title` names it.
std::string ScreenToSvg(const ScreenCells& cells, std::string_view title);
// The screen as text: 25 lines of UTF-8, trailing blanks left out.
std::string ScreenToText(const ScreenCells& cells);

// One line of a screen list: the picture's name and the keys that lead to
// its screen from the start of the program.
struct ScreenListEntry {
    std::string name;
    std::string script;
};
// Parses a screen list: a name and a key script per line, separated by
// blanks; blank lines and lines starting with '#' are left out. Names are
// letters, digits, '-' and '_', each once. Problems go to `errors`, one per
// line with its number.
std::vector<ScreenListEntry> ParseScreenList(std::string_view text, std::vector<std::string>& errors);

// Writes NAME.svg and NAME.txt into `outDir` for every entry; false, with
// the failures on `err`, when a picture could not be taken or written.
bool WriteScreenshots(const std::vector<ScreenListEntry>& entries, const std::filesystem::path& dataDir,
                      const std::filesystem::path& outDir, std::ostream& out, std::ostream& err);

// zortool screenshot [--data DIR] SCRIPT BASE
// zortool screenshot [--data DIR] --list LIST OUTDIR
// `args` are the words after "screenshot". Returns the exit status.
int ScreenshotCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zor
