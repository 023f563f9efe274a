/*
 * Runs a session's program on a pseudo-terminal and follows it to its end. StartProgram builds the
 * terminal and a report pipe, then forks; PtyProgram takes over the two descriptors and serves
 * them through Asio. What happens to the program becomes a ProgramEvent, NextProgramState decides
 * the new state without side effects, and Apply carries out what entering that state requires.
 * Asynchronous handlers hold a shared_ptr to the object, so it must be owned by one before Start.
 * Nothing here waits for the process: its owner has to pass the wait status to Exited.
 */
#include "pty_program.h"

#include <boost/asio/write.hpp>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

#include "runtime/settings.h"

namespace zor::web {
namespace {

namespace asio = boost::asio;
using error_code = boost::system::error_code;

// Reads errno when called, so it must directly follow the call that failed.
[[noreturn]] void ThrowErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Owns one descriptor and closes it when the scope ends, which cleans up after every throw in
// StartProgram. It cannot be copied, since two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Hands the descriptor to the caller and leaves -1, which the destructor skips.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The limit of open files before RaiseOpenFileLimit, for the programs.
rlimit programFileLimit{};
// Tells StartProgram whether programFileLimit holds a limit to restore.
bool fileLimitRaised = false;

}  // namespace

void RaiseOpenFileLimit() {
    rlimit limit{};
    // Nothing to raise: programs simply inherit the limit. After a successful raise, a second call
    // also returns here, so the saved limit is not overwritten by the raised one.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    programFileLimit = limit;
    limit.rlim_cur = limit.rlim_max;
    fileLimitRaised = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

std::vector<std::string> ProgramEnvironment(const char* home, const char* passwordHash,
                                            const std::filesystem::path& workingFolder) {
    // This is the whole environment handed to execve. A missing or empty `home` makes the working
    // folder the program's HOME.
    std::vector<std::string> environment = {
        "TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "ZORHELP_BLINK=soft",
        std::string("HOME=") + (home && *home ? home : workingFolder.c_str()),
        // zorhelp's setting for the descriptor it tells refused passwords on.
        std::string(kRefusalReportVariable) + "=" + std::to_string(kRefusalDescriptor),
    };
    // A null hash leaves the variable out altogether.
    if (passwordHash) environment.push_back(std::string(kPasswordHashVariable) + "=" + passwordHash);
    return environment;
}

ProgramProcess StartProgram(const std::filesystem::path& program, const std::filesystem::path& workingFolder,
                            const std::vector<std::string>& environment) {
    // O_NOCTTY keeps the terminal from becoming zorweb's own controlling terminal, and O_CLOEXEC
    // keeps it out of programs started for other sessions.
    Fd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (master.get() < 0) ThrowErrno("posix_openpt");
    if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) ThrowErrno("grantpt");
    std::array<char, 128> name{};
    if (::ptsname_r(master.get(), name.data(), name.size()) != 0) ThrowErrno("ptsname");
    // The slave is opened here, before the child exists, so the master never
    // sees a terminal that was not yet opened as a hung-up one.
    Fd slave(::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (slave.get() < 0) ThrowErrno("open pseudo-terminal");
    // Rows come before columns in winsize. The size is set before the fork, so the program finds
    // 80x25 from its first look.
    const winsize size{kScreenRows, kScreenColumns, 0, 0};
    if (::ioctl(slave.get(), TIOCSWINSZ, &size) != 0) ThrowErrno("TIOCSWINSZ");
    // With IUTF8 the kernel's line editing erases a whole UTF-8 character and not a single byte.
    // The program can run without it, so a failure here is not an error.
    termios modes{};
    if (::tcgetattr(slave.get(), &modes) == 0) {
        modes.c_iflag |= IUTF8;
        ::tcsetattr(slave.get(), TCSANOW, &modes);
    }
    // Only the master becomes non-blocking; the slave was opened separately, so the program's own
    // input and output still block as usual.
    const int flags = ::fcntl(master.get(), F_GETFL);
    if (flags < 0 || ::fcntl(master.get(), F_SETFL, flags | O_NONBLOCK) != 0) ThrowErrno("fcntl");
    // Both ends non-blocking: the program's report never waits on us.
    int reportPipe[2];
    if (::pipe2(reportPipe, O_CLOEXEC | O_NONBLOCK) != 0) ThrowErrno("pipe");
    // The write end stays under Fd's care and is closed in the parent on return. If it stayed open
    // here, the read end would never report that the program is gone.
    Fd reports(reportPipe[0]), reportEnd(reportPipe[1]);

    // Everything the child needs is made before the fork: after it, the
    // child calls only what is safe there.
    const std::string path = program.string();
    const std::string folder = workingFolder.string();
    std::vector<char*> envp;
    // These pointers lead into the caller's strings, which therefore must stay unchanged until the
    // fork.
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>("zorhelp"), nullptr};

    // With all signals blocked across the fork, no handler of zorweb can run in the child before
    // the handlers are reset.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // An ignored signal would stay ignored across execve, so each is put back to its default.
        // The calls for SIGKILL and SIGSTOP fail, which does no harm.
        for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        // setsid must come first: only a session leader can take a controlling terminal. It also
        // makes the child's pid its process group number, which PtyProgram::Signal relies on. Exit
        // code 126 stands for a failed preparation, 127 for a program that could not be executed.
        if (::setsid() < 0 || ::ioctl(slave.get(), TIOCSCTTY, 0) != 0) ::_exit(126);
        if (::dup2(slave.get(), 0) < 0 || ::dup2(slave.get(), 1) < 0 || ::dup2(slave.get(), 2) < 0) ::_exit(126);
        // dup2 onto itself would keep close-on-exec.
        const bool reportsInPlace = reportEnd.get() == kRefusalDescriptor
                                        ? ::fcntl(kRefusalDescriptor, F_SETFD, 0) == 0
                                        : ::dup2(reportEnd.get(), kRefusalDescriptor) == kRefusalDescriptor;
        if (!reportsInPlace) ::_exit(126);
        ::close_range(kRefusalDescriptor + 1, ~0U, 0);
        // The child has its own copy of these variables from the fork, and the limit it sets is
        // its own; zorweb keeps the raised one.
        if (fileLimitRaised) ::setrlimit(RLIMIT_NOFILE, &programFileLimit);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        // The signal mask survives execve, so without this the program would start with every
        // signal blocked, SIGHUP included.
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        ::execve(path.c_str(), argv, envp.data());
        ::_exit(127);
    }
    // Kept before another call can change errno.
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) throw std::system_error(forkError, std::generic_category(), "fork");
    // The caller now owns both descriptors. The parent's copy of the slave closes here too, so the
    // master can see the terminal's end once the program's side is closed.
    return {pid, master.release(), reports.release()};
}

// Bytes may be cut anywhere: "refu" followed by "sed\nrefused\n" gives 0 and then 2, with
// `pending` carrying "refu" between the calls.
int CountRefusals(std::string& pending, std::string_view bytes) {
    constexpr std::string_view kLine = "refused";
    int count = 0;
    for (const char c : bytes) {
        if (c != '\n') {
            // A line longer than any the program writes is dropped whole;
            // the marker keeps the rest of it from counting.
            if (pending.size() <= kLine.size()) pending.push_back(c);
            continue;
        }
        if (pending == kLine) ++count;
        pending.clear();
    }
    return count;
}

int ExitCode(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return 255;
}

ProgramState NextProgramState(ProgramState state, ProgramEvent event) {
    using S = ProgramState;
    switch (event) {
    case ProgramEvent::Started:
        return state == S::NotStarted ? S::Running : state;
    case ProgramEvent::OutputEnded:
        if (state == S::Running) return S::Closed;
        if (state == S::Exited) return S::Ended;
        return state;
    case ProgramEvent::HangUp:
        if (state == S::Running || state == S::Closed) return S::HungUp;
        // Exited: the terminal is closed, what it still held given up.
        if (state == S::Exited) return S::Ended;
        return state;
    case ProgramEvent::Exited:
        if (state == S::Running) return S::Exited;
        if (state == S::Closed || state == S::HungUp) return S::Ended;
        return state;
    case ProgramEvent::DrainTimedOut:
        return state == S::Exited ? S::Ended : state;
    }
    return state;
}

bool TakesKeys(ProgramState state) { return state == ProgramState::Running || state == ProgramState::Exited; }

bool MaySignal(ProgramState state) {
    return state == ProgramState::Running || state == ProgramState::Closed || state == ProgramState::HungUp;
}

PtyProgram::PtyProgram(const asio::any_io_executor& executor, const Limits& limits)
    : limits_(limits),
      terminal_(executor),
      reports_(executor),
      killTimer_(executor),
      drainTimer_(executor),
      output_(limits.outputBytes) {}

void PtyProgram::Start(const std::filesystem::path& program, const std::filesystem::path& workingFolder,
                       const std::vector<std::string>& environment, std::function<void()> refused) {
    const ProgramProcess process = StartProgram(program, workingFolder, environment);
    pid_ = process.pid;
    terminal_.assign(process.master);
    reports_.assign(process.reports);
    refused_ = std::move(refused);
    Apply(ProgramEvent::Started);
    ReadReports();
}

void PtyProgram::ReadReports() {
    reports_.async_read_some(asio::buffer(reportBuffer_), [self = shared_from_this()](error_code ec, std::size_t n) {
        if (ec) return;  // its end: the program is gone, or we closed it
        self->Reported(std::string_view(self->reportBuffer_.data(), n));
        self->ReadReports();
    });
}

void PtyProgram::Reported(std::string_view bytes) {
    for (int n = CountRefusals(pendingReport_, bytes); n > 0; --n)
        if (refused_) refused_();
}

void PtyProgram::Read(std::function<void(std::optional<std::string_view>)> handler) {
    terminal_.async_read_some(asio::buffer(output_), [self = shared_from_this(), handler = std::move(handler)](
                                                         error_code ec, std::size_t n) {
        if (ec) {
            // EIO: the program and everything on its terminal closed it; or
            // we did.
            self->Apply(ProgramEvent::OutputEnded);
            handler(std::nullopt);
            return;
        }
        handler(std::string_view(self->output_.data(), n));
    });
}

void PtyProgram::Write(asio::const_buffer keys, std::function<void()> done) {
    if (!TakesKeys(state_)) {
        done();
        return;
    }
    asio::async_write(terminal_, keys,
                      [self = shared_from_this(), done = std::move(done)](error_code, std::size_t) { done(); });
}

void PtyProgram::HangUp() { Apply(ProgramEvent::HangUp); }

void PtyProgram::Kill() { Signal(SIGKILL); }

void PtyProgram::Exited(int waitStatus) {
    exitCode_ = zor::web::ExitCode(waitStatus);
    Apply(ProgramEvent::Exited);
}

void PtyProgram::CloseTerminal() {
    error_code ignored;
    terminal_.close(ignored);
}

void PtyProgram::Close() {
    CloseTerminal();
    if (!reports_.is_open()) return;
    // What the program wrote last and was not yet read still counts.
    std::array<char, 64> buffer{};
    ssize_t n;
    while ((n = ::read(reports_.native_handle(), buffer.data(), buffer.size())) > 0)
        Reported(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    error_code ignored;
    reports_.close(ignored);
}

// What each state asks for as it is entered.
void PtyProgram::Apply(ProgramEvent event) {
    const ProgramState before = state_;
    state_ = NextProgramState(state_, event);
    if (state_ == before) return;
    switch (state_) {
    case ProgramState::HungUp:
        CloseTerminal();
        Signal(SIGHUP);
        killTimer_.expires_after(limits_.hangUpGrace);
        killTimer_.async_wait([self = shared_from_this()](error_code ec) {
            if (!ec) self->Signal(SIGKILL);
        });
        break;
    case ProgramState::Exited:
        // What the program wrote last is still to be read; a terminal kept
        // open by something else ends the wait.
        drainTimer_.expires_after(limits_.drainAfterExit);
        drainTimer_.async_wait([self = shared_from_this()](error_code ec) {
            if (!ec) self->Apply(ProgramEvent::DrainTimedOut);
        });
        break;
    case ProgramState::Ended:
        killTimer_.cancel();
        drainTimer_.cancel();
        Close();
        break;
    default:
        break;
    }
}

// The program leads a process group of its own: whatever it started gets
// the signal too.
void PtyProgram::Signal(int signal) const {
    if (pid_ > 0 && MaySignal(state_)) ::kill(-pid_, signal);
}

}  // namespace zor::web
