// zortool: the companion command of zorhelp. It prepares and inspects the
// procedure file the program only reads, and makes password hashes.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "catalogue_commands.h"
#include "shell/access_password.h"

namespace {

void Usage() {
    std::cerr << "usage: zortool build SOURCE OUT    compile a catalogue source into a procedure file\n"
                 "       zortool dump FILE           print a procedure file as catalogue source\n"
                 "       zortool check FILE          report what the program would meet in a procedure\n"
                 "                                   file; exit status 0 only for a clean file\n"
                 "       zortool show CODE [FILE]    print one procedure as text (FILE: ZOR.dat here)\n"
                 "       zortool hash-password       read a password and print its hash for\n"
                 "                                   ZORHELP_PASSWORD_HASH\n";
}

int HashPasswordCommand() {
    std::string password;
    if (isatty(STDIN_FILENO)) {
        const char* typed = getpass("Nova senha: ");
        if (typed == nullptr) return 1;
        password = typed;
    } else if (!std::getline(std::cin, password)) {
        std::cerr << "zortool: no password given on standard input\n";
        return 1;
    }
    const auto hash = zor::HashPassword(password);
    if (!hash) {
        std::cerr << "zortool: the system could not make a hash\n";
        return 1;
    }
    std::cout << *hash << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::size_t n = args.size();
    if (n == 3 && args[0] == "build") return zor::BuildCommand(args[1], args[2], std::cout, std::cerr);
    if (n == 2 && args[0] == "dump") return zor::DumpCommand(args[1], std::cout, std::cerr);
    if (n == 2 && args[0] == "check") return zor::CheckCommand(args[1], std::cout, std::cerr);
    if ((n == 2 || n == 3) && args[0] == "show")
        return zor::ShowCommand(args[1], n == 3 ? args[2] : std::string(), std::cout, std::cerr);
    if (n == 1 && args[0] == "hash-password") return HashPasswordCommand();
    Usage();
    return 2;
}
