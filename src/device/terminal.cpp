// The terminal device: ties the layer together. It reads the terminal's
// description (device/terminal_capabilities.h) before it changes any mode,
// takes the terminal (device/terminal_modes.h), and reads the keys as raw
// bytes from standard input, so that the break key arrives as a byte and the
// ESC timeout is ours; frames, keys and the soft blink go as on every device
// of a byte stream (device/stream_device.h). The screen is centred on a
// larger terminal, a notice asks for a larger one, and mouse reports reach
// the console in screen cells.
#include "device/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/glyph_map.h"
#include "device/mouse_report.h"
#include "device/terminal_capabilities.h"
#include "device/terminal_modes.h"

namespace zor {
namespace {

class Terminal final : public TerminalDevice {
public:
    Terminal() = default;
    ~Terminal() override {
        Restore();
        for (int fd : wakePipe_)
            if (fd >= 0) close(fd);
    }

    bool Start(std::string& error);

    void Present(const ScreenCells& cells, int cursorColumn, int cursorRow) override;
    Millis Now() override;
    void Restore() override;

private:
    // Reads what the terminal sent within `timeoutMs` (-1: no limit) into the
    // decoder, and follows a resize or a continue after a stop.
    void ReadInput(Millis timeoutMs) override;
    void Send(const std::string& bytes) override { WriteToTerminal(bytes); }
    // A mouse report in screen cells; nothing outside the screen, or while
    // the terminal is too small for it.
    std::optional<KeyEvent> OnScreen(const KeyEvent& report) const override;
    bool Fits() const override { return rows_ >= kScreenRows && columns_ >= kScreenColumns; }
    // The screen, or the size notice while the terminal is too small.
    void Draw() override;
    // The terminal rows above the centred screen, and the columns to its left.
    int Top() const { return (rows_ - kScreenRows) / 2; }
    int Left() const { return (columns_ - kScreenColumns) / 2; }
    // Takes the new size, and the terminal again after a stop, and redraws.
    void FollowResizeOrResume();

    TerminalModes modes_;
    bool started_ = false;
    int wakePipe_[2] = {-1, -1};

    bool inputLost_ = false;
    struct timespec start_ {};

    int rows_ = 0, columns_ = 0;
};

bool Terminal::Start(std::string& error) {
    clock_gettime(CLOCK_MONOTONIC, &start_);
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "standard input and output must be a terminal";
        return false;
    }
    // The user's character set decides how glyphs are sent; numbers, messages
    // and collation stay those of the C locale, the same for every user.
    std::setlocale(LC_CTYPE, "");
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        error = "TERM is not set; set it to the terminal's type, for example TERM=xterm-256color";
        return false;
    }
    // The description is read before any mode changes.
    std::optional<TerminalCapabilities> caps = LoadTerminalCapabilities(term, error);
    if (!caps) return false;
    if (!modes_.Save(error)) return false;
    if (pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    blinkMode_ = ChooseBlinkMode(std::getenv("ZORHELP_BLINK"), *caps);
    const GlyphMap glyphs = MapGlyphs(LocaleGlyphTarget(caps->acsc, caps->linuxConsole));
    decoder_ = KeyDecoder(EscapeDelayFromEnvironment(std::getenv("ESCDELAY")));
    reportsMouse_ = ChooseMouseReports(std::getenv("ZORHELP_MOUSE"), *caps,
                                       InsideGnuScreen(term, std::getenv("TMUX"), std::getenv("STY")));
    Configure(std::move(*caps), glyphs, reportsMouse_);

    // From here on every way out puts the terminal back.
    modes_.InstallHandlers(wakePipe_[1]);
    modes_.SetBytes(encoder_.HandBack(), encoder_.TakeOverBytes());
    started_ = true;
    modes_.EnterRaw();
    SendTakeOver();
    FollowResizeOrResume();
    return true;
}

void Terminal::Restore() {
    if (restored_) return;
    restored_ = true;
    if (started_) {
        Send(encoder_.HandBack());
    }
    modes_.Release();
}

Millis Terminal::Now() {
    struct timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<Millis>(t.tv_sec - start_.tv_sec) * 1000 + (t.tv_nsec - start_.tv_nsec) / 1000000;
}

std::optional<KeyEvent> Terminal::OnScreen(const KeyEvent& report) const {
    if (!Fits()) return std::nullopt;  // the size notice shows
    return MouseReportOnScreen(report, Left(), Top());
}

void Terminal::ReadInput(Millis timeoutMs) {
    struct pollfd fds[2] = {{inputLost_ ? -1 : STDIN_FILENO, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    const int wait = timeoutMs < 0 ? -1 : static_cast<int>(std::min<Millis>(timeoutMs, INT_MAX));
    const int n = poll(fds, 2, wait);
    if (n > 0 && (fds[1].revents & POLLIN) != 0) {
        char drain[64];
        while (read(wakePipe_[0], drain, sizeof drain) > 0) {
        }
    }
    if (TerminalModes::Pending()) FollowResizeOrResume();
    if (n <= 0 || fds[0].revents == 0) return;
    char buffer[4096];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got > 0) {
        const std::string_view bytes(buffer, static_cast<std::size_t>(got));
        if (inputObserver_) inputObserver_(bytes);
        decoder_.Feed(bytes, Now());
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal went away: end the program as the break key does.
        inputLost_ = true;
        decoder_.Feed("\x03", Now());
    }
}

void Terminal::FollowResizeOrResume() {
    TerminalModes::TakeResized();
    // After a stop the terminal shows what the shell left: draw it all.
    if (TerminalModes::TakeResumed()) encoder_.Invalidate();
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows_ = size.ws_row;
        columns_ = size.ws_col;
    } else if (rows_ == 0) {
        rows_ = kScreenRows;
        columns_ = kScreenColumns;
    }
    encoder_.SetPlace(Top(), Left(), rows_, columns_);
    modes_.SetBytes(encoder_.HandBack(), encoder_.TakeOverBytes());
    if (haveShown_) Draw();
}

void Terminal::Present(const ScreenCells& cells, int cursorColumn, int cursorRow) {
    if (restored_) return;
    Keep(cells, cursorColumn, cursorRow);
    if (TerminalModes::Pending()) {
        FollowResizeOrResume();  // draws
        return;
    }
    Draw();
}

void Terminal::Draw() {
    if (Fits()) {
        StreamDevice::Draw();
        return;
    }
    frame_.clear();
    const std::string size = std::to_string(columns_) + "x" + std::to_string(rows_);
    encoder_.Notice({"O ZOR HELP precisa de um terminal de 80x25; este tem " + size + ". Aumente a janela.",
                     "ZOR HELP needs an 80x25 terminal; this one is " + size + ". Please enlarge the window."},
                    frame_);
    Send(frame_);
}

}  // namespace

std::unique_ptr<TerminalDevice> TerminalDevice::Open(std::string& error) {
    auto terminal = std::make_unique<Terminal>();
    if (!terminal->Start(error)) return nullptr;
    return terminal;
}

TerminalDevice::~TerminalDevice() = default;

}  // namespace zor
