// The program's life cycle on a terminal: the terminal device, taken only
// when standard input and output are a terminal.
#include <unistd.h>

#include <memory>
#include <string>

#include "device/terminal.h"
#include "shell/program.h"

namespace zor {

int ProgramMain() {
    return RunProcess([](std::string& error) -> std::unique_ptr<StreamDevice> {
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
            error = "needs a terminal: run it from a terminal window or an SSH session";
            return nullptr;
        }
        return TerminalDevice::Open(error);
    });
}

}  // namespace zor
