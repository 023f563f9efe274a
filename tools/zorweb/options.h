// The command line of zorweb.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "rules.h"
#include "server_limits.h"

namespace zor::web {

struct WebOptions {
    std::string listenHost = "127.0.0.1";
    unsigned short listenPort = 8487;
    std::filesystem::path data;  // the working folder the program runs in
    std::string origin;          // an origin accepted besides the page's own, normalised
    TrustedProxies trustedProxies;  // whose X-Forwarded-For is believed; none by default
    bool allowFactoryPassword = false;
    Limits limits;               // as the defaults, with what the options set
};

// What the command line asks: options to run with, or an exit status once
// the help or an error has been printed.
struct ParsedCommandLine {
    std::optional<WebOptions> options;
    int exitStatus = 0;
};

// Reads the arguments; `xdgDataHome` and `home` give the default working
// folder. The folder given or defaulted must exist. A bad option or value is
// named, followed by the usage, with exit status 2.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, const char* xdgDataHome, const char* home,
                                   std::ostream& out, std::ostream& err);

// Why the server must not start with the factory password (`passwordSet`
// false: no hash is given to the programs): it is reachable from beyond
// this machine (a listen address that is not loopback, a trusted proxy, an
// origin elsewhere) and --allow-factory-password was not given. Empty when
// it may start; otherwise the message, which says how to set a password.
std::string FactoryPasswordRefusal(const WebOptions& options, bool passwordSet);

}  // namespace zor::web
