// The program of one session: zorhelp on a pseudo-terminal of its own,
// started, read and written through Asio, hung up, and seen to its end.
#pragma once

#include <sys/types.h>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server_limits.h"

namespace zor::web {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// The descriptor the program tells refused passwords on.
constexpr int kRefusalDescriptor = 3;

// The environment the program gets: the terminal type, a UTF-8 locale, a
// minimal PATH, soft blink, HOME, the descriptor for refused passwords, and
// the password hash when zorweb has one; nothing else of zorweb's own
// environment.
std::vector<std::string> ProgramEnvironment(const char* home, const char* passwordHash,
                                            const std::filesystem::path& workingFolder);

struct ProgramProcess {
    pid_t pid = -1;
    int master = -1;   // the pseudo-terminal's master side, non-blocking
    int reports = -1;  // the read end of the program's kRefusalDescriptor, non-blocking
};

// Starts `program` with no arguments in `workingFolder`, as the leader of a
// new session whose controlling terminal is a new 80x25 pseudo-terminal,
// with a pipe to us as kRefusalDescriptor and no other descriptor.
// Throws std::system_error when the terminal or the process cannot be made.
ProgramProcess StartProgram(const std::filesystem::path& program, const std::filesystem::path& workingFolder,
                            const std::vector<std::string>& environment);

// Reads what the program writes on kRefusalDescriptor: `pending` keeps a
// line begun; returns how many whole lines say "refused". Anything else,
// and a line too long for one, counts for nothing.
int CountRefusals(std::string& pending, std::string_view bytes);

// Raises the limit of open files to the hard one, for a server whose every
// session holds a socket and a terminal; programs started later get the
// limit as it was.
void RaiseOpenFileLimit();

// The exit code a page is told: the program's own, or 128 + the signal.
int ExitCode(int waitStatus);

// Where a program is in its life. Its end is two things that come in either
// order: its terminal read to the end, and its exit seen. A hang-up closes
// the terminal, so from then on only the exit is waited for.
enum class ProgramState {
    NotStarted,
    Running,  // takes keys, gives output
    Closed,   // its terminal read to the end; not yet exited
    HungUp,   // hung up by us, given time to save and end; not yet exited
    Exited,   // exited; what it wrote last is still being read
    Ended,    // exited, its terminal read to the end or given up
};

enum class ProgramEvent {
    Started,
    OutputEnded,    // a read found the terminal's end (or the terminal closed)
    HangUp,         // the session ends it
    Exited,         // its exit was seen
    DrainTimedOut,  // after its exit, the terminal stayed open too long
};

// The state after `event` in `state`. Events that say nothing new in a
// state leave it as it is.
ProgramState NextProgramState(ProgramState state, ProgramEvent event);

// Whether a program in `state` is given the keys typed: until its terminal
// is closed or read to the end.
bool TakesKeys(ProgramState state);
// Whether a program in `state` may be sent a signal: started and not yet
// seen to exit, so that its process number is still its own.
bool MaySignal(ProgramState state);

class PtyProgram : public std::enable_shared_from_this<PtyProgram> {
public:
    PtyProgram(const boost::asio::any_io_executor& executor, const Limits& limits);

    // Starts the program (see StartProgram); throws as it does. `refused`
    // is called for each password it tells us it refused, up to its end.
    void Start(const std::filesystem::path& program, const std::filesystem::path& workingFolder,
               const std::vector<std::string>& environment, std::function<void()> refused);

    bool Ended() const { return state_ == ProgramState::Ended; }
    pid_t Pid() const { return pid_; }
    int ExitCode() const { return exitCode_; }

    // Reads what the program writes next: `handler` gets the bytes, valid
    // until the next Read, or nothing once no more will come. One read at a
    // time.
    void Read(std::function<void(std::optional<std::string_view> output)> handler);
    // Gives the program `keys` (which stay valid until `done`); once the
    // program takes no more, they are dropped and `done` called at once.
    void Write(boost::asio::const_buffer keys, std::function<void()> done);

    // The program gets a hang-up, then SIGKILL if it has not ended in time.
    void HangUp();
    // SIGKILL now, for a program that did not end after its hang-up.
    void Kill();
    // Its exit, as waitpid reported it.
    void Exited(int waitStatus);
    // Lets go of the terminal and, once what it told of refusals is read,
    // of that pipe: the session is over.
    void Close();

private:
    void Apply(ProgramEvent event);
    void Signal(int signal) const;
    void CloseTerminal();
    void ReadReports();
    void Reported(std::string_view bytes);

    Limits limits_;
    boost::asio::posix::stream_descriptor terminal_;
    boost::asio::posix::stream_descriptor reports_;
    std::array<char, 64> reportBuffer_{};
    std::string pendingReport_;
    std::function<void()> refused_;
    boost::asio::steady_timer killTimer_, drainTimer_;
    std::vector<char> output_;
    ProgramState state_ = ProgramState::NotStarted;
    pid_t pid_ = -1;
    int exitCode_ = -1;
};

}  // namespace zor::web
