#include "options.h"

#include <charconv>
#include <string_view>
#include <system_error>

#include "rules.h"
#include "runtime/default_working_folder.h"

namespace zor::web {
namespace {

constexpr std::string_view kUsage =
    "Usage: zorweb [OPTION]...\n"
    "Serves ZOR HELP to web browsers: each browser session runs its own zorhelp\n"
    "on an 80x25 pseudo-terminal.\n"
    "\n"
    "  --listen ADDRESS:PORT      where to listen (default 127.0.0.1:8487; port 0 picks one)\n"
    "  --data DIR                 the working folder the program runs in (default\n"
    "                             $XDG_DATA_HOME/zorhelp/work or ~/.local/share/zorhelp/work)\n"
    "  --max-sessions N           sessions at once (default 64)\n"
    "  --idle-timeout SECONDS     end a session without input after this long (default 900)\n"
    "  --sessions-per-minute N    new sessions per client address per minute (default 6)\n"
    "  --origin URL               an origin accepted besides the page's own (behind a proxy)\n"
    "  --trust-proxy              take the client address from X-Forwarded-For\n"
    "  --help                     show this help\n";

bool ParseNumber(std::string_view text, long low, long high, long& value) {
    long parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

bool ParseListen(std::string_view text, WebOptions& options) {
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view host = text.substr(0, colon);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        host = host.substr(1, host.size() - 2);
    }
    long port = 0;
    if (!ParseNumber(text.substr(colon + 1), 0, 65535, port)) return false;
    options.listenHost = std::string(host);
    options.listenPort = static_cast<unsigned short>(port);
    return true;
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, const char* xdgDataHome, const char* home,
                                   std::ostream& out, std::ostream& err) {
    WebOptions options;
    bool dataGiven = false;
    auto fail = [&](const std::string& message) {
        err << "zorweb: " << message << "\nTry 'zorweb --help'.\n";
        return ParsedCommandLine{std::nullopt, 2};
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            out << kUsage;
            return {std::nullopt, 0};
        }
        if (arg == "--trust-proxy") {
            options.trustProxy = true;
            continue;
        }
        if (arg != "--listen" && arg != "--data" && arg != "--max-sessions" && arg != "--idle-timeout" &&
            arg != "--sessions-per-minute" && arg != "--origin")
            return fail("unknown option '" + std::string(arg) + "'");
        if (i + 1 >= argc) return fail("option '" + std::string(arg) + "' needs a value");
        const std::string_view value = argv[++i];
        long number = 0;
        if (arg == "--listen") {
            if (!ParseListen(value, options)) return fail("--listen takes ADDRESS:PORT, not '" + std::string(value) + "'");
        } else if (arg == "--data") {
            options.data = std::string(value);
            dataGiven = true;
        } else if (arg == "--origin") {
            options.origin = NormalizeOrigin(value);
            if (options.origin.empty())
                return fail("--origin takes a URL such as https://zor.example.org, not '" + std::string(value) + "'");
        } else if (arg == "--max-sessions") {
            if (!ParseNumber(value, 1, 100000, number)) return fail("--max-sessions takes a number from 1");
            options.maxSessions = static_cast<int>(number);
        } else if (arg == "--idle-timeout") {
            if (!ParseNumber(value, 1, 31 * 24 * 3600, number)) return fail("--idle-timeout takes seconds, from 1");
            options.idleTimeoutSeconds = static_cast<int>(number);
        } else {
            if (!ParseNumber(value, 1, 100000, number)) return fail("--sessions-per-minute takes a number from 1");
            options.sessionsPerMinute = static_cast<int>(number);
        }
    }
    if (!dataGiven) {
        const auto folder = DefaultWorkingFolder(xdgDataHome, home);
        if (!folder) return fail("no working folder: give --data DIR (HOME is not set)");
        options.data = *folder;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(options.data, ec)) {
        err << "zorweb: the working folder " << options.data.string() << " does not exist;"
            << " fill it with 'zortool init' or give another with --data DIR\n";
        return {std::nullopt, 2};
    }
    options.data = std::filesystem::absolute(options.data, ec);
    return {options, 0};
}

}  // namespace zor::web
