// The screenshot command: the program runs on the headless device with a
// script of keys until the script runs out; the screen it shows at that
// moment is written as an SVG picture and as UTF-8 text.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "device/device.h"
#include "screen_list.h"

namespace zor {

// The screen the program shows once the keys of `script` (as
// HeadlessDevice::Keys takes them: "5908{Enter}o{F1}") have all been read.
// The program runs with the password hash in force, in a scratch copy of
// `dataDir`, so the folder itself is never written. Nothing, and the reason
// in `error`, when the script is malformed, the folder cannot be copied, or
// the program ends before the keys run out or with the last of them.
std::optional<ScreenCells> TakeScreenshot(std::string_view script, const std::filesystem::path& dataDir,
                                          std::string& error);

// Writes NAME.svg and NAME.txt into `outDir`, made if missing, for every
// entry; false, with the failures on `err`, when a picture could not be
// taken or written.
bool WriteScreenshots(const std::vector<ScreenListEntry>& entries, const std::filesystem::path& dataDir,
                      const std::filesystem::path& outDir, std::ostream& out, std::ostream& err);

// zortool screenshot [--data DIR] SCRIPT BASE
// zortool screenshot [--data DIR] --list LIST OUTDIR
// `args` are the words after "screenshot". Returns the exit status.
int ScreenshotCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zor
