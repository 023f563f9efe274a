// The program's life cycle: start (the password setting, the device), run
// (from start-up to the closing sequence), the exit-code policy, and the end,
// which puts the device back before anything is reported. On a terminal
// (terminal_program.cpp) or in a web page (browser_main.cpp).
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "device/device.h"
#include "device/stream_device.h"
#include "shell/access_password.h"

namespace zor {

// Exit codes of the life cycle itself; the program's own ends give theirs
// (0, the run-time error number, 255 after the break key).
inline constexpr int kExitStartFailure = 1;   // no terminal, a malformed setting
inline constexpr int kExitInternalFault = 1;  // an exception of the program itself
inline constexpr int kExitBreak = 255;

// Runs the program from start-up to its end on the attached console device
// and returns its exit code. A run-time error or the break key is reported
// in `report` ("Runtime error N at PLACE." or "^C"), to be written once the
// terminal is restored.
int RunProgram(std::string& report);

// How a run ended: the exit code, the report for standard output and, for a
// fault of the program itself, its description for standard error.
struct ProgramOutcome {
    int exitCode = 0;
    std::string report;
    std::string fault;
    // Why the program did not run (a password setting too costly to check),
    // for standard error.
    std::string refusal;
};

// Attaches `device`, runs the program on it and detaches it again, whatever
// way the run ends: a fault of the program becomes kExitInternalFault.
ProgramOutcome RunOnDevice(Device& device);

// Writes what the outcome has to say: the report on `out`, a fault on `err`.
// Called only once the terminal is back.
void ReportOutcome(const ProgramOutcome& outcome, std::FILE* out, std::FILE* err);

// Runs the program on `device` (not attached) with the password setting in
// force: a setting given that is too costly to check is refused first,
// once the device is taken, so that keys typed meanwhile are not echoed.
ProgramOutcome RunWithSetting(Device& device, const PasswordSetting& setting);

// Takes the device the program is to run on; nothing, and the reason in
// `error`, when it cannot.
using DeviceOpener = std::function<std::unique_ptr<StreamDevice>(std::string& error)>;

// The whole process: reads the password setting and puts it in force, takes
// the device with `open`, runs the program on it, gives the device back and
// reports; returns the exit code. A malformed setting, or a device that
// cannot be taken, ends it before anything runs: "zorhelp: " and the reason
// on standard error, kExitStartFailure.
int RunProcess(const DeviceOpener& open);

// The whole process on a terminal (terminal_program.cpp).
int ProgramMain();

}  // namespace zor
