// zorhelp: the O&M manual of the ZOR 4870 exchange. It takes no arguments
// and reads its data files from the current directory.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "screen/console.h"
#include "screen/errors.h"
#include "device/terminal.h"
#include "shell/access_password.h"
#include "shell/main_menu.h"

int main(int, char**) {
    const zor::PasswordSetting setting = zor::ReadPasswordSetting();
    if (!setting.error.empty()) {
        std::fprintf(stderr, "zorhelp: %s\n", setting.error.c_str());
        return 1;
    }
    zor::SetAccessPasswordHash(setting.hash);

    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "zorhelp: needs a terminal: run it from a terminal window or an SSH session\n");
        return 1;
    }
    std::string error;
    std::unique_ptr<zor::TerminalDevice> terminal = zor::TerminalDevice::Open(error);
    if (!terminal) {
        std::fprintf(stderr, "zorhelp: %s\n", error.c_str());
        return 1;
    }
    zor::AttachDevice(terminal.get());
    std::string report;
    std::string fault;
    std::string refusal;
    int code = 0;
    try {
        // A setting's cost shows only in a check with it, made now that the
        // terminal is taken, so that a password typed meanwhile is not echoed.
        const zor::SettingCost cost =
            setting.given ? zor::CheckSettingCost(setting.hash, std::chrono::seconds(1), [] { zor::CheckBreakKey(); })
                          : zor::SettingCost::kAffordable;
        if (cost == zor::SettingCost::kAffordable) {
            code = zor::RunProgram(report);
        } else {
            refusal = zor::SettingCostMessage(cost);
            code = 1;
        }
    } catch (const zor::BreakRequested&) {
        report = "^C";
        code = 255;
    } catch (const std::exception& e) {
        // A fault of the program itself: the terminal comes back all the same.
        fault = e.what();
        code = 1;
    }
    zor::AttachDevice(nullptr);
    terminal->Restore();
    terminal.reset();
    if (!report.empty()) {
        std::fputs(report.c_str(), stdout);
        std::fputs("\n", stdout);
        std::fflush(stdout);
    }
    if (!refusal.empty()) std::fprintf(stderr, "zorhelp: %s\n", refusal.c_str());
    if (!fault.empty()) std::fprintf(stderr, "zorhelp: internal error: %s\n", fault.c_str());
    return code;
}
