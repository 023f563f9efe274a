// zortool: the companion command of zorhelp. It prepares and inspects the
// procedure file the program only reads, makes password hashes, sets up a
// user's working folder, takes pictures of the screens and shows what the
// terminal sends for each key.
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "catalogue_commands.h"
#include "key_viewer.h"
#include "password_command.h"
#include "runtime/default_working_folder.h"
#include "runtime/shipped_data.h"
#include "screenshot.h"
#include "working_folder.h"

namespace {

// The usage: on standard output when asked for with --help, on standard
// error after a wrong command line.
void Usage(std::ostream& out) {
    // These lines repeat by hand what the conditions in main accept, so a new command or argument
    // has to be added in both places.
    out << "usage: zortool build SOURCE OUT    compile a catalogue source into a procedure file\n"
                 "       zortool dump FILE           print a procedure file as catalogue source\n"
                 "       zortool check FILE          report what the program would meet in a procedure\n"
                 "                                   file; exit status 0 only for a clean file\n"
                 "       zortool show CODE [FILE]    print one procedure as text (FILE: ZOR.dat here)\n"
                 "       zortool hash-password [--sha512]\n"
                 "                                   read a password and print its hash for\n"
                 "                                   ZORHELP_PASSWORD_HASH (--sha512: SHA-512 crypt, which\n"
                 "                                   the offline page checks, not yescrypt)\n"
                 "       zortool init [DIR]          copy the shipped data into a working folder\n"
                 "                                   (DIR: ~/.local/share/zorhelp/work), keeping files there\n"
                 "       zortool screenshot [--data DIR] SCRIPT BASE\n"
                 "       zortool screenshot [--data DIR] --list LIST OUTDIR\n"
                 "                                   pictures of the screens the key scripts lead to\n"
                 "       zortool keys [SECONDS]      show what the terminal sends for each key and what\n"
                 "                                   zorhelp reads from it\n"
                 "       zortool --help              show this help\n"
                 "       zortool --version           show the version\n";
}

// Looks for the shipped data before settling the target folder; if either cannot be found it
// returns 1 and InitCommand is not run.
int InitFolderCommand(const std::vector<std::string>& args) {
    const std::optional<std::filesystem::path> self = zor::ThisExecutable();
    const std::vector<std::filesystem::path> installed = zor::InstalledDataPlaces();
    const std::optional<std::filesystem::path> shipped = zor::FindShippedData(self, installed);
    if (!shipped) {
        // The message lists the places searched. Without a known path for the running program it
        // says so instead of printing one, and the installed places follow in either case.
        std::cerr << "zortool: cannot find the shipped data: it is looked for in ../share/zorhelp and in data/ "
                     "beside zortool ("
                  << (self ? self->string() : std::string("whose place is unknown")) << ")";
        for (const std::filesystem::path& place : installed) std::cerr << ", in " << place.string();
        std::cerr << "\n";
        return 1;
    }
    std::optional<std::filesystem::path> folder;
    if (!args.empty()) {
        folder = args[0];
    } else {
        // Only used when DIR is left out. Either variable may be unset, and getenv then gives a
        // null pointer, which goes straight on to DefaultWorkingFolder.
        folder = zor::DefaultWorkingFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
        if (!folder) {
            std::cerr << "zortool: HOME is not set: name the working folder, zortool init DIR\n";
            return 1;
        }
    }
    // The zorhelp program is taken to lie beside zortool. When zortool's own path is unknown it is
    // worked out from the data folder instead: /usr/share/zorhelp goes up two levels to /usr,
    // which gives /usr/bin/zorhelp.
    const std::filesystem::path program =
        self ? self->parent_path() / "zorhelp" : shipped->parent_path().parent_path() / "bin" / "zorhelp";
    return zor::InitCommand(*shipped, *folder, program, std::cout, std::cerr);
}

int KeysViewerCommand(const std::vector<std::string>& args) {
    // Stays at 60 when no argument is given.
    int seconds = 60;
    if (!args.empty()) {
        const std::string& s = args[0];
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), seconds);
        // The whole argument has to be a number. "60s" stops from_chars at the 's', short of the
        // end, and is refused; an empty argument or one too large for an int sets ec; 0, -5 and
        // 3601 parse but fall outside the range.
        if (ec != std::errc{} || end != s.data() + s.size() || seconds < 1 || seconds > 3600) {
            std::cerr << "zortool: keys: SECONDS is a number from 1 to 3600\n";
            return 2;
        }
    }
    return zor::KeysCommand(seconds, std::cout, std::cerr);
}

}  // namespace

// Picks a command by its name together with the exact number of arguments, so "dump" without a
// file matches nothing and ends at the usage text. Each condition that holds returns at once. The
// commands' own results become the exit status, and 2 stands for a wrong command line.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::size_t n = args.size();
    // The count is tested along with args[0] in each condition, so an empty command line never
    // reads past the vector.
    if (n == 1 && args[0] == "--help") {
        Usage(std::cout);
        return 0;
    }
    if (n == 1 && args[0] == "--version") {
        // ZOR_VERSION has to be a macro that expands to a string literal, since it is joined to
        // its neighbours at compile time.
        std::cout << "zortool (ZOR HELP) " ZOR_VERSION "\n";
        return 0;
    }
    if (n == 3 && args[0] == "build") return zor::BuildCommand(args[1], args[2], std::cout, std::cerr);
    if (n == 2 && args[0] == "dump") return zor::DumpCommand(args[1], std::cout, std::cerr);
    if (n == 2 && args[0] == "check") return zor::CheckCommand(args[1], std::cout, std::cerr);
    // A FILE left out is passed on as an empty string, and ShowCommand has to settle which file
    // that means.
    if ((n == 2 || n == 3) && args[0] == "show")
        return zor::ShowCommand(args[1], n == 3 ? args[2] : std::string(), std::cout, std::cerr);
    if ((n == 1 || (n == 2 && args[1] == "--sha512")) && args[0] == "hash-password")
        return zor::HashPasswordCommand(std::cin, isatty(STDIN_FILENO) != 0, std::cout, std::cerr,
                                        n == 2 ? zor::HashMethod::kSha512 : zor::HashMethod::kYescrypt);
    // The command's name is dropped. With n == 1 the list passed on is empty, which
    // InitFolderCommand takes as a request for the default folder.
    if ((n == 1 || n == 2) && args[0] == "init") return InitFolderCommand({args.begin() + 1, args.end()});
    // No upper limit on the count here: the options and their arguments are left for
    // ScreenshotCommand to check.
    if (n >= 1 && args[0] == "screenshot")
        return zor::ScreenshotCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
    if ((n == 1 || n == 2) && args[0] == "keys") return KeysViewerCommand({args.begin() + 1, args.end()});
    Usage(std::cerr);
    return 2;
}
