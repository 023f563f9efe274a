// zortool: the companion command of zorhelp. It prepares and inspects the
// procedure file the program only reads, and makes password hashes.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue_source.h"
#include "procedures/procedure_record.h"
#include "shell/access_password.h"

namespace {

void Usage() {
    std::cerr << "usage: zortool build SOURCE OUT      compile a catalogue source into a procedure file\n"
                 "       zortool hash-password         read a password and print its hash for ZORHELP_PASSWORD_HASH\n";
}

bool ReadWhole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

int Build(const std::string& source, const std::string& out) {
    std::string text;
    if (!ReadWhole(source, text)) {
        std::cerr << "zortool: cannot read " << source << "\n";
        return 1;
    }
    std::vector<zor::SourceError> errors;
    const std::vector<zor::ProcedureRecord> records = zor::ParseCatalogueSource(text, errors);
    if (!errors.empty()) {
        for (const zor::SourceError& e : errors) std::cerr << source << ":" << e.line << ": " << e.message << "\n";
        return 1;
    }
    const std::string temp = out + ".tmp";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        for (const zor::ProcedureRecord& r : records) {
            const zor::ProcedureImage image = zor::EncodeProcedure(r);
            file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        }
        if (!file.flush()) {
            std::cerr << "zortool: cannot write " << out << "\n";
            std::remove(temp.c_str());
            return 1;
        }
    }
    if (std::rename(temp.c_str(), out.c_str()) != 0) {
        std::cerr << "zortool: cannot write " << out << "\n";
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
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
    if (args.size() == 3 && args[0] == "build") return Build(args[1], args[2]);
    if (args.size() == 1 && args[0] == "hash-password") return HashPasswordCommand();
    Usage();
    return 2;
}
