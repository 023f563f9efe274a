// The ending and crashing signals' handlers, in a child process each: the
// half-written temporary file of a save goes, the program ends as the signal
// would have ended it, and no core file lands in the working folder.
#include "device/terminal_modes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/pending_removal.h"
#include "support/cases.h"
#include "support/scratch_folder.h"

namespace zor {
namespace {

using testing::ForEachCase;

TEST(TerminalModes, EveryEndingSignalRemovesTheHalfWrittenSaveAndEndsAsTheSignalWould) {
    const int signals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                           SIGXFSZ, SIGVTALRM, SIGPIPE, SIGSEGV, SIGBUS,  SIGFPE,  SIGABRT, SIGILL};
    const auto name = [](int sig) { return std::string(sigdescr_np(sig)); };
    ForEachCase(signals, name, [](int sig) {
        const testing::ScratchFolder scratch("zor-modes");
        const std::filesystem::path& dir = scratch.Path();
        const std::filesystem::path temporary = dir / ".ZOR.dat.a1b2c3";
        std::ofstream(temporary) << "half a catalogue";

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (chdir(dir.c_str()) != 0) _exit(100);
            const int dirFd = open(".", O_RDONLY | O_DIRECTORY);
            TerminalModes modes;
            modes.InstallHandlers(-1);
            SetPendingRemoval(dirFd, temporary.filename().c_str());
            raise(sig);
            _exit(101);  // the handler returned: the signal did not end the program
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), sig);
        }
        EXPECT_FALSE(std::filesystem::exists(temporary));
        bool core = false;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            core = core || entry.path().filename().string().rfind("core", 0) == 0;
        EXPECT_FALSE(core) << "a core file in " << dir;
    });
}

// A signal the caller chose to ignore (nohup) stays ignored.
TEST(TerminalModes, AnIgnoredSignalStaysIgnored) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGHUP, SIG_IGN);
        TerminalModes modes;
        modes.InstallHandlers(-1);
        raise(SIGHUP);
        _exit(7);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
}  // namespace zor
