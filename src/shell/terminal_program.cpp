// The program's life cycle on a terminal: the password setting read before
// the terminal is taken, the terminal put back before the report.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "device/terminal.h"
#include "shell/access_password.h"
#include "shell/program.h"

namespace zor {
namespace {

int StartFailure(const std::string& why) {
    std::fprintf(stderr, "zorhelp: %s\n", why.c_str());
    return kExitStartFailure;
}

// Start: the password setting is in force and the terminal is ours; nothing
// and the reason in `error` otherwise.
std::unique_ptr<TerminalDevice> Start(PasswordSetting& setting, std::string& error) {
    setting = ReadPasswordSetting();
    if (!setting.error.empty()) {
        error = setting.error;
        return nullptr;
    }
    SetAccessPasswordHash(setting.hash);
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "needs a terminal: run it from a terminal window or an SSH session";
        return nullptr;
    }
    return TerminalDevice::Open(error);
}

}  // namespace

int ProgramMain() {
    std::string error;
    PasswordSetting setting;
    std::unique_ptr<TerminalDevice> terminal = Start(setting, error);
    if (!terminal) return StartFailure(error);

    const ProgramOutcome outcome = RunWithSetting(*terminal, setting);
    terminal->Restore();
    terminal.reset();
    ReportOutcome(outcome, stdout, stderr);
    return outcome.exitCode;
}

}  // namespace zor
