/*
 * Writes a table of fixed lines at the cursor, converting each from UTF-8 first so that the typing
 * loop steps through single code page bytes and not parts of a longer sequence.
 */
#include "screen/screen_text.h"

#include <string>

#include "screen/console.h"
#include "runtime/cp437.h"
#include "screen/primitives.h"

namespace zor {
namespace {

void WriteLineText(const ScreenLine& line, const std::string& text, Millis typingPause) {
    const bool coloured = line.fg != kPlain;
    if (typingPause <= 0) {
        if (!coloured)
            WriteText(text);
        else if (line.lineEnds > 0)
            WriteLineColored(line.fg, line.bg, text);
        else
            WriteColored(line.fg, line.bg, text);
        return;
    }
    for (char ch : text) {
        if (coloured)
            WriteColored(line.fg, line.bg, std::string_view(&ch, 1));
        else
            WriteChar(static_cast<std::uint8_t>(ch));
        Pause(typingPause);
    }
    // The typed characters carried no line end, so this empty call supplies the first one in the
    // line's colours. WriteScreenLines counts it as written and adds only the rest.
    if (coloured && line.lineEnds > 0) WriteLineColored(line.fg, line.bg, "");
}

}  // namespace

void WriteScreenLines(std::span<const ScreenLine> lines, Millis typingPause) {
    for (const ScreenLine& line : lines) {
        WriteLineText(line, Utf8ToCp437(line.text), typingPause);
        // A coloured line with line ends has written its first one already.
        const int written = line.fg != kPlain && line.lineEnds > 0 ? 1 : 0;
        for (int i = written; i < line.lineEnds; ++i) EndLine();
    }
}

}  // namespace zor
