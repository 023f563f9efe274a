// The terminal device on ncursesw. ncurses takes over the terminal, knows its
// capabilities and draws the size notice; the frames themselves are encoded
// here (device/frame_encoder.h), which sends only what changed and keeps the
// colours and the cursor from one frame to the next. ncurses writes in many
// small pieces, so it writes into a pipe, and each frame goes to the terminal
// in one write. Input is read from the terminal as raw bytes and decoded
// here, so that the break key arrives as a byte and the ESC timeout is ours.
#include "device/terminal.h"

#include <curses.h>
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/cp437.h"
#include "device/frame_encoder.h"
#include "device/key_decoder.h"

namespace zor {
namespace {

// What the signal handlers need, prepared beforehand: they only write bytes
// and set the terminal modes back.
struct SignalState {
    struct termios saved {};
    struct termios raw {};
    char restoreBytes[512] = {};
    std::size_t restoreLength = 0;
    volatile sig_atomic_t armed = 0;
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t resumed = 0;
    int wakeFd = -1;
};
SignalState g_signals;

constexpr std::array<int, 3> kEndingSignals{{SIGTERM, SIGHUP, SIGINT}};

void WriteAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

void OnEndingSignal(int sig) {
    if (g_signals.armed) {
        WriteAll(STDOUT_FILENO, g_signals.restoreBytes, g_signals.restoreLength);
        tcsetattr(STDIN_FILENO, TCSANOW, &g_signals.saved);
        tcflush(STDIN_FILENO, TCIFLUSH);
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(sig, &byDefault, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void WakeUp() {
    if (g_signals.wakeFd >= 0) {
        const char byte = 'w';
        [[maybe_unused]] const ssize_t n = write(g_signals.wakeFd, &byte, 1);
    }
}

void OnResize(int) {
    const int saved = errno;
    g_signals.resized = 1;
    WakeUp();
    errno = saved;
}

// A stop from outside (kill -TSTP; the keyboard sends CTRL+Z as a byte):
// the terminal goes back to the shell while stopped, and is taken again,
// redrawn, when the program continues.
void OnStop(int sig) {
    const int saved = errno;
    if (g_signals.armed) {
        WriteAll(STDOUT_FILENO, g_signals.restoreBytes, g_signals.restoreLength);
        tcsetattr(STDIN_FILENO, TCSADRAIN, &g_signals.saved);
    }
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    struct sigaction ours {};
    sigaction(sig, &action, &ours);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    // Continued.
    sigaction(sig, &ours, nullptr);
    if (g_signals.armed) {
        tcsetattr(STDIN_FILENO, TCSADRAIN, &g_signals.raw);
        g_signals.resumed = 1;
        WakeUp();
    }
    errno = saved;
}

// A terminfo string capability, padding marks ("$<5>") taken out.
std::string Capability(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    std::string out;
    for (const char* p = s; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = std::strchr(p, '>');
            if (close != nullptr) {
                p = close;
                continue;
            }
        }
        out.push_back(*p);
    }
    return out;
}

// Plain ASCII look-alikes of the CP437 codes outside printable ASCII, for a
// terminal whose locale cannot show them: codes 0-31, then 127-255.
constexpr std::string_view kAsciiLow = " oo*****#o#++dd*><|!PS-|^v><L-^v";
constexpr std::string_view kAsciiHigh =
    "^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>"
    "###|++++++|+++++++++-++++++++-+++++++++++++#####"
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";
static_assert(kAsciiLow.size() == 32 && kAsciiHigh.size() == 129);

// The ncurses line-drawing character that stands for a box or block glyph,
// or 0 when there is none.
chtype LineDrawing(char32_t u) {
    switch (u) {
        case 0x2502: case 0x2551: return ACS_VLINE;
        case 0x2500: case 0x2550: return ACS_HLINE;
        case 0x250C: case 0x2554: case 0x2552: case 0x2553: return ACS_ULCORNER;
        case 0x2510: case 0x2557: case 0x2555: case 0x2556: return ACS_URCORNER;
        case 0x2514: case 0x255A: case 0x2558: case 0x2559: return ACS_LLCORNER;
        case 0x2518: case 0x255D: case 0x255B: case 0x255C: return ACS_LRCORNER;
        case 0x251C: case 0x2560: case 0x255E: case 0x255F: return ACS_LTEE;
        case 0x2524: case 0x2563: case 0x2561: case 0x2562: return ACS_RTEE;
        case 0x252C: case 0x2566: case 0x2564: case 0x2565: return ACS_TTEE;
        case 0x2534: case 0x2569: case 0x2567: case 0x2568: return ACS_BTEE;
        case 0x253C: case 0x256C: case 0x256A: case 0x256B: return ACS_PLUS;
        case 0x2591: return ACS_BOARD;
        case 0x2592: case 0x2593: return ACS_CKBOARD;
        case 0x2588: case 0x2584: case 0x258C: case 0x2590: case 0x2580: case 0x25A0: return ACS_BLOCK;
        case 0x2191: case 0x25B2: return ACS_UARROW;
        case 0x2193: case 0x25BC: return ACS_DARROW;
        case 0x2192: case 0x25BA: return ACS_RARROW;
        case 0x2190: case 0x25C4: return ACS_LARROW;
        case 0x2666: return ACS_DIAMOND;
        case 0x00B0: return ACS_DEGREE;
        case 0x00B1: return ACS_PLMINUS;
        case 0x2264: return ACS_LEQUAL;
        case 0x2265: return ACS_GEQUAL;
        case 0x03C0: return ACS_PI;
        case 0x00A3: return ACS_STERLING;
        case 0x2219: case 0x00B7: case 0x2022: return ACS_BULLET;
        default: return 0;
    }
}

char AsciiLookAlike(std::uint8_t code) {
    if (code < 32) return kAsciiLow[code];
    if (code < 127) return static_cast<char>(code);
    return kAsciiHigh[code - 127];
}

// DOS colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// the terminal's (black, red, green, yellow, blue, magenta, cyan, white).
constexpr std::array<short, 8> kDosToCurses{{COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN, COLOR_RED,
                                             COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE}};

// Starts ncurses on `out`. ncurses cannot ask a pipe for the terminal's size
// and would start from the terminal description's (a scroll region of 24
// rows on a 25-row terminal); it takes the size from LINES and COLUMNS
// instead, which are set for the call and put back after it.
SCREEN* NewTermWithRealSize(FILE* out) {
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
        return newterm(nullptr, out, stdin);
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    Saved saved[] = {{"LINES", std::nullopt}, {"COLUMNS", std::nullopt}};
    for (Saved& v : saved)
        if (const char* old = std::getenv(v.name)) v.value = old;
    setenv("LINES", std::to_string(size.ws_row).c_str(), 1);
    setenv("COLUMNS", std::to_string(size.ws_col).c_str(), 1);
    SCREEN* screen = newterm(nullptr, out, stdin);
    for (const Saved& v : saved) {
        if (v.value)
            setenv(v.name, v.value->c_str(), 1);
        else
            unsetenv(v.name);
    }
    return screen;
}

class NcursesTerminal final : public TerminalDevice {
public:
    NcursesTerminal() = default;
    ~NcursesTerminal() override {
        Restore();
        if (screen_ != nullptr) delscreen(screen_);
        if (out_ != nullptr) {
            std::fclose(out_);
        } else if (outPipe_[1] >= 0) {
            close(outPipe_[1]);
        }
        for (int fd : {outPipe_[0], wakePipe_[0], wakePipe_[1]})
            if (fd >= 0) close(fd);
        g_signals.wakeFd = -1;
    }

    bool Start(std::string& error);

    void Present(const ScreenCells& cells, int cursorColumn, int cursorRow) override;
    std::optional<KeyEvent> WaitKey(std::optional<Millis> deadline) override;
    Millis Now() override;
    void SleepUntil(Millis when) override;
    void Beep() override {
        if (restored_) return;
        beep();
        Flush();
    }
    bool BreakPending() override;
    void Restore() override;

private:
    void InstallSignalHandlers();
    void RestoreSignalHandlers();
    void SetUpColours();
    void SetUpGlyphs();
    void AddTerminfoKeys();
    void PrepareRestoreBytes();
    // Reads what the terminal sent within `timeoutMs` (-1: no limit) into the
    // decoder, and follows a resize or a continue after a stop.
    void PollInput(Millis timeoutMs);
    // Sends what ncurses has written since the last time, and `extra`, to the
    // terminal in one write.
    void Flush(std::string_view extra = {});
    void EnterRawMode();
    // Takes the new size, and the terminal again after a stop, and redraws.
    void FollowResizeOrResume();
    void Draw();
    void DrawSizeNotice();
    void SetUpEncoder();
    TerminalStyle StyleOf(std::uint8_t attr) const;

    SCREEN* screen_ = nullptr;
    struct termios saved_ {};
    bool restored_ = false;
    int wakePipe_[2] = {-1, -1};
    int outPipe_[2] = {-1, -1};
    FILE* out_ = nullptr;
    std::string frame_;
    std::array<struct sigaction, kEndingSignals.size()> previousEnding_{};
    struct sigaction previousResize_ {};
    struct sigaction previousStop_ {};
    // What takes the terminal again after a stop: alternate screen, keypad mode.
    std::string takeOverBytes_;
    bool handlersInstalled_ = false;

    KeyDecoder decoder_;
    bool inputLost_ = false;
    Millis lastBreakPoll_ = 0;
    struct timespec start_ {};

    std::array<EncodedGlyph, 256> glyphs_{};
    bool colours_ = false;
    bool sixteenColours_ = false;
    std::string showCursor_;

    int rows_ = 0, columns_ = 0;
    ScreenCells shown_{};
    int cursorColumn_ = 1, cursorRow_ = 1;
    bool haveShown_ = false;
    FrameEncoder encoder_;
    bool noticeShown_ = false;
};

bool NcursesTerminal::Start(std::string& error) {
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) {
        error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
        return false;
    }
    g_signals.saved = saved_;
    clock_gettime(CLOCK_MONOTONIC, &start_);
    // The user's character set decides how glyphs are sent; numbers, messages
    // and collation stay those of the C locale, the same for every user.
    std::setlocale(LC_CTYPE, "");
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        error = "TERM is not set; set it to the terminal's type, for example TERM=xterm-256color";
        return false;
    }
    if (pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0 || pipe2(outPipe_, O_CLOEXEC) != 0 ||
        fcntl(outPipe_[0], F_SETFL, O_NONBLOCK) != 0 || (out_ = fdopen(outPipe_[1], "w")) == nullptr) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    // Room for the largest frame, so that ncurses never waits on the pipe.
    fcntl(outPipe_[0], F_SETPIPE_SZ, 1 << 20);
    g_signals.wakeFd = wakePipe_[1];
    // Installed before ncurses starts, so that it keeps its own handlers out.
    InstallSignalHandlers();

    screen_ = NewTermWithRealSize(out_);
    if (screen_ == nullptr) {
        RestoreSignalHandlers();
        restored_ = true;
        error = std::string("unknown terminal type \"") + term + "\"; set TERM to the terminal's type";
        return false;
    }
    set_term(screen_);
    nonl();
    keypad(stdscr, TRUE);
    typeahead(-1);  // never cut a frame short to look at the keyboard
    EnterRawMode();
    curs_set(1);
    SetUpColours();
    SetUpGlyphs();
    SetUpEncoder();
    decoder_ = KeyDecoder(EscapeDelayFromEnvironment(std::getenv("ESCDELAY")));
    AddTerminfoKeys();
    PrepareRestoreBytes();
    g_signals.armed = 1;
    FollowResizeOrResume();
    return true;
}

// ncurses sees only the pipe, so the terminal's modes are set here: no echo,
// no line editing, no signals from keys (CTRL+C arrives as a byte), eight
// clean bits, no flow control.
void NcursesTerminal::EnterRawMode() {
    struct termios mode = saved_;
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    mode.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | ICRNL | INLCR | IGNCR | IXON | IXOFF | BRKINT | PARMRK);
    mode.c_cflag = (mode.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    g_signals.raw = mode;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &mode);
}

void NcursesTerminal::Flush(std::string_view extra) {
    std::fflush(out_);
    frame_.clear();
    char buffer[16384];
    for (;;) {
        const ssize_t n = read(outPipe_[0], buffer, sizeof buffer);
        if (n <= 0) break;
        frame_.append(buffer, static_cast<std::size_t>(n));
    }
    frame_.append(extra);
    WriteAll(STDOUT_FILENO, frame_.data(), frame_.size());
}

void NcursesTerminal::InstallSignalHandlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnEndingSignal;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        sigaction(kEndingSignals[i], nullptr, &previousEnding_[i]);
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (previousEnding_[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
    }
    struct sigaction resize {};
    sigemptyset(&resize.sa_mask);
    resize.sa_handler = OnResize;
    resize.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &resize, &previousResize_);
    struct sigaction stop {};
    sigemptyset(&stop.sa_mask);
    stop.sa_handler = OnStop;
    sigaction(SIGTSTP, nullptr, &previousStop_);
    if (previousStop_.sa_handler != SIG_IGN) sigaction(SIGTSTP, &stop, nullptr);
    handlersInstalled_ = true;
}

void NcursesTerminal::RestoreSignalHandlers() {
    if (!handlersInstalled_) return;
    handlersInstalled_ = false;
    g_signals.armed = 0;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) sigaction(kEndingSignals[i], &previousEnding_[i], nullptr);
    sigaction(SIGWINCH, &previousResize_, nullptr);
    sigaction(SIGTSTP, &previousStop_, nullptr);
}

// Sixteen foreground colours where the terminal has them; otherwise eight,
// the bright ones in bold; without colours, light backgrounds in reverse video.
void NcursesTerminal::SetUpColours() {
    if (!has_colors() || start_color() != OK) return;
    sixteenColours_ = COLORS >= 16;
    colours_ = COLORS >= 8;
}

TerminalStyle NcursesTerminal::StyleOf(std::uint8_t attr) const {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    TerminalStyle style;
    style.blink = (attr & 0x80) != 0;
    if (colours_) {
        style.fg = static_cast<short>(kDosToCurses[static_cast<std::size_t>(fg & 7)] + (sixteenColours_ ? fg & 8 : 0));
        style.bold = !sixteenColours_ && fg >= 8;
        style.bg = kDosToCurses[static_cast<std::size_t>(bg)];
    } else {
        style.reverse = bg != 0;
        style.bold = fg >= 8;
    }
    return style;
}

void NcursesTerminal::SetUpGlyphs() {
    const char* codeset = nl_langinfo(CODESET);
    const bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        EncodedGlyph& g = glyphs_[c];
        const char32_t u = Cp437ToUnicode(c);
        wchar_t wide = 0;
        if (utf8 && wcwidth(static_cast<wchar_t>(u)) == 1) {
            wide = static_cast<wchar_t>(u);
        } else if (u >= 0x20 && u < 0x7F) {
            wide = static_cast<wchar_t>(u);
        } else if (const chtype d = LineDrawing(u); d != 0 && !utf8) {
            // The line-drawing set's letter, or ncurses' ASCII stand-in
            // where the terminal has no such set.
            g.bytes = std::string(1, static_cast<char>(d & A_CHARTEXT));
            g.alternate = (d & A_ALTCHARSET) != 0;
            continue;
        } else {
            wide = static_cast<wchar_t>(AsciiLookAlike(c));
        }
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        const std::size_t n = std::wcrtomb(bytes, wide, &state);
        g.bytes = n == static_cast<std::size_t>(-1) ? std::string(1, AsciiLookAlike(c)) : std::string(bytes, n);
        g.alternate = false;
    }
}

void NcursesTerminal::SetUpEncoder() {
    TerminalCapabilities caps;
    struct Named {
        const char* name;
        std::string* value;
    };
    const Named strings[] = {
        {"cup", &caps.cup},      {"home", &caps.home},    {"hpa", &caps.hpa},      {"vpa", &caps.vpa},
        {"cuf", &caps.cuf},      {"cuf1", &caps.cuf1},    {"cub", &caps.cub},      {"cub1", &caps.cub1},
        {"cud", &caps.cud},      {"cuu", &caps.cuu},      {"cuu1", &caps.cuu1},    {"cr", &caps.cr},
        {"dch", &caps.dch},      {"dch1", &caps.dch1},    {"clear", &caps.clear},  {"sgr0", &caps.sgr0},
        {"bold", &caps.bold},    {"blink", &caps.blink},  {"rev", &caps.rev},      {"setaf", &caps.setaf},
        {"setab", &caps.setab},  {"smacs", &caps.smacs},  {"rmacs", &caps.rmacs},
    };
    for (const Named& n : strings) *n.value = Capability(n.name);
    if (caps.setaf.empty() || caps.setab.empty()) colours_ = false;
    caps.autoMargin = tigetflag("am") > 0;
    caps.eatNewlineGlitch = tigetflag("xenl") > 0;
    caps.backColourErase = tigetflag("bce") > 0;
    std::array<TerminalStyle, 256> styles{};
    for (int a = 0; a < 256; ++a) styles[static_cast<std::size_t>(a)] = StyleOf(static_cast<std::uint8_t>(a));
    encoder_.Configure(std::move(caps), glyphs_, styles);
}

void NcursesTerminal::AddTerminfoKeys() {
    struct Named {
        const char* capability;
        KeyEvent key;
    };
    const Named keys[] = {
        {"kf1", KeyEvent::Extended(59)},   {"kf2", KeyEvent::Extended(60)},   {"kf3", KeyEvent::Extended(61)},
        {"kf4", KeyEvent::Extended(62)},   {"kf5", KeyEvent::Extended(63)},   {"kf6", KeyEvent::Extended(64)},
        {"kf7", KeyEvent::Extended(65)},   {"kf8", KeyEvent::Extended(66)},   {"kf9", KeyEvent::Extended(67)},
        {"kf10", KeyEvent::Extended(68)},  {"kf11", KeyEvent::Extended(133)}, {"kf12", KeyEvent::Extended(134)},
        {"kcuu1", KeyEvent::Extended(72)}, {"kcud1", KeyEvent::Extended(80)}, {"kcub1", KeyEvent::Extended(75)},
        {"kcuf1", KeyEvent::Extended(77)}, {"khome", KeyEvent::Extended(71)}, {"kend", KeyEvent::Extended(79)},
        {"kpp", KeyEvent::Extended(73)},   {"knp", KeyEvent::Extended(81)},   {"kich1", KeyEvent::Extended(82)},
        {"kdch1", KeyEvent::Extended(83)}, {"kcbt", KeyEvent::Extended(15)},  {"kent", KeyEvent::Char(13)},
    };
    for (const Named& k : keys) {
        const std::string bytes = Capability(k.capability);
        if (!bytes.empty()) decoder_.AddSequence(bytes, k.key);
    }
}

void NcursesTerminal::PrepareRestoreBytes() {
    showCursor_ = Capability("cnorm");
    takeOverBytes_ = Capability("smcup") + Capability("smkx") + showCursor_;
    std::string bytes = Capability("sgr0") + showCursor_ + Capability("rmkx") + Capability("rmcup");
    bytes.resize(std::min(bytes.size(), sizeof g_signals.restoreBytes));
    std::memcpy(g_signals.restoreBytes, bytes.data(), bytes.size());
    g_signals.restoreLength = bytes.size();
}

void NcursesTerminal::Restore() {
    if (restored_) return;
    restored_ = true;
    if (screen_ != nullptr) {
        std::string last;
        encoder_.Finish(last);
        Flush(last);
        endwin();
        Flush(showCursor_);
    }
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
    tcflush(STDIN_FILENO, TCIFLUSH);  // what was typed ahead must not reach the shell
    RestoreSignalHandlers();
}

Millis NcursesTerminal::Now() {
    struct timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<Millis>(t.tv_sec - start_.tv_sec) * 1000 + (t.tv_nsec - start_.tv_nsec) / 1000000;
}

void NcursesTerminal::PollInput(Millis timeoutMs) {
    if (restored_) return;
    struct pollfd fds[2] = {{inputLost_ ? -1 : STDIN_FILENO, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    const int wait = timeoutMs < 0 ? -1 : static_cast<int>(std::min<Millis>(timeoutMs, INT_MAX));
    const int n = poll(fds, 2, wait);
    if (n > 0 && (fds[1].revents & POLLIN) != 0) {
        char drain[64];
        while (read(wakePipe_[0], drain, sizeof drain) > 0) {
        }
    }
    if (g_signals.resized || g_signals.resumed) FollowResizeOrResume();
    if (n <= 0 || fds[0].revents == 0) return;
    char buffer[512];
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

std::optional<KeyEvent> NcursesTerminal::WaitKey(std::optional<Millis> deadline) {
    bool polled = false;
    for (;;) {
        const Millis now = Now();
        if (std::optional<KeyEvent> key = decoder_.Take(now)) return key;
        if (deadline && now >= *deadline && polled) return std::nullopt;
        Millis wait = deadline ? std::max<Millis>(*deadline - now, 0) : -1;
        if (std::optional<Millis> settle = decoder_.PendingDeadline()) {
            const Millis untilSettled = std::max<Millis>(*settle - now, 0);
            wait = wait < 0 ? untilSettled : std::min(wait, untilSettled);
        }
        PollInput(wait);
        polled = true;
    }
}

void NcursesTerminal::SleepUntil(Millis when) {
    for (;;) {
        const Millis now = Now();
        if (now >= when) return;
        PollInput(when - now);
    }
}

bool NcursesTerminal::BreakPending() {
    // The console asks at every write; the keyboard is looked at now and then.
    const Millis now = Now();
    if (now - lastBreakPoll_ >= 10) {
        lastBreakPoll_ = now;
        PollInput(0);
    }
    return decoder_.BreakPending();
}

void NcursesTerminal::FollowResizeOrResume() {
    g_signals.resized = 0;
    if (g_signals.resumed) {
        g_signals.resumed = 0;
        WriteAll(STDOUT_FILENO, takeOverBytes_.data(), takeOverBytes_.size());
    }
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    getmaxyx(stdscr, rows_, columns_);
    encoder_.SetPlace((rows_ - kScreenRows) / 2, (columns_ - kScreenColumns) / 2, rows_, columns_);
    if (haveShown_) Draw();
}

void NcursesTerminal::Present(const ScreenCells& cells, int cursorColumn, int cursorRow) {
    if (restored_) return;
    shown_ = cells;
    cursorColumn_ = cursorColumn;
    cursorRow_ = cursorRow;
    haveShown_ = true;
    if (g_signals.resized || g_signals.resumed) {
        FollowResizeOrResume();  // draws
        return;
    }
    Draw();
}

void NcursesTerminal::Draw() {
    if (rows_ < kScreenRows || columns_ < kScreenColumns) {
        DrawSizeNotice();
        return;
    }
    if (noticeShown_) {
        noticeShown_ = false;
        encoder_.Invalidate();
    }
    std::string frame;
    encoder_.Encode(shown_, cursorColumn_, cursorRow_, frame);
    Flush(frame);
}

void NcursesTerminal::DrawSizeNotice() {
    const std::string size = std::to_string(columns_) + "x" + std::to_string(rows_);
    const std::string paragraphs[] = {
        "O ZOR HELP precisa de um terminal de 80x25; este tem " + size + ". Aumente a janela.",
        "ZOR HELP needs an 80x25 terminal; this one is " + size + ". Please enlarge the window.",
    };
    // ncurses does not know what the frames left on the terminal.
    clearok(curscr, TRUE);
    werase(stdscr);
    wattrset(stdscr, A_BOLD);
    // Word-wrapped to the width there is, a blank row between the two.
    int y = 0;
    for (const std::string& text : paragraphs) {
        std::size_t i = 0;
        while (i < text.size() && y < rows_) {
            std::size_t take = std::min<std::size_t>(text.size() - i, static_cast<std::size_t>(columns_));
            if (i + take < text.size()) {
                const std::size_t space = text.rfind(' ', i + take);
                if (space != std::string::npos && space > i) take = space - i;
            }
            mvwaddnstr(stdscr, y++, 0, text.data() + i, static_cast<int>(take));
            i += take;
            while (i < text.size() && text[i] == ' ') ++i;
        }
        ++y;
    }
    wattrset(stdscr, A_NORMAL);
    wmove(stdscr, 0, 0);
    noticeShown_ = true;
    encoder_.Invalidate();
    wnoutrefresh(stdscr);
    doupdate();
    Flush();
}

}  // namespace

std::unique_ptr<TerminalDevice> TerminalDevice::Open(std::string& error) {
    auto terminal = std::make_unique<NcursesTerminal>();
    if (!terminal->Start(error)) return nullptr;
    return terminal;
}

TerminalDevice::~TerminalDevice() = default;

}  // namespace zor
