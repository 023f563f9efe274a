// The program of one session: zorhelp on a pseudo-terminal of its own.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zor::web {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// The environment the program gets: the terminal type, a UTF-8 locale, a
// minimal PATH, soft blink, HOME, and the password hash when zorweb has one;
// nothing else of zorweb's own environment.
std::vector<std::string> ProgramEnvironment(const char* home, const char* passwordHash,
                                            const std::filesystem::path& workingFolder);

struct ProgramProcess {
    pid_t pid = -1;
    int master = -1;  // the pseudo-terminal's master side, non-blocking
};

// Starts `program` with no arguments in `workingFolder`, as the leader of a
// new session whose controlling terminal is a new 80x25 pseudo-terminal.
// Throws std::system_error when the terminal or the process cannot be made.
ProgramProcess StartProgram(const std::filesystem::path& program, const std::filesystem::path& workingFolder,
                            const std::vector<std::string>& environment);

// Raises the limit of open files to the hard one, for a server whose every
// session holds a socket and a terminal; programs started later get the
// limit as it was.
void RaiseOpenFileLimit();

// The exit code a page is told: the program's own, or 128 + the signal.
int ExitCode(int waitStatus);

}  // namespace zor::web
