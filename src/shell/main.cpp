// zorhelp: the O&M manual of the ZOR 4870 exchange. It reads its data files
// from the current directory. --help and --version answer and end; any
// other argument is ignored.
#include <cstdio>
#include <string_view>

#include "shell/program.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: zorhelp\n"
    "The operation and maintenance manual of the ZOR 4870 exchange, in an 80x25\n"
    "colour terminal. It reads and rewrites its data files in the current\n"
    "directory (zortool init fills a working folder) and asks for the access\n"
    "password once.\n"
    "\n"
    "  --help       show this help\n"
    "  --version    show the version\n"
    "\n"
    "Settings: ZORHELP_PASSWORD_HASH (the password's hash, from zortool\n"
    "hash-password), ZORHELP_BLINK (terminal, soft, off), ZORHELP_MOUSE (0: no\n"
    "mouse reports; 1: ask for them in GNU screen too), ESCDELAY (milliseconds a\n"
    "lone ESC waits). See zorhelp(1).\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage.data(), stdout);
            return 0;
        }
        if (arg == "--version") {
            std::fputs("zorhelp (ZOR HELP) " ZOR_VERSION "\n", stdout);
            return 0;
        }
    }
    return zor::ProgramMain();
}
