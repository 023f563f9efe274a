// zorweb: ZOR HELP in a web browser. Serves the page and runs one zorhelp
// per WebSocket session on a pseudo-terminal; serves the offline page at
// /offline/ where it is installed.
#include <signal.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "options.h"
#include "pty_program.h"
#include "runtime/settings.h"
#include "runtime/shipped_data.h"
#include "server.h"

int main(int argc, char** argv) {
    using namespace zor::web;
    const ParsedCommandLine parsed =
        ParseCommandLine(argc, argv, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), std::cout, std::cerr);
    if (!parsed.options) return parsed.exitStatus;
    const WebOptions& options = *parsed.options;
    const std::string refusal = FactoryPasswordRefusal(options, std::getenv(zor::kPasswordHashVariable) != nullptr);
    if (!refusal.empty()) {
        std::cerr << refusal;
        return 2;
    }

    // The program started is always the zorhelp beside this executable.
    const std::optional<std::filesystem::path> self = zor::ThisExecutable();
    const std::filesystem::path program = self ? self->parent_path() / "zorhelp" : "zorhelp";
    if (!self || ::access(program.c_str(), X_OK) != 0) {
        std::cerr << "zorweb: cannot find the program " << program.string() << " beside zorweb\n";
        return 1;
    }
    ::signal(SIGPIPE, SIG_IGN);
    RaiseOpenFileLimit();

    try {
        boost::asio::io_context io;
        // The offline page: the site given, or the one installed with zorweb.
        const std::filesystem::path site =
            options.offlineSite.empty() ? FindOfflineSite(self, zor::InstalledDataPlaces()) : options.offlineSite;
        Server server(io, options, program,
                      ProgramEnvironment(std::getenv("HOME"), std::getenv(zor::kPasswordHashVariable), options.data),
                      std::cerr, site.empty() ? OfflineSite{} : LoadOfflineSite(site));
        boost::asio::signal_set stops(io, SIGTERM, SIGINT);
        stops.async_wait([&](const boost::system::error_code& error, int) {
            if (!error) server.Shutdown();
        });
        const auto bound = server.Listen();
        const std::string host = bound.address().is_v6() ? "[" + bound.address().to_string() + "]"
                                                         : bound.address().to_string();
        std::cerr << "zorweb: listening on http://" << host << ":" << bound.port() << "/ serving "
                  << options.data.string() << std::endl;
        io.run();
        std::cerr << "zorweb: stopped" << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "zorweb: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
