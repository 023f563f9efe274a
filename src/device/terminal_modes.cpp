#include "device/terminal_modes.h"

#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "runtime/pending_removal.h"
#include "runtime/write_all.h"

namespace zor {
namespace {

// Signals whose default action ends the program, and those a fault raises.
constexpr std::array<int, 16> kEndingSignals{{
    SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPIPE,
    SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL,
}};

// What the handlers need, prepared beforehand. The bytes are kept in two
// slots: a new set is written to the one not in use, then made current, so
// a handler never sees half of it.
struct SignalState {
    struct termios saved {};
    struct termios raw {};
    char bytes[2][2][512] = {};  // [slot][hand back, take over]
    std::size_t lengths[2][2] = {};
    volatile sig_atomic_t slot = 0;
    volatile sig_atomic_t armed = 0;
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t resumed = 0;
    int wakeFd = -1;
    std::array<struct sigaction, kEndingSignals.size()> previousEnding{};
    struct sigaction previousResize {};
    struct sigaction previousStop {};
    stack_t previousStack{};
    bool stackSet = false;
};
SignalState g_state;

// Room for a handler to run on when the stack itself overflowed.
alignas(16) char g_altStack[64 * 1024];

void WriteHandBack() {
    const int slot = g_state.slot;
    WriteToTerminal({g_state.bytes[slot][0], g_state.lengths[slot][0]});
}

void RaiseByDefault(int sig) {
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

void OnEndingSignal(int sig) {
    RemovePendingFile();
    if (g_state.armed) {
        g_state.armed = 0;
        WriteHandBack();
        tcsetattr(STDIN_FILENO, TCSANOW, &g_state.saved);
        tcflush(STDIN_FILENO, TCIFLUSH);
    }
    RaiseByDefault(sig);
}

void WakeUp() {
    if (g_state.wakeFd >= 0) {
        const char byte = 'w';
        [[maybe_unused]] const ssize_t n = write(g_state.wakeFd, &byte, 1);
    }
}

void OnResize(int) {
    const int saved = errno;
    g_state.resized = 1;
    WakeUp();
    errno = saved;
}

// A stop from outside (kill -TSTP; the keyboard sends CTRL+Z as a byte):
// the terminal goes back to the shell while stopped, and is taken again,
// redrawn, when the program continues.
void OnStop(int sig) {
    const int saved = errno;
    if (g_state.armed) {
        WriteHandBack();
        tcsetattr(STDIN_FILENO, TCSADRAIN, &g_state.saved);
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
    if (g_state.armed) {
        tcsetattr(STDIN_FILENO, TCSADRAIN, &g_state.raw);
        const int slot = g_state.slot;
        WriteToTerminal({g_state.bytes[slot][1], g_state.lengths[slot][1]});
        g_state.resumed = 1;
        WakeUp();
    }
    errno = saved;
}

}  // namespace

void WriteToTerminal(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes.data(), bytes.size()); }

bool TerminalModes::Save(std::string& error) {
    if (tcgetattr(STDIN_FILENO, &g_state.saved) != 0) {
        error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
        return false;
    }
    g_state.raw = g_state.saved;
    saved_ = true;
    return true;
}

void TerminalModes::InstallHandlers(int wakeFd) {
    if (installed_) return;
    installed_ = true;
    g_state.wakeFd = wakeFd;
    // A crash must not leave a core file in the user's working folder.
    struct rlimit core {};
    if (getrlimit(RLIMIT_CORE, &core) == 0) {
        core.rlim_cur = 0;
        setrlimit(RLIMIT_CORE, &core);
    }
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    g_state.stackSet = sigaltstack(&stack, &g_state.previousStack) == 0;

    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    for (int sig : kEndingSignals) sigaddset(&action.sa_mask, sig);
    action.sa_handler = OnEndingSignal;
    action.sa_flags = SA_ONSTACK;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        sigaction(kEndingSignals[i], nullptr, &g_state.previousEnding[i]);
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (g_state.previousEnding[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
    }
    struct sigaction resize {};
    sigemptyset(&resize.sa_mask);
    resize.sa_handler = OnResize;
    resize.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &resize, &g_state.previousResize);
    struct sigaction stop {};
    sigemptyset(&stop.sa_mask);
    stop.sa_handler = OnStop;
    sigaction(SIGTSTP, nullptr, &g_state.previousStop);
    if (g_state.previousStop.sa_handler != SIG_IGN) sigaction(SIGTSTP, &stop, nullptr);
}

void TerminalModes::SetBytes(std::string_view handBack, std::string_view takeOver) {
    const int next = 1 - g_state.slot;
    const std::string_view parts[2] = {handBack, takeOver};
    for (int i = 0; i < 2; ++i) {
        const std::size_t n = std::min(parts[i].size(), sizeof g_state.bytes[next][i]);
        std::memcpy(g_state.bytes[next][i], parts[i].data(), n);
        g_state.lengths[next][i] = n;
    }
    g_state.slot = next;
    g_state.armed = saved_ ? 1 : 0;
}

void TerminalModes::EnterRaw() {
    struct termios mode = g_state.saved;
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    mode.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | ICRNL | INLCR | IGNCR | IXON | IXOFF | BRKINT | PARMRK);
    mode.c_cflag = (mode.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    g_state.raw = mode;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &mode);
}

void TerminalModes::Release() {
    g_state.armed = 0;
    if (saved_) {
        saved_ = false;
        tcsetattr(STDIN_FILENO, TCSADRAIN, &g_state.saved);
        tcflush(STDIN_FILENO, TCIFLUSH);  // what was typed ahead must not reach the shell
    }
    if (!installed_) return;
    installed_ = false;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
        sigaction(kEndingSignals[i], &g_state.previousEnding[i], nullptr);
    sigaction(SIGWINCH, &g_state.previousResize, nullptr);
    sigaction(SIGTSTP, &g_state.previousStop, nullptr);
    if (g_state.stackSet) sigaltstack(&g_state.previousStack, nullptr);
    g_state.stackSet = false;
    g_state.wakeFd = -1;
}

bool TerminalModes::TakeResized() {
    const bool was = g_state.resized != 0;
    g_state.resized = 0;
    return was;
}

bool TerminalModes::TakeResumed() {
    const bool was = g_state.resumed != 0;
    g_state.resumed = 0;
    return was;
}

bool TerminalModes::Pending() { return g_state.resized != 0 || g_state.resumed != 0; }

}  // namespace zor
