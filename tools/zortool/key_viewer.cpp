/*
 * Shows on a full screen what the terminal sends for each key and what it decodes to, then prints
 * the same lines as a plain log. KeysCommand opens the terminal, gathers the raw bytes through an
 * observer and waits for keys through BreakAsKey; KeyLogLine joins the bytes gathered since the
 * last line with the key they gave. Log lines are UTF-8 and measured in characters, and AddLogLine
 * converts them for the screen. Drawing belongs between the two AttachDevice calls, and the log is
 * printed once the terminal is restored.
 */
#include "key_viewer.h"

#include <langinfo.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "screen/colours.h"
#include "screen/console.h"
#include "runtime/cp437.h"
#include "device/key_decoder.h"
#include "device/keys.h"
#include "screen/primitives.h"
#include "device/terminal.h"

namespace zor {
namespace {

constexpr std::size_t kBytesColumn = 34;
constexpr std::size_t kCodesColumn = 8;
// The log window runs from column 2 to 79, which is 78 cells, so 77 leaves the last one free. The
// first two columns take 34 + 8 = 42, leaving 35 for the key's name.
constexpr std::size_t kLogWidth = 77;

std::string Hex(std::uint8_t b) {
    static constexpr char kDigits[] = "0123456789abcdef";
    return {kDigits[b >> 4], kDigits[b & 15]};
}

bool IsContinuation(char c) { return IsUtf8Continuation(static_cast<std::uint8_t>(c)); }

// The first `n` characters of UTF-8 text, and how many it has.
std::string FirstCharacters(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t count = 0; i < text.size(); ++i) {
        // The count moves only on bytes that begin a character, and the loop stops at the first
        // byte of character n + 1, so character n keeps all its bytes.
        if (!IsContinuation(text[i]) && count++ == n) break;
    }
    return std::string(text.substr(0, i));
}
std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) count += IsContinuation(c) ? 0 : 1;
    return count;
}

// UTF-8 text in a column of `width` characters: cut with "..." to leave a
// blank before the next column, or padded with blanks.
std::string Column(std::string_view text, std::size_t width) {
    std::string cell(text);
    // With width 34, a text of 40 characters keeps 30, gains three dots and is then padded with
    // one blank. The subtractions are unsigned, so width has to be at least 4.
    if (CharacterCount(cell) > width - 1) cell = FirstCharacters(cell, width - 4) + "...";
    return cell + std::string(width - CharacterCount(cell), ' ');
}

// The length of the UTF-8 character at the start of `s`, or 0 when the
// bytes there are not one.
std::size_t Utf8Length(std::string_view s) {
    // Reads s[0], so s must not be empty. A sequence cut off by the end of s gives 0, and
    // DescribeBytes then shows its first byte as a dot.
    const std::size_t n = Utf8SequenceLength(static_cast<std::uint8_t>(s[0]));
    if (n < 2 || s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i)
        if (!IsContinuation(s[i])) return 0;
    return n;
}

// The terminal as the viewer reads it: the break key arrives as a key to be
// shown, never as the end of the run.
class BreakAsKey final : public Device {
public:
    explicit BreakAsKey(Device& device) : device_(device) {}
    void Present(const ScreenCells& cells, int column, int row) override {
        device_.Present(cells, column, row);
    }
    std::optional<KeyEvent> WaitKey(std::optional<Millis> deadline) override {
        return device_.WaitKey(deadline);
    }
    Millis Now() override { return device_.Now(); }
    void SleepUntil(Millis when) override { device_.SleepUntil(when); }
    // The wrapped device is not asked, so code that polls for a break sees none; the break is
    // shown from the event WaitKey returns.
    bool BreakPending() override { return false; }

private:
    Device& device_;
};

std::string Header() {
    return Column("Bytes from the terminal", kBytesColumn) + Column("Codes", kCodesColumn) + "Key";
}

// The fixed parts of the viewer's screen.
void DrawViewer(const std::string& setting, int idleSeconds) {
    SetWindow(1, 1, 80, 25);
    WriteAt(1, 1, LightBlue, LightGrey, Column("   zortool keys - what zorhelp reads from each key", 80));
    WriteAt(2, 3, LightGrey, Black, setting);
    WriteAt(2, 4, LightGrey, Black, "Colours:");
    for (int c = Black; c <= White; ++c)
        WriteAt(12 + 3 * c, 4, c, c == Black ? LightGrey : Black, "\xDB\xDB");
    WriteAt(61, 4, LightGrey, Black, "blinking:");
    WriteAt(71, 4, Blinking(LightRed), Red, "\xDB\xDB");
    WriteAt(2, 6, White, Black, "Press the keys to try. The codes are those zorhelp reads: a character, or");
    WriteAt(2, 7, White, Black, "0 and the scan code of a function or cursor key. A click shows its cell.");
    WriteAt(2, 9, LightCyan, Black, Header());
    WriteAt(2, 25, Black, LightGrey,
            Column(" ESC twice, or " + std::to_string(idleSeconds) + " seconds without a key: end.", 78));
    // Left set on purpose for AddLogLine: the log gets rows 10 to 24, below the header and above
    // the bottom line. DrawViewer therefore has to run before the first log line.
    SetWindow(2, 10, 79, 24);
    ResetColours();
}

void AddLogLine(const std::string& line) {
    // Only the screen copy is converted. The caller keeps the UTF-8 line, so the log printed at
    // the end still has a typed letter that CP437 lacks.
    WriteText(Utf8ToCp437(line));
    EndLine();
    PresentScreen();
}

}  // namespace

std::string KeyName(const KeyEvent& key) {
    if (key.IsMouse()) {
        const char* action = key.mouse == MouseAction::Press       ? "click"
                             : key.mouse == MouseAction::WheelUp ? "wheel up"
                                                                 : "wheel down";
        return std::string(action) + " on column " + std::to_string(key.column) + ", row " +
               std::to_string(key.row);
    }
    // Tested before ch, so that a break is named as one whatever ch holds.
    if (key.isBreak) return "CTRL+C: break, zorhelp ends";
    if (key.ch == 0) {
        if (const KnownKey* known = FindExtendedKey(key.scan)) return std::string(known->name);
        return "scan code " + std::to_string(key.scan);
    }
    switch (key.ch) {
        case 8: return "BACKSPACE";
        case 9: return "TAB";
        case 13: return "ENTER";
        case 27: return "ESC";
        case 32: return "SPACE";
        default: break;
    }
    // Code 1 gives 'A', 64 places up. Codes 8, 9, 13 and 27 were named above, so CTRL+H, which
    // shares code 8, is shown as BACKSPACE.
    if (key.ch < 32) return std::string("CTRL+") + static_cast<char>(key.ch + 64);
    if (key.ch < 127) return std::string(1, static_cast<char>(key.ch));
    return Cp437ToUtf8(std::string(1, static_cast<char>(key.ch))) + " (CP437 " + std::to_string(key.ch) + ")";
}

std::string KeyCodes(const KeyEvent& key) {
    if (key.IsMouse()) return "mouse";
    if (key.isBreak) return "break";
    if (key.ch == 0) return "0 " + std::to_string(key.scan);
    return std::to_string(key.ch);
}

std::string DescribeBytes(std::string_view bytes) {
    std::string hex;
    for (char c : bytes) {
        if (!hex.empty()) hex += ' ';
        hex += Hex(static_cast<std::uint8_t>(c));
    }
    std::string caret;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (b < 32 || b == 127) {
            caret += '^';
            // ESC is 27, and 27 + 64 is 91, the code of '[', which gives ^[.
            caret += b == 127 ? '?' : static_cast<char>(b + 64);
            ++i;
        } else if (b < 128) {
            caret += static_cast<char>(b);
            ++i;
        } else if (const std::size_t n = Utf8Length(bytes.substr(i))) {
            caret += bytes.substr(i, n);  // a typed letter, readable
            i += n;
        } else {
            caret += '.';
            ++i;
        }
    }
    return hex + "  " + caret;
}

std::string KeyLogLine(std::string_view bytes, const std::optional<KeyEvent>& key) {
    // Several keys can come from one batch of input. The first is logged with all the bytes and
    // KeysCommand then clears them, so the next arrives here with none.
    const std::string from = bytes.empty() ? "(the same bytes)" : DescribeBytes(bytes);
    const std::string line = Column(from, kBytesColumn) +
                             (key ? Column(KeyCodes(*key), kCodesColumn) + KeyName(*key)
                                  : Column("-", kCodesColumn) + "no key: zorhelp drops these bytes");
    return FirstCharacters(line, kLogWidth);
}

int KeysCommand(int idleSeconds, std::ostream& out, std::ostream& err) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        err << "zortool: keys needs a terminal: run it from the terminal window zorhelp runs in\n";
        return 1;
    }
    std::string error;
    std::unique_ptr<TerminalDevice> terminal = TerminalDevice::Open(error);
    if (!terminal) {
        err << "zortool: " << error << "\n";
        return 1;
    }
    const char* term = std::getenv("TERM");
    const char* codeset = nl_langinfo(CODESET);
    const Millis escapeDelay = EscapeDelayFromEnvironment(std::getenv("ESCDELAY"));
    const std::string setting = std::string("TERM=") + (term != nullptr ? term : "") +
                                "   characters: " + (codeset != nullptr ? codeset : "?") +
                                "   ESCDELAY: " + std::to_string(escapeDelay) + " ms" +
                                "   mouse: " + (terminal->ReportsMouse() ? "on" : "off");

    std::string bytes;
    Millis bytesAt = 0;
    // The observer refers to these locals, so they have to live until the terminal has done its
    // last read; terminal.reset() below comes before they go out of scope.
    terminal->ObserveInput([&](std::string_view b) {
        bytes.append(b);
        bytesAt = terminal->Now();
    });
    BreakAsKey device(*terminal);
    AttachDevice(&device);
    DrawViewer(setting, idleSeconds);
    PresentScreen();

    std::vector<std::string> log;
    const Millis idle = static_cast<Millis>(idleSeconds) * 1000;
    // Bytes that give no key by the time the decoder has settled them are
    // shown as such.
    const Millis settled = escapeDelay + 100;
    Millis idleEnd = device.Now() + idle;
    bool lastWasEsc = false;
    for (;;) {
        const Millis now = device.Now();
        if (now >= idleEnd) break;
        // Waits at most 100 ms at a time, so that bytes which gave no key are noticed without
        // another key press.
        const std::optional<KeyEvent> key = device.WaitKey(std::min(idleEnd, now + 100));
        // Without a key, a line is logged only for bytes that have had time to settle. With an
        // escape delay of 500 ms that is 600 ms after the last byte arrived.
        if (!key && (bytes.empty() || device.Now() - bytesAt < settled)) continue;
        log.push_back(KeyLogLine(bytes, key));
        bytes.clear();
        AddLogLine(log.back());
        idleEnd = device.Now() + idle;
        const bool esc = key && !key->isBreak && key->ch == 27;
        // The second ESC is already in the log here. Anything logged between two ESCs, even bytes
        // that gave no key, clears lastWasEsc, so ESC, a, ESC does not end the run.
        if (esc && lastWasEsc) break;
        lastWasEsc = esc;
    }
    // The order matters: the screen layer lets go of the device first, then the terminal is put
    // back and released. Only after that is the log written, because out may be the same terminal
    // and the text would otherwise land on the viewer's screen.
    AttachDevice(nullptr);
    terminal->Restore();
    terminal.reset();
    if (!log.empty()) {
        out << "zortool keys: " << setting << "\n" << Header() << "\n";
        for (const std::string& line : log) out << line << "\n";
    }
    return 0;
}

}  // namespace zor
