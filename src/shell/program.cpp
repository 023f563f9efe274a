#include "shell/program.h"

#include <unistd.h>

#include <exception>
#include <memory>
#include <new>

#include "device/terminal.h"
#include "procedures/procedure_record.h"
#include "screen/console.h"
#include "screen/errors.h"
#include "screen/primitives.h"
#include "shell/access_password.h"
#include "shell/main_menu.h"
#include "shell/title_screen.h"

namespace zor {
namespace {

void ClosingSequence() {
    WipeColumnsInward();
    ClearWindow();
    EndProgram(0);
}

int StartFailure(const std::string& why) {
    std::fprintf(stderr, "zorhelp: %s\n", why.c_str());
    return kExitStartFailure;
}

// Start: the password setting is in force and the terminal is ours; nothing
// and the reason in `error` otherwise.
std::unique_ptr<TerminalDevice> Start(std::string& error) {
    const PasswordSetting setting = ReadPasswordSetting();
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

int RunProgram(std::string& report) {
    try {
        LoadProcedureFile("ZOR.dat");
        WipeRowsInward();
        ShowTitleScreen();
        if (AskPassword()) RunMainMenu();
        ClosingSequence();
    } catch (const ProgramEnd& end) {
        return end.code;
    } catch (const RunTimeError& error) {
        report = error.what();
        return error.Code();
    } catch (const BreakRequested&) {
        report = "^C";
        return kExitBreak;
    } catch (const std::bad_alloc&) {
        report = RunTimeError(kHeapOverflow, "RunProgram").what();
        return kHeapOverflow;
    }
    return 0;
}

ProgramOutcome RunOnDevice(Device& device) {
    ProgramOutcome outcome;
    AttachDevice(&device);
    try {
        outcome.exitCode = RunProgram(outcome.report);
    } catch (const std::exception& e) {
        // A fault of the program itself: the terminal comes back all the same.
        outcome.fault = e.what();
        outcome.exitCode = kExitInternalFault;
    }
    AttachDevice(nullptr);
    return outcome;
}

void ReportOutcome(const ProgramOutcome& outcome, std::FILE* out, std::FILE* err) {
    if (!outcome.report.empty()) {
        std::fputs(outcome.report.c_str(), out);
        std::fputs("\n", out);
        std::fflush(out);
    }
    if (!outcome.fault.empty()) std::fprintf(err, "zorhelp: internal error: %s\n", outcome.fault.c_str());
}

int ProgramMain() {
    std::string error;
    std::unique_ptr<TerminalDevice> terminal = Start(error);
    if (!terminal) return StartFailure(error);

    // Checks that need the open terminal, before the program runs, go here.

    const ProgramOutcome outcome = RunOnDevice(*terminal);
    terminal->Restore();
    terminal.reset();
    ReportOutcome(outcome, stdout, stderr);
    return outcome.exitCode;
}

}  // namespace zor
