/*
 * Carries a run from the password setting to the exit code. The setting is read and put in force
 * first, then the device is taken, a costly setting is tried out on it, and the program runs. Ends
 * inside the program arrive as exceptions and are turned into a code and a text, held in a
 * ProgramOutcome until the device is given back. The device is attached separately for the cost
 * check and for the run, and detached after each.
 */
#include "shell/program.h"

#include <chrono>
#include <exception>
#include <memory>
#include <new>
#include <optional>

#include "procedures/procedure_file.h"
#include "screen/console.h"
#include "runtime/errors.h"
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

// A setting's cost shows only in a check with it, made once the terminal is
// taken, so that a password typed meanwhile is not echoed; the break key
// ends the check. The outcome of a refused start, or nothing.
std::optional<ProgramOutcome> RefuseCostlySetting(Device& device, const PasswordSetting& setting) {
    // Without a given setting there is no check to pay for, and the run goes straight on.
    if (!setting.given) return std::nullopt;
    ProgramOutcome outcome;
    AttachDevice(&device);
    try {
        // The check gets one second. The callback can throw BreakRequested out of it, which is
        // caught below and becomes ^C with code 255.
        const SettingCost cost = CheckSettingCost(setting.hash, std::chrono::seconds(1), [] { CheckBreakKey(); });
        if (cost != SettingCost::kAffordable) {
            outcome.refusal = SettingCostMessage(cost);
            outcome.exitCode = kExitStartFailure;
        }
    } catch (const BreakRequested&) {
        outcome.report = "^C";
        outcome.exitCode = kExitBreak;
    }
    AttachDevice(nullptr);
    // Both texts empty means the setting was affordable, and the caller goes on to run the
    // program.
    if (outcome.report.empty() && outcome.refusal.empty()) return std::nullopt;
    return outcome;
}

}  // namespace

int RunProgram(std::string& report) {
    try {
        // Loaded before anything is drawn, so a run-time error here ends the run ahead of the
        // opening wipe.
        LoadProcedureFile("ZOR.dat");
        WipeRowsInward();
        ShowTitleScreen();
        // A refused password skips the menu but still goes through the closing sequence, like an
        // ordinary exit.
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
        // The error is built here just for its text, so that running out of memory reads like
        // other run-time errors; it is not thrown.
        report = RunTimeError(kHeapOverflow, "RunProgram").what();
        return kHeapOverflow;
    }
    return 0;
}

ProgramOutcome RunOnDevice(Device& device) {
    ProgramOutcome outcome;
    AttachDevice(&device);
    try {
        // RunProgram handles the expected ends itself; an exception that reaches the handler below
        // is one it has no case for.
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
        // Flushed so that the report comes out ahead of the lines written to err.
        std::fflush(out);
    }
    if (!outcome.refusal.empty()) std::fprintf(err, "zorhelp: %s\n", outcome.refusal.c_str());
    if (!outcome.fault.empty()) std::fprintf(err, "zorhelp: internal error: %s\n", outcome.fault.c_str());
}

ProgramOutcome RunWithSetting(Device& device, const PasswordSetting& setting) {
    std::optional<ProgramOutcome> refused = RefuseCostlySetting(device, setting);
    return refused ? *refused : RunOnDevice(device);
}

int RunProcess(const DeviceOpener& open) {
    const auto startFailure = [](const std::string& why) {
        std::fprintf(stderr, "zorhelp: %s\n", why.c_str());
        return kExitStartFailure;
    };
    // The setting is read before the device is taken.
    const PasswordSetting setting = ReadPasswordSetting();
    if (!setting.error.empty()) return startFailure(setting.error);
    // Put in force before the device is opened, so it already holds when AskPassword checks the
    // typed line.
    SetAccessPasswordHash(setting.hash);
    std::string error;
    std::unique_ptr<StreamDevice> device = open(error);
    if (!device) return startFailure(error);

    const ProgramOutcome outcome = RunWithSetting(*device, setting);
    // Restored and destroyed before reporting, since text written earlier would go to the screen
    // the device is about to give up.
    device->Restore();
    device.reset();
    ReportOutcome(outcome, stdout, stderr);
    return outcome.exitCode;
}

}  // namespace zor
